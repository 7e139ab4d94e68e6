/*
 * Builds the dialogs that manage device software versions and the parameters each version carries.
 * TFAddCountType creates a version from a name and a set of checked parameters. TFEditCountType
 * changes which parameters an existing version has, and TFDelTypeCounter deletes the versions the
 * operator unchecks. TFAddParameters edits the list of all parameters in a grid, and TFCount_Type
 * shows versions with their parameters read-only, as one window shared through showAllVersions.
 * Each dialog reloads its data when the program shows it and saves its bounds when the program
 * hides it; database writes go through runShowing.
 */
#include "devices/win_versions.h"

#include "app/erroraform.h"
#include "app/temptmp.h"
#include "devices/lookupcombo.h"
#include "app/writeunit.h"
#include "platform/ui/prompt.h"
#include "structure/routines.h"

#include <QtCore/QPointer>
#include <QtGui/QHideEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace devices {

namespace {

// Item data role under which column 0 of a check-list row keeps the parameter id; checkedIds reads
// it back from there.
enum { RoleParameterId = Qt::UserRole };

// A flat list (no expand decoration) whose rows get checkboxes from the callers; the first column
// starts 300 pixels wide and the operator can resize every column.
QTreeWidget *checkList(QWidget *parent, const QStringList &headers)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QStringLiteral("ListView"));
    list->setRootIsDecorated(false);
    list->setHeaderLabels(headers);
    list->header()->setSectionResizeMode(QHeaderView::Interactive);
    list->setColumnWidth(0, 300);
    return list;
}

// One row per parameter, showing the full and the short name. The checkbox starts from the
// caller's flag: always unchecked when a new version is being made, and the stored state when an
// existing version is edited.
QTreeWidgetItem *addParameterItem(QTreeWidget *list, const ParameterItem &p, bool checked)
{
    auto *item = new QTreeWidgetItem(list, {p.name, p.littleName});
    item->setData(0, RoleParameterId, p.id);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Left buttons, then a stretch, then right buttons, so "Просмотр всех версий" sits apart on the
// left while apply and cancel stay together on the right.
QHBoxLayout *buttonRow(std::initializer_list<QPushButton *> left, std::initializer_list<QPushButton *> right)
{
    auto *row = new QHBoxLayout;
    for (QPushButton *b : left)
        row->addWidget(b);
    row->addStretch();
    for (QPushButton *b : right)
        row->addWidget(b);
    return row;
}

// Runs a plan in one unit; the error dialog names the failing statement.
bool runShowing(const QList<db::Statement> &plan)
{
    // Only db::DbError is caught and reported; the false result lets callers keep the dialog open
    // or skip their follow-up steps. Any other exception passes through to the caller.
    try {
        ExecutePlan(plan);
        return true;
    } catch (const db::DbError &e) {
        ShowOraError(e.message, e.statement);
        return false;
    }
}

// QPointer turns null when the window is destroyed, so showAllVersions then builds a new one;
// while the window lives, every caller gets the same instance.
QPointer<TFCount_Type> g_allVersions;

} // namespace

// The parent applies only when the window is first created. After that, each call brings the
// existing window to the front and does not reparent it.
void showAllVersions(QWidget *parent)
{
    if (!g_allVersions)
        g_allVersions = new TFCount_Type(parent ? parent->window() : nullptr);
    g_allVersions->show();
    g_allVersions->raise();
    g_allVersions->activateWindow();
}

// --- TFAddCountType -----------------------------------------------------------

