// The main window at the first start on a 1280x1024 screen (no Temp.tmp):
// three quarters of the screen, centred, with the point data tab giving the
// hourly table and the chart comparable room; bounds stored in Temp.tmp win.
// With ZOLV_SHOTS naming a folder, pictures of the window and of the data
// tab are written there.

#include "app/oraclebase.h"
#include "app/temptmp.h"
#include "platform/db/db.h"
#include "platform/graph/mygraph.h"
#include "structure/fdmzolv.h"
#include "structure/folv.h"
#include "structure/pointdataframe.h"
#include "structure/windows.h"
#include "support/offscreenscreen.h"
#include "support/structuredb.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>

#include <cmath>

using namespace structure;

namespace {

// kScreen is a namespace-scope constant, so useOffscreenScreen runs during static initialisation,
// before the QApplication that QTEST_MAIN creates in main; initTestCase only checks the result it
// returned.
const bool kScreen = testsupport::useOffscreenScreen(1280, 1024);
// The one day every seeded hour lies on and the range later asked of the data tab.
const QDate kDay(2026, 3, 10);

void addHour(StructureDb &f, const QString &tma, double value, const QDateTime &t)
{
    // The value and time go in as bound Float and Date variables rather than as SQL text; FACTOR
    // is always 1.
    db::Query q(&f.base->ADatabase);
    q.setSql("INSERT INTO C_HOUR_RAW (TMA, PAR_VALUE, FACTOR, PAR_DATE_TIME) VALUES (:T, :V, 1, :D)");
    q.declareVariable("T", db::VarType::String);
    q.declareVariable("V", db::VarType::Float);
    q.declareVariable("D", db::VarType::Date);
    q.setVariable("T", tma);
    q.setVariable("V", value);
    q.setVariable("D", t);
    q.execute();
}

// Point 1 "Фидер 2" records A+ and R+ every hour of one day.
void seed(StructureDb &f)
{
    f.seedStructure();
    f.exec("INSERT INTO C_COUNT_ALL_PARAMETERS (ID, NAME, LITTLE_NAME) VALUES (1, 'Активная энергия прием', 'A+')");
    f.exec("INSERT INTO C_COUNT_ALL_PARAMETERS (ID, NAME, LITTLE_NAME) VALUES (2, 'Реактивная энергия прием', 'R+')");
    f.exec("INSERT INTO C_POINTS_PARAMETERS (ID_PC, ID_PARAMETERS, TMA, F_WRITE_RAW) VALUES (1, 1, '10100001', 'T')");
    f.exec("INSERT INTO C_POINTS_PARAMETERS (ID_PC, ID_PARAMETERS, TMA, F_WRITE_RAW) VALUES (1, 2, '10100002', 'T')");
    for (int hour = 0; hour < 24; ++hour) {
        const QDateTime t(kDay, QTime(hour, 0));
        // A+ follows 100 + 30·sin(hour/3), staying between 70 and 130: 100 at hour 0 and about
        // 129.9 at hour 5, where sin(5/3) is about 0.995, so the chart gets a curve. R+ rises
        // linearly from 40 at hour 0 to 63 at hour 23.
        addHour(f, "10100001", 100 + 30 * std::sin(hour / 3.0), t);
        addHour(f, "10100002", 40 + hour, t);
    }
    // Commits the 48 inserts before any window is built, so they are not left in an open
    // transaction.
    f.base->ADatabase.commit();
}

// The node reached by texts from the root, loading lazy levels on the way.
QTreeWidgetItem *node(TFolv &w, const QStringList &path)
{
    QTreeWidgetItem *at = w.tvPoint->topLevelItem(0);
    for (const QString &text : path) {
        // Children of a lazy level may not exist until it is expanded, so each level is loaded
        // before it is scanned; at is never null here because a miss returns at once.
        w.dataModule()->ExpandLazy(at, w.tvPoint);
        QTreeWidgetItem *next = nullptr;
        // If several children carry the same text, the last one wins; an empty path returns the
        // root itself.
        for (int i = 0; at && i < at->childCount(); ++i)
            if (at->child(i)->text(0) == text)
                next = at->child(i);
        at = next;
        if (!at)
            return nullptr;
    }
    return at;
}

void shot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("ZOLV_SHOTS");
    // A failed save fails the test; with the variable unset nothing is written.
    if (!dir.isEmpty())
        QVERIFY(w->grab().save(QDir(dir).filePath(name)));
}

} // namespace

