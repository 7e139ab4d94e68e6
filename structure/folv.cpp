/*
 * Runs the main structure window: it builds the menu bar, tool bar, structure tree and tab pages,
 * and keeps them in step with the user's configuration right. Menu items and some buttons go
 * through a process-wide registry that maps an object name to an opener; other modules fill it,
 * and every live window re-applies its rights when the registry changes. The tree is filled by the
 * data module, and points are read only when a substation is first expanded. Refresh restores the
 * expanded and selected nodes by a kind-and-code key, and the current node decides which tab pages
 * show and what they load. Deleting checks for dependent rows in the database before it touches
 * the tree, while drag and drop changes only the display.
 */
#include "structure/folv.h"

#include "app/appframe.h"
#include "app/erroraform.h"
#include "app/journal.h"
#include "app/notequery.h"
#include "app/oraclebase.h"
#include "app/sessionuser.h"
#include "app/windowbounds.h"
#include "app/writeunit.h"
#include "platform/ini/inifile.h"
#include "platform/ui/icons.h"
#include "platform/ui/prompt.h"
#include "structure/fdmzolv.h"
#include "structure/groups.h"
#include "structure/newcodeforms.h"
#include "structure/routines.h"

#include <QtCore/QDir>
#include <QtCore/QLocale>
#include <QtCore/QMimeData>
#include <QtCore/QPersistentModelIndex>
#include <QtCore/QSet>
#include <QtCore/QTime>
#include <QtGui/QCloseEvent>
#include <QtGui/QDrag>
#include <QtGui/QDragMoveEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QTreeWidgetItemIterator>
#include <QtWidgets/QVBoxLayout>

namespace structure {

// The last window constructed; the destructor clears it only while it still points to that window.
TFolv *Folv = nullptr;

namespace {

// Every live window, so that registering or removing an opener re-runs ApplyRights on each of
// them.
QList<TFolv *> &instances()
{
    static QList<TFolv *> list;
    return list;
}

// One slot per process: a second registration replaces the first. It is read only in buildPages,
// so a window built before registration keeps its placeholder page.
TFolv::EditorFactory &editorFactory()
{
    static TFolv::EditorFactory f;
    return f;
}

TFolv::DataFrameFactory &dataFrameFactory()
{
    static TFolv::DataFrameFactory f;
    return f;
}

// Text shown on a tab page whose frame factory is missing or returned no frame.
const QString NotBuiltText = QStringLiteral("Функция пока недоступна.");

// The structure tree: dragging inside itself only; the window decides what
// a drop means, the view never moves items by itself.
class TStructureTree : public QTreeWidget {
public:
    // Items are offered as copies and never moved by the view; dropEvent hands the meaning of a
    // drop to the window.
    explicit TStructureTree(TFolv *owner)
        : QTreeWidget(owner), m_owner(owner)
    {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setDefaultDropAction(Qt::CopyAction);
    }

protected:
    void startDrag(Qt::DropActions supported) override
    {
        // StartDrag sets DraggedNode only with the configuration right, so a null DraggedNode
        // means no drag starts at all.
        m_owner->StartDrag(currentItem());
        if (!m_owner->DraggedNode)
            return;   // no drag without the right to edit
        // Offered as a copy only: a drop that a view or another program
        // took as a move would make this view delete the dragged node.
        Q_UNUSED(supported);
        QTreeWidget::startDrag(Qt::CopyAction);
    }
    // The drag carries a marker only: the node itself is known to the
    // window, and its record is not serialised (nor offered to other
    // programs or text fields).
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override
    {
        Q_UNUSED(items);
        auto *data = new QMimeData;
        data->setData(QStringLiteral("application/x-zolv-tree-node"), QByteArray());
        return data;
    }
    // With the marker as the only accepted type, other data cannot be dropped here; dragMoveEvent
    // and dropEvent also require that the drag started in this view.
    QStringList mimeTypes() const override { return {QStringLiteral("application/x-zolv-tree-node")}; }
    // Acceptance is checked again at every position with the same DragAccept rule that EndDrag
    // applies: a point over a substation is accepted, the same point over an organisation is
    // refused.
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        QTreeWidgetItem *target = itemAt(event->position().toPoint());
        if (event->source() == this && m_owner->DragAccept(m_owner->DraggedNode, target))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dropEvent(QDropEvent *event) override
    {
        QTreeWidgetItem *target = itemAt(event->position().toPoint());
        const bool ok = event->source() == this && m_owner->DragAccept(m_owner->DraggedNode, target);
        // The drop is handled here; the view must not move or remove items.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        if (!ok)
            return;
        // The question is asked once the drag has ended.
        const QPersistentModelIndex index(indexFromItem(target));
        // The queued call runs once the drag loop has returned. The persistent index becomes
        // invalid if the target item is removed first, so EndDrag never gets a deleted item.
        QMetaObject::invokeMethod(
            this,
            [this, index] {
                if (index.isValid())
                    m_owner->EndDrag(itemFromIndex(index));
            },
            Qt::QueuedConnection);
    }

private:
    TFolv *m_owner;
};

} // namespace

// Opener per action object name, shared by all windows; an action without an entry is disabled
// unless it is built in.
QHash<QString, TFolv::Opener> &TFolv::registry()
{
    static QHash<QString, Opener> r;
    return r;
}

// Inserting under an existing name replaces its opener; rights are re-applied so that enabled
// states follow the registry at once.
void TFolv::registerAction(const QString &objectName, Opener opener)
{
    registry().insert(objectName, std::move(opener));
    for (TFolv *w : instances())
        w->ApplyRights();
}

// After removal the item becomes disabled in every window, unless it is built in.
void TFolv::unregisterAction(const QString &objectName)
{
    registry().remove(objectName);
    for (TFolv *w : instances())
        w->ApplyRights();
}

bool TFolv::hasAction(const QString &objectName)
{
    return registry().contains(objectName);
}

// Only windows built after this call get an editor frame.
void TFolv::registerPointEditorFactory(EditorFactory factory)
{
    editorFactory() = std::move(factory);
}

void TFolv::registerPointDataFrameFactory(DataFrameFactory factory)
{
    dataFrameFactory() = std::move(factory);
}

// Without a data module given, the window creates one that it owns as a child object.
TFolv::TFolv(TFdmzolv *dataModule, QWidget *parent)
    : QMainWindow(parent), m_dm(dataModule)
{
    if (!m_dm)
        m_dm = new TFdmzolv(this);
    setObjectName(QStringLiteral("Folv"));
    setWindowTitle(AppTitle);
    setProperty("helpContext", 400);
    resize(800, 526);
    // The default runs a dialog modally. The member can be replaced to run dialogs another way,
    // and the groups window receives the same function.
    runModal = [](QDialog &d) { return d.exec(); };
    instances().append(this);
    Folv = this;
    FormCreate();
}

// Signals are blocked first so that no tree or tab handler runs on a half-destroyed window.
TFolv::~TFolv()
{
    // Nothing reacts to the tree and the pages while they are taken down.
    if (tvPoint)
        tvPoint->blockSignals(true);
    if (pcParameters)
        pcParameters->blockSignals(true);
    instances().removeAll(this);
    if (Folv == this)
        Folv = nullptr;
    // The frames come from the factories and are deleted here; deleting a null frame does nothing.
    delete EditorFrame;
    delete DataFrame;
}

QAction *TFolv::action(const QString &objectName) const
{
    // Null for a name that no menu item carries.
    return m_items.value(objectName);
}

// Every item first triggers runOpener with its own name. Built-in items later disconnect that slot
// and connect their own; gated items need the configuration right.
QAction *TFolv::addItem(QMenu *menu, const char *name, const QString &caption, bool gated, const QString &hint)
{
    auto *a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty()) {
        a->setToolTip(hint);
        a->setStatusTip(hint);
    }
    m_items.insert(a->objectName(), a);
    m_gated.insert(a->objectName(), gated);
    connect(a, &QAction::triggered, this, [this, n = a->objectName()] { runOpener(n); });
    return a;
}