TFAddCountType::TFAddCountType(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FAddCountType"));
    setWindowTitle(QStringLiteral("Добавление версии программного обеспечения для устройств"));
    auto *root = new QVBoxLayout(this);
    auto *name = new QHBoxLayout;
    name->addWidget(new QLabel(QStringLiteral("Название новой версии"), this));
    eNameType = new QLineEdit(this);
    eNameType->setObjectName(QStringLiteral("eNameType"));
    eNameType->setMaxLength(80);
    name->addWidget(eNameType, 1);
    root->addLayout(name);
    ListView = checkList(this, {QStringLiteral("Полное имя"), QStringLiteral("Краткое имя")});
    root->addWidget(ListView, 1);
    tbAddType = button(this, "tbAddType", QStringLiteral("Применить"));
    btCancel = button(this, "btCancel", QStringLiteral("Отмена"));
    btViewAll = button(this, "btViewAll", QStringLiteral("Просмотр всех версий"));
    root->addLayout(buttonRow({btViewAll}, {tbAddType, btCancel}));
    // Apply stays enabled only while canApplyAddVersion accepts the name typed so far.
    connect(eNameType, &QLineEdit::textChanged, this, &TFAddCountType::UpdateApply);
    connect(tbAddType, &QPushButton::clicked, this, [this] { tbAddTypeClick(); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btViewAll, &QPushButton::clicked, this, [this] { showAllVersions(this); });
    resize(560, 460);
    // Runs after resize, so saved bounds, if present, override the default size.
    TTempTmp(this).RestoreBounds(40);
    // Sets the initial Apply state for the empty name.
    UpdateApply();
}

// The base handler runs first. Parameters are reloaded only on shows the program requests; a show
// from the window system, such as restoring a minimized dialog, keeps the operator's checks.
void TFAddCountType::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        LoadAllParameters();
}

// Bounds are saved only when the program hides the dialog, not when the window system does (for
// example on minimize).
void TFAddCountType::hideEvent(QHideEvent *e)
{
    if (!e->spontaneous())
        TTempTmp(this).SaveBounds();
    QDialog::hideEvent(e);
}

// Clearing first stops a reopened dialog from listing the parameters twice. If the query throws,
// no row is added and the list stays empty. The error names AllParametersSql when the exception
// carries no statement of its own.
void TFAddCountType::LoadAllParameters()
{
    ListView->clear();
    try {
        for (const ParameterItem &p : devices::loadAllParameters())
            addParameterItem(ListView, p, false);
    } catch (const db::DbError &e) {
        ShowOraError(e.message, e.statement.isEmpty() ? AllParametersSql : e.statement);
    }
    UpdateApply();
}

void TFAddCountType::UpdateApply()
{
    tbAddType->setEnabled(canApplyAddVersion(eNameType->text()));
}

// Ids of the checked rows, in list order. The list is empty when nothing is checked, and a version
// with no parameters is still allowed.
QList<qint64> TFAddCountType::checkedIds() const
{
    QList<qint64> ids;
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *it = ListView->topLevelItem(i);
        if (it->checkState(0) == Qt::Checked)
            ids << it->data(0, RoleParameterId).toLongLong();
    }
    return ids;
}

// Public, so it checks the name again rather than relying on the button state. Declining the
// question closes the dialog as rejected. The new id is the table's current maximum plus one (for
// example, maximum 7 gives version 8). Without a maximum, or when the plan fails, nothing is
// committed and the dialog stays open with its name and checks for another try. Clearing the name
// before accept disables Apply, so the next opening starts empty.
bool TFAddCountType::tbAddTypeClick()
{
    const QString name = eNameType->text();
    if (!canApplyAddVersion(name))
        return false;
    if (!ui::confirm(this, windowTitle(), addVersionQuestion(name))) {
        reject();
        return false;
    }
    const std::optional<qint64> max = structure::GetMaxId(QStringLiteral("C_COUNT_TYPE"), QStringLiteral("ID_COUNT_TYPE"));
    if (!max)
        return false;
    if (!runShowing(addVersionPlan(*max + 1, name, checkedIds())))
        return false;
    eNameType->clear();
    accept();
    return true;
}

// --- TFEditCountType ----------------------------------------------------------