class TestFirstStart : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(kScreen);
        // Runs once, before any TFolv in this test case is built.
        registerWindows();
    }
    // Every test function starts with right 14 only.
    void init() { setUserRights({14}); }

    void mainWindowAndDataTab()
    {
        StructureDb f;
        REQUIRE_DB(f);
        seed(f);
        // With no Temp.tmp, the window must fall back to its first-start geometry.
        QVERIFY(!QFile::exists(TempTmpPath()));
        TFolv w(nullptr);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // 960x768 is three quarters of 1280x1024, and (1280−960)/2 = 160 and (1024−768)/2 = 128
        // centre it.
        QCOMPARE(w.geometry(), QRect(160, 128, 960, 768));
        shot(&w, "firststart-main.png");

        QTreeWidgetItem *point = node(w, {"Восточные сети", "ПС Берёзовая", "Фидер 2"});
        QVERIFY(point);
        // The data tab is made current before the point is selected; DataFrame is read only after
        // both.
        w.pcParameters->setCurrentWidget(w.tsData);
        w.tvPoint->setCurrentItem(point);
        auto *frame = dynamic_cast<TParamsFrame *>(w.DataFrame);
        QVERIFY(frame);
        // Every parameter row is checked, so both A+ and R+ go into the table and the chart.
        for (int i = 0; i < frame->ParListView->topLevelItemCount(); ++i)
            frame->ParListView->topLevelItem(i)->setCheckState(0, Qt::Checked);
        frame->BegDate = QDateTime(kDay, QTime(0, 0));
        // With equal begin and end dates the frame is expected to give exactly the seeded day's 24
        // hourly rows.
        frame->EndDate = frame->BegDate;
        frame->ShowValues();
        // Lets queued events, layout among them, run before the sizes are read.
        QTest::qWait(50);
        QCOMPARE(frame->ValListView->topLevelItemCount(), 24);

        // The table and the chart share the height about evenly.
        const int table = frame->ValListView->height();
        // The chart's parent is measured, taken as the area the chart gets.
        const int chart = frame->ValChart->parentWidget()->height();
        // The ratio must stay within 2:3 and 3:2. A 300 px table with a 400 px chart passes (900 ≥
        // 800, 1200 ≥ 600); a 250 px table with a 400 px chart fails (750 < 800).
        QVERIFY2(table * 3 >= chart * 2 && chart * 3 >= table * 2,
                 qPrintable(QStringLiteral("table %1, chart %2").arg(table).arg(chart)));
        QVERIFY2(table >= 250, qPrintable(QString::number(table)));
        shot(&w, "firststart-datatab.png");
    }

    void storedBoundsWin()
    {
        StructureDb f;
        REQUIRE_DB(f);
        f.seedStructure();
        {
            // The probe window is only an owner for TTempTmp; the block destroys both before the
            // real window is built.
            TFolv probe(nullptr);
            TTempTmp store(&probe);
            store.WriteInteger(QStringLiteral("Left"), 30);
            store.WriteInteger(QStringLiteral("Top"), 40);
            store.WriteInteger(QStringLiteral("Width"), 700);
            store.WriteInteger(QStringLiteral("Height"), 500);
        }
        TFolv w(nullptr);
        // The stored bounds are used as written, instead of the three-quarter centred size.
        QCOMPARE(w.geometry(), QRect(30, 40, 700, 500));
    }
};

QTEST_MAIN(TestFirstStart)
#include "tst_firststart.moc"
