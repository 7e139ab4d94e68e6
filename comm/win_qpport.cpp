/*
 * Builds the window that edits polling points, ports and the links between them. It holds three
 * editable grids over C_QP_PORT, C_PORT and C_QUESTION_POINT that share one executor, plus lookup
 * lists for point names, port parameters and port types used by the link and port columns. Showing
 * or activating the window reloads the lookups and grids and restores each grid's current row by
 * key, unless an edit is pending. Hiding it from code cancels edits and closes everything. Posting
 * a port or point queues one deferred reload so the link lookups see the change. The ellipsis
 * buttons open the kept port dialogs for the current row and post the result.
 */
#include "comm/win_qpport.h"

#include "app/notequery.h"
#include "app/windowbounds.h"
#include "comm/portparams.h"
#include "comm/win_portdialogs.h"
#include "platform/ui/prompt.h"
#include "structure/routines.h"

#include <QtCore/QTimer>
#include <QtGui/QHideEvent>
#include <QtGui/QShowEvent>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using grid::Column;
using grid::LookupList;

namespace {

// The new model, view and navigator are returned through the reference parameters. Their object
// names use the prefixes q, g and nv, and the box uses gb, all joined to name.
QGroupBox *gridGroup(QWidget *parent, const QString &name, const QString &title, grid::TGridModel *&model,
                     grid::TDBGrid *&view, grid::TDBNavigator *&nav, grid::Executor *exec,
                     QList<QToolButton *> extra = {})
{
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(QStringLiteral("gb") + name);
    model = new grid::TGridModel(box);
    model->setObjectName(QStringLiteral("q") + name);
    model->setExecutor(exec);
    model->setMessageParent(parent);
    view = new grid::TDBGrid(box);
    view->setObjectName(QStringLiteral("g") + name);
    nav = new grid::TDBNavigator(box);
    nav->setObjectName(QStringLiteral("nv") + name);
    const QStringList hints{QStringLiteral("В начало"), QStringLiteral("Предыдущее"), QStringLiteral("Следующее"),
                            QStringLiteral("В конец"), QStringLiteral("Добавить"), QStringLiteral("Удалить"),
                            QStringLiteral("Редактировать"), QStringLiteral("Принять Изменения"),
                            QStringLiteral("Отменить Изменения"), QStringLiteral("Обновить")};
    // The navigator's buttons are flags, so hint i goes to the button with bit i set. For example,
    // i = 4 gives flag 16, "Добавить". A flag with no button is skipped.
    for (int i = 0; i < hints.size(); ++i)
        if (QToolButton *b = nav->button(grid::TDBNavigator::Button(1 << i)))
            b->setToolTip(hints.at(i));
    auto *bar = new QHBoxLayout;
    bar->addWidget(nav);
    // The extra buttons are created without a parent and are reparented into the box, to the right
    // of the navigator.
    for (QToolButton *b : extra) {
        b->setParent(box);
        bar->addWidget(b);
    }
    bar->addStretch();
    auto *lay = new QVBoxLayout(box);
    lay->addLayout(bar);
    lay->addWidget(view);
    return box;
}

QToolButton *ellipsis(const QString &name, const QString &hint)
{
    auto *b = new QToolButton;
    b->setObjectName(name);
    b->setText(QStringLiteral("…"));
    b->setToolTip(hint);
    return b;
}

} // namespace

