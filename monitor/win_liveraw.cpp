/*
 * Sends a command to a metering device through database rows and polls those rows until the answer
 * arrives. The operator picks a command node in a device tree that fills in as it is expanded:
 * points, then their devices, then each device's commands. tbRunClick reserves a key, writes a
 * request row for the point's polling server and starts a 500 ms timer. Each tick reads the row's
 * state code; when the request ends, the timer loads and parses the answer into the value table
 * when the code is 0, then deletes the row. CurrentLiveRawId tracks the one pending request and is
 * -1 when there is none; changing the selection, refreshing, closing or destroying the window
 * withdraws it. Two small archive dialogs collect the archive index, event count and first event
 * time for the commands that need them, and printing and export go through handlers shared by
 * every window.
 */
#include "monitor/win_liveraw.h"

#include "app/appframe.h"
#include "app/notequery.h"
#include "app/oraclebase.h"
#include "app/sessionuser.h"
#include "app/windowbounds.h"
#include "monitor/exportplan.h"
#include "platform/ui/icons.h"
#include "platform/ui/prompt.h"
#include "structure/fdmzolv.h"
#include "structure/nodedata.h"

#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QShowEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

#include <memory>

using namespace monitor;

namespace monitor {

namespace {

// LiveNodeRole holds the LiveNodeData of items this window builds itself. StatusCodeRole keeps the
// LiveIcon of a status row so that topStatusIcon can read it back. Both sit above Qt::UserRole,
// which keeps them apart from Qt's own roles.
constexpr int LiveNodeRole = Qt::UserRole + 20;
constexpr int StatusCodeRole = Qt::UserRole + 21;

// Stored in column 0 under LiveNodeRole, where liveNodeData looks first, so the window's own
// device and command items never go through the structure module's node data.
void setLiveNode(QTreeWidgetItem *item, const LiveNodeData &d)
{
    item->setData(0, LiveNodeRole, QVariant::fromValue(d));
}

// Status icons: a filled disc in the colour of the state.
QIcon statusIcon(LiveIcon icon)
{
    QColor c;
    switch (icon) {
    case LiveIcon::Success: c = QColor(0x2e, 0x9d, 0x3a); break;
    case LiveIcon::Waiting: c = QColor(0xe0, 0xa8, 0x00); break;
    case LiveIcon::InProgress: c = QColor(0x2a, 0x6f, 0xd0); break;
    case LiveIcon::Failure: c = QColor(0xc8, 0x2a, 0x2a); break;
    }
    // The pixmap is a transparent 16x16 square. The half-pixel offsets put the 1-pixel outline on
    // pixel centres, so the 11-pixel disc keeps a crisp edge.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(c.darker(140));
    p.setBrush(c);
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    // Waiting and in-progress states also get white clock hands, so they differ from success and
    // failure by shape as well as by colour.
    if (icon == LiveIcon::InProgress || icon == LiveIcon::Waiting) {
        p.setPen(QPen(Qt::white, 1.5));
        p.drawLine(QPointF(8, 5), QPointF(8, 8.5));
        p.drawLine(QPointF(8, 8.5), QPointF(10.5, 10));
    }
    return QIcon(pm);
}

// A rounded frame with a prompt chevron and an underscore. It is painted anew for every command
// item that pcTreeExpanding creates.
QIcon commandIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x30, 0x50, 0x80));
    p.setBrush(QColor(0xd8, 0xe6, 0xf6));
    p.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 2, 2);
    p.setPen(QColor(0x30, 0x50, 0x80));
    p.drawLine(QPointF(4, 6.5), QPointF(6.5, 8));
    p.drawLine(QPointF(6.5, 8), QPointF(4, 9.5));
    p.drawLine(QPointF(8, 10), QPointF(12, 10));
    return QIcon(pm);
}

// Builds the archive radio group that both archive dialogs share. There is one button per
// liveArchiveNames entry, and each button's id equals its list index, so checkedId can serve
// directly as the archive index. The box owns the group, and the group is handed back through the
// out-parameter. The first entry starts checked.
QGroupBox *archiveGroupBox(QWidget *parent, const QString &caption, QButtonGroup **group)
{
    auto *box = new QGroupBox(caption, parent);
    box->setObjectName(QStringLiteral("rgArchive"));
    auto *lay = new QVBoxLayout(box);
    *group = new QButtonGroup(box);
    const QStringList names = liveArchiveNames();
    for (int i = 0; i < names.size(); ++i) {
        auto *rb = new QRadioButton(names.at(i), box);
        rb->setObjectName(QStringLiteral("rbArchive%1").arg(i));
        (*group)->addButton(rb, i);
        lay->addWidget(rb);
    }
    (*group)->button(0)->setChecked(true);
    return box;
}

// The button only accepts the dialog. The caller reads the chosen values after runModal returns
// Accepted.
QToolButton *applyButton(QDialog *dialog)
{
    auto *b = new QToolButton(dialog);
    b->setObjectName(QStringLiteral("bApply"));
    b->setText(QStringLiteral("Застосувати"));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumSize(110, 26);
    QObject::connect(b, &QToolButton::clicked, dialog, &QDialog::accept);
    return b;
}

// Function-local statics hold one print handler and one export handler, shared by every
// TLiveRawForm and created on first use. An empty handler disables the matching toolbar button in
// updateOutputButtons and makes the click handlers return early.
TLiveRawForm::OutputHandler &printHandlerSlot()
{
    static TLiveRawForm::OutputHandler h;
    return h;
}