void TFolv::runOpener(const QString &name)
{
    // A disabled item may still be reached by a shortcut or a direct call.
    if (m_gated.value(name) && !ConfigurationEditable())
        return;
    // These tool bar names are not menu items and have no m_gated entry, so the right is checked
    // for them here.
    if ((name == QLatin1String("tbLiveWork") || name == QLatin1String("tbControlChanel")) && !ConfigurationEditable())
        return;
    // An unregistered name or an empty opener does nothing.
    const auto it = registry().constFind(name);
    if (it != registry().constEnd() && *it)
        (*it)(*this);
}

void TFolv::buildMenus()
{
    QMenuBar *bar = menuBar();
    miFile = bar->addMenu(QStringLiteral("Файл"));
    miFile->setObjectName(QStringLiteral("miFile"));
    QAction *refresh = addItem(miFile, "miRefresh", QStringLiteral("Обновить"), false,
                               QStringLiteral("Перечитать данные. Обновить связь с сервером"));
    m_builtIn.insert(refresh->objectName(), true);
    // Removing the runOpener connection made by addItem leaves Refresh as the only slot; m_builtIn
    // keeps the item enabled without a registry entry.
    disconnect(refresh, &QAction::triggered, this, nullptr);
    connect(refresh, &QAction::triggered, this, &TFolv::Refresh);
    miFile->addSeparator();
    QAction *exit = addItem(miFile, "miExit", QStringLiteral("Выход"), false, QStringLiteral("Выход из программы"));
    m_builtIn.insert(exit->objectName(), true);
    disconnect(exit, &QAction::triggered, this, nullptr);
    connect(exit, &QAction::triggered, this, &QWidget::close);

    miObject = bar->addMenu(QStringLiteral("Объект"));
    miObject->setObjectName(QStringLiteral("miObject"));
    miCreate = miObject->addMenu(QStringLiteral("Создать"));
    miCreate->setObjectName(QStringLiteral("miCreate"));
    addItem(miCreate, "miCreatePoint", QStringLiteral("Создать точку учета"), true);
    addItem(miCreate, "miCreateCount", QStringLiteral("Создать устройство"), true);
    addItem(miCreate, "miCreateVersion", QStringLiteral("Создать версию устройства"), true);
    addItem(miCreate, "miCreateVersionParam", QStringLiteral("Создать параметр версии устройства"), true);
    miEdit = miObject->addMenu(QStringLiteral("Редактировать"));
    miEdit->setObjectName(QStringLiteral("miEdit"));
    addItem(miEdit, "miEditPoint", QStringLiteral("Редактировать точку учета"), true);
    addItem(miEdit, "miEditCounts", QStringLiteral("Редактировать устройства"), true);
    addItem(miEdit, "miEditVersion", QStringLiteral("Редактировать версию п/о устройства"), true);
    addItem(miEdit, "miEditVersionParams", QStringLiteral("Редактировать параметры версии устройства"), true);
    miDelete = miObject->addMenu(QStringLiteral("Удалить"));
    miDelete->setObjectName(QStringLiteral("miDelete"));
    addItem(miDelete, "miDeleteCount", QStringLiteral("Удалить устройство"), true);
    addItem(miDelete, "miDeleteVersion", QStringLiteral("Удалить версию устройства"), true);
    addItem(miDelete, "miDeleteVersionParam", QStringLiteral("Удалить параметр версии устройства"), true);
    miObject->addSeparator();
    addItem(miObject, "miCountTypes", QStringLiteral("Типы устройств"), true);
    addItem(miObject, "miTransCurrentTypes", QStringLiteral("Типы трансформаторов тока"), true);
    addItem(miObject, "miTransCurrent", QStringLiteral("Трансформаторы тока"), true);
    addItem(miObject, "miTransVoltageTypes", QStringLiteral("Типы трансф-ров напряжения"), true);
    addItem(miObject, "miTransVoltage", QStringLiteral("Трансформаторы напряжения"), true);
    addItem(miObject, "miPhases", QStringLiteral("Фазы трансформаторов"), true);
    miObject->addSeparator();
    addItem(miObject, "miFind", QStringLiteral("Найти"), true);
    addItem(miObject, "miFindNext", QStringLiteral("Найти далее"), true);

    // Built here: point creation through its registered dialog (the same
    // path as the tree's "Точку учёта"), the point editor, the metering
    // groups window.
    QAction *createPoint = m_items.value(QStringLiteral("miCreatePoint"));
    // The item is still gated in ApplyRights, but the create path now goes through NewNode, which
    // checks the right itself.
    disconnect(createPoint, &QAction::triggered, this, nullptr);
    connect(createPoint, &QAction::triggered, this, [this] { NewNode(NewKind::Point); });
    QAction *editPoint = m_items.value(QStringLiteral("miEditPoint"));
    disconnect(editPoint, &QAction::triggered, this, nullptr);
    // runOpener's check no longer applies after the disconnect, so the right is checked when the
    // item is triggered.
    connect(editPoint, &QAction::triggered, this, [this] {
        if (ConfigurationEditable())
            EditPoint();
    });

    miConfig = bar->addMenu(QStringLiteral("Конфигурация"));
    miConfig->setObjectName(QStringLiteral("miConfig"));
    QAction *groups = addItem(miConfig, "miGroups", QStringLiteral("Группы учета"), true);
    m_builtIn.insert(groups->objectName(), true);
    disconnect(groups, &QAction::triggered, this, nullptr);
    // The groups window is built in, so it needs no registered opener but still requires the
    // configuration right.
    connect(groups, &QAction::triggered, this, [this] {
        if (!ConfigurationEditable())
            return;
        TFGroup window(m_dm, this);
        window.runModal = runModal;
        runModal(window);
    });
    addItem(miConfig, "miProfiles", QStringLiteral("Профили опроса"), true);
    addItem(miConfig, "miHardCounts", QStringLiteral("Привязка данных со счетчиков к ячейке вельмар."), true);
    addItem(miConfig, "miCommunications", QStringLiteral("Коммуникации"), true);
    addItem(miConfig, "miTimeouts", QStringLiteral("Изменение тайм-аутов точек опроса"), true);
    addItem(miConfig, "miTimeParams", QStringLiteral("Изменение временных параметров"), true);
    addItem(miConfig, "miRetrAsdu", QStringLiteral("Ретрансляция ASDU (АСКОЕ)"), true);
    addItem(miConfig, "miDirections", QStringLiteral("Выбор направлений для ПУ Тарвел"), true);
    addItem(miConfig, "miStandby", QStringLiteral("Резервирование используя ComPort (ККМ)"), true);
    addItem(miConfig, "miTariffs", QStringLiteral("Тарифы"), true);
    addItem(miConfig, "miInverseDays", QStringLiteral("Инверсные дни"), true, QStringLiteral("Праздничные"));

    miReports = bar->addMenu(QStringLiteral("Отчеты"));
    miReports->setObjectName(QStringLiteral("miReports"));
    addItem(miReports, "miState", QStringLiteral("Состояние устройств"), false);
    addItem(miReports, "miHourEdit", QStringLiteral("Редактирование данных"), true);

    // Tree pop-up menu.
    pmTree = new QMenu(this);
    pmTree->setObjectName(QStringLiteral("pmTree"));
    miDeleteNode = pmTree->addAction(QStringLiteral("Удалить"));
    miDeleteNode->setObjectName(QStringLiteral("miDeleteNode"));
    connect(miDeleteNode, &QAction::triggered, this, &TFolv::DeleteNode);
    miNewCreate = pmTree->addMenu(QStringLiteral("Создать"));
    miNewCreate->setObjectName(QStringLiteral("miNewCreate"));
    miNewDivision = miNewCreate->addAction(QStringLiteral("Организацию"));
    miNewDivision->setObjectName(QStringLiteral("miNewDivision"));
    miNewCp = miNewCreate->addAction(QStringLiteral("Подстанцию"));
    miNewCp->setObjectName(QStringLiteral("miNewCp"));
    miNewPoint = miNewCreate->addAction(QStringLiteral("Точку учёта"));
    miNewPoint->setObjectName(QStringLiteral("miNewPoint"));
    connect(miNewDivision, &QAction::triggered, this, [this] { NewNode(NewKind::Division); });
    connect(miNewCp, &QAction::triggered, this, [this] { NewNode(NewKind::Cp); });
    connect(miNewPoint, &QAction::triggered, this, [this] { NewNode(NewKind::Point); });
    // Visibility and enabled state are worked out each time the menu opens, from the node that is
    // current then.
    connect(pmTree, &QMenu::aboutToShow, this, &TFolv::pmTreePopup);
}