TFQP_Port::TFQP_Port(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FQP_Port"));
    setWindowTitle(QStringLiteral("Настройка точек опроса и портов"));

    // Each lookup maps the key column to the shown column. The port lookup shows a port's
    // PORT_PARAM for its ID_PORT in the link grid.
    m_qpNames = std::make_shared<LookupList>(QStringLiteral("select * from c_question_point"),
                                             QStringLiteral("ID_QUESTION_POINT"), QStringLiteral("NAME"));
    m_portList = std::make_shared<LookupList>(QStringLiteral("SELECT ID_PORT, NAME   NAMECOM, PORT_PARAM,ID_SRV_PPD,\n"
                                                             "              C_PORT.ID_PORT_TYPE\n"
                                                             "  FROM C_PORT,C_PORT_TYPE\n"
                                                             "    WHERE  C_PORT.ID_PORT_TYPE=C_PORT_TYPE.ID_PORT_TYPE"),
                                              QStringLiteral("ID_PORT"), QStringLiteral("PORT_PARAM"));
    m_portTypes = std::make_shared<LookupList>(QStringLiteral("select * from c_port_type"),
                                               QStringLiteral("ID_PORT_TYPE"), QStringLiteral("NAME"));

    btQpParam1 = ellipsis(QStringLiteral("btQpParam1"), QStringLiteral("Дополнительные параметры порта|Параметр 1"));
    btQpParam2 = ellipsis(QStringLiteral("btQpParam2"), QStringLiteral("Дополнительные параметры порта|Параметр 2"));
    btPortParam = ellipsis(QStringLiteral("btPortParam"), QStringLiteral("Параметры порта"));

    // 1. Links of polling points to ports.
    QGroupBox *gbLinks = gridGroup(this, QStringLiteral("QP_Port"), QStringLiteral("Настройка точек опроса"), qQP_Port,
                                   gQP_Port, nvQP_Port, &m_exec, {btQpParam1, btQpParam2});
    qQP_Port->setSql(QStringLiteral("select C_QP_PORT.*,C_QP_PORT.rowid from C_QP_PORT\norder by id_port "));
    qQP_Port->setTable(QStringLiteral("C_QP_PORT"), {QStringLiteral("ID_QP_PORT")});
    const QString qp = QStringLiteral("Точка опроса|");
    const QString extra = QStringLiteral("Дополнительные параметры порта|");
    // ID_QUESTION_POINT appears twice: once as its number and once through m_qpNames as the
    // point's name. PORT_PRIORITY accepts only 0 or 1.
    qQP_Port->setColumns({
        Column::integer("ID_QUESTION_POINT", qp + QStringLiteral("№")),
        Column::lookupOf("ID_QUESTION_POINT", qp + QStringLiteral("Название"), m_qpNames),
        Column::integer("REPETCOUNT", QStringLiteral("Количество повторов при сбое")).setNonNegative(),
        Column::lookupOf("ID_PORT", QStringLiteral("Порт доступа к точке опроса"), m_portList),
        Column::number("INTERVALSEC", QStringLiteral("Повторить при сбое (в сек)")).setNonNegative(),
        Column::integer("PORT_PRIORITY", QStringLiteral("Основной=1|Резервный=0 ")).setRange(0, 1),
        Column::number("COMMANDTIMEOUT", QStringLiteral("Доп. время ожидания ответа (млс)")).setNonNegative(),
        Column::text("QP_PARAM", extra + QStringLiteral("Параметр 1"), 255),
        Column::text("QP_PARAM2", extra + QStringLiteral("Параметр 2"), 255),
    });
    // A new link gets the largest stored ID_QP_PORT plus one, so a maximum of 41 gives 42. If
    // GetMaxId returns no value, the key is left unset.
    qQP_Port->onNewRecord = [this](int row) {
        if (const std::optional<qint64> max = structure::GetMaxId(QStringLiteral("C_QP_PORT"), QStringLiteral("ID_QP_PORT")))
            qQP_Port->setValue(row, QStringLiteral("ID_QP_PORT"), *max + 1);
    };
    gQP_Port->setGridModel(qQP_Port);
    nvQP_Port->setGrid(gQP_Port);

    // 2. Ports.
    QGroupBox *gbPorts = gridGroup(this, QStringLiteral("Port"), QStringLiteral("Настройка коммуникаций (портов)"), qPort,
                                   gPort, nvPort, &m_exec, {btPortParam});
    qPort->setSql(QStringLiteral("SELECT C_PORT.ROWID, C_PORT.*  FROM C_PORT \nORDER BY ID_SRV_PPD, ID_PORT_TYPE, PORT_PARAM"));
    qPort->setTable(QStringLiteral("C_PORT"), {QStringLiteral("ID_PORT")});
    qPort->setColumns({
        Column::lookupOf("ID_PORT_TYPE", QStringLiteral("Название соединения"), m_portTypes),
        Column::text("PORT_PARAM", QStringLiteral("Параметры порта"), 60).setReadOnly(),
        Column::integer("ID_SRV_PPD", QStringLiteral("№ СППД")).setNonNegative(),
        Column::integer("ID_PORT", QStringLiteral("№ порта")).setReadOnly(),
    });
    // As for links: ID_PORT is read-only in the grid, so this max + 1 is its only source.
    qPort->onNewRecord = [this](int row) {
        if (const std::optional<qint64> max = structure::GetMaxId(QStringLiteral("C_PORT"), QStringLiteral("ID_PORT")))
            qPort->setValue(row, QStringLiteral("ID_PORT"), *max + 1);
    };
    // A posted port changes the m_portList lookup that the link grid shows, hence the reload.
    qPort->afterPost = [this](int) { reloadLater(); };
    gPort->setGridModel(qPort);
    nvPort->setGrid(gPort);

    // 3. Polling points.
    QGroupBox *gbPoints = gridGroup(this, QStringLiteral("QuestionPoint"), QStringLiteral("Редактировать точку  опроса"),
                                    qQuestionPoint, gQuestionPoint, nvQuestionPoint, &m_exec);
    qQuestionPoint->setSql(QStringLiteral("select C_QUESTION_POINT.*, C_QUESTION_POINT.rowid\nfrom C_QUESTION_POINT\n"
                                          "order by ID_QUESTION_POINT  "));
    qQuestionPoint->setTable(QStringLiteral("C_QUESTION_POINT"), {QStringLiteral("ID_QUESTION_POINT")});
    qQuestionPoint->setColumns({
        Column::text("NAME", QStringLiteral("Название точки учета"), 60).setRequired(),
        Column::integer("ID_QUESTION_POINT", QStringLiteral("№ п/п")).setRequired().setNonNegative(),
    });
    qQuestionPoint->afterPost = [this](int) { reloadLater(); };
    gQuestionPoint->setGridModel(qQuestionPoint);
    nvQuestionPoint->setGrid(gQuestionPoint);

    connect(btPortParam, &QToolButton::clicked, this, [this] { btPortParamClick(); });
    connect(btQpParam1, &QToolButton::clicked, this, [this] { btQpParamClick(); });
    connect(btQpParam2, &QToolButton::clicked, this, [this] { btQpParamClick(); });
    // Only the link and port models drive the ellipsis buttons, so only their state changes update
    // them.
    for (grid::TGridModel *m : {qQP_Port, qPort})
        connect(m, &grid::TGridModel::stateChanged, this, [this] { updateButtons(); });

    btExit = new QPushButton(QStringLiteral("Выход     "), this);
    btExit->setObjectName(QStringLiteral("btExit"));
    // Each grid's pending record is posted in turn. The window stays open if a post fails while
    // that model is still editing. A failed post with nothing being edited does not block closing.
    connect(btExit, &QPushButton::clicked, this, [this] {
        for (grid::TDBGrid *g : {gQP_Port, gPort, gQuestionPoint})
            if (!g->postRecord() && g->gridModel()->isEditing())
                return;
        accept();
    });

    auto *lower = new QSplitter(Qt::Horizontal, this);
    lower->addWidget(gbPorts);
    lower->addWidget(gbPoints);
    lower->setStretchFactor(0, 3);
    lower->setStretchFactor(1, 2);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(gbLinks);
    split->addWidget(lower);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btExit);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(split);
    lay->addLayout(bottom);
    resize(1000, 640);
    KeepWindowBounds(this);
    updateButtons();
}