TLiveRawForm::OutputHandler &exportHandlerSlot()
{
    static TLiveRawForm::OutputHandler h;
    return h;
}

} // namespace

// Items built here carry LiveNodeData directly. Items loaded by the structure module have their
// TNodeData translated instead. Division nodes are marked noReload, so expanding them keeps the
// children loaded with the tree. A null item or any other node kind gives nullopt, which leaves
// the run and output actions off. For example, a NodeCount item becomes LiveKindDevice, with
// deviceType taken from deviceVersion and pointId left at its default.
std::optional<LiveNodeData> liveNodeData(const QTreeWidgetItem *item)
{
    if (!item)
        return std::nullopt;
    const QVariant v = item->data(0, LiveNodeRole);
    // The isValid check lets items with nothing stored under the role fall through to the
    // structure module's data.
    if (v.canConvert<LiveNodeData>() && v.isValid())
        return v.value<LiveNodeData>();
    const std::optional<structure::TNodeData> s = structure::nodeData(item);
    if (!s)
        return std::nullopt;
    LiveNodeData d;
    switch (s->kind) {
    case structure::NodeRoot: d.kind = LiveKindRoot; break;
    case structure::NodeDivision: d.kind = LiveKindDivision; d.noReload = true; break;
    case structure::NodeCp: d.kind = LiveKindCp; break;
    case structure::NodePoint: d.kind = LiveKindPoint; d.pointId = s->pointId; break;
    case structure::NodeCount:
        d.kind = LiveKindDevice;
        d.deviceType = s->deviceVersion;
        d.deviceId = s->deviceId;
        break;
    default:
        return std::nullopt;
    }
    return d;
}

// The position of each name is the archive index that appendArchiveIndex and appendArchiveEvents
// receive, through the radio button ids. Reordering the list therefore changes which archive a
// command asks for.
QStringList liveArchiveNames()
{
    return {QStringLiteral("Події ТС."),           QStringLiteral("Події Телекерування."),
            QStringLiteral("Події рестартів УКПМ."), QStringLiteral("Події діагностики УКПМ."),
            QStringLiteral("Зрізи ТВ."),           QStringLiteral("Зрізи ТВІ.")};
}

} // namespace monitor

// ---- Archive dialogs ----------------------------------------------------------

TFLiveSelArchiv::TFLiveSelArchiv(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // The window flags give a title bar without the usual system buttons. The dialog ends through
    // bApply, or through Escape, which rejects it.
    setObjectName(QStringLiteral("FLiveSelArchiv"));
    setWindowTitle(QStringLiteral("Вибір архіву."));
    auto *lay = new QVBoxLayout(this);
    rgArchive = archiveGroupBox(this, QStringLiteral("Выберите архив из списка "), &archiveGroup);
    lay->addWidget(rgArchive);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    bApply = applyButton(this);
    row->addWidget(bApply);
    row->addStretch(1);
    lay->addLayout(row);
    // Fixed to the laid-out size, but at least 260 pixels wide, so the operator cannot resize it.
    setFixedSize(sizeHint().expandedTo(QSize(260, 0)));
}

// checkedId is -1 when no button is checked, and qMax turns that into the first archive, index 0.
int TFLiveSelArchiv::archiveIndex() const
{
    return qMax(0, archiveGroup->checkedId());
}

// An index with no button is ignored, and the current choice stays checked.
void TFLiveSelArchiv::setArchiveIndex(int index)
{
    if (QAbstractButton *b = archiveGroup->button(index))
        b->setChecked(true);
}

TFLiveSelCountDate::TFLiveSelCountDate(QWidget *parent, const QDate &today)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FLiveSelCountDate"));
    setWindowTitle(QStringLiteral("Інформаці для перегляду архівів"));
    auto *lay = new QVBoxLayout(this);
    rgArchive = archiveGroupBox(this, QStringLiteral("Виберіть архів із списку "), &archiveGroup);
    lay->addWidget(rgArchive);

    auto *form = new QFormLayout;
    seCount = new QSpinBox(this);
    seCount->setObjectName(QStringLiteral("seCount"));
    // The count travels as two hexadecimal digits.
    seCount->setRange(1, 255);
    seCount->setValue(1);
    form->addRow(QStringLiteral("Кількість подій"), seCount);

    auto *when = new QHBoxLayout;
    // The first-event date starts at yesterday and the time at 00:00.
    dtpDate = new QDateEdit(today.addDays(-1), this);
    dtpDate->setObjectName(QStringLiteral("dtpDate"));
    dtpDate->setCalendarPopup(true);
    dtpDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    dtpTime = new QTimeEdit(QTime(0, 0), this);
    dtpTime->setObjectName(QStringLiteral("dtpTime"));
    dtpTime->setDisplayFormat(QStringLiteral("hh:mm"));
    when->addWidget(dtpDate);
    when->addWidget(dtpTime);
    form->addRow(QStringLiteral("Дата та час першої події"), when);
    lay->addLayout(form);

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    bApply = applyButton(this);
    row->addWidget(bApply);
    row->addStretch(1);
    lay->addLayout(row);
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
}

int TFLiveSelCountDate::archiveIndex() const
{
    return qMax(0, archiveGroup->checkedId());
}

void TFLiveSelCountDate::setArchiveIndex(int index)
{
    if (QAbstractButton *b = archiveGroup->button(index))
        b->setChecked(true);
}

int TFLiveSelCountDate::eventCount() const
{
    return seCount->value();
}