void TFolv::buildToolbar()
{
    // m_toolActions maps each button to its tool bar action, so that ApplyRights can hide buttons.
    QToolBar *bar = addToolBar(QStringLiteral("ToolBar1"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const auto button = [this, bar](const char *name, const QString &caption, const QString &hint,
                                    QStyle::StandardPixmap icon) {
        auto *b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setToolTip(hint);
        b->setStatusTip(hint);
        b->setIcon(ui::standardIcon(style(), icon));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // addWidget returns the tool bar's action for the button, and only that action can show or
        // hide it.
        m_toolActions.insert(b, bar->addWidget(b));
        return b;
    };
    tbRefresh = button("tbRefresh", QStringLiteral("Обновить"), QStringLiteral("Перечитать данные. Обновить связь с сервером"),
                       QStyle::SP_BrowserReload);
    connect(tbRefresh, &QToolButton::clicked, this, &TFolv::Refresh);
    bar->addSeparator();
    tbCreateNew = button("tbCreateNew", QStringLiteral("Создать"), QStringLiteral("Создать новый "),
                         QStyle::SP_FileDialogNewFolder);
    // These buttons open the menu bar's own submenus, so an item enabled or disabled there is the
    // same here.
    tbCreateNew->setMenu(miCreate);
    tbCreateNew->setPopupMode(QToolButton::InstantPopup);
    ToolButton5 = button("ToolButton5", QStringLiteral("Редактировать"), QStringLiteral("Редактировать объект"),
                         QStyle::SP_FileDialogDetailedView);
    ToolButton5->setMenu(miEdit);
    ToolButton5->setPopupMode(QToolButton::InstantPopup);
    tbDelete = button("tbDelete", QStringLiteral("Удалить"), QStringLiteral("Удалить выделенный объект"),
                      QStyle::SP_TrashIcon);
    tbDelete->setMenu(miDelete);
    tbDelete->setPopupMode(QToolButton::InstantPopup);
    bar->addSeparator();
    tbLiveWork = button("tbLiveWork", QStringLiteral("С аппаратуры"),
                        QStringLiteral("Получение данных напрямую с аппаратуры (доступно администратору)"),
                        QStyle::SP_DriveNetIcon);
    tbLiveWork->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The right and the registry are checked inside runOpener, not by the button.
    connect(tbLiveWork, &QToolButton::clicked, this, [this] { runOpener(QStringLiteral("tbLiveWork")); });
    tbStateCounter = button("tbStateCounter", QStringLiteral("Состояние устройств"),
                            QStringLiteral("Состояние устройств и каналов связи"), QStyle::SP_ComputerIcon);
    // Runs the same opener as the "miState" report item.
    connect(tbStateCounter, &QToolButton::clicked, this, [this] { runOpener(QStringLiteral("miState")); });
    tbControlChanel = button("tbControlChanel", QStringLiteral("Контроль связи"),
                             QStringLiteral("Контроль связи с точками опроса и устройствами."),
                             QStyle::SP_MessageBoxInformation);
    tbControlChanel->setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(tbControlChanel, &QToolButton::clicked, this, [this] { runOpener(QStringLiteral("tbControlChanel")); });
    ToolButton7 = button("ToolButton7", QStringLiteral("Дочитать"), QStringLiteral("Перечитать данные с устройств."),
                         QStyle::SP_ArrowDown);
    ToolButton7->setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(ToolButton7, &QToolButton::clicked, this, &TFolv::ReRead);
}

void TFolv::buildPages()
{
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("Splitter1"));
    auto *tree = new TStructureTree(this);
    tvPoint = tree;
    tvPoint->setObjectName(QStringLiteral("tvPoint"));
    tvPoint->setHeaderHidden(true);
    // Every row is one line with a 16-pixel image: the tree lays out a
    // substation of a thousand points without measuring each.
    tvPoint->setUniformRowHeights(true);
    tvPoint->setIconSize(QSize(16, 16));
    tvPoint->setContextMenuPolicy(Qt::CustomContextMenu);
    tvPoint->setSelectionMode(QAbstractItemView::SingleSelection);
    split->addWidget(tvPoint);
    connect(tvPoint, &QTreeWidget::currentItemChanged, this, [this] { ShowSelection(); });
    // On first opening of a substation the data module replaces its placeholder with the points;
    // devices are not loaded here.
    connect(tvPoint, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        m_dm->ExpandLazy(item, tvPoint, false);
    });
    connect(tvPoint, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (QTreeWidgetItem *item = tvPoint->itemAt(pos))
            tvPoint->setCurrentItem(item);   // right click selects
        pmTree->popup(tvPoint->viewport()->mapToGlobal(pos));
    });

    pcParameters = new QTabWidget(split);
    pcParameters->setObjectName(QStringLiteral("pcParameters"));
    const auto notBuilt = [](QWidget *page) {
        auto *l = new QVBoxLayout(page);
        auto *label = new QLabel(NotBuiltText, page);
        label->setObjectName(QStringLiteral("lNotBuilt"));
        label->setAlignment(Qt::AlignCenter);
        l->addWidget(label);
    };

    tsEditPoint = new QWidget(pcParameters);
    tsEditPoint->setObjectName(QStringLiteral("tsEditPoint"));
    // A factory that returns null leaves the page with the placeholder text, just like a missing
    // factory.
    if (editorFactory())
        EditorFrame = editorFactory()(tsEditPoint);
    if (EditorFrame) {
        auto *l = new QVBoxLayout(tsEditPoint);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(EditorFrame->widget());
    } else {
        notBuilt(tsEditPoint);
    }
    pcParameters->addTab(tsEditPoint, QStringLiteral("Редактировать"));

    tsParCount = new QWidget(pcParameters);
    tsParCount->setObjectName(QStringLiteral("tsParCount"));
    auto *pl = new QVBoxLayout(tsParCount);
    pNameCount = new QLabel(tsParCount);
    pNameCount->setObjectName(QStringLiteral("pNameCount"));
    pNameCount->setFrameShape(QFrame::Panel);
    pNameCount->setFrameShadow(QFrame::Raised);
    pNameCount->setMinimumHeight(24);
    pl->addWidget(pNameCount);
    gridParCount = new QTableView(tsParCount);
    gridParCount->setObjectName(QStringLiteral("DBGridEh1"));
    // The grid shows the data module's point-parameters set, which ShowSelection reopens for each
    // selected point.
    gridParCount->setModel(m_dm->dsPointParameters());
    gridParCount->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridParCount->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridParCount->horizontalHeader()->setStretchLastSection(true);
    pl->addWidget(gridParCount);
    pcParameters->addTab(tsParCount, QStringLiteral("Составные"));

    tsData = new QWidget(pcParameters);
    tsData->setObjectName(QStringLiteral("tsData"));
    if (dataFrameFactory())
        DataFrame = dataFrameFactory()(tsData);
    if (DataFrame) {
        auto *l = new QVBoxLayout(tsData);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(DataFrame->widget());
    } else {
        notBuilt(tsData);
    }
    pcParameters->addTab(tsData, QStringLiteral("Данные т.у."));
    // m_page keeps the user's chosen tab, so ShowSelection can restore it after the tabs were
    // hidden for a non-point node.
    connect(pcParameters, &QTabWidget::currentChanged, this, [this](int index) {
        m_page = index;
        ShowSelection();
    });

    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);
    // Starting widths of the tree and the pages; the stretch factors share later resizing 1:2.
    split->setSizes({280, 520});
    setCentralWidget(split);

    auto *status = statusBar();
    status->setObjectName(QStringLiteral("StatusBar1"));
}