TFQP_Port::~TFQP_Port() = default;

bool TFQP_Port::editPending() const
{
    // Counts both a record edit in the model and a cell editor still open in the view, whose text
    // has not reached the model yet.
    for (const grid::TDBGrid *g : {gQP_Port, gPort, gQuestionPoint})
        if (g->gridModel()->isEditing() || g->isEditingCell())
            return true;
    return false;
}

void TFQP_Port::CloseAll()
{
    // The grids are closed before their lookups.
    for (grid::TGridModel *m : {qQP_Port, qPort, qQuestionPoint})
        m->close();
    for (const auto &l : {m_qpNames, m_portList, m_portTypes})
        l->close();
}

bool TFQP_Port::ReloadAll()
{
    // Each grid's current row is remembered by its key rather than its index, because reopening
    // can reorder or remove rows. An invalid row stores an empty key.
    struct Pos {
        grid::TDBGrid *grid;
        QVariantList key;
    };
    QList<Pos> positions;
    for (grid::TDBGrid *g : {gQP_Port, gPort, gQuestionPoint}) {
        const int row = g->currentRow();
        positions.append({g, row >= 0 && row < g->gridModel()->rowCount() ? g->gridModel()->rowKey(row) : QVariantList{}});
    }
    CloseAll();
    try {
        // Lookups load before the grids open, so that lookup columns have their lists when the
        // rows arrive.
        for (const auto &l : {m_qpNames, m_portList, m_portTypes})
            l->load(*m_exec.readSession());
        for (grid::TGridModel *m : {qQP_Port, qPort, qQuestionPoint})
            m->open();
    } catch (const db::DbError &e) {
        ShowOraError(e.message, e.statement);
        updateButtons();
        return false;
    }
    for (const Pos &p : positions) {
        const int row = p.key.isEmpty() ? -1 : p.grid->gridModel()->findRowByKey(p.key);
        // A row whose key is gone, or a grid that had no row, falls back to row 0. For example, if
        // the current port was deleted elsewhere, the first port becomes current.
        p.grid->setCurrentRow(row >= 0 ? row : 0);
    }
    for (grid::TDBGrid *g : {gQP_Port, gPort, gQuestionPoint})
        g->fitColumns();
    updateButtons();
    return true;
}