TFEditCountType::TFEditCountType(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FEditCountType"));
    setWindowTitle(QStringLiteral("Изменение параметров для разных версий п/о устройств"));
    auto *root = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Выбрать версию "), this));
    lcbType = new QComboBox(this);
    lcbType->setObjectName(QStringLiteral("lcbType"));
    lcbType->setMinimumWidth(260);
    top->addWidget(lcbType, 1);
    root->addLayout(top);
    gbList = new QGroupBox(QStringLiteral("Редактирование параметров для выбранной версии устройств "), this);
    gbList->setObjectName(QStringLiteral("gbList"));
    auto *gl = new QVBoxLayout(gbList);
    ListView = checkList(gbList, {QStringLiteral("Полное имя"), QStringLiteral("Краткое имя")});
    gl->addWidget(ListView);
    root->addWidget(gbList, 1);
    tbSaveType = button(this, "tbSaveType", QStringLiteral("Применить"));
    btExit = button(this, "btExit", QStringLiteral("Выход"));
    btViewAll = button(this, "btViewAll", QStringLiteral("Просмотр всех версий"));
    root->addLayout(buttonRow({btViewAll}, {tbSaveType, btExit}));
    // Each change of the selected version rebuilds the parameter list for that version.
    connect(lcbType, &QComboBox::currentIndexChanged, this, &TFEditCountType::lcbTypeKeyValueChanged);
    connect(tbSaveType, &QPushButton::clicked, this, [this] { tbSaveTypeClick(); });
    connect(btExit, &QPushButton::clicked, this, &QDialog::accept);
    connect(btViewAll, &QPushButton::clicked, this, [this] { showAllVersions(this); });
    resize(560, 500);
    TTempTmp(this).RestoreBounds(40);
    // Runs before FormActivate has filled the combo, so the list and the save button start in step
    // with the combo's initial state.
    lcbTypeKeyValueChanged();
}

void TFEditCountType::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        FormActivate();
}

void TFEditCountType::hideEvent(QHideEvent *e)
{
    if (!e->spontaneous())
        TTempTmp(this).SaveBounds();
    QDialog::hideEvent(e);
}

// Refills the versions with an extra "all versions" entry, then refreshes explicitly so the list
// matches whatever entry is current, whether or not the fill emitted an index change.
void TFEditCountType::FormActivate()
{
    fillLookup(lcbType, QStringLiteral("select * from c_count_type"), QStringLiteral("ID_COUNT_TYPE"),
               QStringLiteral("NAME"), QStringLiteral("<<Все версии>>"));
    lcbTypeKeyValueChanged();
}

// The save button follows canApplyEditVersion for the current key. With no key from lookupKey, the
// list and m_loaded both stay empty. Otherwise m_loaded and the list rows are filled in the same
// order, one row per entry; items() depends on that match. After a load error, both stay empty.
void TFEditCountType::lcbTypeKeyValueChanged()
{
    const std::optional<QVariant> key = lookupKey(lcbType);
    tbSaveType->setEnabled(canApplyEditVersion(key ? std::optional<qint64>(key->toLongLong()) : std::nullopt));
    ListView->clear();
    m_loaded.clear();
    if (!key)
        return;
    try {
        m_loaded = loadVersionChoice(key->toLongLong());
    } catch (const db::DbError &e) {
        ShowOraError(e.message, e.statement);
        return;
    }
    for (const VersionParameter &v : m_loaded)
        addParameterItem(ListView, v.parameter, v.loaded);
}

// Copies the loaded entries and overwrites only checked with the checkbox at the same index. The
// loaded flag keeps the stored state, so each entry carries both the stored state and the
// operator's choice. The loop stops at the shorter of the two lists.
QList<VersionParameter> TFEditCountType::items() const
{
    QList<VersionParameter> out = m_loaded;
    for (int i = 0; i < out.size() && i < ListView->topLevelItemCount(); ++i)
        out[i].checked = ListView->topLevelItem(i)->checkState(0) == Qt::Checked;
    return out;
}

