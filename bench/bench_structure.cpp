// Structure subsystem on a large embedded database: 20 organisations,
// 1,000 substations, 100,000 points and about 300,000 signals.
//
//  - the main window's first tree against the raw statements that read the
//    organisations and substations;
//  - expanding a substation of 100 points against its raw statement;
//  - GenerateTma under a prefix with 999 used serials against one raw read
//    of those rows;
//  - GenerateTmaWide over the 300,000 rows of its two-character prefix
//    against one raw read of those rows (a bitmap of the serials: linear in
//    the rows, however few serials are left).

#include "app/oraclebase.h"
#include "platform/db/db.h"
#include "schema/schema.h"
#include "structure/fdmzolv.h"
#include "structure/folv.h"
#include "structure/nodedata.h"
#include "structure/routines.h"

#include <benchmark/benchmark.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>

#include <cstdlib>
#include <memory>

namespace {

// Sizes of the generated data: 1,000 substations × 100 points gives 100,000 C_POINTS rows, and
// 1,000 × 300 signals gives 300,000 MAIN rows.
constexpr int kDivisions = 20;
constexpr int kCps = 1000;
constexpr int kPointsPerCp = 100;
constexpr int kSignalsPerCp = 300;

// Builds and fills a SQLite file in a temporary directory, then opens it through TFOracleBase, the
// data module and a main window. dir is declared first, so it is destroyed last, after every
// object that uses the file.
struct BigDb {
    QTemporaryDir dir;
    std::unique_ptr<TFOracleBase> base;
    std::unique_ptr<structure::TFdmzolv> dm;
    std::unique_ptr<structure::TFolv> window;