QDateTime TFLiveSelCountDate::firstEventTime() const
{
    // The date and the time are edited apart. The date is passed at midnight, and the time is
    // passed on 1899-12-30. Whatever archiveFirstEventTime makes of the two becomes MY_WORK_DATE
    // of the request in SendLiveRequest.
    return archiveFirstEventTime(QDateTime(dtpDate->date(), QTime(0, 0)), QDateTime(QDate(1899, 12, 30), dtpTime->time()));
}

// ---- TLiveRawForm -------------------------------------------------------------

void TLiveRawForm::setPrintHandler(OutputHandler handler)
{
    // The handler is replaced for every window at once. A window's button state follows only on
    // its next updateOutputButtons call.
    printHandlerSlot() = std::move(handler);
}

void TLiveRawForm::setExportHandler(OutputHandler handler)
{
    exportHandlerSlot() = std::move(handler);
}

// The data module falls back first to the global Fdmzolv, then to a module owned by this window.
// runModal and now are replaceable hooks that default to exec and the current time:
// SendLiveRequest shows its archive dialogs through runModal, and ParseLiveAnswer takes its time
// from now. Both are set before FormCreate runs.
TLiveRawForm::TLiveRawForm(QWidget *parent, structure::TFdmzolv *dataModule)
    : QDialog(parent, Qt::Window), m_dm(dataModule)
{
    if (!m_dm)
        m_dm = structure::Fdmzolv;
    if (!m_dm)
        m_dm = new structure::TFdmzolv(this);
    setObjectName(QStringLiteral("LiveRawForm"));
    setWindowTitle(QStringLiteral("Получение данных напрямую с аппаратуры"));
    runModal = [](QDialog &d) { return d.exec(); };
    now = [] { return QDateTime::currentDateTime(); };
    FormCreate();
}

TLiveRawForm::~TLiveRawForm()
{
    // Nothing reacts to the tree while it is taken down.
    pcTree->blockSignals(true);
    // A request still pending when the client exits is withdrawn.
    tRun->stop();
    // The pending row is deleted only when a database object exists. CancelLiveRequest itself
    // returns at once when no key is held.
    if (FOracleBase)
        CancelLiveRequest();
}

void TLiveRawForm::FormCreate()
{
    // Polls the request state every 500 ms. Only SendLiveRequest and noServerNotice start it.
    tRun = new QTimer(this);
    tRun->setObjectName(QStringLiteral("tRun"));
    tRun->setInterval(500);
    connect(tRun, &QTimer::timeout, this, &TLiveRawForm::tRunTimer);
    buildLayout();
    resize(900, 560);
    KeepWindowBounds(this);
    // The two dialogs are made once and reused, so the archive, count and date chosen last stay
    // preset for the next command.
    FLiveSelArchiv = new TFLiveSelArchiv(this);
    FLiveSelCountDate = new TFLiveSelCountDate(this);
    // With the tree still empty, this leaves run and output disabled.
    pcTreeChange();
}