// refuseParameterRemoval runs first. A non-empty refusal is shown as a warning and nothing is
// written. Both the refusal check and building the plan may throw db::DbError, which is caught
// here. The list is then always reloaded from the database, so after a refusal or a failure the
// checks show the stored state again and the operator's unsaved changes are dropped.
bool TFEditCountType::tbSaveTypeClick()
{
    const std::optional<QVariant> key = lookupKey(lcbType);
    if (!key)
        return false;
    const qint64 version = key->toLongLong();
    const QList<VersionParameter> now = items();
    bool written = false;
    try {
        const QString refusal = refuseParameterRemoval(version, now);
        if (!refusal.isEmpty())
            ui::message(this, windowTitle(), refusal, ui::Icon::Warning);
        else
            written = runShowing(editVersionPlan(version, now));
    } catch (const db::DbError &e) {
        ShowOraError(e.message, e.statement);
    }
    lcbTypeKeyValueChanged();
    return written;
}

// --- TFDelTypeCounter ---------------------------------------------------------

TFDelTypeCounter::TFDelTypeCounter(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FDelTypeCounter"));
    setWindowTitle(QStringLiteral("Удалить версию п/о  устройства"));
    auto *root = new QVBoxLayout(this);
    gbList = new QGroupBox(QStringLiteral("Уберите галочки для удаления версии устройств"), this);
    gbList->setObjectName(QStringLiteral("gbList"));
    auto *gl = new QVBoxLayout(gbList);
    ListView = checkList(gbList, {QStringLiteral("Имя версии устройства")});
    gl->addWidget(ListView);
    root->addWidget(gbList, 1);
    tbSaveType = button(this, "tbSaveType", QStringLiteral("Применить"));
    btExit = button(this, "btExit", QStringLiteral("Выход"));
    root->addLayout(buttonRow({}, {tbSaveType, btExit}));
    // The deletion dialog ignores the click result, so the slot is connected directly.
    connect(tbSaveType, &QPushButton::clicked, this, &TFDelTypeCounter::tbSaveTypeClick);
    connect(btExit, &QPushButton::clicked, this, &QDialog::accept);
    resize(420, 420);
    TTempTmp(this).RestoreBounds(40);
}

void TFDelTypeCounter::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        LoadList();
}

void TFDelTypeCounter::hideEvent(QHideEvent *e)
{
    if (!e->spontaneous())
        TTempTmp(this).SaveBounds();
    QDialog::hideEvent(e);
}

// Every version starts checked, and unchecking a row marks it for deletion. On a load error the
// list stays empty.
void TFDelTypeCounter::LoadList()
{
    ListView->clear();
    QList<VersionRow> rows;
    try {
        rows = loadVersionsForDeletion();
    } catch (const db::DbError &e) {
        ShowOraError(e.message, e.statement);
        return;
    }
    for (const VersionRow &v : rows) {
        auto *item = new QTreeWidgetItem(ListView, {v.name});
        item->setData(0, RoleId, v.id);
        item->setData(0, RoleHasDevices, v.hasDevices);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
        // Versions without devices can go: drawn in blue.
        item->setForeground(0, v.hasDevices ? QColor(Qt::black) : QColor(0, 0, 255));
    }
}

// Goes through the unchecked rows only. refuseVersionDeletion gets each row's id and shown name. A
// refusal or a db::DbError skips only that row, and the loop moves on to the next. Each deletion
// commits on its own, so a failure cannot undo earlier ones. The final reload removes the deleted
// rows and shows the skipped ones checked again.
void TFDelTypeCounter::tbSaveTypeClick()
{
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *it = ListView->topLevelItem(i);
        if (it->checkState(0) == Qt::Checked)
            continue;
        const qint64 id = it->data(0, RoleId).toLongLong();
        QString refusal;
        try {
            refusal = refuseVersionDeletion(id, it->text(0));
        } catch (const db::DbError &e) {
            ShowOraError(e.message, e.statement);
            continue;
        }
        if (!refusal.isEmpty()) {
            ui::message(this, windowTitle(), refusal, ui::Icon::Warning);
            continue;
        }
        runShowing(deleteVersionPlan(id));   // each version by itself
    }
    LoadList();
}

// --- TFAddParameters ----------------------------------------------------------

