#pragma once
// TFolv: the main window ("Настройка устройств"). The structure tree on the
// left, the selected point's editor, parameters and data on the right, and
// the menus and toolbar that open every other window.
//
// Windows built elsewhere plug in through a registry keyed by the
// objectName of a menu item or toolbar button:
//
//     TFolv::registerAction("miTariffs", [](TFolv &w) { ... show the window ... });
//
// An item is enabled when it has an opener (or is built in here) and, for
// the items under "Объект" and "Конфигурация", "Редактирование данных" and
// tbLiveWork, when the user holds the configuration right (14). The toolbar
// button tbStateCounter uses the opener of "miState". The opener of
// "miCreatePoint" also serves the tree's "Точку учёта": it shows the point
// creation dialog and, on OK, hands the new point to addPointToTree. The
// point editor frame and the point data frame have their own hooks below.

#include "structure/nodedata.h"

#include <QtCore/QHash>
#include <QtWidgets/QMainWindow>

#include <functional>
#include <optional>

class QAction;
class QDialog;
class QLabel;
class QMenu;
class QTabWidget;
class QTableView;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace structure {

class TFdmzolv;

// The point editor frame of the "Редактировать" tab.
class IPointEditorFrame {
public:
    virtual ~IPointEditorFrame() = default;
    virtual QWidget *widget() = 0;
    virtual void setPointId(qint32 pointId) = 0;
    // Speed buttons and lookups enabled, grids and lists editable.
    virtual void setEditable(bool editable) = 0;
    // Loads the point.
    virtual void activate() = 0;
    virtual QString loadedCp() const = 0;
    virtual QString loadedName() const = 0;
};

// The point data frame of the "Данные т.у." tab.
class IPointDataFrame {
public:
    virtual ~IPointDataFrame() = default;
    virtual QWidget *widget() = 0;
    virtual void refresh(qint32 pointId, const QString &pointName) = 0;
};

// What the point creation dialog returns.
struct NewPointResult {
    qint32 pointId = 0;
    QString name;
    QString cp;   // substation chosen in the dialog
};

class TFolv : public QMainWindow {
    Q_OBJECT
public:
    using Opener = std::function<void(TFolv &)>;
    using EditorFactory = std::function<IPointEditorFrame *(QWidget *parent)>;
    using DataFrameFactory = std::function<IPointDataFrame *(QWidget *parent)>;

    static void registerAction(const QString &objectName, Opener opener);
    static void unregisterAction(const QString &objectName);
    static bool hasAction(const QString &objectName);
    // Frames are created by FormCreate: register them before the window.
    static void registerPointEditorFactory(EditorFactory factory);
    static void registerPointDataFrameFactory(DataFrameFactory factory);

    // dataModule nullptr: the window creates and owns one.
    explicit TFolv(TFdmzolv *dataModule, QWidget *parent = nullptr);
    ~TFolv() override;

    // Runs a modal dialog; tests replace it to answer dialogs.
    std::function<int(QDialog &)> runModal;

    // Window state.
    QTreeWidget *tvPoint = nullptr;
    QTabWidget *pcParameters = nullptr;
    QWidget *tsEditPoint = nullptr;
    QWidget *tsParCount = nullptr;
    QWidget *tsData = nullptr;
    QLabel *pNameCount = nullptr;
    QTableView *gridParCount = nullptr;
    QTreeWidgetItem *DraggedNode = nullptr;
    QString LogTma2 = QStringLiteral("2");   // second sign of logical addresses
    IPointEditorFrame *EditorFrame = nullptr;
    IPointDataFrame *DataFrame = nullptr;

    // Toolbar.
    QToolButton *tbRefresh = nullptr;
    QToolButton *tbCreateNew = nullptr;
    QToolButton *ToolButton5 = nullptr;
    QToolButton *tbDelete = nullptr;
    QToolButton *tbLiveWork = nullptr;
    QToolButton *tbStateCounter = nullptr;
    QToolButton *tbControlChanel = nullptr;
    QToolButton *ToolButton7 = nullptr;

    // Menus.
    QMenu *miFile = nullptr;
    QMenu *miObject = nullptr;
    QMenu *miCreate = nullptr;
    QMenu *miEdit = nullptr;
    QMenu *miDelete = nullptr;
    QMenu *miConfig = nullptr;
    QMenu *miReports = nullptr;
    QMenu *pmTree = nullptr;
    QMenu *miNewCreate = nullptr;
    QAction *miDeleteNode = nullptr;
    QAction *miNewDivision = nullptr;
    QAction *miNewCp = nullptr;
    QAction *miNewPoint = nullptr;

    QAction *action(const QString &objectName) const;   // menu item by name
    TFdmzolv *dataModule() const { return m_dm; }

    // Handlers.
    void FormCreate();
    void Refresh();            // tbRefreshClick
    void ShowSelection();      // pcParametersChange and every selection change
    void EditPoint();          // miEditPointClick
    // The point editor saved the selected point: its node is renamed or
    // moved to its substation as saved.
    void PointSaved();
    enum class NewKind { Division, Cp, Point };
    void NewNode(NewKind kind);   // miNewCreateClick
    void DeleteNode();         // miDeleteNodeClick
    void pmTreePopup();        // shows and enables the tree pop-up items
    void ReRead();             // ToolButton7
    void ApplyRights();

    // Dragging.
    static bool DropAllowed(int draggedKind, int targetKind);
    bool DragAccept(QTreeWidgetItem *dragged, QTreeWidgetItem *target) const;
    void StartDrag(QTreeWidgetItem *node);
    void EndDrag(QTreeWidgetItem *target);

    // The substation node with the code, searched across all organisations.
    QTreeWidgetItem *findCpNode(const QString &code) const;
    // A point just created by the point creation dialog: its node is added
    // under its substation and selected.
    void addPointToTree(const NewPointResult &r);

private:
    void buildMenus();
    void buildToolbar();
    void buildPages();
    void placePointNode(QTreeWidgetItem *node);
    QAction *addItem(QMenu *menu, const char *name, const QString &caption, bool gated, const QString &hint = {});
    void runOpener(const QString &name);
    static QHash<QString, Opener> &registry();

    TFdmzolv *m_dm;
    QHash<QString, QAction *> m_items;
    QHash<QString, bool> m_gated;     // item name -> needs right 14
    QHash<QString, bool> m_builtIn;   // item name -> handled here
    QHash<QToolButton *, QAction *> m_toolActions;
    int m_page = 0;                   // tab shown for points
};

// The main window of the running client.
extern TFolv *Folv;

} // namespace structure
