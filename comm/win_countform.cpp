/*
 * Edits, for the software version chosen in the combo (an ID_COUNT_TYPE key held in m_version, -1
 * for none), five linked grids: polling profiles, the commands of the current profile, the
 * version's commands, the formulas of the current command and the telecontrol commands. Each grid
 * is a TGridModel that runs through the shared executor m_exec, and the setUp* methods give it a
 * query, columns and hooks that stamp keys on new rows or refuse inserts, posts and deletes.
 * Choosing a version runs versionChange, which rebinds SEL_TYPE and reopens the models. A row
 * change in the profiles grid reopens the profile commands, and a row change in the commands grid
 * reopens the formulas. A context menu copies formulas into m_buffer, pastes them onto another
 * command, or deletes a command together with its formulas.
 */
#include "comm/win_countform.h"

#include "app/erroraform.h"
#include "app/notequery.h"
#include "app/temptmp.h"
#include "comm/commandstore.h"
#include "platform/ui/icons.h"
#include "platform/ui/prompt.h"

#include <QtCore/QPointer>
#include <QtGui/QHideEvent>
#include <QtGui/QShowEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>
#include <optional>

using grid::Bind;
using grid::Column;
using grid::LookupList;
using grid::TDBNavigator;

namespace {

// A negative value binds NULL instead of the number, so the -1 used for "no version", "no profile"
// or "no command" matches no row in the queries' "=" comparisons; intVar("SEL_COMMAND", -1) binds
// NULL.
Bind intVar(const QString &name, int value)
{
    return {name, db::VarType::Integer, value < 0 ? QVariant() : QVariant(value)};
}

// Reports a rule message from comm under the OraError caption with the error icon; used where an
// insert or paste is refused.
void errorBox(QWidget *parent, const QString &text)
{
    ui::message(parent, OraDialogCaption(OraError), text, ui::Icon::Error);
}

} // namespace