void TFolv::FormCreate()
{
    // Second sign of generated addresses, vexu.ini [LOGTMA] LOGTMA2.
    const QString dir = FOracleBase ? FOracleBase->applicationDirectory() : QDir::currentPath();
    ini::IniFile ini(QDir(dir.isEmpty() ? QDir::currentPath() : dir).filePath(SettingsFileName));
    ini.load();
    // "2" is used when the file or the key is missing.
    LogTma2 = ini.readString(QStringLiteral("LOGTMA"), QStringLiteral("LOGTMA2"), QStringLiteral("2"));

    // Menus come before the tool bar because its buttons take the menus miCreate, miEdit and
    // miDelete, and pages come after both.
    buildMenus();
    buildToolbar();
    buildPages();

    // Numbers are typed and shown with "." as the decimal separator.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(c);

    // ApplyRights runs after buildPages because it reads EditorFrame.
    ApplyRights();
    KeepWindowBounds(this, FirstStartSize::ShareOfScreen);
    // The status line shows the hint of the control under the mouse: every
    // control with a hint (the frames' own included) gets it as status tip.
    for (QWidget *w : findChildren<QWidget *>())
        if (!w->toolTip().isEmpty() && w->statusTip().isEmpty())
            w->setStatusTip(w->toolTip());
    // An action with no tool tip of its own reports its text, with "&" removed, as its tip; that
    // repeats the caption, so such actions get no status tip.
    for (QAction *a : findChildren<QAction *>())
        if (!a->toolTip().isEmpty() && a->statusTip().isEmpty() && a->toolTip() != a->text().remove(QLatin1Char('&')))
            a->setStatusTip(a->toolTip());
    // The first tree load happens only once every widget it touches exists.
    Refresh();
}