TFAddParameters::TFAddParameters(QWidget *parent) : grid::TGridForm(parent)
{
    setObjectName(QStringLiteral("FAddParameters"));
    setWindowTitle(QStringLiteral("Добавить, удалить, изменить параметры для всех типов устройств"));
    setModal(false);
    // The grid model sends its statements through this form's m_exec.
    model->setExecutor(&m_exec);
    model->setSql(QStringLiteral("select C_COUNT_ALL_PARAMETERS.*,\nC_COUNT_ALL_PARAMETERS.rowid from C_COUNT_ALL_PARAMETERS\n"
                                 "order by id, id_factor,  kind"));
    // Rows are written back to C_COUNT_ALL_PARAMETERS and identified by ID.
    model->setTable(QStringLiteral("C_COUNT_ALL_PARAMETERS"), {QStringLiteral("ID")});
    // SHORT_NAME is computed from LITTLE_NAME and cannot be written.
    model->setTableFields({QStringLiteral("ID"), QStringLiteral("NAME"), QStringLiteral("LITTLE_NAME"),
                           QStringLiteral("KIND"), QStringLiteral("ID_FACTOR")});
    // KIND and ID_FACTOR are stored as keys but shown as names taken from these lookup queries.
    auto kinds = std::make_shared<grid::LookupList>(QStringLiteral("select * from name_knd\norder by NAME"),
                                                    QStringLiteral("KIND"), QStringLiteral("NAME"));
    auto factors = std::make_shared<grid::LookupList>(QStringLiteral("select * from C_KIND_FACTORS\norder by ID_FACTOR"),
                                                      QStringLiteral("ID_FACTOR"), QStringLiteral("NAME"));
    model->setColumns({
        grid::Column::integer("ID", QStringLiteral("Номер")).setReadOnly(),
        grid::Column::text("NAME", QStringLiteral("Название параметра|Полное"), 60),
        grid::Column::text("LITTLE_NAME", QStringLiteral("Название параметра|Краткое"), 10),
        grid::Column::lookupOf("KIND", QStringLiteral("Вид"), kinds),
        grid::Column::lookupOf("ID_FACTOR", QStringLiteral("Вид для коэффициента трансформации"), factors),
    });
    // A new row gets the next free ID, for example 42 when the maximum is 41. If GetMaxId gives
    // nothing, ID stays unset. ID_FACTOR always starts at 0.
    model->onNewRecord = [this](int row) {
        const std::optional<qint64> max = structure::GetMaxId(QStringLiteral("C_COUNT_ALL_PARAMETERS"), QStringLiteral("ID"));
        if (max)
            model->setValue(row, QStringLiteral("ID"), *max + 1);
        model->setValue(row, QStringLiteral("ID_FACTOR"), 0);
    };
    // A parameter that versions or points still use stays.
    model->beforeDelete = [this](int row) -> QString {
        // Looks for references in version parameter lists and point parameters using the ID as
        // loaded, so an edited but unsaved ID in the row does not hide an existing reference.
        const QString user = FirstUserOf(
            {
                {QStringLiteral("C_COUNT_TYPE_PARAMETERS"), QStringLiteral("ID_COUNT_PARAMETER"),
                 QStringLiteral("(SELECT NAME FROM C_COUNT_TYPE WHERE C_COUNT_TYPE.ID_COUNT_TYPE = "
                                "C_COUNT_TYPE_PARAMETERS.ID_COUNT_TYPE)"),
                 QStringLiteral("версия п/о")},
                {QStringLiteral("C_POINTS_PARAMETERS"), QStringLiteral("ID_PARAMETERS"), QStringLiteral("TMA"),
                 QStringLiteral("параметр точки учета с адресом")},
            },
            model->originalValue(row, QStringLiteral("ID")));
        // An empty result lets the deletion go ahead; any text is shown as the reason the row
        // stays.
        if (user.isEmpty())
            return {};
        return QStringLiteral("Не могу удалить этот параметр, так как его использует ") + user +
               QStringLiteral(". Удалите сначала эту ссылку!");
    };
    grid->printTitle = windowTitle();
    resize(820, 480);
    TTempTmp(this).RestoreBounds(40);
}