// The order of steps matters: buildPage creates each model, grid and navigator that the setUp*
// calls then configure, fitColumns needs the columns set up first, and FormCreate runs last
// because it opens queries on everything built above.
TCountTForm_::TCountTForm_(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CountTForm_"));
    setWindowTitle(QStringLiteral("Настойка команд и обработки данных для устройств"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // refreshCommandNames later replaces this list's items with the commands of the current
    // version only; the profile commands grid shows names through it.
    m_commandNames = std::make_shared<LookupList>(QStringLiteral("select ID_COMMANDER, NAME from C_COMMANDER"),
                                                  QStringLiteral("ID_COMMANDER"), QStringLiteral("NAME"));
    // Maps a parameter's LITTLE_NAME to its NAME for the read-only name column of the formulas
    // grid; it is loaded through the read session in FormCreate and on refresh.
    m_parameters = std::make_shared<LookupList>(QStringLiteral("select * from C_COUNT_ALL_PARAMETERS \norder by NAME"),
                                                QStringLiteral("LITTLE_NAME"), QStringLiteral("NAME"));

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(6, 6, 6, 6);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    ToolButton1 = new QToolButton(bar);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    ToolButton1->setText(QStringLiteral("Обновить"));
    ToolButton1->setToolTip(QStringLiteral("Обновить данные с сервера"));
    ToolButton1->setIcon(ui::standardIcon(style(), QStyle::SP_BrowserReload));
    ToolButton1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addWidget(ToolButton1);
    lay->addWidget(bar);
    auto *versionRow = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("Версия ПО"), this);
    label->setObjectName(QStringLiteral("Label1"));
    // Each item carries its ID_COUNT_TYPE as item data; versionChange and chooseVersion find and
    // read versions by that key, not by the shown name.
    DBLookupComboBox1 = new QComboBox(this);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->setMinimumWidth(320);
    label->setBuddy(DBLookupComboBox1);
    versionRow->addWidget(label);
    versionRow->addWidget(DBLookupComboBox1);
    versionRow->addStretch();
    lay->addLayout(versionRow);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new QWidget(PageControl1);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget(PageControl1);
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    TabSheet3 = new QWidget(PageControl1);
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    PageControl1->addTab(TabSheet1, QStringLiteral("Профиль"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Команды"));
    PageControl1->addTab(TabSheet3, QStringLiteral("Настройка ТУ"));
    lay->addWidget(PageControl1, 1);

    {
        // Profiles sit above their commands; the 1:2 stretch gives the lower grid two thirds of
        // any extra height.
        auto *split = new QSplitter(Qt::Vertical, TabSheet1);
        // buildPage writes into the referenced members odsProfil, DBGridEh1 and DBNavigator1, so
        // these pointers are valid only after this call.
        split->addWidget(buildPage(split, QStringLiteral("1"), QStringLiteral("Профили опроса"), odsProfil, DBGridEh1,
                                   DBNavigator1));
        split->addWidget(buildPage(split, QStringLiteral("2"), QStringLiteral("Команды профиля"), odsProfilTools,
                                   DBGridEh2, DBNavigator2));
        split->setStretchFactor(0, 1);
        split->setStretchFactor(1, 2);
        (new QVBoxLayout(TabSheet1))->addWidget(split);
    }
    {
        auto *split = new QSplitter(Qt::Vertical, TabSheet2);
        split->addWidget(buildPage(split, QStringLiteral("3"), QStringLiteral("Команды версии"), odsCommander,
                                   DBGridEh3, DBNavigator3));
        split->addWidget(buildPage(split, QStringLiteral("4"), QStringLiteral("Формулы обработки ответа"), odsFormula,
                                   DBGridEh4, DBNavigator4));
        (new QVBoxLayout(TabSheet2))->addWidget(split);
    }
    (new QVBoxLayout(TabSheet3))
        ->addWidget(buildPage(TabSheet3, QStringLiteral("5"), QStringLiteral("Команды телеуправления"), odsCommanderTU,
                              DBGridEh5, DBNavigator5));

    // These calls only set queries, columns and hooks; no query is opened until FormCreate.
    setUpProfiles();
    setUpProfileTools();
    setUpCommands();
    setUpFormulas();
    setUpTelecontrol();
    for (grid::TDBGrid *g : {DBGridEh1, DBGridEh2, DBGridEh3, DBGridEh4, DBGridEh5})
        g->fitColumns();

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    miGroupCopy = PopupMenu1->addAction(QStringLiteral("Групповое копирование"));
    miGroupCopy->setObjectName(QStringLiteral("miGroupCopy"));
    miGroupPaste = PopupMenu1->addAction(QStringLiteral("Групповая вставка"));
    miGroupPaste->setObjectName(QStringLiteral("miGroupPaste"));
    miGroupDelete = PopupMenu1->addAction(QStringLiteral("Групповое удаление"));
    miGroupDelete->setObjectName(QStringLiteral("miGroupDelete"));
    connect(miGroupCopy, &QAction::triggered, this, &TCountTForm_::CopyFormulas);
    connect(miGroupPaste, &QAction::triggered, this, &TCountTForm_::PasteFormulas);
    connect(miGroupDelete, &QAction::triggered, this, &TCountTForm_::DeleteCommandWithFormulas);
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TCountTForm_::updateMenu);
    // Only the commands and formulas grids get the group menu. The request position is in viewport
    // coordinates, so it is mapped through the viewport before the popup.
    for (grid::TDBGrid *g : {DBGridEh3, DBGridEh4}) {
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(g, &QWidget::customContextMenuRequested, this,
                [this, g](const QPoint &pos) { PopupMenu1->popup(g->viewport()->mapToGlobal(pos)); });
    }

    connect(ToolButton1, &QToolButton::clicked, this, &TCountTForm_::ToolButton1Click);
    // activated fires only on a choice made by the user, so setting the index in code
    // (loadVersions, chooseVersion) does not reach versionChange through this connection.
    connect(DBLookupComboBox1, &QComboBox::activated, this, [this] { versionChange(); });
    connect(DBGridEh1, &grid::TDBGrid::currentRowChanged, this, [this] { profileChange(); });
    connect(DBGridEh3, &grid::TDBGrid::currentRowChanged, this, [this] { commandChange(); });
    resize(980, 620);
    // Brings back the geometry that hideEvent stored with SaveBounds.
    TTempTmp(this).RestoreBounds(40);
    FormCreate();
}

TCountTForm_::~TCountTForm_() = default;

// Builds a group box with the navigator above the grid. The model is parented to the dialog and
// runs on m_exec, so every grid shares one executor; name gives the object names, "3" giving
// GroupBox3, DBGridEh3 and DBNavigator3. printTitle copies windowTitle, so the title must be set
// before this call.
QWidget *TCountTForm_::buildPage(QWidget *parent, const QString &name, const QString &title, grid::TGridModel *&model,
                                 grid::TDBGrid *&view, grid::TDBNavigator *&nav)
{
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(QStringLiteral("GroupBox") + name);
    model = new grid::TGridModel(this);
    model->setExecutor(&m_exec);
    model->setMessageParent(this);
    view = new grid::TDBGrid(box);
    view->setObjectName(QStringLiteral("DBGridEh") + name);
    view->setGridModel(model);
    view->printTitle = windowTitle();
    nav = new grid::TDBNavigator(box);
    nav->setObjectName(QStringLiteral("DBNavigator") + name);
    nav->setGrid(view);
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(4, 4, 4, 4);
    auto *top = new QHBoxLayout;
    top->addWidget(nav);
    top->addStretch();
    l->addLayout(top);
    l->addWidget(view, 1);
    return box;
}

// Profiles are not filtered by version; versionChange opens them with no binds.
void TCountTForm_::setUpProfiles()
{
    odsProfil->setObjectName(QStringLiteral("odsProfil"));
    odsProfil->setSql(QStringLiteral("select ID_PROFIL_COMMAND, NAME, rowid from C_PROFIL_COMMAND"));
    odsProfil->setTable(QStringLiteral("C_PROFIL_COMMAND"), {QStringLiteral("ID_PROFIL_COMMAND")});
    odsProfil->setColumns({Column::integer("ID_PROFIL_COMMAND", QStringLiteral("№ п/п")).setWidth(70),
                           Column::text("NAME", QStringLiteral("Название профиля"), 60).setWidth(380)});
    // The next free number is proposed; the operator may type another one.
    odsProfil->onNewRecord = [this](int row) {
        // If nextProfileId throws, the proposed number stays 0.
        int next = 0;
        try {
            next = comm::nextProfileId();
        } catch (const db::DbError &) {
        }
        odsProfil->setValue(row, QStringLiteral("ID_PROFIL_COMMAND"), next);
    };
    // Whether a new row is dropped on post is left to comm::profileDiscarded, which sees only the
    // profile number.
    odsProfil->discardOnPost = [this](int row) {
        return comm::profileDiscarded(odsProfil->value(row, QStringLiteral("ID_PROFIL_COMMAND")).toInt());
    };
    // Each entry gives a referencing table, its column holding the profile key, an expression that
    // yields a readable name of the referencing row, and the noun used in the message.
    const QList<UsageRef> refs{
        {QStringLiteral("C_POINTS_PROFIL"), QStringLiteral("ID_PROFIL_COMMAND"),
         QStringLiteral("(SELECT NAME FROM C_POINTS WHERE C_POINTS.ID_POINT = C_POINTS_PROFIL.ID_POINT)"),
         QStringLiteral("точка учета")},
        {QStringLiteral("C_PROFIL_TOOLS"), QStringLiteral("ID_PROFIL_COMMAND"),
         QStringLiteral("(SELECT NAME FROM C_COMMANDER WHERE C_COMMANDER.ID_COMMANDER = C_PROFIL_TOOLS.ID_COMMANDER)"),
         QStringLiteral("команда профиля")}};
    // Returns an empty string when FirstUserOf finds no referencing row; otherwise the text names
    // the first user and asks to remove that reference first.
    odsProfil->beforeDelete = [this, refs](int row) -> QString {
        // The stored key (originalValue) is checked, not the edited one, because the references in
        // the tables point at the value held in the database.
        const QString user = FirstUserOf(refs, odsProfil->originalValue(row, QStringLiteral("ID_PROFIL_COMMAND")));
        if (user.isEmpty())
            return {};
        return QStringLiteral("Не могу удалить эту запись, так как ее использует ") + user
               + QStringLiteral(". Удалите сначала эту ссылку!");
    };
}

void TCountTForm_::setUpProfileTools()
{
    odsProfilTools->setObjectName(QStringLiteral("odsProfilTools"));
    // Rows must belong to the profile bound as SEL_PARAM and to a command of the version bound as
    // SEL_TYPE; with -1 bound as NULL the grid stays empty.
    odsProfilTools->setSql(QStringLiteral("select C_PROFIL_TOOLS.*, C_PROFIL_TOOLS.rowid\n"
                                          "from C_PROFIL_TOOLS\n"
                                          "where :SEL_PARAM = ID_PROFIL_COMMAND and \n"
                                          "ID_COMMANDER in (select ID_COMMANDER from C_COMMANDER where "
                                          "ID_COUNT_TYPE=:SEL_TYPE)\n"
                                          "order by T_SEC, ID_COMMANDER"));
    odsProfilTools->setTable(QStringLiteral("C_PROFIL_TOOLS"));
    odsProfilTools->setColumns({
        Column::lookupOf("ID_COMMANDER", QStringLiteral("Название команды"), m_commandNames).setWidth(200),
        Column::time("TIME_OFFSET", QStringLiteral("Смещение")),
        Column::time("TIME_INTERVAL", QStringLiteral("Интервал")),
        Column::time("TIME_DELTA", QStringLiteral("Интервал между повторами запроса при ошибке")),
        Column::text("T_SEC", QStringLiteral("Порядок исполнения"), 60),
        Column::text("T_MIN", QStringLiteral("Минуты"), 60),
        Column::text("T_HOUR", QStringLiteral("Часы"), 60),
        Column::text("T_DAY_WEEK", QStringLiteral("Дни в неделе"), 60),
        Column::text("T_DAY_MONTH", QStringLiteral("Дни в месяце"), 60),
    });
    // Inserts are refused with no message unless a version is chosen and the profiles grid's
    // current row has a positive number.
    odsProfilTools->beforeInsert = [this] { return m_version >= 0 && currentProfile() > 0; };
    // Stamps the foreign key that the query filters on, so the new row still matches SEL_PARAM
    // when the grid is reopened.
    odsProfilTools->onNewRecord = [this](int row) {
        odsProfilTools->setValue(row, QStringLiteral("ID_PROFIL_COMMAND"), currentProfile());
    };
    odsProfilTools->discardOnPost = [this](int row) {
        return comm::profileCommandDiscarded(odsProfilTools->value(row, QStringLiteral("ID_COMMANDER")).toInt());
    };
    // A zero (or empty) time is stored as 1e-7 of a day.
    odsProfilTools->beforePost = [this](int row) -> QString {
        // The fractional part of a day number is the time of day: 06:00 gives 0.25 and is kept,
        // while 00:00 gives 0.0 and a null gives no value, and both are replaced with whatever
        // comm::profileTimeToStore returns.
        for (const char *f : {"TIME_OFFSET", "TIME_INTERVAL", "TIME_DELTA"}) {
            const QString field = QString::fromLatin1(f);
            const QVariant v = odsProfilTools->value(row, field);
            std::optional<double> day;
            if (!v.isNull() && v.toDateTime().isValid())
                day = db::toDayNumber(v.toDateTime()) - std::floor(db::toDayNumber(v.toDateTime()));
            if (!day || *day == 0.0)
                odsProfilTools->setValue(row, field, db::fromDayNumber(comm::profileTimeToStore(day)));
        }
        return {};
    };
}

// Deletion is turned off in the model and its navigator button is hidden; commands are removed
// only through DeleteCommandWithFormulas, which first checks whether anything still uses the
// command.
void TCountTForm_::setUpCommands()
{
    odsCommander->setObjectName(QStringLiteral("odsCommander"));
    odsCommander->setSql(QStringLiteral("select C_COMMANDER.*, C_COMMANDER.rowid\n"
                                        "from C_COMMANDER\n"
                                        "where C_COMMANDER.ID_COUNT_TYPE = :SEL_TYPE"));
    odsCommander->setTable(QStringLiteral("C_COMMANDER"), {QStringLiteral("ID_COMMANDER")});
    odsCommander->setColumns({Column::text("NAME", QStringLiteral("Название команды"), 60).setWidth(300),
                              Column::text("COMMANDA", QStringLiteral("Команда"), 60).setWidth(300),
                              // Allocated by the window; bindings, formulas and profiles refer to it.
                              Column::integer("ID_COMMANDER", QStringLiteral("№ комманды")).setReadOnly().setWidth(100)});
    odsCommander->setAllowDelete(false);
    DBNavigator3->setVisibleButtons(TDBNavigator::Buttons(TDBNavigator::AllButtons) & ~TDBNavigator::Buttons(TDBNavigator::nbDelete));
    // The ID is fetched before the row exists and onNewRecord writes it, so the two hooks rely on
    // running in that order for the same insert. Without a version, or when nextCommandId throws,
    // m_newCommandId stays 0 and the insert is refused with kMsgNoVersionCommand.
    odsCommander->beforeInsert = [this] {
        m_newCommandId = 0;
        if (m_version >= 0) {
            try {
                m_newCommandId = comm::nextCommandId();
            } catch (const db::DbError &) {
                m_newCommandId = 0;
            }
        }
        if (m_newCommandId <= 0) {
            errorBox(this, comm::kMsgNoVersionCommand);
            return false;
        }
        return true;
    };
    odsCommander->onNewRecord = [this](int row) {
        odsCommander->setValue(row, QStringLiteral("ID_COMMANDER"), m_newCommandId);
        odsCommander->setValue(row, QStringLiteral("ID_COUNT_TYPE"), m_version);
    };
    // Whether the new row is dropped is decided by comm::commandDiscarded from its NAME and
    // COMMANDA text.
    odsCommander->discardOnPost = [this](int row) {
        return comm::commandDiscarded(odsCommander->value(row, QStringLiteral("NAME")).toString(),
                                      odsCommander->value(row, QStringLiteral("COMMANDA")).toString());
    };
    // Reloads the lookup so that the profile commands grid shows a command that has just been
    // added or renamed.
    odsCommander->afterPost = [this](int) { refreshCommandNames(); };
}

void TCountTForm_::setUpFormulas()
{
    odsFormula->setObjectName(QStringLiteral("odsFormula"));
    // Formulas of one command within one version, listed in their calculation order N_ID.
    odsFormula->setSql(QStringLiteral("select C_COM_FORMULA.*, C_COM_FORMULA.rowid \n"
                                      "from C_COM_FORMULA\n"
                                      "where ID_COUNT_TYPE = :SEL_TYPE\n"
                                      "and IDCOMMAND=:SEL_COMMAND\n"
                                      "order by N_ID"));
    odsFormula->setTable(QStringLiteral("C_COM_FORMULA"));
    // PARMETER appears twice: once as the editable code and once as a read-only column showing its
    // name from m_parameters.
    odsFormula->setColumns({Column::text("PARMETER", QStringLiteral("Параметр"), 10).setWidth(80),
                            Column::lookupOf("PARMETER", QStringLiteral("Название"), m_parameters).setReadOnly().setWidth(220),
                            Column::text("FORMULA_COUNT", QStringLiteral("Расчетная формула"), 255).setWidth(220),
                            Column::integer("N_ID", QStringLiteral("Порядок расчета")).setWidth(120),
                            Column::text("COSEM_ID", QStringLiteral("COSEM"), 64).setWidth(130)});
    // Without a version the operator gets kMsgNoVersionFormula; without a command selected in the
    // commands grid the insert is refused silently.
    odsFormula->beforeInsert = [this] {
        if (m_version < 0) {
            errorBox(this, comm::kMsgNoVersionFormula);
            return false;
        }
        return currentCommand() > 0;
    };
    odsFormula->onNewRecord = [this](int row) {
        odsFormula->setValue(row, QStringLiteral("ID_COUNT_TYPE"), m_version);
        odsFormula->setValue(row, QStringLiteral("IDCOMMAND"), currentCommand());
    };
    odsFormula->discardOnPost = [this](int row) {
        return comm::formulaDiscarded(odsFormula->value(row, QStringLiteral("PARMETER")).toString(),
                                      odsFormula->value(row, QStringLiteral("FORMULA_COUNT")).toString());
    };
}

void TCountTForm_::setUpTelecontrol()
{
    odsCommanderTU->setObjectName(QStringLiteral("odsCommanderTU"));
    odsCommanderTU->setSql(QStringLiteral("select c_commander_tu.*, c_commander_tu.rowid\n"
                                          "from c_commander_tu\n"
                                          "where id_count_type = :SEL_TYPE"));
    odsCommanderTU->setTable(QStringLiteral("C_COMMANDER_TU"), {QStringLiteral("ID_C_COMMANDER_TU")});
    odsCommanderTU->setColumns({Column::text("NAME", QStringLiteral("Название команды"), 60).setWidth(300),
                                Column::text("COMMANDA", QStringLiteral("Команда"), 255).setWidth(300),
                                Column::integer("ID_C_COMMANDER_TU", QStringLiteral("ID")).setReadOnly()});
    // Unlike commands, a failed ID query still allows the insert; the row then carries -1, and
    // telecontrolDiscarded receives that ID when the row is posted.
    odsCommanderTU->beforeInsert = [this] {
        // No version: refused with no message.
        if (m_version < 0)
            return false;
        try {
            m_newTelecontrolId = comm::nextTelecontrolId();
        } catch (const db::DbError &) {
            m_newTelecontrolId = -1;   // the post discards the row
        }
        return true;
    };
    odsCommanderTU->onNewRecord = [this](int row) {
        odsCommanderTU->setValue(row, QStringLiteral("ID_C_COMMANDER_TU"), m_newTelecontrolId);
        odsCommanderTU->setValue(row, QStringLiteral("ID_COUNT_TYPE"), m_version);
    };
    odsCommanderTU->discardOnPost = [this](int row) {
        return comm::telecontrolDiscarded(odsCommanderTU->value(row, QStringLiteral("ID_C_COMMANDER_TU")).toInt(),
                                          odsCommanderTU->value(row, QStringLiteral("NAME")).toString(),
                                          odsCommanderTU->value(row, QStringLiteral("COMMANDA")).toString());
    };
}

void TCountTForm_::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
}

void TCountTForm_::hideEvent(QHideEvent *e)
{
    // Only a hide made by the application, not one reported by the window system such as
    // minimizing, posts each pending edit, cancels it if the post fails, and saves the window
    // bounds.
    if (!e->spontaneous()) {
        for (grid::TGridModel *m : {odsProfil, odsProfilTools, odsCommander, odsFormula, odsCommanderTU})
            if (m->isEditing() && !m->post())
                m->cancel();
        TTempTmp(this).SaveBounds();
    }
    QDialog::hideEvent(e);
}

// Refills the combo with its signals blocked and reselects the previous key. If that version is no
// longer listed, findData gives -1 and the combo shows nothing, while m_version keeps its old
// value. On a query error the rows read so far stay listed.
void TCountTForm_::loadVersions()
{
    const int keep = m_version;
    QSignalBlocker block(DBLookupComboBox1);
    DBLookupComboBox1->clear();
    TNoteDataSet q;
    q.setSql(QStringLiteral("select * from C_COUNT_TYPE"));
    try {
        q.OpenMain();
        for (; !q.eof(); q.next())
            DBLookupComboBox1->addItem(q.fieldAsString(QStringLiteral("NAME")),
                                       int(q.fieldAsInteger(QStringLiteral("ID_COUNT_TYPE"))));
    } catch (const db::DbError &e) {
        ShowOraError(e.message, q.text());
    }
    DBLookupComboBox1->setCurrentIndex(DBLookupComboBox1->findData(keep));
}

// m_version is still -1 at this point, so commands and formulas open with NULL binds and list
// nothing.
void TCountTForm_::FormCreate()
{
    loadVersions();
    try {
        // The parameter names are loaded only when the executor has a read session.
        if (m_exec.readSession())
            m_parameters->load(*m_exec.readSession());
    } catch (const db::DbError &e) {
        ShowOraError(e.message, e.statement);
    }
    // Nothing is listed until a version is chosen.
    reopen(odsCommander, {intVar(QStringLiteral("SEL_TYPE"), m_version)});
    reopen(odsFormula, {intVar(QStringLiteral("SEL_TYPE"), m_version), intVar(QStringLiteral("SEL_COMMAND"), -1)});
}

// Any pending edit is posted first, or cancelled if the post fails, before the model is closed and
// rebound. If open throws, the error is shown and the model stays inactive, so currentProfile and
// currentCommand then return -1.
void TCountTForm_::reopen(grid::TGridModel *model, const QList<Bind> &binds)
{
    if (model->isEditing() && !model->post())
        model->cancel();
    model->close();
    model->setVariables(binds);
    try {
        model->open();
    } catch (const db::DbError &e) {
        ShowOraError(e.message, e.statement);
    }
}

// versionChange is called directly because setting the index in code does not emit activated.
// Returns false, changing nothing, when the key is not in the combo.
bool TCountTForm_::chooseVersion(int idCountType)
{
    const int i = DBLookupComboBox1->findData(idCountType);
    if (i < 0)
        return false;
    DBLookupComboBox1->setCurrentIndex(i);
    versionChange();
    return true;
}

// Builds the key and name lists from the version's commands in ID order. With no version the NULL
// bind yields an empty lookup; on an error, whatever rows were read before it are still installed.
void TCountTForm_::refreshCommandNames()
{
    QVariantList keys;
    QStringList names;
    TNoteDataSet q;
    q.setSql(QStringLiteral("select ID_COMMANDER, NAME from C_COMMANDER where ID_COUNT_TYPE = :SEL_TYPE\n"
                            "order by ID_COMMANDER"));
    q.declareVariable(QStringLiteral("SEL_TYPE"), db::VarType::Integer);
    q.setVariable(QStringLiteral("SEL_TYPE"), m_version < 0 ? QVariant() : QVariant(m_version));
    try {
        q.OpenMain();
        for (; !q.eof(); q.next()) {
            keys << q.fieldAsInteger(0);
            names << q.fieldAsString(1);
        }
    } catch (const db::DbError &e) {
        ShowOraError(e.message, q.text());
    }
    m_commandNames->setItems(keys, names);
}

// Without item data (empty combo) the version becomes -1. The formulas model is not in this list
// because commandChange reopens it at the end.
void TCountTForm_::versionChange()
{
    const QVariant data = DBLookupComboBox1->currentData();
    m_version = data.isValid() ? data.toInt() : -1;
    for (grid::TGridModel *m : {odsProfil, odsProfilTools, odsCommander, odsCommanderTU}) {
        if (m->isEditing() && !m->post())
            m->cancel();
        m->close();
    }
    refreshCommandNames();
    const Bind type = intVar(QStringLiteral("SEL_TYPE"), m_version);
    reopen(odsCommander, {type});
    // Profile commands open with NULL for the profile and stay empty until profileChange binds the
    // profile of the first row.
    reopen(odsProfilTools, {intVar(QStringLiteral("SEL_PARAM"), -1), type});
    reopen(odsCommanderTU, {type});
    reopen(odsProfil, {});
    // First rows are selected, and both handlers are called directly so that the profile commands
    // and formulas follow these rows whether or not the grids' row-change signals fire.
    DBGridEh1->setCurrentRow(0);
    DBGridEh3->setCurrentRow(0);
    profileChange();
    commandChange();
}

// Returns -1 when the profiles model is closed, no row is current, the row is out of range, or its
// number is null.
int TCountTForm_::currentProfile() const
{
    const int row = DBGridEh1->currentRow();
    if (!odsProfil->isActive() || row < 0 || row >= odsProfil->rowCount())
        return -1;
    const QVariant v = odsProfil->value(row, QStringLiteral("ID_PROFIL_COMMAND"));
    return v.isNull() ? -1 : v.toInt();
}

// Same rules as currentProfile, applied to the commands grid and ID_COMMANDER.
int TCountTForm_::currentCommand() const
{
    const int row = DBGridEh3->currentRow();
    if (!odsCommander->isActive() || row < 0 || row >= odsCommander->rowCount())
        return -1;
    const QVariant v = odsCommander->value(row, QStringLiteral("ID_COMMANDER"));
    return v.isNull() ? -1 : v.toInt();
}

// Without a version the profile commands keep whatever they were last opened with.
void TCountTForm_::profileChange()
{
    if (m_version < 0)
        return;
    reopen(odsProfilTools, {intVar(QStringLiteral("SEL_PARAM"), currentProfile()),
                            intVar(QStringLiteral("SEL_TYPE"), m_version)});
}

// No version guard: with no version or no command, the NULL binds leave the formulas empty.
void TCountTForm_::commandChange()
{
    reopen(odsFormula, {intVar(QStringLiteral("SEL_TYPE"), m_version),
                        intVar(QStringLiteral("SEL_COMMAND"), currentCommand())});
}

// Reloads the version list, the parameter names and the command names, then refreshes only the
// grids whose models are open. The binds stay as they are, because versionChange is not called.
void TCountTForm_::ToolButton1Click()
{
    loadVersions();
    try {
        if (m_exec.readSession())
            m_parameters->load(*m_exec.readSession());
    } catch (const db::DbError &e) {
        ShowOraError(e.message, e.statement);
    }
    refreshCommandNames();
    for (grid::TDBGrid *g : {DBGridEh1, DBGridEh2, DBGridEh3, DBGridEh4, DBGridEh5})
        if (g->gridModel()->isActive())
            g->refreshData();
}

// Runs just before the menu opens: copying needs at least one formula row, while pasting and
// deleting need a writable, open commands model and a current command.
void TCountTForm_::updateMenu()
{
    const bool write = odsCommander->isActive() && !odsCommander->isReadOnly();
    miGroupCopy->setEnabled(odsFormula->isActive() && odsFormula->rowCount() > 0);
    miGroupPaste->setEnabled(write && currentCommand() > 0);
    miGroupDelete->setEnabled(write && currentCommand() > 0);
}

void TCountTForm_::CopyFormulas()
{
    // Nothing is copied while the formulas model is closed or checkBrowseMode returns false.
    if (!odsFormula->isActive() || !odsFormula->checkBrowseMode())
        return;
    // Fetches every row first, so the buffer holds the whole formula list and not only the rows
    // loaded so far; REZ is copied although the grid shows no column for it.
    odsFormula->fetchAll();
    QList<comm::TFormula> rows;
    for (int r = 0; r < odsFormula->rowCount(); ++r) {
        comm::TFormula f;
        f.idCommand = odsFormula->value(r, QStringLiteral("IDCOMMAND")).toInt();
        f.parmeter = odsFormula->value(r, QStringLiteral("PARMETER")).toString();
        f.formulaCount = odsFormula->value(r, QStringLiteral("FORMULA_COUNT")).toString();
        f.rez = odsFormula->value(r, QStringLiteral("REZ")).toDouble();
        f.nId = odsFormula->value(r, QStringLiteral("N_ID")).toInt();
        f.idCountType = odsFormula->value(r, QStringLiteral("ID_COUNT_TYPE")).toInt();
        rows << f;
    }
    m_buffer.CopyFormulas(rows, DBGridEh4->currentRow());
    if (odsFormula->rowCount() > 0)
        DBGridEh4->setCurrentRow(odsFormula->rowCount() - 1);
}

// Checks run in this order: commands writable and in browse mode, then buffer not empty (with a
// message), then a current command (silent), then a confirmation that defaults to No. A database
// error stops the paste with the formulas grid unchanged; success reopens it for the target
// command.
void TCountTForm_::PasteFormulas()
{
    if (odsCommander->isReadOnly() || !odsCommander->checkBrowseMode())
        return;
    if (m_buffer.isEmpty()) {
        errorBox(this, comm::kMsgPasteEmpty);
        return;
    }
    const int target = currentCommand();
    if (target <= 0)
        return;
    if (ui::message(this, OraDialogCaption(OraWarning), comm::kMsgPasteConfirm, ui::Icon::Warning, ui::Yes | ui::No,
                    ui::No) != ui::Yes)
        return;
    try {
        comm::pasteFormulas(m_buffer, target);
    } catch (const db::DbError &e) {
        ShowOraError(e.message, e.statement);
        return;
    }
    commandChange();
}

// The usage check runs after confirmation and inside the same try, so a command still in use is
// reported and left in place.
void TCountTForm_::DeleteCommandWithFormulas()
{
    if (odsCommander->isReadOnly() || !odsCommander->checkBrowseMode())
        return;
    const int command = currentCommand();
    if (command <= 0 || m_version < 0)
        return;
    if (ui::message(this, OraDialogCaption(OraWarning), comm::kMsgDeleteConfirm, ui::Icon::Warning, ui::Yes | ui::No,
                    ui::No) != ui::Yes)
        return;
    try {
        const QString user = comm::firstUserOfCommand(command, m_version);
        if (!user.isEmpty()) {
            ui::message(this, OraDialogCaption(OraWarning), comm::commandInUseMessage(user), ui::Icon::Warning);
            return;
        }
        comm::deleteCommandWithFormulas(command, m_version);
    } catch (const db::DbError &e) {
        ShowOraError(e.message, e.statement);
        return;
    }
    // The old row is restored after reopening, clamped to the new row count: deleting row 4 of 5
    // leaves 4 rows and selects min(4, 3) = 3; an empty list gives -1.
    const int row = DBGridEh3->currentRow();
    reopen(odsCommander, {intVar(QStringLiteral("SEL_TYPE"), m_version)});
    refreshCommandNames();
    DBGridEh3->setCurrentRow(qMin(row, odsCommander->rowCount() - 1));
    commandChange();
}

namespace comm {

// QPointer becomes null when the window is destroyed, so the next call creates a new one. While
// the window exists, the parent passed on later calls is ignored.
TCountTForm_ *countTFormWindow(QWidget *parent)
{
    static QPointer<TCountTForm_> window;
    if (!window)
        window = new TCountTForm_(parent);
    return window;
}

} // namespace comm