void TLiveRawForm::buildLayout()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setIconSize(QSize(20, 20));
    auto button = [&](const char *name, QStyle::StandardPixmap icon, const QString &hint) {
        auto *b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(ui::standardIcon(style(), icon));
        b->setToolTip(hint);
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    tbRefresh = button("tbRefresh", QStyle::SP_BrowserReload, QStringLiteral("Обновить дерево устройств"));
    tbRun = button("tbRun", QStyle::SP_MediaPlay, QStringLiteral("Прочитать данные с устройства"));
    bar->addSeparator();
    // TBXl uses an instant-popup menu, so a click always opens it. TBPrint uses MenuButtonPopup:
    // its main part prints the whole table with printNow set, and its arrow offers whole or
    // selected rows without printNow.
    TBXl = button("TBXl", QStyle::SP_FileDialogContentsView, QString());
    pmXl = new QMenu(TBXl);
    pmXl->setObjectName(QStringLiteral("pmXl"));
    miXlSelected = pmXl->addAction(QStringLiteral("Выделенные строки"));
    miXlSelected->setObjectName(QStringLiteral("miXlSelected"));
    miXlAll = pmXl->addAction(QStringLiteral("Всю таблицу"));
    miXlAll->setObjectName(QStringLiteral("miXlAll"));
    TBXl->setMenu(pmXl);
    TBXl->setPopupMode(QToolButton::InstantPopup);
    TBPrint = button("TBPrint", QStyle::SP_FileIcon, QString());
    pmPrint = new QMenu(TBPrint);
    pmPrint->setObjectName(QStringLiteral("pmPrint"));
    miPrintAll = pmPrint->addAction(QStringLiteral("Печать всей таблицы"));
    miPrintAll->setObjectName(QStringLiteral("miPrintAll"));
    miPrintSelected = pmPrint->addAction(QStringLiteral("Выделенные строки"));
    miPrintSelected->setObjectName(QStringLiteral("miPrintSelected"));
    TBPrint->setMenu(pmPrint);
    TBPrint->setPopupMode(QToolButton::MenuButtonPopup);
    bar->addSeparator();
    Label1 = new QLabel(QStringLiteral("  Частичное чтение графика нагрузки   "), bar);
    Label1->setObjectName(QStringLiteral("Label1"));
    bar->addWidget(Label1);
    SpinEdit1 = new QSpinBox(bar);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setToolTip(QStringLiteral("Количество дней, за которые необходимо получить данные"));
    // Ranges from 0 to 2048 days. pcTreeChange enables the spin box only when liveDayCountEnabled
    // accepts the selected command. SendLiveRequest may overwrite the value with the count that
    // AdjustCommand settles on.
    SpinEdit1->setRange(0, 2048);
    SpinEdit1->setValue(1);
    SpinEdit1->setMinimumWidth(70);
    bar->addWidget(SpinEdit1);
    bar->addSeparator();
    editS = new QLineEdit(bar);
    editS->setObjectName(QStringLiteral("editS"));
    editS->setReadOnly(true);
    editS->setMinimumWidth(200);
    editS->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bar->addWidget(editS);
    outer->addWidget(bar);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("Splitter1"));
    split->setChildrenCollapsible(false);

    pcTree = new QTreeWidget(split);
    pcTree->setObjectName(QStringLiteral("pcTree"));
    pcTree->setHeaderHidden(true);
    pcTree->setUniformRowHeights(true);   // one-line rows: laid out unmeasured
    pcTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pcTree->setSelectionMode(QAbstractItemView::SingleSelection);
    pcTree->setAllColumnsShowFocus(true);
    pcTree->setIconSize(QSize(16, 16));
    pcTree->setMinimumWidth(220);
    pcTree->header()->setStretchLastSection(false);
    pcTree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // The column fits the rows on screen, not every row of the tree.
    pcTree->header()->setResizeContentsPrecision(0);

    auto *right = new QSplitter(Qt::Vertical, split);
    right->setObjectName(QStringLiteral("Splitter2"));
    right->setChildrenCollapsible(false);
    // ParseLiveAnswer appends rows here, one per answer row; clearValues empties it before each
    // new request and on each selection change.
    valList = new QTableWidget(0, 3, right);
    valList->setObjectName(QStringLiteral("valList"));
    valList->setHorizontalHeaderLabels({QStringLiteral("Время"), QStringLiteral("Параметр"), QStringLiteral("Значение")});
    valList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    valList->setSelectionBehavior(QAbstractItemView::SelectRows);
    valList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    valList->setShowGrid(true);
    valList->verticalHeader()->setVisible(false);
    valList->verticalHeader()->setDefaultSectionSize(20);
    valList->horizontalHeader()->setStretchLastSection(true);
    valList->setColumnWidth(0, 140);
    valList->setColumnWidth(1, 280);

    // The newest request sits on top. ShowLiveStatus, markTopFailed and showNoServerNote always
    // write into the top item, so every status update lands on the request started last.
    CommandStatus = new QTreeWidget(right);
    CommandStatus->setObjectName(QStringLiteral("CommandStatus"));
    CommandStatus->setToolTip(QStringLiteral("Произошедшие события"));
    CommandStatus->setColumnCount(3);
    CommandStatus->setHeaderLabels({QStringLiteral("Событие"), QStringLiteral("Время"), QStringLiteral("Результат")});
    CommandStatus->setRootIsDecorated(false);
    CommandStatus->setSelectionBehavior(QAbstractItemView::SelectRows);
    CommandStatus->setAllColumnsShowFocus(true);
    CommandStatus->setColumnWidth(0, 230);
    CommandStatus->setColumnWidth(1, 150);

    right->addWidget(valList);
    right->addWidget(CommandStatus);
    right->setStretchFactor(0, 3);
    right->setStretchFactor(1, 1);
    split->addWidget(pcTree);
    split->addWidget(right);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);
    split->setSizes({300, 600});
    outer->addWidget(split, 1);

    // Any change of current item runs pcTreeChange, which withdraws a pending request. loadTree
    // blocks these signals during a reload and calls pcTreeChange once itself.
    connect(pcTree, &QTreeWidget::currentItemChanged, this, [this] { pcTreeChange(); });
    // Expanding a node rebuilds its children every time, so changed devices and commands show
    // without a full refresh.
    connect(pcTree, &QTreeWidget::itemExpanded, this, &TLiveRawForm::pcTreeExpanding);
    connect(tbRefresh, &QToolButton::clicked, this, &TLiveRawForm::tbRefreshClick);
    connect(tbRun, &QToolButton::clicked, this, &TLiveRawForm::tbRunClick);
    connect(TBPrint, &QToolButton::clicked, this, [this] { TBPrintClick(false, true); });
    connect(miPrintAll, &QAction::triggered, this, [this] { TBPrintClick(false, false); });
    connect(miPrintSelected, &QAction::triggered, this, [this] { TBPrintClick(true, false); });
    connect(miXlSelected, &QAction::triggered, this, [this] { TBXlClick(true); });
    connect(miXlAll, &QAction::triggered, this, [this] { TBXlClick(false); });
}

void TLiveRawForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restore. Only a show()
    // call from the program reloads the tree.
    if (!event->spontaneous())
        FormShow();
}

void TLiveRawForm::FormShow()
{
    // Resets the guard so that the next close runs FormClose again.
    m_closing = false;
    // The structure may have changed since the last showing.
    loadTree();
}

void TLiveRawForm::loadTree()
{
    // LoadTree and setCurrentItem would each fire currentItemChanged. Blocking the signals during
    // the reload, then calling pcTreeChange once, handles the new selection a single time.
    const QSignalBlocker block(pcTree);
    m_dm->LoadTree(pcTree, false, false);
    if (QTreeWidgetItem *root = pcTree->topLevelItem(0)) {
        root->setExpanded(true);
        pcTree->setCurrentItem(root);
    }
    pcTreeChange();
}

