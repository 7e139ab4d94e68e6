// The main window on an embedded database: the tree, the rights gating of
// the menus and toolbar, the pop-up menu, deleting, creating and dragging
// nodes, and a picture of the window.

#include "app/oraclebase.h"
#include "app/sessionuser.h"
#include "platform/ui/prompt.h"
#include "structure/fdmzolv.h"
#include "structure/folv.h"
#include "structure/newcodeforms.h"
#include "support/structuredb.h"

#include <QtCore/QDir>
#include <QtCore/QMimeData>
#include <QtCore/QRegularExpression>
#include <QtCore/QFile>
#include <QtGui/QStatusTipEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

using namespace structure;

namespace {

// The node reached by texts from the root, loading lazy levels on the way.
QTreeWidgetItem *node(TFolv &w, const QStringList &path)
{
    QTreeWidgetItem *at = w.tvPoint->topLevelItem(0);
    for (const QString &text : path) {
        w.dataModule()->ExpandLazy(at, w.tvPoint);
        QTreeWidgetItem *next = nullptr;
        for (int i = 0; at && i < at->childCount(); ++i)
            if (at->child(i)->text(0) == text)
                next = at->child(i);
        at = next;
        if (!at)
            return nullptr;
    }
    // Unlike a plain walk, the last node is loaded too, so childTexts on the result sees its
    // children.
    w.dataModule()->ExpandLazy(at, w.tvPoint);
    return at;
}

// Whether a toolbar button is shown: buttons on a tool bar are shown and
// hidden through the tool bar's action for them.
bool buttonShown(TFolv &w, QToolButton *button)
{
    // A button counts as shown only through its action on some tool bar; a button on no tool bar
    // gives false.
    for (QToolBar *bar : w.findChildren<QToolBar *>())
        for (QAction *a : bar->actions())
            if (bar->widgetForAction(a) == button)
                return a->isVisible();
    return false;
}

QStringList childTexts(QTreeWidgetItem *item)
{
    QStringList out;
    // A null item gives an empty list, so a missing path compares as no children instead of
    // crashing.
    for (int i = 0; item && i < item->childCount(); ++i)
        out << item->child(i)->text(0);
    return out;
}

// Every action of a menu and its sub-menus.
QList<QAction *> allActions(QMenu *menu)
{
    QList<QAction *> out;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            continue;
        out << a;
        // A sub-menu's own action is kept, and then its items are added recursively.
        if (a->menu())
            out += allActions(a->menu());
    }
    return out;
}

QString u(const char *s) { return QString::fromUtf8(s); }

} // namespace