// Sets enabled and visible states from the registry and ConfigurationEditable; it runs again
// whenever an opener is registered or removed.
void TFolv::ApplyRights()
{
    const bool config = ConfigurationEditable();
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        const QString &name = it.key();
        // An item is available when built in or registered. For example, a registered gated
        // "miProfiles" is enabled only with the configuration right, while an unregistered one is
        // disabled in any case.
        bool available = m_builtIn.value(name) || registry().contains(name);
        // The point editor item depends only on the editor frame and not on the registry.
        if (name == QLatin1String("miEditPoint"))
            available = EditorFrame != nullptr;
        if (name == QLatin1String("miFind") || name == QLatin1String("miFindNext"))
            available = false;
        it.value()->setEnabled(available && (!m_gated.value(name) || config));
    }
    // Without the right the whole Create, Edit and Delete submenus are closed, and so are the tool
    // bar buttons that open them.
    for (QMenu *m : {miCreate, miEdit, miDelete})
        if (m)
            m->menuAction()->setEnabled(config);
    if (tbLiveWork)
        tbLiveWork->setEnabled(config && registry().contains(QStringLiteral("tbLiveWork")));
    if (tbStateCounter)
        tbStateCounter->setEnabled(registry().contains(QStringLiteral("miState")));
    // A button on a tool bar is shown and hidden through its tool bar action.
    if (QAction *a = m_toolActions.value(tbControlChanel)) {
        a->setVisible(config);
        tbControlChanel->setEnabled(registry().contains(QStringLiteral("tbControlChanel")));
    }
    if (QAction *a = m_toolActions.value(ToolButton7))
        a->setVisible(config);
}

namespace {

// What identifies a node across reloads: its kind and code or id.
QString nodeKey(QTreeWidgetItem *item)
{
    const std::optional<TNodeData> d = nodeData(item);
    if (!d)
        return {};
    switch (d->kind) {
    case NodeDivision:
    case NodeCp: return QString::number(d->kind) + QLatin1Char(':') + d->code;
    case NodePoint: return QString::number(d->kind) + QLatin1Char(':') + QString::number(d->pointId);
    case NodeCount: return QString::number(d->kind) + QLatin1Char(':') + QString::number(d->deviceId);
    default: return QString::number(d->kind) + QLatin1Char(':');
    }
}

} // namespace

void TFolv::Refresh()
{
    // The reload replaces the tree's items, so a kept pointer would refer to a destroyed node.
    DraggedNode = nullptr;
    // The user's view comes back after the reload: the nodes that were
    // expanded and the selected node, as far as they still exist.
    QSet<QString> expanded;
    // Keys are collected before LoadTree, while the old items still exist.
    for (QTreeWidgetItemIterator it(tvPoint); *it; ++it)
        if ((*it)->isExpanded())
            expanded.insert(nodeKey(*it));
    const QString current = nodeKey(tvPoint->currentItem());
    // The way down to the selected node is opened again in any case.
    for (QTreeWidgetItem *up = tvPoint->currentItem() ? tvPoint->currentItem()->parent() : nullptr; up; up = up->parent())
        expanded.insert(nodeKey(up));
    {
        // With signals blocked, no ShowSelection runs on each change during the rebuild; it runs
        // once afterwards.
        QSignalBlocker block(tvPoint);
        // Points are read when a substation is first expanded, so the first
        // tree appears after one query per organisation.
        m_dm->LoadTree(tvPoint, false, false);
        QTreeWidgetItem *select = nullptr;
        QList<QTreeWidgetItem *> level;
        for (int i = 0; i < tvPoint->topLevelItemCount(); ++i)
            level << tvPoint->topLevelItem(i);
        // A breadth-first walk that goes down only into nodes that were expanded, loading a
        // substation's points first. Example: organisation A and substation S were open with point
        // P selected, so A and S open again, S's points are read, and P is selected.
        while (!level.isEmpty()) {
            QTreeWidgetItem *item = level.takeFirst();
            const QString key = nodeKey(item);
            // An empty key never selects, so a node without data cannot be matched by accident.
            if (!current.isEmpty() && key == current)
                select = item;
            if (expanded.contains(key)) {
                m_dm->ExpandLazy(item, tvPoint, false);
                item->setExpanded(true);
                for (int i = 0; i < item->childCount(); ++i)
                    level << item->child(i);
            }
        }
        if (select) {
            tvPoint->setCurrentItem(select);
            tvPoint->scrollToItem(select);
        }
    }
    ShowSelection();
    // The message clears after 10 seconds.
    statusBar()->showMessage(QStringLiteral("Данные перечитаны %1.").arg(QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))),
                             10000);
}