// Accept, reject and Escape all end here. m_closing makes FormClose run once per showing, even if
// done is called again.
void TLiveRawForm::done(int result)
{
    if (!m_closing) {
        m_closing = true;
        FormClose();
    }
    QDialog::done(result);
}

void TLiveRawForm::FormClose()
{
    // Read before cancelling, so the status row says cancelled only when polling was actually
    // active.
    const bool wasRunning = tRun->isActive();
    CancelLiveRequest();
    if (wasRunning)
        ShowLiveStatus(LiveStateCancelled);
    tRun->stop();
    clearValues();
    CommandStatus->clear();
}

QTreeWidgetItem *TLiveRawForm::selectedNode() const
{
    return pcTree->currentItem();
}

// Children are taken and deleted before each load. A Cp node reloads its points through the data
// module, a point queries its devices, and a device queries its commands. When a query fails to
// open, the node is left with no children.
void TLiveRawForm::pcTreeExpanding(QTreeWidgetItem *node)
{
    const std::optional<LiveNodeData> d = liveNodeData(node);
    if (!d || d->noReload)
        return;
    switch (d->kind) {
    case LiveKindCp: {
        const QList<QTreeWidgetItem *> old = node->takeChildren();
        qDeleteAll(old);
        m_dm->LoadPoints(node, pcTree, false, true);
        break;
    }
    case LiveKindPoint: {
        qDeleteAll(node->takeChildren());
        TNoteDataSet q;
        q.setSql(liveDevicesSql());
        q.declareVariable(QStringLiteral("MY_ID"), db::VarType::Integer);
        q.setVariable(QStringLiteral("MY_ID"), d->pointId);
        if (!q.NoteOpen())
            break;
        // Rows are collected first and added with one addChildren call, rather than inserted one
        // by one.
        QList<QTreeWidgetItem *> devices;
        for (; !q.eof(); q.next()) {
            LiveNodeData dev;
            dev.kind = LiveKindDevice;
            dev.pointId = d->pointId;
            dev.deviceType = qint32(q.fieldAsInteger(0));
            dev.deviceId = qint32(q.fieldAsInteger(1));
            auto *item = new QTreeWidgetItem;
            item->setText(0, q.fieldAsString(2));
            setLiveNode(item, dev);
            structure::TFdmzolv::ApplyAppearance(item, structure::NodeCount);
            structure::addFiction(item);
            devices << item;
        }
        node->addChildren(devices);
        break;
    }
    case LiveKindDevice: {
        qDeleteAll(node->takeChildren());
        TNoteDataSet q;
        q.setSql(liveCommandsSql());
        q.declareVariable(QStringLiteral("MY_COUNT_TYPE"), db::VarType::Integer);
        q.setVariable(QStringLiteral("MY_COUNT_TYPE"), d->deviceType);
        if (!q.NoteOpen())
            break;
        QList<QTreeWidgetItem *> commands;
        for (; !q.eof(); q.next()) {
            // A command starts as a copy of its device's data, so pointId, deviceType and deviceId
            // come along and running needs only the command item. The command text is capped at
            // 255 characters.
            LiveNodeData cmd = *d;
            cmd.kind = LiveKindCommand;
            cmd.command = q.fieldAsString(1).left(255);
            cmd.commandId = qint32(q.fieldAsInteger(2));
            auto *item = new QTreeWidgetItem;
            item->setText(0, q.fieldAsString(0));
            item->setIcon(0, commandIcon());
            setLiveNode(item, cmd);
            commands << item;
        }
        node->addChildren(commands);
        break;
    }
    default:
        break;
    }
}

void TLiveRawForm::pcTreeChange()
{
    const std::optional<LiveNodeData> d = liveNodeData(selectedNode());
    const bool command = d && d->kind == LiveKindCommand;
    tbRun->setEnabled(command);
    // The spin box and its label are enabled only for commands that liveDayCountEnabled accepts.
    // Other nodes pass an empty command.
    const bool days = liveDayCountEnabled(command, command ? d->command : QString());
    SpinEdit1->setEnabled(days);
    Label1->setEnabled(days);

    // Every selection change withdraws a pending request and clears the values. The status row
    // says cancelled only if polling was running.
    const bool wasRunning = tRun->isActive();
    CancelLiveRequest();
    clearValues();
    if (wasRunning)
        ShowLiveStatus(LiveStateCancelled);
    tRun->stop();
    updateOutputButtons();
}

void TLiveRawForm::CancelLiveRequest()
{
    // Does nothing when no key is held. The key is reset only after the delete succeeds, so a
    // failed delete keeps it and a later call tries again.
    if (CurrentLiveRawId < 0)
        return;
    TNoteQuery q;
    q.setSql(liveDeleteSql());
    q.declareVariable(QStringLiteral("MY_ID_LIVE_RAW"), db::VarType::Integer);
    q.setVariable(QStringLiteral("MY_ID_LIVE_RAW"), CurrentLiveRawId);
    if (q.NoteExecSQL(true))
        CurrentLiveRawId = -1;
}

void TLiveRawForm::tbRunClick()
{
    // Only one request runs at a time; a click while polling is ignored.
    if (tRun->isActive())
        return;
    clearValues();
    editS->clear();
    SendLiveRequest();
}