void TFAddParameters::hideEvent(QHideEvent *e)
{
    if (!e->spontaneous())
        TTempTmp(this).SaveBounds();
    grid::TGridForm::hideEvent(e);
}

// --- TFCount_Type -------------------------------------------------------------

TFCount_Type::TFCount_Type(QWidget *parent) : grid::TGridForm(parent)
{
    setObjectName(QStringLiteral("FCount_Type"));
    setWindowTitle(QStringLiteral("Имеющиеся версии программного обеспечения для устройств"));
    setModal(false);
    // The join conditions end the WHERE clause with a trailing space, so lcbTypeChange can append
    // one more AND condition directly.
    BaseSql = QStringLiteral("SELECT C_COUNT_TYPE.NAME NAME_TYPE,\n"
                             "       C_COUNT_ALL_PARAMETERS.NAME,\n"
                             "       C_COUNT_ALL_PARAMETERS.LITTLE_NAME\n"
                             "FROM   C_COUNT_TYPE,C_COUNT_ALL_PARAMETERS,C_COUNT_TYPE_PARAMETERS\n"
                             "WHERE C_COUNT_TYPE.ID_COUNT_TYPE=C_COUNT_TYPE_PARAMETERS.ID_COUNT_TYPE AND\n"
                             "      C_COUNT_TYPE_PARAMETERS.ID_COUNT_PARAMETER=C_COUNT_ALL_PARAMETERS.ID\n"
                             " ");
    model->setExecutor(&m_exec);
    model->setReadOnly(true);
    model->setSql(BaseSql);
    model->setColumns({
        grid::Column::text("NAME_TYPE", QStringLiteral("Версия устройства")),
        grid::Column::text("NAME", QStringLiteral("Название свойства|Полное")),
        grid::Column::text("LITTLE_NAME", QStringLiteral("Название свойства|Краткое")),
    });
    // Only moving through rows and refreshing are offered, in line with the read-only model.
    navigator->setVisibleButtons(grid::TDBNavigator::nbFirst | grid::TDBNavigator::nbPrior | grid::TDBNavigator::nbNext |
                                 grid::TDBNavigator::nbLast | grid::TDBNavigator::nbRefresh);
    lcbType = new QComboBox(this);
    lcbType->setObjectName(QStringLiteral("lcbType"));
    lcbType->setMinimumWidth(260);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Выбрать версию устройства для просмотра"), this));
    top->addWidget(lcbType, 1);
    // Puts the version selector above the grid when the form's layout is a box layout.
    if (auto *box = qobject_cast<QBoxLayout *>(layout()))
        box->insertLayout(0, top);
    connect(lcbType, &QComboBox::currentIndexChanged, this, &TFCount_Type::lcbTypeChange);
    grid->printTitle = windowTitle();
    resize(640, 440);
}

// Fills the selector with the versions plus an "all types" entry, then applies the current choice
// to the grid. The result is always true.
bool TFCount_Type::FormActivate()
{
    fillLookup(lcbType, QStringLiteral("select * from c_count_type"), QStringLiteral("ID_COUNT_TYPE"),
               QStringLiteral("NAME"), QStringLiteral("<<Все типы>>"));
    lcbTypeChange();
    return true;
}

// With a key, the query is narrowed to one version; for example, key 3 appends " AND
// C_COUNT_TYPE_PARAMETERS.ID_COUNT_TYPE=3". Without a key, BaseSql lists every version. The key
// passes through toLongLong and QString::number, so only a number is added to the SQL. reload then
// runs the new query.
void TFCount_Type::lcbTypeChange()
{
    const std::optional<QVariant> key = lookupKey(lcbType);
    model->setSql(key ? BaseSql + QStringLiteral(" AND C_COUNT_TYPE_PARAMETERS.ID_COUNT_TYPE=") +
                            QString::number(key->toLongLong())
                      : BaseSql);
    reload();
}

} // namespace devices
