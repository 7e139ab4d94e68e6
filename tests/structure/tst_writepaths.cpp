// Every way of changing configuration from the main window is closed to a
// user without the configuration right and in read-only operation: the
// menus (also when an item's action is fired directly, as a shortcut
// would), the toolbar, the tree pop-up menu, dragging in the tree, and the
// navigators and cells of every grid window. After each attempt the whole
// database is compared with what it held before.

#include "app/oraclebase.h"
#include "app/sessionuser.h"
#include "comm/win_gridwindows.h"
#include "comm/win_qpport.h"
#include "comm/windows.h"
#include "devices/editcount.h"
#include "devices/transformers.h"
#include "devices/windows.h"
#include "monitor/windows.h"
#include "platform/grid/dbgrid.h"
#include "platform/grid/gridform.h"
#include "platform/grid/navigator.h"
#include "platform/ui/prompt.h"
#include "schema/schema.h"
#include "structure/fdmzolv.h"
#include "structure/folv.h"
#include "structure/pointdataframe.h"
#include "support/structuredb.h"
#include "signals/windows.h"
#include "structure/windows.h"
#include "tariffs/windows.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

#include <algorithm>
#include <functional>

using namespace structure;


namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

// The contents of every table, as text.
QStringList snapshot(StructureDb &f)
{
    QStringList out;
    const auto &tables = schema::tableColumns();
    QStringList names = tables.keys();
    names.sort();
    for (const QString &t : names) {
        if (t == QLatin1String("STANDIN_CALLS") || t == QLatin1String("DUAL"))
            continue;   // the session's own calls of the stored-routine stand-ins
        QStringList rows;
        try {
            rows = f.rows(QStringLiteral("SELECT * FROM ") + t);
        } catch (const db::DbError &e) {
            qWarning("table %s: %s", qPrintable(t), qPrintable(e.message));
            out << t + QStringLiteral(": not readable");
            continue;
        }
        rows.sort();
        for (const QString &r : rows)
            out << t + QLatin1Char(':') + r;
    }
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
        if (a->menu())
            out += allActions(a->menu());
    }
    return out;
}

QTreeWidgetItem *child(QTreeWidgetItem *item, const QString &text)
{
    for (int i = 0; item && i < item->childCount(); ++i)
        if (item->child(i)->text(0) == text)
            return item->child(i);
    return nullptr;
}

void registerAllWindows()
{
    structure::registerWindows();
    sig::registerWindows();
    devices::registerWindows();
    comm::registerWindows();
    tariffs::registerWindows();
    monitor::registerWindows();
}

// Tries every editing command of every grid (navigator buttons, typing
// into a cell, posting, deleting) in a window already shown.
void tryGrids(QWidget *window, QStringList &opened)
{
    const QList<grid::TDBGrid *> grids = window->findChildren<grid::TDBGrid *>();
    for (grid::TDBGrid *g : grids) {
        grid::TGridModel *m = g->gridModel();
        if (!m)
            continue;
        opened << window->objectName() + QLatin1Char('/') + g->objectName();
        QVERIFY2(!m->canInsert() && !m->canDelete() && !m->canEdit(), qPrintable(opened.last()));
        for (int c = 0; c < m->columnCount(); ++c)
            QVERIFY(!(m->flags(m->index(0, c)) & Qt::ItemIsEditable));
        if (m->rowCount() > 0) {
            for (int c = 0; c < m->columnCount(); ++c)
                m->setData(m->index(0, c), QStringLiteral("7"));
            m->deleteRecord(0);
        }
        m->insertRecord();
        m->post();
    }
    for (grid::TDBNavigator *n : window->findChildren<grid::TDBNavigator *>()) {
        for (auto b : {grid::TDBNavigator::nbInsert, grid::TDBNavigator::nbDelete, grid::TDBNavigator::nbEdit,
                       grid::TDBNavigator::nbPost}) {
            if (QToolButton *tb = n->button(b))
                QVERIFY2(!tb->isEnabled(), qPrintable(window->objectName()));
            n->click(b);
        }
    }
}

} // namespace