void TLiveRawForm::SendLiveRequest()
{
    // The window is opened with the configuration right only; the writes
    // below check it themselves (they delete everyone's old requests).
    if (!CheckRightAtWrite(this))
        return;
    // 1. Requests older than 10 minutes go, whoever wrote them.
    {
        TNoteQuery purge;
        purge.setSql(livePurgeSql());
        // The outcome is not checked, so a failed purge does not stop the request.
        purge.NoteExecSQL(true);
    }

    // 2.
    QTreeWidgetItem *node = selectedNode();
    // liveNodeData returns nullopt for a null item, so node is non-null from here on.
    const std::optional<LiveNodeData> d = liveNodeData(node);
    if (!d)
        return;
    // The status row is added before the key is fetched, so that every later failure has a top row
    // to mark.
    AddStatusRow(node->text(0));

    // 3. The key. The stand-in of the stored function and the function on
    // the server leave the row behind; it is committed at once so that no
    // lock is held while a dialog below waits for the operator.
    CurrentLiveRawId = -1;
    try {
        TNotePackage pkg;
        const QVariant key = pkg.ExecIntegerFunction(QStringLiteral("GET_NEXT_ID"),
                                                     {QStringLiteral("C_LIVE_RAW"), QStringLiteral("ID_LIVE_RAW")});
        // A key counts only when it is valid, not null and not negative; anything else leaves -1
        // and ends the request below. A failed rollback after a DbError is swallowed.
        if (key.isValid() && !key.isNull() && key.toLongLong() >= 0)
            CurrentLiveRawId = key.toLongLong();
        if (FOracleBase)
            FOracleBase->Commit();
    } catch (const db::DbError &) {
        CurrentLiveRawId = -1;
        try {
            if (FOracleBase)
                FOracleBase->Rollback();
        } catch (...) {
        }
    }
    if (CurrentLiveRawId < 0) {
        // Without a key there is no row to write or to watch.
        ui::message(this, AppTitle, liveKeyErrorText(), ui::Icon::Error, ui::Ok, ui::Ok);
        markTopFailed(liveKeyErrorText());
        return;
    }

    // 4. The polling server of the point.
    const qint32 pointId = node->parent() && node->parent()->parent()
                               ? liveNodeData(node->parent()->parent()).value_or(LiveNodeData{}).pointId
                               : d->pointId;
    // The point is read two levels up: for a command under a device under a point, that is the
    // point. Nodes with no grandparent use their own pointId. server stays -1 when the query
    // fails, returns no row or returns null, and the request is still written with -1.
    qint64 server = -1;
    {
        TNoteDataSet q;
        q.setSql(liveServerSql());
        q.declareVariable(QStringLiteral("SELECTED_POINT"), db::VarType::Integer);
        q.setVariable(QStringLiteral("SELECTED_POINT"), pointId);
        if (q.NoteOpen() && !q.eof() && !q.fieldIsNull(0))
            server = q.fieldAsInteger(0);
    }

    // 5. The command text.
    const monitor::LiveCommand cmd = AdjustCommand(d->command, d->deviceType, SpinEdit1->value());
    // AdjustCommand may change the day count, and the changed value is shown back in SpinEdit1.
    if (cmd.daysChanged)
        SpinEdit1->setValue(int(cmd.days));
    QString text = cmd.text;
    // workDate is the current time unless the archive-and-date dialog supplies a first event time.
    QDateTime workDate = QDateTime::currentDateTime();
    if (cmd.dialog == ArchiveDialog::Archive) {
        // Rejecting either dialog deletes the key row reserved in step 3 and marks the status row
        // cancelled.
        if (runModal(*FLiveSelArchiv) != QDialog::Accepted) {
            CancelLiveRequest();
            markTopFailed(liveStatusText(LiveStateCancelled));
            return;
        }
        text = appendArchiveIndex(text, FLiveSelArchiv->archiveIndex());
    } else if (cmd.dialog == ArchiveDialog::ArchiveAndDate) {
        if (runModal(*FLiveSelCountDate) != QDialog::Accepted) {
            CancelLiveRequest();
            markTopFailed(liveStatusText(LiveStateCancelled));
            return;
        }
        workDate = FLiveSelCountDate->firstEventTime();
        text = appendArchiveEvents(text, FLiveSelCountDate->archiveIndex(), FLiveSelCountDate->eventCount());
    }

    // 6. The request.
    TNoteQuery q;
    q.setSql(liveUpdateSql());
    q.declareVariable(QStringLiteral("C_SERV_PPD"), db::VarType::Integer);
    q.declareVariable(QStringLiteral("MY_ID_COUNT"), db::VarType::Integer);
    q.declareVariable(QStringLiteral("MY_WORK_DATE"), db::VarType::Date);
    q.declareVariable(QStringLiteral("MY_COMMANDA"), db::VarType::String);
    q.declareVariable(QStringLiteral("MY_ID_COMMANDER"), db::VarType::Integer);
    q.declareVariable(QStringLiteral("MY_ID_LIVE_RAW"), db::VarType::Integer);
    q.setVariable(QStringLiteral("C_SERV_PPD"), server);
    q.setVariable(QStringLiteral("MY_ID_COUNT"), d->deviceId);
    q.setVariable(QStringLiteral("MY_WORK_DATE"), workDate);
    q.setVariable(QStringLiteral("MY_COMMANDA"), text);
    q.setVariable(QStringLiteral("MY_ID_COMMANDER"), d->commandId);
    q.setVariable(QStringLiteral("MY_ID_LIVE_RAW"), CurrentLiveRawId);
    // An update that touches no row fails just like an error. The status shows the query's own
    // message, or the key error text when there is none.
    if (!q.NoteExecSQL(true) || q.rowsProcessed() == 0) {
        // Nothing was sent: the status must not say that a server is sought.
        markTopFailed(q.LastError.isEmpty() ? liveKeyErrorText() : q.LastError);
        CancelLiveRequest();
        return;
    }

    // 7.
    RequestAge.start();
    NoServerNoticeShown = false;
    tRun->start();
}

