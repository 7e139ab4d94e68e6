// The object tree data module on an embedded database: tree loading,
// point writes with bound values, the parameter dataset, the grid printer.

#include "app/oraclebase.h"
#include "platform/ui/prompt.h"
#include "structure/fdmzolv.h"
#include "structure/treeimages.h"
#include "support/structuredb.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QTreeWidget>

using namespace structure;

namespace {

// The tree as indented text lines; placeholders show as "Fiction".
QStringList dump(QTreeWidgetItem *item, int depth = 0)
{
    // Each level of depth indents the item's column 0 text by two spaces.
    QStringList out{QString(depth * 2, u' ') + item->text(0)};
    for (int i = 0; i < item->childCount(); ++i)
        out += dump(item->child(i), depth + 1);
    return out;
}

QStringList dump(QTreeWidget &view)
{
    QStringList out;
    for (int i = 0; i < view.topLevelItemCount(); ++i)
        out += dump(view.topLevelItem(i));
    return out;
}

int recordCount(QTreeWidget &view)
{
    int n = 0;
    // The iterator walks every item at every depth, and each item that carries node data adds 1.
    for (QTreeWidgetItemIterator it(&view); *it; ++it)
        n += nodeData(*it).has_value();
    return n;
}

} // namespace

class TestFdmzolv : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadTreeOnEmptyViewAndDatabase()
    {
        StructureDb f;
        REQUIRE_DB(f);
        TFdmzolv dm;
        QTreeWidget view;
        // The root caption is created even when the view has no root and the tables are empty.
        dm.LoadTree(&view, true, false);   // no root yet, no rows
        QCOMPARE(dump(view), QStringList{QString::fromUtf8("Список устройств")});
        QCOMPARE(nodeKind(view.topLevelItem(0)), int(NodeRoot));
    }

    void loadTree_data()
    {
        // The flags pick whether points and devices are loaded with the tree or left for later.
        QTest::addColumn<bool>("points");
        QTest::addColumn<bool>("devices");
        QTest::addColumn<QStringList>("tree");
        const QString r = QString::fromUtf8("Список устройств");
        // In lazy mode every substation gets a placeholder, even ПС Абрикосовая, which has no
        // points. Южные сети has no substations, so it gets none.
        QTest::newRow("lazy points") << false << false
            << QString::fromUtf8("%1|  Восточные сети|    ПС Абрикосовая|      Fiction|    ПС Берёзовая|      Fiction|"
                                 "  Западные сети|    ПС Яблоневая|      Fiction|  Южные сети").arg(r).split('|');
        QTest::newRow("points") << true << false
            << QString::fromUtf8("%1|  Восточные сети|    ПС Абрикосовая|    ПС Берёзовая|      Ввод 1|      Фидер 2|"
                                 "  Западные сети|    ПС Яблоневая|      Фидер Ю|  Южные сети").arg(r).split('|');
        QTest::newRow("devices") << true << true
            << QString::fromUtf8("%1|  Восточные сети|    ПС Абрикосовая|    ПС Берёзовая|      Ввод 1|      Фидер 2|"
                                 "        Альфа|        СЭТ-4ТМ|  Западные сети|    ПС Яблоневая|      Фидер Ю|  Южные сети")
                   .arg(r).split('|');
    }
    void loadTree()
    {
        QFETCH(bool, points);
        QFETCH(bool, devices);
        QFETCH(QStringList, tree);
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        TFdmzolv dm;
        QTreeWidget view;
        dm.LoadTree(&view, points, devices);
        QCOMPARE(dump(view), tree);
    }

    void nodeRecordsAndImages()
    {
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        // Device 12 is given software 3, version 5 and kind 104, which the device node is expected
        // to report as software, deviceVersion and deviceKind.
        f.exec("UPDATE C_COUNTS SET ID_PO=3, ID_COUNT_TYPE=5, ID_COUNT_REAL_TYPE=104 WHERE ID_COUNT=12");
        TFdmzolv dm;
        QTreeWidget view;
        dm.LoadTree(&view, true, true);
        QTreeWidgetItem *root = view.topLevelItem(0);
        // These steps go to Восточные сети, then ПС Берёзовая, then Фидер 2, then its first
        // device, Альфа.
        QTreeWidgetItem *division = root->child(0);
        QTreeWidgetItem *cp = division->child(1);
        QTreeWidgetItem *point = cp->child(1);
        QTreeWidgetItem *device = point->child(0);
        QCOMPARE(TFdmzolv::ImageIndex(nodeKind(division)), 3);
        QCOMPARE(nodeData(division)->code, QStringLiteral("001"));
        QVERIFY(nodeData(division)->childrenLoaded);
        QCOMPARE(nodeData(cp)->code, QStringLiteral("101"));
        QCOMPARE(TFdmzolv::SelectedIndex(nodeKind(cp)), 6);
        QCOMPARE(nodeData(point)->pointId, 1);
        QCOMPARE(TFdmzolv::StateIndex(nodeKind(point)), 1);
        // The state image is 0 for the root, 1 for a point and -1 (none) for an organisation.
        QCOMPARE(TFdmzolv::StateIndex(nodeKind(division)), -1);
        QCOMPARE(TFdmzolv::StateIndex(NodeRoot), 0);
        QCOMPARE(TFdmzolv::ImageIndex(nodeKind(point)), 13);
        QVERIFY(!point->icon(0).isNull());
        const TNodeData dev = *nodeData(device);
        QCOMPARE(int(dev.kind), int(NodeCount));
        QCOMPARE(dev.deviceId, 12);
        QCOMPARE(dev.deviceVersion, 5);
        QCOMPARE(dev.deviceKind, 104);
        QVERIFY(dev.software);
        // The second device has no software set, so its flag stays false.
        QVERIFY(!nodeData(point->child(1))->software);
        QCOMPARE(TFdmzolv::ImageIndex(nodeKind(device)), 11);
        // The pictures of the kinds differ from one another.
        const QList<QPixmap> &img = normalTreeImages();
        // Every ordered pair of distinct kind images is compared, and the selected image 14 must
        // also differ from image 13.
        for (int a : {1, 3, 5, 7, 11, 13})
            for (int b : {1, 3, 5, 7, 11, 13})
                if (a != b)
                    QVERIFY2(img.at(a).toImage() != img.at(b).toImage(), qPrintable(QStringLiteral("%1 %2").arg(a).arg(b)));
        QVERIFY(img.at(13).toImage() != img.at(14).toImage());
    }

    void reloadReleasesRecords()
    {
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        TFdmzolv dm;
        QTreeWidget view;
        dm.LoadTree(&view, true, false);
        // A node added by a window and a stray top-level node go as well.
        TFdmzolv::AddGroupNode(view.topLevelItem(0)->child(0), "g");
        view.addTopLevelItem(new QTreeWidgetItem(QStringList{"stray"}));
        dm.LoadTree(&view, true, false);
        QCOMPARE(view.topLevelItemCount(), 1);
        // The reload leaves the root, 3 organisations, 3 substations and 3 points, 10 records in
        // all. The group node and the stray item are gone.
        QCOMPARE(recordCount(view), 1 + 3 + 3 + 3);
    }

    void expandLazyReplacesPlaceholder()
    {
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        TFdmzolv dm;
        QTreeWidget view;
        dm.LoadTree(&view, false, false);
        // This is the second substation of the first organisation, ПС Берёзовая, still holding its
        // placeholder.
        QTreeWidgetItem *cp = view.topLevelItem(0)->child(0)->child(1);
        QCOMPARE(dump(cp), (QStringList{QString::fromUtf8("ПС Берёзовая"), "  Fiction"}));
        dm.ExpandLazy(cp, &view);
        // The second call reads nothing, so the two points are not added twice.
        dm.ExpandLazy(cp, &view);   // a second time reads nothing
        QCOMPARE(dump(cp), (QStringList{QString::fromUtf8("ПС Берёзовая"), QString::fromUtf8("  Ввод 1"),
                                        QString::fromUtf8("  Фидер 2")}));
        QVERIFY(nodeData(cp)->childrenLoaded);
        QTreeWidgetItem *empty = view.topLevelItem(0)->child(0)->child(0);
        // Expanding ПС Абрикосовая, which has no points, removes its placeholder and leaves no
        // children.
        dm.ExpandLazy(empty, &view);
        QCOMPARE(empty->childCount(), 0);
    }

    void loadErrorsAreShown()
    {
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        // Dropping the substations table makes the per-organisation query fail while the
        // organisations still load.
        f.exec("DROP TABLE NAME_CP");
        ui::ScriptedPrompts prompts;
        ui::PromptGuard guard(&prompts);
        TFdmzolv dm;
        QTreeWidget view;
        dm.LoadTree(&view, true, false);
        // One error per organisation; the organisations stay.
        QCOMPARE(prompts.shown.size(), 3);
        // The details carry the failing SQL text, with DIVISION passed as the named bind
        // :DIVISION.
        QCOMPARE(prompts.shown.first().details,
                 QStringLiteral("SELECT * FROM NAME_CP WHERE DIVISION=:DIVISION ORDER BY NAME "));
        QCOMPARE(view.topLevelItem(0)->childCount(), 3);
    }

    void updatePointBindsValues_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pollingPoint");
        QTest::addColumn<QString>("cp");
        QTest::addColumn<QString>("row");
        // An empty polling point becomes NULL and an empty substation leaves CP at 101. The second
        // row's name looks like SQL that would rewrite CP.
        QTest::newRow("name only") << QString::fromUtf8("Фидер 'Север'") << "" << ""
                                   << QString::fromUtf8("Фидер 'Север'|101|<null>");
        QTest::newRow("all") << "a', CP='999" << "7" << "201" << "a', CP='999|201|7";
    }
    void updatePointBindsValues()
    {
        QFETCH(QString, name);
        QFETCH(QString, pollingPoint);
        QFETCH(QString, cp);
        QFETCH(QString, row);
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        TFdmzolv dm;
        QVERIFY(dm.UpdatePoint(1, name, pollingPoint, cp));
        // The write is committed before the row is read back.
        f.base->Commit();
        QCOMPARE(f.rows("SELECT NAME, CP, ID_QUESTION_POINT FROM C_POINTS WHERE ID_POINT=1"), QStringList{row});
        // No row has CP 999, so the name was stored as a value and never ran as SQL.
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM C_POINTS WHERE CP='999'").toInt(), 0);
    }

    void setPointProfile()
    {
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        TFdmzolv dm;
        QVERIFY(dm.SetPointProfile(1, "5"));
        // Each point keeps at most one profile row, and a later call replaces it.
        QVERIFY(dm.SetPointProfile(1, "6"));   // replaces the row
        QVERIFY(dm.SetPointProfile(2, "6"));
        // An empty command removes point 2's row, leaving only 1|6.
        QVERIFY(dm.SetPointProfile(2, ""));    // no command: no row
        f.base->Commit();
        QCOMPARE(f.rows("SELECT ID_POINT, ID_PROFIL_COMMAND FROM C_POINTS_PROFIL"), QStringList{"1|6"});
    }

    void pointParametersAndPrint()
    {
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        f.exec("INSERT INTO C_COUNT_ALL_PARAMETERS (ID, NAME, KIND) VALUES (2, 'Реактивная энергия', 195)");
        f.exec("INSERT INTO C_COUNT_ALL_PARAMETERS (ID, NAME, KIND) VALUES (1, 'Активная энергия', 195)");
        f.exec("INSERT INTO C_POINTS_PARAMETERS (ID_PC, ID_PARAMETERS, TMA, F_WRITE_RAW, RAW_VALUE) "
               "VALUES (1, 2, '21101001', 'T', 1.5)");
        f.exec("INSERT INTO C_POINTS_PARAMETERS (ID_PC, ID_PARAMETERS, TMA, F_WRITE_RAW, RAW_VALUE) "
               "VALUES (2, 1, '21101000', 'F', 2)");
        TFdmzolv dm;
        QVERIFY(dm.OpenPointParameters(1));
        TDataSetModel *m = dm.dsPointParameters();
        // Point 1 has two parameters, joined to their names (NP) and the device name (NC). Row 0
        // is Активная энергия even though it was inserted second.
        QCOMPARE(m->rowCount(), 2);
        QCOMPARE(m->fieldNames(), (QStringList{"NC", "F_WRITE_RAW", "PAR_DATE_TIME", "RAW_VALUE", "NP", "TMA"}));
        QCOMPARE(m->value(0, "NP").toString(), QString::fromUtf8("Активная энергия"));
        QCOMPARE(m->value(0, "NC").toString(), QString::fromUtf8("Альфа"));
        // Column 3 is RAW_VALUE, and row 1 holds the 1.5 stored for parameter 2.
        QCOMPARE(m->index(1, 3).data().toString(), QStringLiteral("1.5"));
        // The same model object is refilled on each open, so m shows no rows for point 2. Point 1
        // is then reopened for printing.
        QVERIFY(dm.OpenPointParameters(2));
        QCOMPARE(m->rowCount(), 0);
        QVERIFY(dm.OpenPointParameters(1));

        QTemporaryDir dir;
        const QString pdf = dir.filePath("grid.pdf");
        QCOMPARE(dm.PrintDBGridEh1.PrintToPdf(m, pdf), 1);
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        // Counting "/Type /Page" objects while excluding "/Pages" shows that the two rows fit on
        // one page, matching the returned count of 1.
        QCOMPARE(QString::fromLatin1(bytes).count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)"))), 1);
        // The page header for page 3 reads "Page. 3".
        QCOMPARE(dm.PrintDBGridEh1.pageHeaderText(3), QStringLiteral("Page. 3"));
    }

    void printManyRowsPaginates()
    {
        StructureDb f;
        REQUIRE_DB(f);
        // Inserting 400 points under substation 101 is enough for the printout to need more than
        // one page.
        f.exec("INSERT INTO C_POINTS (ID_POINT, NAME, CP, NUM_) "
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
               "SELECT i, 'Точка учета ' || i, '101', i FROM n");
        TFdmzolv dm;
        QVERIFY(dm.odsPoints->NoteOpen());
        QCOMPARE(dm.odsPoints->rowCount(), 400);
        QTemporaryDir dir;
        QVERIFY(dm.PrintDBGridEh1.PrintToPdf(dm.odsPoints, dir.filePath("p.pdf")) > 1);
    }
};

QTEST_MAIN(TestFdmzolv)
#include "tst_fdmzolv.moc"