void TFolv::ShowSelection()
{
    // With no current node the pages are hidden altogether.
    QTreeWidgetItem *node = tvPoint->currentItem();
    if (!node) {
        pcParameters->hide();
        return;
    }
    if (pcParameters->isHidden()) {
        pcParameters->show();
        // A splitter gives a child shown again no room: a third of the
        // width goes to the tree again.
        if (auto *split = qobject_cast<QSplitter *>(pcParameters->parentWidget())) {
            const QList<int> sizes = split->sizes();
            // Example: sizes {800, 0} become {266, 534}, so the tree keeps two thirds of nothing
            // and the pages get the rest.
            if (sizes.size() == 2 && sizes.at(1) == 0 && sizes.at(0) > 0)
                split->setSizes({sizes.at(0) / 3, sizes.at(0) - sizes.at(0) / 3});
        }
    }
    const std::optional<TNodeData> d = nodeData(node);
    // The tabs are only for points; any other kind of node hides all of them.
    const bool point = d && d->kind == NodePoint;
    {
        // Hiding the tabs moves the current one; the user's choice comes back.
        QSignalBlocker block(pcParameters);
        for (int i = 0; i < pcParameters->count(); ++i)
            pcParameters->setTabVisible(i, point);
        if (point)
            pcParameters->setCurrentIndex(m_page);
    }
    if (!point)
        return;
    // Only the current page is loaded; the others stay stale until the tab changes, because
    // currentChanged calls this method again.
    QWidget *page = pcParameters->currentWidget();
    if (page == tsEditPoint) {
        pNameCount->setText(QStringLiteral("Выбрана точка учета ") + node->text(0));
        if (EditorFrame)
            EditPoint();
    } else if (page == tsParCount) {
        pNameCount->setText(QStringLiteral("Выбрана точка учета ") + node->text(0));
        m_dm->OpenPointParameters(d->pointId);
    } else if (page == tsData) {
        if (DataFrame)
            DataFrame->refresh(d->pointId, node->text(0));
    }
}

// Looks only two levels below the first top-level item (organisations, then their substations) and
// returns the first substation with this code, or null.
QTreeWidgetItem *TFolv::findCpNode(const QString &code) const
{
    QTreeWidgetItem *root = tvPoint->topLevelItem(0);
    if (!root)
        return nullptr;
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem *division = root->child(i);
        for (int j = 0; j < division->childCount(); ++j) {
            QTreeWidgetItem *cp = division->child(j);
            const std::optional<TNodeData> d = nodeData(cp);
            if (d && d->kind == NodeCp && d->code == code)
                return cp;
        }
    }
    return nullptr;
}

// The editor follows the current point and is editable only with the configuration right; the node
// is then moved or renamed to match what the editor loaded.
void TFolv::EditPoint()
{
    QTreeWidgetItem *node = tvPoint->currentItem();
    const std::optional<TNodeData> d = nodeData(node);
    if (!d || d->kind != NodePoint) {
        ui::message(this, AppTitle, QStringLiteral("Не выделена точка учета для редактирования!"), ui::Icon::Warning,
                    ui::Ok, ui::Ok);
        return;
    }
    if (!EditorFrame)
        return;
    EditorFrame->setPointId(d->pointId);
    EditorFrame->setEditable(ConfigurationEditable());
    EditorFrame->activate();
    placePointNode(node);
}

// Moves or renames the current point node after the editor saved, as long as a point is still
// current.
void TFolv::PointSaved()
{
    QTreeWidgetItem *node = tvPoint->currentItem();
    const std::optional<TNodeData> d = nodeData(node);
    if (d && d->kind == NodePoint)
        placePointNode(node);
}

// Matches the node to the editor's loaded substation and name. When the parent's code differs, the
// node moves to that substation; otherwise only its text changes.
void TFolv::placePointNode(QTreeWidgetItem *node)
{
    const std::optional<TNodeData> d = nodeData(node);
    if (!d || !EditorFrame)
        return;
    const QString cp = EditorFrame->loadedCp();
    const QString name = EditorFrame->loadedName();
    const std::optional<TNodeData> parent = nodeData(node->parent());
    // Example: a point under "S1" whose editor now shows "S2" moves under S2. If S2 is not in the
    // tree, the node stays and keeps its old name.
    if (parent && parent->code != cp) {
        QTreeWidgetItem *target = findCpNode(cp);
        if (!target)
            return;
        // Loading S2's points may already create a node for this point, so the old one must not
        // simply be re-added there.
        m_dm->ExpandLazy(target, tvPoint);
        const TNodeData record = *d;
        // The current node is deleted here; with signals blocked, no selection change is handled
        // halfway through the move.
        QSignalBlocker block(tvPoint);
        // Clearing DraggedNode stops a later drop from using the deleted item.
        if (DraggedNode == node)
            DraggedNode = nullptr;
        delete node;
        // The target may already show the point when its points were just read.
        QTreeWidgetItem *moved = nullptr;
        for (int i = 0; i < target->childCount(); ++i) {
            const std::optional<TNodeData> c = nodeData(target->child(i));
            if (c && c->kind == NodePoint && c->pointId == record.pointId)
                moved = target->child(i);
        }
        if (!moved)
            moved = TFdmzolv::AddPointNode(target, record.pointId, name);
        moved->setText(0, name);
        tvPoint->setCurrentItem(moved);
    } else {
        node->setText(0, name);
    }
    pNameCount->setText(QStringLiteral("Выбрана точка учета ") + name);
}

// Shows a newly created point under its substation and selects it; nothing happens when the
// substation is not in the tree.
void TFolv::addPointToTree(const NewPointResult &r)
{
    QTreeWidgetItem *cp = findCpNode(r.cp);
    if (!cp)
        return;
    const std::optional<TNodeData> d = nodeData(cp);
    // A substation whose points were never read gets them all from the database, the new one
    // included, so adding it by hand would show it twice.
    if (d && !d->childrenLoaded) {
        // Reading the substation's points brings the new one along.
        m_dm->ExpandLazy(cp, tvPoint);
        for (int i = 0; i < cp->childCount(); ++i) {
            const std::optional<TNodeData> c = nodeData(cp->child(i));
            if (c && c->kind == NodePoint && c->pointId == r.pointId) {
                tvPoint->setCurrentItem(cp->child(i));
                return;
            }
        }
    }
    // This is reached when the substation was already loaded, or when reading it did not bring the
    // new point.
    tvPoint->setCurrentItem(TFdmzolv::AddPointNode(cp, r.pointId, r.name));
}