qint64 TLiveRawForm::ReadLiveState()
{
    TNoteDataSet q;
    q.setSql(liveStateSql());
    q.declareVariable(QStringLiteral("MY_ID_LIVE_RAW"), db::VarType::Integer);
    q.setVariable(QStringLiteral("MY_ID_LIVE_RAW"), CurrentLiveRawId);
    // A failed query, a missing row or a null state all read as LiveStateWritten, so polling goes
    // on instead of ending.
    if (!q.NoteOpen() || q.eof() || q.fieldIsNull(0))
        return LiveStateWritten;
    return q.fieldAsInteger(0);
}

void TLiveRawForm::tRunTimer()
{
    const qint64 code = ReadLiveState();
    // A code of 0 or more, or one below LiveStateExecuting, ends the request: the values are
    // cleared, polling stops, code 0 loads the answer, and the row is deleted. Codes from
    // LiveStateExecuting up to -1 keep polling.
    if (code >= 0 || code < LiveStateExecuting) {
        clearValues();
        tRun->stop();
        if (code == 0)
            LoadLiveAnswer();
        CancelLiveRequest();
    }
    ShowLiveStatus(code);
    // Only a request still in the written state is checked against NoServerNoticeMs. Once the
    // notice has been shown, each tick rewrites the top row with the note, because ShowLiveStatus
    // above has just overwritten it.
    if (code != LiveStateWritten)
        return;
    if (!NoServerNoticeShown && RequestAge.isValid() && RequestAge.elapsed() >= NoServerNoticeMs)
        noServerNotice();
    else if (NoServerNoticeShown)
        showNoServerNote();
}

void TLiveRawForm::showNoServerNote()
{
    if (QTreeWidgetItem *top = CommandStatus->topLevelItem(0)) {
        top->setText(2, liveStatusText(LiveStateWritten) + QLatin1Char(' ') + m_noServerNote);
        top->setToolTip(2, top->text(2));
    }
}

void TLiveRawForm::noServerNotice()
{
    // The request keeps waiting as before; the user learns why nothing
    // happens and may withdraw it. Polling pauses while the question is
    // open so that it is not asked twice.
    NoServerNoticeShown = true;
    // Elapsed milliseconds are shown as whole seconds, so 12500 ms becomes 12.
    m_noServerNote = QStringLiteral("Ни один сервер опроса не принял запрос за %1 с: возможно, сервер опроса не запущен.")
                         .arg(RequestAge.elapsed() / 1000);
    showNoServerNote();
    tRun->stop();
    const bool cancel = ui::message(this, AppTitle, m_noServerNote + QStringLiteral("\nОтменить запрос?"), ui::Icon::Question,
                                    ui::Yes | ui::No, ui::No) == ui::Yes;
    // Yes deletes the row and leaves polling stopped. No, the default, resumes polling, and
    // RequestAge keeps counting from the original send.
    if (cancel) {
        CancelLiveRequest();
        ShowLiveStatus(LiveStateCancelled);
        return;
    }
    tRun->start();
}

// The new row goes on top and becomes current, so ShowLiveStatus marks this row as written.
void TLiveRawForm::AddStatusRow(const QString &text)
{
    auto *item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setText(1, dateTimeText(QDateTime::currentDateTime()));
    CommandStatus->insertTopLevelItem(0, item);
    CommandStatus->setCurrentItem(item);
    ShowLiveStatus(LiveStateWritten);
}

void TLiveRawForm::ShowLiveStatus(qint64 code)
{
    // With no status rows, nothing is changed.
    QTreeWidgetItem *top = CommandStatus->topLevelItem(0);
    if (!top)
        return;
    top->setText(2, liveStatusText(code));
    top->setToolTip(2, liveStatusText(code));
    const LiveIcon icon = liveStatusIcon(code);
    // The icon is stored as an int so that topStatusIcon can read it back.
    top->setData(0, StatusCodeRole, int(icon));
    top->setIcon(0, statusIcon(icon));
}

void TLiveRawForm::markTopFailed(const QString &text)
{
    QTreeWidgetItem *top = CommandStatus->topLevelItem(0);
    if (!top)
        return;
    top->setText(2, text);
    top->setToolTip(2, text);
    top->setData(0, StatusCodeRole, int(LiveIcon::Failure));
    top->setIcon(0, statusIcon(LiveIcon::Failure));
}

QString TLiveRawForm::topStatusText() const
{
    const QTreeWidgetItem *top = CommandStatus->topLevelItem(0);
    return top ? top->text(2) : QString();
}

LiveIcon TLiveRawForm::topStatusIcon() const
{
    const QTreeWidgetItem *top = CommandStatus->topLevelItem(0);
    // With no status rows, Failure is reported.
    return top ? LiveIcon(top->data(0, StatusCodeRole).toInt()) : LiveIcon::Failure;
}

// The answer text is column 1 of the first result row. With no row or a failed query, nothing is
// shown.
void TLiveRawForm::LoadLiveAnswer()
{
    TNoteDataSet q;
    q.setSql(liveAnswerSql());
    q.declareVariable(QStringLiteral("SEL_ID"), db::VarType::Integer);
    q.setVariable(QStringLiteral("SEL_ID"), CurrentLiveRawId);
    if (!q.NoteOpen() || q.eof())
        return;
    ParseLiveAnswer(q.fieldAsString(1));
}