bool TFQP_Port::FormActivate()
{
    // No reload runs while any edit is pending, because closing the models would discard it. The
    // flag keeps a WindowActivate that arrives during a reload from starting a second one.
    if (m_activating || editPending())
        return false;
    m_activating = true;
    const bool ok = ReloadAll();
    m_activating = false;
    return ok;
}

void TFQP_Port::reloadLater()
{
    // After a port or polling point is posted the lookups of the links change.
    if (m_reloadQueued)
        return;
    m_reloadQueued = true;
    // Several posts before the event loop runs cause one reload. It runs after afterPost has
    // returned rather than inside the model's post. It is skipped if an edit started in the
    // meantime.
    QTimer::singleShot(0, this, [this] {
        m_reloadQueued = false;
        if (!editPending())
            ReloadAll();
    });
}

void TFQP_Port::updateButtons()
{
    // An ellipsis button is enabled only when its model can edit and has at least one row.
    btPortParam->setEnabled(qPort->canEdit() && qPort->rowCount() > 0);
    const bool links = qQP_Port->canEdit() && qQP_Port->rowCount() > 0;
    btQpParam1->setEnabled(links);
    btQpParam2->setEnabled(links);
}

void TFQP_Port::btPortParamClick()
{
    const int row = gPort->currentRow();
    // Without an editable model and a valid current row the click does nothing.
    if (!qPort->canEdit() || row < 0 || row >= qPort->rowCount())
        return;
    const QString text = qPort->value(row, QStringLiteral("PORT_PARAM")).toString();
    const int kind = qPort->value(row, QStringLiteral("ID_PORT_TYPE")).toInt();   // empty counts as 0
    QString result = text;
    // The port type decides which kept dialog edits the text. A type with no editor leaves the row
    // untouched.
    switch (comm::editorForPortType(kind)) {
    case comm::PortEditor::Serial: {
        comm::TSelectCom *d = comm::SelectCom();
        d->ParsePortParam(text);
        // The dialog is run through runModal. Cancel leaves the row as it was.
        if (runModal(*d) != QDialog::Accepted)
            return;
        result = d->BuildPortParam();
        break;
    }
    case comm::PortEditor::Tcp: {
        comm::TFSelectTCP *d = comm::FSelectTCP();
        d->ParseTcpParam(text, comm::hostRequiredForPortType(kind));
        if (runModal(*d) != QDialog::Accepted)
            return;
        result = d->BuildTcpParam();
        break;
    }
    case comm::PortEditor::None:
        return;
    }
    // An unchanged string is not written, so no record is posted.
    if (result == text)
        return;
    // If the model rejects the value, nothing is posted.
    if (!qPort->setValue(row, QStringLiteral("PORT_PARAM"), result))
        return;
    gPort->postRecord();
}