// Creates an organisation or substation through its dialog and adds the node; points go through
// the registered opener. The configuration right is checked first.
void TFolv::NewNode(NewKind kind)
{
    if (!ConfigurationEditable())
        return;
    QTreeWidgetItem *anchor = tvPoint->currentItem();
    const int creating = kind == NewKind::Division ? NodeDivision : kind == NewKind::Cp ? NodeCp : NodePoint;
    // When a node of the kind being created is current, its parent is the anchor: creating a
    // substation with a substation selected uses that substation's organisation.
    if (anchor && nodeKind(anchor) == creating)
        anchor = anchor->parent();
    switch (kind) {
    case NewKind::Division: {
        TNewDivisionForm form(this);
        if (runModal(form) != QDialog::Accepted)
            return;
        QTreeWidgetItem *root = tvPoint->topLevelItem(0);
        // An empty tree gets its root before the first organisation.
        if (!root)
            root = TFdmzolv::AddRootNode(tvPoint);
        tvPoint->setCurrentItem(TFdmzolv::AddDivisionNode(root, form.code(), form.name()));
        return;
    }
    case NewKind::Cp: {
        const std::optional<TNodeData> d = nodeData(anchor);
        // Without an organisation as anchor, no substation dialog opens.
        if (!d || d->kind != NodeDivision)
            return;
        TNewCpForm form(this);
        form.Division = d->code;
        if (runModal(form) != QDialog::Accepted)
            return;
        // A new substation has no points, so it is marked loaded and gets no placeholder.
        tvPoint->setCurrentItem(TFdmzolv::AddCpNode(anchor, form.code(), form.name(), true));
        return;
    }
    case NewKind::Point: {
        // The registered dialog writes the point and hands its id back
        // through addPointToTree.
        runOpener(QStringLiteral("miCreatePoint"));
        return;
    }
    }
}

void TFolv::pmTreePopup()
{
    const int kind = nodeKind(tvPoint->currentItem());
    // Creating and deleting write to the database: closed without the
    // configuration right and in read-only operation.
    const bool config = ConfigurationEditable();
    // Organisations can be created from the root or an organisation, substations from an
    // organisation or a substation, and points from a substation or a point; NewNode climbs to the
    // parent for the same kind.
    miNewDivision->setVisible(kind == NodeRoot || kind == NodeDivision);
    miNewCp->setVisible(kind == NodeDivision || kind == NodeCp);
    miNewPoint->setVisible(kind == NodeCp || kind == NodePoint);
    miNewDivision->setEnabled(config);
    miNewCp->setEnabled(config);
    // Creating a point also needs its registered opener.
    miNewPoint->setEnabled(config && registry().contains(QStringLiteral("miCreatePoint")));
    miDeleteNode->setEnabled(config && (kind == NodeDivision || kind == NodeCp || kind == NodePoint));
    // The Create submenu is disabled when none of its items is visible for the current kind.
    miNewCreate->menuAction()->setEnabled(config && (miNewDivision->isVisible() || miNewCp->isVisible() ||
                                                     miNewPoint->isVisible()));
}

void TFolv::DeleteNode()
{
    if (!ConfigurationEditable())
        return;
    QTreeWidgetItem *node = tvPoint->currentItem();
    const std::optional<TNodeData> d = nodeData(node);
    if (!d)
        return;
    QString word;
    switch (d->kind) {
    case NodeDivision: word = QStringLiteral("организацию"); break;
    case NodeCp: word = QStringLiteral("объект (подстанцию)"); break;
    case NodePoint: word = QStringLiteral("точку учета"); break;
    default: return;
    }
    // The write right is checked only for deletable kinds, and before the confirmation is asked.
    if (!CheckRightAtWrite(this))
        return;
    if (!ui::confirm(this, AppTitle, QStringLiteral("Удалить %1  %2 ?").arg(word, node->text(0))))
        return;

    // Runs a count with one bound string variable. An empty result counts as 0; a database error
    // is shown and returns false, which stops the deletion.
    const auto count = [](const QString &sql, const QString &var, const QString &value, qint64 &out) {
        TNoteDataSet q;
        q.setSql(sql);
        q.declareVariable(var, db::VarType::String);
        q.setVariable(var, value);
        try {
            q.OpenMain();
            out = q.eof() ? 0 : q.fieldAsInteger(QStringLiteral("CNT"));
            return true;
        } catch (const db::DbError &e) {
            ShowOraError(e.message, q.text());
            return false;
        }
    };
    // Runs one bound DELETE; on error the message is shown with the failing statement and false
    // keeps the node.
    const auto remove = [](const QString &sql, const QString &var, const QString &value) {
        try {
            ExecutePlan({db::Statement{sql, {{var, db::VarType::String, value}}}});
            return true;
        } catch (const db::DbError &e) {
            ShowOraError(e.message, e.statement);
            return false;
        }
    };
    // DraggedNode is cleared before the item dies; ShowSelection then updates the pages for the
    // node that became current.
    const auto removeNode = [this, node] {
        DraggedNode = DraggedNode == node ? nullptr : DraggedNode;
        delete node;
        ShowSelection();
    };

    if (d->kind == NodeDivision) {
        qint64 cnt = 0;
        // An organisation is deleted only when no substation refers to it.
        if (!count(QStringLiteral("SELECT COUNT(*) CNT FROM NAME_CP WHERE DIVISION=:DIVISION"),
                   QStringLiteral("DIVISION"), d->code, cnt))
            return;
        if (cnt > 0) {
            ui::message(this, AppTitle,
                        QStringLiteral("Организация %1  содержит объекты.\n\rУдалите сначала их, а потом организацию.")
                            .arg(node->text(0)),
                        ui::Icon::Warning, ui::Ok, ui::Ok);
            return;
        }
        if (remove(QStringLiteral("DELETE FROM NAME_DIVISION WHERE DIVISION=:DIVISION"), QStringLiteral("DIVISION"),
                   d->code))
            removeNode();
        return;
    }
    if (d->kind == NodeCp) {
        qint64 cnt = 0;
        // C_POINTS is counted only when MAIN has no rows for the substation, and the substation is
        // deleted only when both counts are zero.
        if (!count(QStringLiteral("SELECT COUNT(*) CNT FROM MAIN WHERE CP=:CP"), QStringLiteral("CP"), d->code, cnt))
            return;
        if (cnt < 1 && !count(QStringLiteral("SELECT COUNT(*) CNT FROM C_POINTS WHERE CP=:CP"), QStringLiteral("CP"),
                              d->code, cnt))
            return;
        if (cnt < 1) {
            if (remove(QStringLiteral("DELETE FROM NAME_CP WHERE CP=:CP"), QStringLiteral("CP"), d->code))
                removeNode();
        } else {
            ui::message(this, AppTitle,
                        QStringLiteral("Подстанция %1  содержит сигналы.\n\rУдалите сначала их, а потом этот объект.")
                            .arg(d->code),
                        ui::Icon::Warning, ui::Ok, ui::Ok);
        }
        return;
    }
    // A point: only without devices.
    QString names;
    // Fills names with the groups that still hold the point's devices; a non-empty list blocks the
    // deletion.
    GetPointCountNames(d->pointId, names);
    if (!names.isEmpty()) {
        ui::message(this, AppTitle,
                    QStringLiteral("Не могу удалить ") + node->text(0) + QStringLiteral("\r") +
                        QStringLiteral("Удалите сначала счетчик из групп учета ") + QStringLiteral("\r") + names,
                    ui::Icon::Warning, ui::Ok, ui::Ok);
        return;
    }
    // The point and what hangs off it go together on both servers, or not at all.
    bool deleted = false;
    try {
        TWriteUnit unit;
        // The unit is committed only when DeletePoint succeeds, and the tree node is removed only
        // after that commit.
        if (DeletePoint(d->pointId)) {   // shows its own errors
            unit.commit();
            deleted = true;
        }
    } catch (const db::DbError &e) {
        ShowOraError(e.message, e.statement);
    }
    if (deleted)
        removeNode();
}