    BigDb()
    {
        const QString file = QDir(dir.path()).filePath("big.db");
        {
            // The inner block closes this session with logOff before TFOracleBase opens the same
            // file.
            db::createSqliteFile(file);
            db::Session s;
            s.baseDirectory = dir.path();
            s.logonDatabase = "big.db";
            s.logOn();
            schema::createSchema(s);
            // Each statement runs on a fresh Query of the same session, and its result is ignored.
            const auto run = [&s](const QString &sql) {
                db::Query q(&s);
                q.setSql(sql);
                q.execute();
            };
            // Bulk rows straight from recursive selects, one transaction.
            run(QStringLiteral("INSERT INTO NAME_DIVISION (DIVISION, NAME) "
                               "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                               "SELECT SUBSTR('00' || i, -3, 3), 'Организация ' || i FROM n")
                    .arg(kDivisions - 1));
            // CP is i padded to three digits; SUBSTR(..., -3, 3) keeps the last three characters,
            // so 7 gives '007' and 999 gives '999'. DIVISION is i mod 20, giving each organisation
            // 50 substations; CP 500 falls under organisation '000'.
            run(QStringLiteral("INSERT INTO NAME_CP (CP, NAME, DIVISION) "
                               "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                               "SELECT SUBSTR('00' || i, -3, 3), 'Подстанция ' || i, SUBSTR('00' || MOD(i, %2), -3, 3) FROM n")
                    .arg(kCps - 1)
                    .arg(kDivisions));
            // Point i gets ID_POINT i + 1 and CP i / 100, so each substation holds 100 consecutive
            // points. For example, i = 50,042 has ID 50,043 and CP '500'.
            run(QStringLiteral("INSERT INTO C_POINTS (ID_POINT, NAME, CP, NUM_) "
                               "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                               "SELECT i + 1, 'Точка учета ' || i, SUBSTR('00' || TRUNC(i / %2), -3, 3), i FROM n")
                    .arg(kCps * kPointsPerCp - 1)
                    .arg(kPointsPerCp));
            // The TMA is '22', then the substation (i / 300), then a serial (i mod 300).
            // Substation 000 gets 22000000 to 22000299, so 22000300 is the first value after them,
            // which GenerateTmaWide300k expects.
            run(QStringLiteral("INSERT INTO MAIN (TMA, NAME, CP, KIND) "
                               "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                               "SELECT '22' || SUBSTR('00' || TRUNC(i / %2), -3, 3) || SUBSTR('00' || MOD(i, %2), -3, 3), "
                               "'Сигнал ' || i, SUBSTR('00' || TRUNC(i / %2), -3, 3), 195 FROM n")
                    .arg(kCps * kSignalsPerCp - 1)
                    .arg(kSignalsPerCp));
            // 999 used serials under one prefix: the lowest free one is 999.
            run(QStringLiteral("INSERT INTO MAIN (TMA, NAME, CP, KIND) "
                               "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 998) "
                               "SELECT '42999' || SUBSTR('00' || i, -3, 3), 'Сигнал', '999', 195 FROM n"));
            // The commit comes before logOff so that the bulk rows are in the file when
            // TFOracleBase reopens it.
            s.commit();
            s.logOff();
        }
        // TFOracleBase is constructed with this same directory, and this ini names the database
        // file for it.
        QFile ini(QDir(dir.path()).filePath("vexu.ini"));
        ini.open(QIODevice::WriteOnly);
        ini.write("[Alias]\r\nSERVER_NAME=big.db\r\n");
        ini.close();
        base = std::make_unique<TFOracleBase>(dir.path());
        dm = std::make_unique<structure::TFdmzolv>();
        // The window takes the data module's pointer, so dm must be built first.
        window = std::make_unique<structure::TFolv>(dm.get());
    }
};

// The instance is built on first use, and main calls this before any benchmark runs, so building
// it is never timed. It is never deleted, so the window and the sessions are not destroyed after
// main's QApplication is gone.
BigDb &big()
{
    static BigDb *instance = new BigDb;   // lives until the process ends
    return *instance;
}

// First, the organisations are read in name order and their codes collected. Then one statement
// per code reads its substations. That is 1 + 20 executions, and the rows must add up to 1,000.
void RawTopLevel(benchmark::State &state)
{
    db::Session &s = big().base->ADatabase;
    for (auto _ : state) {
        int rows = 0;
        QStringList codes;
        db::Query q(&s);
        q.setSql(QStringLiteral("SELECT * FROM NAME_DIVISION \nORDER BY NAME"));
        q.execute();
        for (; !q.eof(); q.next()) {
            codes << q.fieldAsString(QStringLiteral("DIVISION"));
            benchmark::DoNotOptimize(q.fieldAsString(QStringLiteral("NAME")));
        }
        // Prepared once and rebound for each code: 20 executions of 50 rows each.
        db::Query c(&s);
        c.setSql(QStringLiteral("SELECT * FROM NAME_CP WHERE DIVISION=:DIVISION ORDER BY NAME "));
        c.declareVariable(QStringLiteral("DIVISION"), db::VarType::String);
        for (const QString &code : codes) {
            c.setVariable(QStringLiteral("DIVISION"), code);
            c.execute();
            for (; !c.eof(); c.next()) {
                benchmark::DoNotOptimize(c.fieldAsString(QStringLiteral("CP")));
                benchmark::DoNotOptimize(c.fieldAsString(QStringLiteral("NAME")));
                ++rows;
            }
        }
        if (rows != kCps)
            state.SkipWithError("wrong number of substations");
    }
}
BENCHMARK(RawTopLevel)->Unit(benchmark::kMillisecond);

// The first tree of a new window: the data module fills an empty view
// (organisations, substations, placeholders for the points).
void FirstTree(benchmark::State &state)
{
    // Creating and destroying the view are both excluded from timing, so only LoadTree on an empty
    // view is measured.
    structure::TFdmzolv &dm = *big().dm;
    int cps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<QTreeWidget>();
        state.ResumeTiming();
        dm.LoadTree(view.get(), false, false);
        state.PauseTiming();
        // The root's children are the organisations, and their children are the substations. A
        // missing root leaves cps at 0 and fails the check.
        QTreeWidgetItem *root = view->topLevelItem(0);
        cps = 0;
        for (int i = 0; root && i < root->childCount(); ++i)
            cps += root->child(i)->childCount();
        // The tree is torn down untimed here. RefreshTree measures the teardown together with the
        // rebuild.
        view.reset();
        state.ResumeTiming();
    }
    if (cps != kCps)
        state.SkipWithError("tree incomplete");
}
BENCHMARK(FirstTree)->Unit(benchmark::kMillisecond);

// "Обновить" in the main window: the old tree goes, the new one is read.
void RefreshTree(benchmark::State &state)
{
    // Each iteration drops and rebuilds the shared window's tree.
    structure::TFolv &w = *big().window;
    for (auto _ : state)
        w.Refresh();
}
BENCHMARK(RefreshTree)->Unit(benchmark::kMillisecond);

// Substation 500 holds points 50,001 to 50,100.
const QString kExpandCp = QStringLiteral("500");

void RawExpand(benchmark::State &state)
{
    db::Session &s = big().base->ADatabase;
    for (auto _ : state) {
        db::Query q(&s);
        q.setSql(QStringLiteral("SELECT * FROM C_POINTS WHERE CP=:CP ORDER BY NAME"));
        q.declareVariable(QStringLiteral("CP"), db::VarType::String);
        q.setVariable(QStringLiteral("CP"), kExpandCp);
        q.execute();
        int rows = 0;
        for (; !q.eof(); q.next()) {
            benchmark::DoNotOptimize(q.fieldAsInteger(QStringLiteral("ID_POINT")));
            benchmark::DoNotOptimize(q.fieldAsString(QStringLiteral("NAME")));
            ++rows;
        }
        if (rows != kPointsPerCp)
            state.SkipWithError("wrong number of points");
    }
}
BENCHMARK(RawExpand)->Unit(benchmark::kMicrosecond);

// Refresh rebuilds the tree first, so the node found is not affected by what earlier benchmarks
// did to the shared window.
void ExpandSubstation(benchmark::State &state)
{
    structure::TFolv &w = *big().window;
    w.Refresh();
    QTreeWidgetItem *cp = w.findCpNode(kExpandCp);
    if (!cp) {
        state.SkipWithError("no substation");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // takeChildren hands ownership to the caller, hence qDeleteAll. The node is then put back
        // to its unexpanded form: one placeholder child and childrenLoaded false.
        qDeleteAll(cp->takeChildren());
        structure::addFiction(cp);
        // nodeData gives access to the stored data. A copy is changed and then stored again with
        // setNodeData.
        structure::TNodeData d = *structure::nodeData(cp);
        d.childrenLoaded = false;
        structure::setNodeData(cp, d);
        state.ResumeTiming();
        // Collapsing is timed as well. The final check expects the placeholder to be replaced,
        // leaving exactly 100 children.
        cp->setExpanded(true);   // the window's expand handler loads the points
        cp->setExpanded(false);
    }
    if (cp->childCount() != kPointsPerCp)
        state.SkipWithError("points not loaded");
}
BENCHMARK(ExpandSubstation)->Unit(benchmark::kMicrosecond);

void RawTmaRows(benchmark::State &state)
{
    db::Session &s = big().base->ADatabase;
    for (auto _ : state) {
        db::Query q(&s);
        // The 999 rows from 42999000 to 42999998, in order.
        q.setSql(QStringLiteral("SELECT TMA FROM MAIN \nWHERE TMA LIKE '42999%' \nORDER BY TMA "));
        q.execute();
        int rows = 0;
        for (; !q.eof(); q.next()) {
            benchmark::DoNotOptimize(q.fieldAsString(0));
            ++rows;
        }
        if (rows != 999)
            state.SkipWithError("wrong number of rows");
    }
}
BENCHMARK(RawTmaRows)->Unit(benchmark::kMicrosecond);

void GenerateTma999(benchmark::State &state)
{
    // Ensures the database exists even if main's call is bypassed. The result is checked only
    // after the last call.
    big();
    QString tma;
    for (auto _ : state)
        structure::GenerateTma(1, QStringLiteral("2999"), tma, QStringLiteral("4"));
    // The expected value is 42999 followed by 999, the one serial the 999 rows leave unused.
    if (tma != QStringLiteral("42999999"))
        state.SkipWithError(qPrintable(QStringLiteral("unexpected TMA ") + tma));
}
BENCHMARK(GenerateTma999)->Unit(benchmark::kMicrosecond);

void RawWideRows(benchmark::State &state)
{
    db::Session &s = big().base->ADatabase;
    for (auto _ : state) {
        db::Query q(&s);
        // No ORDER BY: every row under the two-character prefix, in whatever order SQLite yields
        // them.
        q.setSql(QStringLiteral("SELECT TMA FROM MAIN WHERE TMA LIKE '22%'"));
        q.execute();
        int rows = 0;
        for (; !q.eof(); q.next()) {
            benchmark::DoNotOptimize(q.fieldAsString(0));
            ++rows;
        }
        if (rows != kCps * kSignalsPerCp)
            state.SkipWithError("wrong number of rows");
    }
}
BENCHMARK(RawWideRows)->Unit(benchmark::kMillisecond);

void GenerateTmaWide300k(benchmark::State &state)
{
    big();
    QString tma;
    for (auto _ : state)
        structure::GenerateTmaWide(QStringLiteral("22"), tma);
    // Serials 000 to 299 of substation 000 are taken, so the check expects 22000300.
    if (tma != QStringLiteral("22000300"))
        state.SkipWithError(qPrintable(QStringLiteral("unexpected TMA ") + tma));
}
BENCHMARK(GenerateTmaWide300k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Offscreen is the default, so the widgets can be created without a display. A platform set by
    // the caller is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // QApplication takes argc by reference and removes the Qt options it recognises, so the
    // benchmark library parses what is left.
    benchmark::Initialize(&argc, argv);
    // Builds the 400,000-odd rows before timing starts.
    big();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