void TFQP_Port::btQpParamClick()
{
    const int row = gQP_Port->currentRow();
    if (!qQP_Port->canEdit() || row < 0 || row >= qQP_Port->rowCount())
        return;
    const QString p1 = qQP_Port->value(row, QStringLiteral("QP_PARAM")).toString();
    const QString p2 = qQP_Port->value(row, QStringLiteral("QP_PARAM2")).toString();
    // The port number is written as a whole number; a link without a port
    // has no kind.
    const QVariant idPort = qQP_Port->value(row, QStringLiteral("ID_PORT"));
    int kind = 0;
    // The port type is read from the database for the link's port. With no result row, or on an
    // error, kind stays 0.
    const QString sql = QStringLiteral("SELECT ID_PORT_TYPE FROM C_PORT WHERE ID_PORT=")
                        + (idPort.isNull() ? QString() : QString::number(idPort.toLongLong()));
    try {
        TNoteQuery q;
        q.setSql(sql);
        q.Execute();
        if (!q.eof())
            kind = q.fieldAsString(0).toInt();
    } catch (const db::DbError &e) {
        ui::message(this, windowTitle(), e.message + QStringLiteral("  ") + sql, ui::Icon::Error);
        kind = 0;
    }
    // Only port types that have a modem dialogue open the modem dialog. Any other kind, 0
    // included, ends the click here.
    if (!comm::portTypeHasModemDialogue(kind))
        return;
    comm::TFModemRingSetting *d = comm::FModemRingSetting();
    d->ParseModemParams(p1, p2);
    if (runModal(*d) != QDialog::Accepted)
        return;
    const auto [n1, n2] = d->BuildModemParams();
    // The record is posted only after both parameters have been accepted by the model.
    if (!qQP_Port->setValue(row, QStringLiteral("QP_PARAM"), n1)
        || !qQP_Port->setValue(row, QStringLiteral("QP_PARAM2"), n2))
        return;
    gQP_Port->postRecord();
}

bool TFQP_Port::event(QEvent *e)
{
    // Coming back to the visible window from elsewhere reloads the data, subject to FormActivate's
    // guards.
    if (e->type() == QEvent::WindowActivate && isVisible())
        FormActivate();
    return QDialog::event(e);
}

void TFQP_Port::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Only a show requested by the program reloads here. A spontaneous show, such as a
    // window-system restore, is covered by the WindowActivate that follows it.
    if (!e->spontaneous())
        FormActivate();
}

void TFQP_Port::hideEvent(QHideEvent *e)
{
    QDialog::hideEvent(e);
    // A spontaneous hide, such as minimising, keeps the data and any pending edits. A hide done by
    // the program cancels unposted edits and closes the models and lookups.
    if (e->spontaneous())
        return;
    for (grid::TGridModel *m : {qQP_Port, qPort, qQuestionPoint})
        if (m->isEditing())
            m->cancel();
    CloseAll();
}