void TLiveRawForm::ParseLiveAnswer(const QString &text)
{
    // Signal names are resolved through the session database when one exists. Otherwise the parser
    // receives a null pointer.
    std::unique_ptr<SessionLiveSignalNames> names;
    if (FOracleBase)
        names = std::make_unique<SessionLiveSignalNames>(&FOracleBase->ADatabase);
    const LiveAnswer answer = monitor::ParseLiveAnswer(text, now(), names.get());
    // The raw text goes into editS only for answers that the parser marks as coming from a
    // controller.
    if (answer.controller)
        editS->setText(answer.rawText);
    // Repainting stays off while the rows are appended and is turned back on once, after the last
    // row.
    valList->setUpdatesEnabled(false);
    for (const LiveRow &r : answer.rows) {
        const int row = valList->rowCount();
        valList->insertRow(row);
        valList->setItem(row, 0, new QTableWidgetItem(r.time));
        valList->setItem(row, 1, new QTableWidgetItem(r.parameter));
        valList->setItem(row, 2, new QTableWidgetItem(r.value));
    }
    valList->setUpdatesEnabled(true);
    updateOutputButtons();
    // Rows parsed before an error are still shown, and the error message follows them.
    if (!answer.ok())
        ui::message(this, AppTitle, answer.error, ui::Icon::Error, ui::Ok, ui::Ok);
}

void TLiveRawForm::clearValues()
{
    // clearContents deletes the items, and setRowCount(0) removes the empty rows. The buttons are
    // then updated for the empty table.
    valList->clearContents();
    valList->setRowCount(0);
    updateOutputButtons();
}

QList<QStringList> TLiveRawForm::valueRows() const
{
    QList<QStringList> out;
    for (int r = 0; r < valList->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < valList->columnCount(); ++c) {
            const QTableWidgetItem *it = valList->item(r, c);
            // A missing cell becomes an empty string, so every row has one entry per column.
            cells << (it ? it->text() : QString());
        }
        out << cells;
    }
    return out;
}

void TLiveRawForm::tbRefreshClick()
{
    // The root is selected and pcTreeChange runs first, so a pending request is withdrawn before
    // the tree reloads. loadTree then selects the new root.
    if (QTreeWidgetItem *first = pcTree->topLevelItem(0))
        pcTree->setCurrentItem(first);
    pcTreeChange();
    loadTree();
}

QString TLiveRawForm::pointNameOf(QTreeWidgetItem *node) const
{
    // Starts at the node itself and walks up its ancestors. The result is empty when none of them
    // is a point, for example on a Cp node.
    for (QTreeWidgetItem *n = node; n; n = n->parent()) {
        const std::optional<LiveNodeData> d = liveNodeData(n);
        if (d && d->kind == LiveKindPoint)
            return n->text(0);
    }
    return QString();
}

bool TLiveRawForm::outputReady() const
{
    return liveNodeData(selectedNode()).has_value();
}

void TLiveRawForm::updateOutputButtons()
{
    const bool rows = valList->rowCount() > 0;
    // Printing needs a handler and a node with data, even when the table is empty. Export also
    // needs at least one row.
    TBPrint->setEnabled(bool(printHandlerSlot()) && outputReady());
    TBXl->setEnabled(bool(exportHandlerSlot()) && outputReady() && rows);
}

LiveListOutput TLiveRawForm::listOutput(bool selectedOnly) const
{
    LiveListOutput out;
    out.selectedOnly = selectedOnly;
    // Every row is always passed on. The selected list flags rows by index, and selectedOnly tells
    // the handler which rows to use.
    for (int c = 0; c < valList->columnCount(); ++c)
        out.captions << valList->horizontalHeaderItem(c)->text();
    out.rows = valueRows();
    QList<bool> selected(valList->rowCount(), false);
    for (const QModelIndex &i : valList->selectionModel()->selectedRows())
        selected[i.row()] = true;
    out.selected = selected;
    return out;
}

void TLiveRawForm::TBPrintClick(bool selectedOnly, bool printNow)
{
    QTreeWidgetItem *node = selectedNode();
    if (!outputReady() || !printHandlerSlot())
        return;
    LiveListOutput out = listOutput(selectedOnly);
    out.title = livePrintTitle(pointNameOf(node), node->text(0));
    out.secondHeader = SessionUser().AllName + QStringLiteral("\r");
    out.reportNumber = LiveReportNumber;
    out.printNow = printNow;
    printHandlerSlot()(this, out);
}

void TLiveRawForm::TBXlClick(bool selectedOnly)
{
    QTreeWidgetItem *node = selectedNode();
    if (!outputReady() || !exportHandlerSlot() || valList->columnCount() == 0 || valList->rowCount() == 0)
        return;
    LiveListOutput out = listOutput(selectedOnly);
    out.title = liveExportTitle(pointNameOf(node), node->text(0));
    out.sheetName = exportSheetBaseName();
    qint64 exported = 0;
    // Counts the rows that will be exported: all rows, or only the selected ones. With 10 rows, 3
    // of them selected, selectedOnly gives 3, which is passed with the column count to
    // exportShowsProgress.
    for (int r = 0; r < out.rows.size(); ++r)
        if (!selectedOnly || out.selected.value(r))
            ++exported;
    out.showProgress = exportShowsProgress(exported, valList->columnCount());
    exportHandlerSlot()(this, out);
}