void TFolv::ReRead()
{
    // Needs both the configuration right and the write right, and the question defaults to No.
    if (!ConfigurationEditable() || !CheckRightAtWrite(this))
        return;
    if (ui::message(this, AppTitle, QStringLiteral("Вы действительно хотите дочитать данные?"), ui::Icon::Question,
                    ui::Yes | ui::No, ui::No) == ui::Yes) {
        NotifyOnLine(OnLineRefresh);
        statusBar()->showMessage(QStringLiteral("Серверу опроса отправлена команда дочитать данные с устройств."), 15000);
    }
}

// Organisations take substations, substations take points, and a point accepts a point, which
// EndDrag moves into that point's substation.
bool TFolv::DropAllowed(int draggedKind, int targetKind)
{
    return (targetKind == NodeDivision && draggedKind == NodeCp) ||
           (targetKind == NodeCp && draggedKind == NodePoint) ||
           (targetKind == NodePoint && draggedKind == NodePoint);
}

bool TFolv::DragAccept(QTreeWidgetItem *dragged, QTreeWidgetItem *target) const
{
    // Moving nodes is an editing gesture: closed like the other edits.
    if (!dragged || !target || !ConfigurationEditable())
        return false;
    // The same check serves dragMoveEvent, dropEvent and EndDrag.
    return DropAllowed(nodeKind(dragged), nodeKind(target));
}

void TFolv::StartDrag(QTreeWidgetItem *node)
{
    // Without the configuration right no node is recorded, so startDrag returns at once.
    DraggedNode = ConfigurationEditable() ? node : nullptr;
}

void TFolv::EndDrag(QTreeWidgetItem *target)
{
    QTreeWidgetItem *dragged = DraggedNode;
    // The rule is checked again because the right or the items may have changed while the queued
    // call waited.
    if (!dragged || !target || !DragAccept(dragged, target))
        return;
    // A drop on a node of the same kind means its parent: a point dropped on a point goes to that
    // point's substation.
    if (nodeKind(target) == nodeKind(dragged))
        target = target->parent();
    // Dropping into the node's own parent would change nothing.
    if (!target || target == dragged || target == dragged->parent())
        return;
    // The move is shown, not stored: the question says so, so that nobody
    // believes the database changed. A point's substation is changed in
    // the point editor.
    const bool point = nodeKind(dragged) == NodePoint;
    const QString note =
        point ? QStringLiteral("Перемещение показывается только до обновления дерева: в базе данных точка учета "
                               "остается на прежней подстанции. Подстанцию точки учета меняют в редакторе точки учета.")
              : QStringLiteral("Перемещение показывается только до обновления дерева: в базе данных подстанция "
                               "остается в прежней организации.");
    if (!ui::confirm(this, AppTitle,
                     QStringLiteral("Переместить %1 в %2 ?").arg(dragged->text(0), target->text(0)) +
                         QStringLiteral("\n\n") + note))
        return;
    // Only the display changes: the node (with its records and its point
    // nodes) is re-created under the target, the old one removed.
    QTreeWidgetItem *copy = dragged->clone();
    target->addChild(copy);
    QTreeWidgetItem *select = nullptr;
    // A moved point is selected itself; for a substation the last point child is selected, and
    // there is none when its points were never loaded.
    if (nodeKind(copy) == NodePoint) {
        select = copy;
    } else {
        for (int i = 0; i < copy->childCount(); ++i)
            if (nodeKind(copy->child(i)) == NodePoint)
                select = copy->child(i);
    }
    {
        QSignalBlocker block(tvPoint);
        // Deleting the dragged node may change the current item; with signals blocked,
        // ShowSelection runs once below instead.
        delete dragged;
        DraggedNode = nullptr;
    }
    // Both levels are opened so that the selected point can be seen.
    if (select) {
        target->setExpanded(true);
        copy->setExpanded(true);
        tvPoint->setCurrentItem(select);
    }
    ShowSelection();
    statusBar()->showMessage(QStringLiteral("Перемещено только в дереве; после «Обновить» будет показано, как хранится в базе."),
                             10000);
}

} // namespace structure