class TestFolv : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test starts with the configuration right; cleanup clears the session user so rights do
    // not carry over into the next test.
    void init() { setUserRights({RightConfiguration}); }
    void cleanup() { SessionUser().Clear(); }

    void treeInNameOrder()
    {
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        TFolv w(nullptr);
        QTreeWidgetItem *root = w.tvPoint->topLevelItem(0);
        QCOMPARE(root->text(0), u("Список устройств"));
        // The root is expanded at construction, and the children checked below come out in name
        // order.
        QVERIFY(root->isExpanded());
        QCOMPARE(childTexts(root), (QStringList{u("Восточные сети"), u("Западные сети"), u("Южные сети")}));
        QCOMPARE(childTexts(node(w, {u("Восточные сети")})), (QStringList{u("ПС Абрикосовая"), u("ПС Берёзовая")}));
        QCOMPARE(childTexts(node(w, {u("Восточные сети"), u("ПС Берёзовая")})), (QStringList{u("Ввод 1"), u("Фидер 2")}));
        QCOMPARE(w.windowTitle(), u("Настройка устройств"));
    }

    void rights_data()
    {
        QTest::addColumn<bool>("config");
        QTest::newRow("without right 14") << false;
        QTest::newRow("with right 14") << true;
    }
    void rights()
    {
        QFETCH(bool, config);
        StructureDb f;
        REQUIRE_DB(f);
        // An empty list leaves the user with no rights at all.
        setUserRights(config ? std::initializer_list<int>{RightConfiguration} : std::initializer_list<int>{});
        TFolv w(nullptr);
        int enabled = 0;
        // Counts the enabled actions of both menus, nested ones included; without the right none
        // may be enabled.
        for (QMenu *m : {w.miObject, w.miConfig})
            for (QAction *a : allActions(m))
                enabled += a->isEnabled();
        if (config)
            QVERIFY(enabled > 0);
        else
            QCOMPARE(enabled, 0);
        QCOMPARE(w.action("miGroups")->isEnabled(), config);         // built here
        QVERIFY(!w.action("miTariffs")->isEnabled());                // no window registered
        QVERIFY(!w.action("miFind")->isEnabled());
        // Disabled even with the right, until a window is registered for it.
        QCOMPARE(w.action("miHourEdit")->isEnabled(), false);
        // Without the right, these two buttons are hidden, not just disabled.
        QCOMPARE(buttonShown(w, w.tbControlChanel), config);
        QCOMPARE(buttonShown(w, w.ToolButton7), config);
        QVERIFY(buttonShown(w, w.tbRefresh));
        QVERIFY(buttonShown(w, w.tbLiveWork));
        // The live-work button is shown, but it stays disabled until an action is registered for
        // it.
        QVERIFY(!w.tbLiveWork->isEnabled());
        QVERIFY(w.action("miRefresh")->isEnabled());

        // A window registered later enables its item and button, within the right.
        int opened = 0;
        // Registration after construction updates this existing window. The lambdas capture opened
        // by reference, so they are unregistered below before opened goes out of scope.
        TFolv::registerAction("tbLiveWork", [&](TFolv &) { ++opened; });
        TFolv::registerAction("miHourEdit", [&](TFolv &) { ++opened; });
        TFolv::registerAction("miState", [&](TFolv &) { ++opened; });
        QCOMPARE(w.tbLiveWork->isEnabled(), config);
        QCOMPARE(w.action("miHourEdit")->isEnabled(), config);
        // miState is enabled whatever the right, unlike the other two.
        QVERIFY(w.action("miState")->isEnabled());
        QVERIFY(w.tbStateCounter->isEnabled());
        w.tbStateCounter->click();
        w.action("miState")->trigger();
        // Two calls means the button click and the menu trigger each ran the handler registered
        // for miState.
        QCOMPARE(opened, 2);
        TFolv::unregisterAction("tbLiveWork");
        TFolv::unregisterAction("miHourEdit");
        TFolv::unregisterAction("miState");
        // Unregistering disables the button again on the live window.
        QVERIFY(!w.tbLiveWork->isEnabled());
    }

    void popupMenu_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QString>("shown");     // D organisation, C substation, P point
        QTest::addColumn<bool>("deletable");
        // An empty path selects the root, which may not be deleted.
        QTest::newRow("root") << QStringList{} << "D" << false;
        QTest::newRow("organisation") << QStringList{u("Восточные сети")} << "DC" << true;
        QTest::newRow("substation") << QStringList{u("Восточные сети"), u("ПС Берёзовая")} << "CP" << true;
        QTest::newRow("point") << QStringList{u("Восточные сети"), u("ПС Берёзовая"), u("Ввод 1")} << "P" << true;
    }
    void popupMenu()
    {
        QFETCH(QStringList, path);
        QFETCH(QString, shown);
        QFETCH(bool, deletable);
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        TFolv w(nullptr);
        w.tvPoint->setCurrentItem(node(w, path));
        // Called directly, and the item states are read afterwards.
        w.pmTreePopup();
        QCOMPARE(w.miNewDivision->isVisible(), shown.contains('D'));
        QCOMPARE(w.miNewCp->isVisible(), shown.contains('C'));
        QCOMPARE(w.miNewPoint->isVisible(), shown.contains('P'));
        QCOMPARE(w.miDeleteNode->isEnabled(), deletable);
        // The create sub-menu stays enabled for every node kind in the table.
        QVERIFY(w.miNewCreate->menuAction()->isEnabled());
    }

    void deleteNode_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("message");     // empty: none
        QTest::addColumn<QString>("countSql");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("nodeGone");
        const QString D = u("Восточные сети");
        const QString C = u("ПС Берёзовая");
        // The two spaces in the question texts are part of the strings compared. Answering Yes
        // removes the empty organisation, so its count drops to 0.
        QTest::newRow("empty organisation") << QStringList{u("Южные сети")} << "" << int(ui::Yes)
            << u("Удалить организацию  Южные сети ?") << "" << "SELECT COUNT(*) FROM NAME_DIVISION WHERE DIVISION='003'"
            << 0 << true;
        // Answering No leaves the row and the node in place.
        QTest::newRow("answer no") << QStringList{u("Южные сети")} << "" << int(ui::No)
            << u("Удалить организацию  Южные сети ?") << "" << "SELECT COUNT(*) FROM NAME_DIVISION WHERE DIVISION='003'"
            << 1 << false;
        // The organisation still holds substations, so after Yes a second prompt refuses and
        // nothing is removed.
        QTest::newRow("organisation with substations") << QStringList{D} << "" << int(ui::Yes)
            << u("Удалить организацию  Восточные сети ?")
            << u("Организация Восточные сети  содержит объекты.\n\rУдалите сначала их, а потом организацию.")
            << "SELECT COUNT(*) FROM NAME_DIVISION WHERE DIVISION='001'" << 1 << false;
        QTest::newRow("substation with points, no signals") << QStringList{D, C} << "" << int(ui::Yes)
            << u("Удалить объект (подстанцию)  ПС Берёзовая ?")
            << u("Подстанция 101  содержит сигналы.\n\rУдалите сначала их, а потом этот объект.")
            << "SELECT COUNT(*) FROM NAME_CP WHERE CP='101'" << 1 << false;
        // The setup gives substation 102 a signal in MAIN, which is enough to refuse deleting it.
        QTest::newRow("substation with signals, no points") << QStringList{D, u("ПС Абрикосовая")}
            << "INSERT INTO MAIN (TMA, NAME, CP) VALUES ('21102000', 's', '102')" << int(ui::Yes)
            << u("Удалить объект (подстанцию)  ПС Абрикосовая ?")
            << u("Подстанция 102  содержит сигналы.\n\rУдалите сначала их, а потом этот объект.")
            << "SELECT COUNT(*) FROM NAME_CP WHERE CP='102'" << 1 << false;
        // Without that signal, substation 102 is deleted.
        QTest::newRow("empty substation") << QStringList{D, u("ПС Абрикосовая")} << "" << int(ui::Yes)
            << u("Удалить объект (подстанцию)  ПС Абрикосовая ?") << ""
            << "SELECT COUNT(*) FROM NAME_CP WHERE CP='102'" << 0 << true;
        // Point 1 is expected to be refused, and the message lists the groups it is in.
        QTest::newRow("point with devices") << QStringList{D, C, u("Фидер 2")} << "" << int(ui::Yes)
            << u("Удалить точку учета  Фидер 2 ?")
            << u("Не могу удалить Фидер 2\rУдалите сначала счетчик из групп учета \rСЭТ-4ТМ,Альфа")
            << "SELECT COUNT(*) FROM C_POINTS WHERE ID_POINT=1" << 1 << false;
        // The profile row gives point 2 dependent data. The count adds C_POINTS for point 2 and
        // the whole of C_POINTS_PROFIL, so 0 means both went.
        QTest::newRow("point without devices") << QStringList{D, C, u("Ввод 1")}
            << "INSERT INTO C_POINTS_PROFIL (ID_POINT, ID_PROFIL_COMMAND) VALUES (2, 4)" << int(ui::Yes)
            << u("Удалить точку учета  Ввод 1 ?") << ""
            << "SELECT (SELECT COUNT(*) FROM C_POINTS WHERE ID_POINT=2) + (SELECT COUNT(*) FROM C_POINTS_PROFIL) FROM DUAL"
            << 0 << true;
    }
    void deleteNode()
    {
        QFETCH(QStringList, path);
        QFETCH(QString, setup);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(QString, message);
        QFETCH(QString, countSql);
        QFETCH(int, count);
        QFETCH(bool, nodeGone);
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        if (!setup.isEmpty())
            f.exec(setup);
        TFolv w(nullptr);
        QTreeWidgetItem *target = node(w, path);
        QVERIFY(target);
        QTreeWidgetItem *parent = target->parent();
        // The parent's child count is taken before the delete, to check removal from the tree.
        const int before = parent->childCount();
        w.tvPoint->setCurrentItem(target);
        ui::ScriptedPrompts prompts;
        // Only the first prompt is scripted; any later prompt gets Ok.
        prompts.answers = {answer};
        prompts.defaultAnswer = ui::Ok;
        ui::PromptGuard guard(&prompts);
        w.DeleteNode();
        QVERIFY(prompts.shown.size() >= 1);
        QCOMPARE(prompts.shown.at(0).text, question);
        // Exactly one prompt when no refusal message is expected, and exactly two otherwise.
        QCOMPARE(prompts.shown.size(), message.isEmpty() ? 1 : 2);
        if (!message.isEmpty())
            QCOMPARE(prompts.shown.at(1).text, message);
        // No transaction may be left open, whether the delete succeeded or was refused.
        QVERIFY(!f.base->ADatabase.inTransaction());
        QCOMPARE(f.scalar(countSql).toInt(), count);
        QCOMPARE(parent->childCount(), nodeGone ? before - 1 : before);
    }

    void dragPointDisplayOnly()
    {
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        TFolv w(nullptr);
        const QString D = u("Восточные сети");
        QTreeWidgetItem *dragged = node(w, {D, u("ПС Берёзовая"), u("Фидер 2")});
        QTreeWidgetItem *target = node(w, {u("Западные сети"), u("ПС Яблоневая"), u("Фидер Ю")});
        // A point may be dropped on a point of another substation.
        QVERIFY(w.DragAccept(dragged, target));
        ui::ScriptedPrompts prompts;
        // Every prompt is answered Yes.
        prompts.defaultAnswer = ui::Yes;
        ui::PromptGuard guard(&prompts);
        // StartDrag and EndDrag stand in for the mouse drag.
        w.StartDrag(dragged);
        w.EndDrag(target);
        QCOMPARE(prompts.shown.size(), 1);
        // The move question, followed by the plain statement that the
        // database keeps the point where it was.
        QVERIFY(prompts.shown.first().text.startsWith(u("Переместить Фидер 2 в ПС Яблоневая ?\n\n")));
        QVERIFY(prompts.shown.first().text.contains(u("только до обновления дерева")));
        // The moved point is appended after the target substation's existing point.
        QCOMPARE(childTexts(node(w, {u("Западные сети"), u("ПС Яблоневая")})), (QStringList{u("Фидер Ю"), u("Фидер 2")}));
        QCOMPARE(childTexts(node(w, {D, u("ПС Берёзовая")})), QStringList{u("Ввод 1")});
        QCOMPARE(w.tvPoint->currentItem()->text(0), u("Фидер 2"));
        // The moved node keeps its point id.
        QCOMPARE(nodeData(w.tvPoint->currentItem())->pointId, 1);
        // The database row still points at substation 101.
        QCOMPARE(f.scalar("SELECT CP FROM C_POINTS WHERE ID_POINT=1").toString(), QStringLiteral("101"));
        // Re-reading the tree puts the point back where the database has it.
        w.Refresh();
        QCOMPARE(childTexts(node(w, {D, u("ПС Берёзовая")})), (QStringList{u("Ввод 1"), u("Фидер 2")}));
        QCOMPARE(childTexts(node(w, {u("Западные сети"), u("ПС Яблоневая")})), QStringList{u("Фидер Ю")});
    }

    // "Обновить" reads everything again and gives the user's view back:
    // the expanded nodes, the selection, names in natural order.
    void refreshKeepsExpansionAndSelection()
    {
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        TFolv w(nullptr);
        QTreeWidgetItem *point = node(w, {u("Восточные сети"), u("ПС Берёзовая"), u("Фидер 2")});
        // Both ancestors are expanded, so the refresh must bring that state back.
        point->parent()->parent()->setExpanded(true);
        point->parent()->setExpanded(true);
        w.tvPoint->setCurrentItem(point);
        // A point is added behind the window's back, to be picked up only by the refresh.
        f.exec("INSERT INTO C_POINTS (ID_POINT, NAME, CP) VALUES (9, 'Фидер 10', '101')");
        w.Refresh();
        QTreeWidgetItem *now = w.tvPoint->currentItem();
        QVERIFY(now);
        QCOMPARE(now->text(0), u("Фидер 2"));
        QVERIFY(now->parent()->isExpanded());
        QVERIFY(now->parent()->parent()->isExpanded());
        // Natural order puts "Фидер 10" after "Фидер 2", because 10 is compared as a number and
        // not character by character.
        QCOMPARE(childTexts(now->parent()), (QStringList{u("Ввод 1"), u("Фидер 2"), u("Фидер 10")}));
        QVERIFY(!w.tvPoint->topLevelItem(0)->child(1)->isExpanded());   // "Западные сети" stays closed
        // The refresh reports itself on the status line.
        QVERIFY(w.statusBar()->currentMessage().contains(u("перечитаны")));
    }

    // A drag carries a marker only: the node's record is not serialised
    // (no "unable to save type" warning) and no text is offered that a text
    // field could take as a move.
    // Hints reach the status line: a control with a hint shows it there
    // when the mouse is over it.
    void hintsAreStatusTips()
    {
        StructureDb f;
        REQUIRE_DB(f);
        TFolv w(nullptr);
        int withHint = 0;
        // Every widget that has a tooltip must also have a status tip; a failure names the
        // widget's object name.
        for (QWidget *c : w.findChildren<QWidget *>()) {
            if (c->toolTip().isEmpty())
                continue;
            ++withHint;
            QVERIFY2(!c->statusTip().isEmpty(), qPrintable(c->objectName()));
        }
        QVERIFY(withHint > 5);
        // Sends the event that hovering would, without a mouse.
        QStatusTipEvent tip(w.tbRefresh->statusTip());
        QCoreApplication::sendEvent(w.tbRefresh, &tip);
        QCOMPARE(w.statusBar()->currentMessage(), u("Перечитать данные. Обновить связь с сервером"));
    }

    void dragDataIsAMarker()
    {
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        TFolv w(nullptr);
        QTreeWidgetItem *point = node(w, {u("Восточные сети"), u("ПС Берёзовая"), u("Фидер 2")});
        // Any warning matching QVariant::save during the rest of the test fails it.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QVariant::save")));
        w.tvPoint->setCurrentItem(point);
        // The model's mimeData result belongs to the caller, so unique_ptr frees it.
        std::unique_ptr<QMimeData> data(w.tvPoint->model()->mimeData({w.tvPoint->currentIndex()}));
        QVERIFY(data);
        QVERIFY(!data->hasText());
        // The only format is the custom marker type, with no text.
        QCOMPARE(data->formats(), QStringList{QStringLiteral("application/x-zolv-tree-node")});
        QCOMPARE(w.tvPoint->defaultDropAction(), Qt::CopyAction);
    }

    void dragSubstationWithPoints()
    {
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        TFolv w(nullptr);
        QTreeWidgetItem *dragged = node(w, {u("Восточные сети"), u("ПС Берёзовая")});
        // The substation's points are loaded before the drag, so they move with it.
        w.dataModule()->ExpandLazy(dragged, w.tvPoint);
        QTreeWidgetItem *target = node(w, {u("Западные сети")});
        ui::ScriptedPrompts prompts;
        prompts.defaultAnswer = ui::Yes;
        ui::PromptGuard guard(&prompts);
        w.StartDrag(dragged);
        w.EndDrag(target);
        // The dragged substation is appended after the organisation's existing one, with both of
        // its points.
        QCOMPARE(childTexts(node(w, {u("Западные сети")})), (QStringList{u("ПС Яблоневая"), u("ПС Берёзовая")}));
        QCOMPARE(childTexts(node(w, {u("Западные сети"), u("ПС Берёзовая")})), (QStringList{u("Ввод 1"), u("Фидер 2")}));
        QCOMPARE(w.tvPoint->currentItem()->text(0), u("Фидер 2"));   // the last point re-created
        // The moved substation keeps its code 101.
        QCOMPARE(nodeData(node(w, {u("Западные сети"), u("ПС Берёзовая")}))->code, QStringLiteral("101"));
    }

    void dropRules_data()
    {
        QTest::addColumn<int>("dragged");
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("substation on organisation") << int(NodeCp) << int(NodeDivision) << true;
        QTest::newRow("point on substation") << int(NodePoint) << int(NodeCp) << true;
        QTest::newRow("point on point") << int(NodePoint) << int(NodeCp + 1) << true;
        QTest::newRow("substation on substation") << int(NodeCp) << int(NodeCp) << false;
        QTest::newRow("organisation on root") << int(NodeDivision) << int(NodeRoot) << false;
        QTest::newRow("point on organisation") << int(NodePoint) << int(NodeDivision) << false;
        QTest::newRow("substation on point") << int(NodeCp) << int(NodePoint) << false;
    }
    void dropRules()
    {
        QFETCH(int, dragged);
        QFETCH(int, target);
        QFETCH(bool, accepted);
        // Static, so the rules are checked without a window or a database.
        QCOMPARE(TFolv::DropAllowed(dragged, target), accepted);
    }

    void dropOnOwnSubstationDoesNothing()
    {
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        TFolv w(nullptr);
        QTreeWidgetItem *dragged = node(w, {u("Восточные сети"), u("ПС Берёзовая"), u("Фидер 2")});
        QTreeWidgetItem *sibling = node(w, {u("Восточные сети"), u("ПС Берёзовая"), u("Ввод 1")});
        // No answers are scripted, so any prompt would show up in shown.
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        w.StartDrag(dragged);
        // Dropping on a sibling point and then on the point's own substation must both do nothing.
        w.EndDrag(sibling);
        w.StartDrag(dragged);
        w.EndDrag(dragged->parent());
        QVERIFY(prompts.shown.isEmpty());
        QCOMPARE(childTexts(node(w, {u("Восточные сети"), u("ПС Берёзовая")})), (QStringList{u("Ввод 1"), u("Фидер 2")}));
    }

    void newNode_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("parentPath");
        QTest::newRow("substation while a substation is selected")
            << QStringList{u("Восточные сети"), u("ПС Берёзовая")} << int(TFolv::NewKind::Cp)
            << u("000|ПС 'Новая'|001") << QStringList{u("Восточные сети")};
        QTest::newRow("substation of an organisation") << QStringList{u("Южные сети")} << int(TFolv::NewKind::Cp)
            << u("000|ПС 'Новая'|003") << QStringList{u("Южные сети")};
        QTest::newRow("organisation while an organisation is selected") << QStringList{u("Южные сети")}
            << int(TFolv::NewKind::Division) << u("000|ПС 'Новая'") << QStringList{};
    }
    void newNode()
    {
        QFETCH(QStringList, selected);
        QFETCH(int, kind);
        QFETCH(QString, row);
        QFETCH(QStringList, parentPath);
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        TFolv w(nullptr);
        w.tvPoint->setCurrentItem(node(w, selected));
        QString division;
        // runModal stands in for the dialog's modal run; it fills and inserts the form, then
        // returns the dialog's result.
        w.runModal = [&](QDialog &d) {
            auto &form = dynamic_cast<TNewCodeForm &>(d);
            if (auto *cp = dynamic_cast<TNewCpForm *>(&form))
                division = cp->Division;
            // The proposed code is expected to be 000, as checked on the new node.
            form.ProposeCode();
            form.NameEdit->setText(u("ПС 'Новая'"));
            form.Insert();
            return d.result();
        };
        w.NewNode(TFolv::NewKind(kind));
        // LIKE '%''%' matches names holding an apostrophe; exactly one matching row means the
        // typed name, quote included, was stored once.
        const QString sql = kind == int(TFolv::NewKind::Cp)
                                ? QStringLiteral("SELECT CP, NAME, DIVISION FROM NAME_CP WHERE NAME LIKE '%''%'")
                                : QStringLiteral("SELECT DIVISION, NAME FROM NAME_DIVISION WHERE NAME LIKE '%''%'");
        QCOMPARE(f.rows(sql), QStringList{row});
        QTreeWidgetItem *current = w.tvPoint->currentItem();
        QCOMPARE(current->text(0), u("ПС 'Новая'"));
        // For an organisation, parentPath is empty, so the expected parent is the root.
        QCOMPARE(current->parent(), node(w, parentPath));
        QCOMPARE(nodeData(current)->code, QStringLiteral("000"));
        QVERIFY(!f.base->ADatabase.inTransaction());
    }

    void newPointThroughRegisteredDialog()
    {
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        TFolv w(nullptr);
        // Disabled until a handler is registered.
        QVERIFY(!w.action("miCreatePoint")->isEnabled());
        TFolv::registerAction(QStringLiteral("miCreatePoint"), [&](TFolv &mw) {
            f.exec("INSERT INTO C_POINTS (ID_POINT, NAME, CP) VALUES (9, 'Новая точка', '201')");
            // The handler writes the point itself and then hands it to the tree.
            mw.addPointToTree(NewPointResult{9, u("Новая точка"), QStringLiteral("201")});
        });
        QVERIFY(w.action("miCreatePoint")->isEnabled());
        w.action("miCreatePoint")->trigger();
        TFolv::unregisterAction(QStringLiteral("miCreatePoint"));
        // The new point sorts by name before the existing point of substation 201.
        QCOMPARE(childTexts(node(w, {u("Западные сети"), u("ПС Яблоневая")})), (QStringList{u("Новая точка"), u("Фидер Ю")}));
        // The added point becomes the current item.
        QCOMPARE(nodeData(w.tvPoint->currentItem())->pointId, 9);
    }

    void showSelection()
    {
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        TFolv w(nullptr);
        w.show();
        // With nothing selected, the whole tab widget is hidden.
        w.tvPoint->setCurrentItem(nullptr);
        QVERIFY(w.pcParameters->isHidden());
        w.tvPoint->setCurrentItem(node(w, {u("Восточные сети")}));
        QVERIFY(!w.pcParameters->isHidden());
        // Selecting an organisation shows the tab widget, but its first three tabs stay hidden.
        for (int i = 0; i < 3; ++i)
            QVERIFY(!w.pcParameters->isTabVisible(i));
        w.tvPoint->setCurrentItem(node(w, {u("Восточные сети"), u("ПС Берёзовая"), u("Фидер 2")}));
        w.pcParameters->setCurrentWidget(w.tsParCount);
        // Selecting a point shows all three tabs.
        for (int i = 0; i < 3; ++i)
            QVERIFY(w.pcParameters->isTabVisible(i));
        QCOMPARE(w.pNameCount->text(), u("Выбрана точка учета Фидер 2"));
        // Selecting the point opens its parameters dataset.
        QVERIFY(w.dataModule()->odsPointParameters->active());
        // Tabs whose frames come later say so.
        QVERIFY(w.tsEditPoint->findChild<QLabel *>("lNotBuilt"));
        QVERIFY(w.tsData->findChild<QLabel *>("lNotBuilt"));
    }

    void editPointFollowsLoadedSubstation()
    {
        // A stand-in for the point editor frame: it "loads" the point from
        // the database as the real frame does.
        struct Editor : IPointEditorFrame {
            StructureDb *db;
            QWidget w;
            qint32 id = 0;
            bool editable = false;
            QString cp, name;
            QWidget *widget() override { return &w; }
            void setPointId(qint32 pointId) override { id = pointId; }
            void setEditable(bool e) override { editable = e; }
            void activate() override
            {
                const QStringList row = db->rows(QStringLiteral("SELECT CP, NAME FROM C_POINTS WHERE ID_POINT=%1").arg(id));
                // With no matching row, both values come out empty; the name is everything after
                // the first separator.
                cp = row.value(0).section('|', 0, 0);
                name = row.value(0).section('|', 1);
            }
            QString loadedCp() const override { return cp; }
            QString loadedName() const override { return name; }
        };
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        Editor *editor = nullptr;
        // The factory is used while w is being built; it is cleared right after, so later windows
        // do not pick it up.
        TFolv::registerPointEditorFactory([&](QWidget *) {
            editor = new Editor;
            editor->db = &f;
            editor->w.setParent(nullptr);
            return editor;
        });
        TFolv w(nullptr);
        TFolv::registerPointEditorFactory(nullptr);
        QVERIFY(editor);
        QVERIFY(w.action("miEditPoint")->isEnabled());
        // Stored elsewhere under another name since the tree was read.
        QTreeWidgetItem *point = node(w, {u("Восточные сети"), u("ПС Берёзовая"), u("Фидер 2")});
        // The point is moved to substation 201 and renamed after the tree was read.
        f.exec("UPDATE C_POINTS SET CP='201', NAME='Фидер 2А' WHERE ID_POINT=1");
        w.tvPoint->setCurrentItem(point);
        QCOMPARE(editor->id, 1);
        // Editable, because init gave the configuration right.
        QVERIFY(editor->editable);
        // The node takes the name and substation the editor loaded, rather than what the tree read
        // earlier.
        QCOMPARE(w.tvPoint->currentItem()->text(0), u("Фидер 2А"));
        QCOMPARE(w.tvPoint->currentItem()->parent()->text(0), u("ПС Яблоневая"));
        // The node is moved out of its old substation, not copied.
        QCOMPARE(childTexts(node(w, {u("Восточные сети"), u("ПС Берёзовая")})), QStringList{u("Ввод 1")});
        QCOMPARE(childTexts(node(w, {u("Западные сети"), u("ПС Яблоневая")})), (QStringList{u("Фидер 2А"), u("Фидер Ю")}));
        // Renamed in place when the substation is the same.
        f.exec("UPDATE C_POINTS SET NAME='Фидер Юг' WHERE ID_POINT=3");
        // Point 3 stays in its substation, so only its text changes.
        w.tvPoint->setCurrentItem(node(w, {u("Западные сети"), u("ПС Яблоневая"), u("Фидер Ю")}));
        QCOMPARE(w.tvPoint->currentItem()->text(0), u("Фидер Юг"));
    }

    void secondSignFromSettings()
    {
        StructureDb f;
        REQUIRE_DB(f);
        {
            TFolv w(nullptr);
            QCOMPARE(w.LogTma2, QStringLiteral("2"));   // default
        }
        // The settings file in the database directory gets a LOGTMA section appended, written with
        // CRLF line endings.
        QFile ini(QDir(f.db.directory()).filePath("vexu.ini"));
        QVERIFY(ini.open(QIODevice::Append));
        ini.write("[LOGTMA]\r\nLOGTMA2=5\r\n");
        ini.close();
        // The value is read when the window is built, so a new window is needed to see it.
        TFolv w(nullptr);
        QCOMPARE(w.LogTma2, QStringLiteral("5"));
    }

    void editPointWithoutPoint()
    {
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        TFolv w(nullptr);
        w.tvPoint->setCurrentItem(node(w, {u("Восточные сети")}));
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        // An organisation is selected, so the point editor refuses with a single warning.
        w.EditPoint();
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown.first().text, u("Не выделена точка учета для редактирования!"));
        QCOMPARE(prompts.shown.first().icon, ui::Icon::Warning);
    }

    void reReadNotifiesServer()
    {
        StructureDb f;
        REQUIRE_DB(f);
        TFolv w(nullptr);
        ui::ScriptedPrompts prompts;
        // The first click is answered No and the second Yes.
        prompts.answers = {ui::No, ui::Yes};
        ui::PromptGuard guard(&prompts);
        w.ToolButton7->click();
        QCOMPARE(f.rows("SELECT RETURN_ FROM ON_LINE"), QStringList{"<null>"});   // '' is NULL, as in Oracle
        w.ToolButton7->click();
        // The second click's question is the second prompt shown.
        QCOMPARE(prompts.shown.at(1).text, u("Вы действительно хотите дочитать данные?"));
        // After Yes, the server request text is written into ON_LINE.
        QCOMPARE(f.rows("SELECT RETURN_ FROM ON_LINE"), QStringList{",REFR"});
    }

    void windowPicture()
    {
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        f.exec("INSERT INTO C_COUNT_ALL_PARAMETERS (ID, NAME, KIND) VALUES (1, 'Активная энергия', 195)");
        f.exec("INSERT INTO C_COUNT_ALL_PARAMETERS (ID, NAME, KIND) VALUES (2, 'Реактивная энергия', 195)");
        f.exec("INSERT INTO C_POINTS_PARAMETERS (ID_PC, ID_PARAMETERS, TMA, F_WRITE_RAW, RAW_VALUE) "
               "VALUES (1, 1, '21101000', 'T', 1520.25)");
        f.exec("INSERT INTO C_POINTS_PARAMETERS (ID_PC, ID_PARAMETERS, TMA, F_WRITE_RAW, RAW_VALUE) "
               "VALUES (2, 2, '21101001', 'F', 310.5)");
        TFolv w(nullptr);
        // A fixed size keeps the picture the same from run to run.
        w.resize(800, 526);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        node(w, {u("Восточные сети"), u("ПС Берёзовая")})->setExpanded(true);
        node(w, {u("Западные сети"), u("ПС Яблоневая")})->setExpanded(true);
        // Expands each organisation under the root.
        for (int i = 0; i < w.tvPoint->topLevelItem(0)->childCount(); ++i)
            w.tvPoint->topLevelItem(0)->child(i)->setExpanded(true);
        w.tvPoint->setCurrentItem(node(w, {u("Восточные сети"), u("ПС Берёзовая"), u("Фидер 2")}));
        w.pcParameters->setCurrentWidget(w.tsParCount);
        // Lets layout and painting finish before the grab.
        QApplication::processEvents();
        const QImage shot = w.grab().toImage();
        // The grab is in device pixels, so the expected size is scaled by the pixel ratio.
        QCOMPARE(shot.size(), w.size() * w.devicePixelRatio());
        // The tree holds all nodes: root, 3 organisations, 3 substations, 3 points.
        int items = 0;
        for (QTreeWidgetItemIterator it(w.tvPoint); *it; ++it)
            items += !isFiction(*it);
        QCOMPARE(items, 10);
        // Both parameter rows appear in the grid of the selected point.
        QCOMPARE(w.gridParCount->model()->rowCount(), 2);
        const QString dir = qEnvironmentVariable("ZOLV_SHOTS");
        // The picture is saved only when ZOLV_SHOTS names a folder.
        if (!dir.isEmpty())
            QVERIFY(shot.save(QDir(dir).filePath("structure_folv.png")));
    }
};

QTEST_MAIN(TestFolv)
#include "tst_folv.moc"