class TestWritePaths : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        SessionUser().Clear();
        WriteEnabled = true;
    }

    void closedPaths_data()
    {
        QTest::addColumn<bool>("right14");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("user without right 14") << false << false;
        QTest::newRow("right 14, read-only operation") << true << true;
    }
    void closedPaths()
    {
        QFETCH(bool, right14);
        QFETCH(bool, readOnly);
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        setUserRights(right14 ? std::initializer_list<int>{RightConfiguration} : std::initializer_list<int>{});
        if (readOnly)
            WriteEnabled = false;
        QVERIFY(!ConfigurationEditable());
        registerAllWindows();

        ui::ScriptedPrompts prompts;
        prompts.defaultAnswer = ui::Yes;   // every question answered Yes
        ui::PromptGuard guard(&prompts);
        TFolv w(nullptr);
        int modals = 0;
        w.runModal = [&modals](QDialog &) {
            ++modals;
            return int(QDialog::Accepted);
        };
        w.show();
        const QStringList before = snapshot(f);
        QVERIFY(!before.isEmpty());

        // Menus: every item under "Объект" and "Конфигурация" and
        // "Редактирование данных" is disabled, and firing it anyway (as a
        // shortcut would) opens nothing.
        QList<QAction *> gated = allActions(w.miObject) + allActions(w.miConfig);
        gated << w.action(QStringLiteral("miHourEdit"));
        for (QAction *a : gated) {
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
            a->trigger();
            if (!a->menu())
                Q_EMIT a->triggered(false);
        }
        QCOMPARE(modals, 0);
        const QWidgetList tops = QApplication::topLevelWidgets();
        QCOMPARE(std::count_if(tops.begin(), tops.end(),
                               [](QWidget *t) { return t->isVisible() && !qobject_cast<TFolv *>(t); }),
                 0);

        // Toolbar: the drop-down menus are those above; the re-read and the
        // direct request ask nothing and send nothing.
        QVERIFY(!w.tbLiveWork->isEnabled());
        for (QToolButton *b : {w.tbLiveWork, w.tbControlChanel, w.ToolButton7})
            Q_EMIT b->clicked(false);
        w.ReRead();
        QCOMPARE(modals, 0);

        // Tree pop-up menu, on an organisation, a substation and a point.
        QTreeWidgetItem *root = w.tvPoint->topLevelItem(0);
        QTreeWidgetItem *division = child(root, u("Восточные сети"));
        w.dataModule()->ExpandLazy(division, w.tvPoint);
        QTreeWidgetItem *cp = child(division, u("ПС Берёзовая"));
        w.dataModule()->ExpandLazy(cp, w.tvPoint);
        QTreeWidgetItem *point = child(cp, u("Ввод 1"));
        QVERIFY(point);
        QTreeWidgetItem *emptyDivision = child(root, u("Южные сети"));
        for (QTreeWidgetItem *node : {root, emptyDivision, division, cp, point}) {
            w.tvPoint->setCurrentItem(node);
            w.pmTreePopup();
            for (QAction *a : {w.miDeleteNode, w.miNewDivision, w.miNewCp, w.miNewPoint, w.miNewCreate->menuAction()}) {
                QVERIFY2(!a->isEnabled(), qPrintable(node->text(0) + QLatin1Char(' ') + a->objectName()));
                Q_EMIT a->triggered(false);
            }
            w.DeleteNode();
            for (auto kind : {TFolv::NewKind::Division, TFolv::NewKind::Cp, TFolv::NewKind::Point})
                w.NewNode(kind);
        }
        QCOMPARE(modals, 0);
        QVERIFY(child(root, u("Южные сети")));

        // Dragging a point to another substation.
        QTreeWidgetItem *target = child(division, u("ПС Абрикосовая"));
        QVERIFY(!w.DragAccept(point, target));
        w.StartDrag(point);
        QVERIFY(!w.DraggedNode);
        w.DraggedNode = point;   // as if a drag had started anyway
        w.EndDrag(target);
        QCOMPARE(point->parent(), cp);

        QCOMPARE(prompts.shown.size(), 0);

        // Grid windows, opened directly (the menu would not open them).
        QStringList opened;
        const QList<std::function<QWidget *(QWidget *)>> windows = {
            [](QWidget *p) { return new TFTrans_Voltage(p); },
            [](QWidget *p) { return new TFTrans_Current(p); },
            [](QWidget *p) { return new TFTypeTrans_Voltage(p); },
            [](QWidget *p) { return new TFTypeTrans_Current(p); },
            [](QWidget *p) { return new TFPhase(p); },
            [](QWidget *p) { return new TFEditCount(p); },
            [](QWidget *p) { return new TFTimeoutQP(p); },
            [](QWidget *p) { return new TEdit_Temp_Params(p); },
            [](QWidget *p) { return new TFStandby(p); },
            [](QWidget *p) { return new TFRetrASDU(p); },
            [](QWidget *p) { return new TFDirectTarvel(p); },
            [](QWidget *p) { return new TFQP_Port(p); },
        };
        f.exec("INSERT INTO C_QUESTION_POINT (ID_QUESTION_POINT, NAME) VALUES (1, 'ТО 1')");
        const QStringList withRows = snapshot(f);
        for (const auto &make : windows) {
            QWidget *win = make(&w);
            win->show();
            QApplication::processEvents();
            tryGrids(win, opened);
            win->close();
            delete win;
            QCOMPARE(snapshot(f), withRows);
        }
        QVERIFY(opened.size() >= windows.size());
        QCOMPARE(modals, 0);
        f.exec("DELETE FROM C_QUESTION_POINT WHERE ID_QUESTION_POINT = 1");

        QCOMPARE(snapshot(f), before);
        QVERIFY(!f.base->ADatabase.inTransaction());
        w.close();
    }

    // The same paths with the right and writes allowed are open: the
    // gating above is what closes them.
    void openWithRight()
    {
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        setUserRights({RightConfiguration});
        QVERIFY(ConfigurationEditable());
        registerAllWindows();
        TFolv w(nullptr);
        QVERIFY(w.action(QStringLiteral("miTransVoltage"))->isEnabled());
        QTreeWidgetItem *division = child(w.tvPoint->topLevelItem(0), u("Южные сети"));
        w.tvPoint->setCurrentItem(division);
        w.pmTreePopup();
        QVERIFY(w.miDeleteNode->isEnabled());
        QVERIFY(w.miNewCp->isEnabled());
        ui::ScriptedPrompts prompts;
        prompts.defaultAnswer = ui::Yes;
        ui::PromptGuard guard(&prompts);
        Q_EMIT w.miDeleteNode->triggered(false);
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM NAME_DIVISION WHERE DIVISION = '003'").toInt(), 0);
        TFTrans_Voltage tv(&w);
        tv.show();
        QApplication::processEvents();
        QVERIFY(tv.model->canInsert());
    }
};

QTEST_MAIN(TestWritePaths)
#include "tst_writepaths.moc"
#include "support/testdb.h"
