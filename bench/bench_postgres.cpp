// The database layer on PostgreSQL against raw libpq in the same run:
//
//  - BM_CorpusLayerVsRaw: client statements through db::Query (cached
//    translation, prepared statements, binds by name, fields read as text)
//    and, translated once beforehand, through PQexecPrepared doing the same
//    work; counter "ratio" = layer / raw (target: at most 1.2);
//  - BM_FirstTreeVsRaw: the main window's first tree on the 100,000-point
//    demo installation (scale 100: 100 organisations, 1,000 substations)
//    through the data module, against its raw statements on libpq; counter
//    "ratio" (target: at most 1.5).
//
// The server: ZOLV_BENCH_PG (a libpq connection string without dbname) or
// else a throwaway cluster started here with tools/pgcluster.sh.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOLV_BENCH=ON -DZOLV_TESTS=OFF
//   cmake --build build-bench --target bench_postgres -j2
//   QT_QPA_PLATFORM=offscreen ./build-bench/bench/bench_postgres

#include "app/oraclebase.h"
#include "demo/demo.h"
#include "platform/db/db.h"
#include "schema/schema.h"
#include "server/routines.h"
#include "structure/fdmzolv.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// Set from the environment or from the cluster script's output. Every connection appends "
// dbname=..." to it.
QString g_server;   // connection string without dbname
// Set only when a cluster was started here; stopServer uses its presence to decide whether to stop
// anything.
std::unique_ptr<QTemporaryDir> g_clusterDir;

// A given ZOLV_BENCH_PG wins. Otherwise the script starts a cluster in the temporary directory on
// port 54391. A timeout after 120 s or a non-zero exit is fatal, and the trimmed stdout becomes
// the connection string.
void startServer()
{
    g_server = qEnvironmentVariable("ZOLV_BENCH_PG");
    if (!g_server.isEmpty())
        return;
    g_clusterDir = std::make_unique<QTemporaryDir>();
    QProcess p;
    p.start(QStringLiteral("bash"), {QStringLiteral(ZOLV_SOURCE_DIR "/tools/pgcluster.sh"), QStringLiteral("start"),
                                     g_clusterDir->filePath(QStringLiteral("pg")), QStringLiteral("54391")});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        qFatal("cannot start a PostgreSQL cluster: %s", p.readAllStandardError().constData());
    g_server = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void stopServer()
{
    // With ZOLV_BENCH_PG given, nothing was started here, so an outside server is never stopped.
    if (!g_clusterDir) return;
    QProcess::execute(QStringLiteral("bash"), {QStringLiteral(ZOLV_SOURCE_DIR "/tools/pgcluster.sh"), QStringLiteral("stop"),
                                               g_clusterDir->filePath(QStringLiteral("pg"))});
}

// Each call opens its own connection to the postgres maintenance database, runs one statement and
// closes the connection. Anything other than PGRES_COMMAND_OK aborts the program.
void admin(const QString &sql)
{
    PGconn *c = PQconnectdb((g_server + QStringLiteral(" dbname=postgres")).toUtf8().constData());
    PGresult *r = PQexec(c, sql.toUtf8().constData());
    if (PQresultStatus(r) != PGRES_COMMAND_OK)
        qFatal("%s", PQresultErrorMessage(r));
    PQclear(r);
    PQfinish(c);
}

// WITH (FORCE) drops the database even while sessions are attached to it. The result is the
// layer's logon name, "pg:" + g_server + " dbname=" + name.
QString freshDatabase(const QString &name)
{
    admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    admin(QStringLiteral("CREATE DATABASE %1").arg(name));
    return QStringLiteral("pg:") + g_server + QStringLiteral(" dbname=") + name;
}

PGconn *rawConnection(const QString &logonName)
{
    // The connection parameters come from the layer's own conversion of the logon name, so both
    // sides reach the same database.
    PGconn *c = PQconnectdb(db::postgresConnectionInfo(logonName).toUtf8().constData());
    // the layer's session settings: its function library comes first
    PGresult *r = PQexec(c, "SET search_path TO \"$user\", public, pg_catalog; SET DateStyle TO ISO, YMD");
    // The result of the settings is not checked.
    PQclear(r);
    return c;
}

// One statement prepared on the raw connection, run with text parameters
// and read cell by cell as text, as the layer's fieldAsString does.
struct RawStatement {
    // The server-side name of the prepared statement, unique per connection.
    QByteArray name;
    // The number of text parameters, 0 or 1 here.
    int params = 0;
};

// The number gives raw_1..raw_7 for the corpus and raw_101, raw_102 for the tree. Preparing a name
// twice on one connection fails, and the program exits.
RawStatement rawPrepare(PGconn *c, const QString &sql, int params, int number)
{
    RawStatement s;
    s.name = "raw_" + QByteArray::number(number);
    s.params = params;
    PGresult *r = PQprepare(c, s.name.constData(), sql.toUtf8().constData(), params, nullptr);
    if (PQresultStatus(r) != PGRES_COMMAND_OK)
        qFatal("raw prepare failed: %s\n%s", PQresultErrorMessage(r), qPrintable(sql));
    PQclear(r);
    return s;
}

// Sends text parameters and asks for a text result (the final 0). Each cell is decoded from UTF-8
// into a QString, as the layer does, and the characters are summed. A failed execution is not
// checked and simply yields zero rows.
size_t rawRun(PGconn *c, const RawStatement &s, const std::vector<QByteArray> &values, std::vector<QString> *firstColumn = nullptr)
{
    std::vector<const char *> ptrs;
    // The pointers point into values' buffers, which outlive the call.
    for (const QByteArray &v : values) ptrs.push_back(v.constData());
    PGresult *r = PQexecPrepared(c, s.name.constData(), int(ptrs.size()), ptrs.data(), nullptr, nullptr, 0);
    size_t chars = 0;
    const int rows = PQntuples(r), cols = PQnfields(r);
    for (int i = 0; i < rows; ++i) {
        for (int k = 0; k < cols; ++k) {
            const QString v = QString::fromUtf8(PQgetvalue(r, i, k), PQgetlength(r, i, k));
            chars += size_t(v.size());
            if (firstColumn && k == 0) firstColumn->push_back(v);
        }
    }
    PQclear(r);
    return chars;
}

// ---------------------------------------------------------------- corpus

struct Statement {
    // The client statement in Oracle dialect; the layer translates it, and the raw side uses a
    // translation made once up front.
    QString oracle;
    // An empty bindName means the statement takes no parameter.
    QString bindName;
    QVariant value;
    db::VarType type = db::VarType::String;
};

// Seven statements covering an outer join with (+), DECODE, NVL, ROWNUM, || concatenation and
// bound values.
std::vector<Statement> corpus()
{
    return {
        {QStringLiteral("SELECT * FROM NAME_CP WHERE DIVISION=:DIVISION ORDER BY NAME "), QStringLiteral("DIVISION"),
         QStringLiteral("002"), db::VarType::String},
        {QStringLiteral("SELECT MAIN.NAME NAMETMA, MAIN.CP, NAME_CP.NAME NAMECP, MAIN.KIND, TMA_TU.TU\n FROM MAIN, NAME_CP, TMA_TU\n"
                        "WHERE (MAIN.CP=NAME_CP.CP) AND (MAIN.TMA='T0000042') AND (MAIN.TMA=TMA_TU.TMA(+))"),
         {}, {}, db::VarType::String},
        {QStringLiteral("SELECT COUNT(*) CNT FROM MAIN WHERE CP='003'"), {}, {}, db::VarType::String},
        {QStringLiteral("SELECT TMA, NAME, DECODE(KIND,1,'one',2,'two','other') K, NVL(H_CP,'-') H FROM MAIN WHERE CP=:CP"),
         QStringLiteral("CP"), QStringLiteral("004"), db::VarType::String},
        {QStringLiteral("SELECT TMA FROM MAIN WHERE TMA LIKE 'T00001%' AND ROWNUM<10 ORDER BY TMA"), {}, {}, db::VarType::String},
        {QStringLiteral("SELECT NAME||' ('||CP||')' N FROM NAME_CP WHERE CP = :CP"), QStringLiteral("CP"), QStringLiteral("005"),
         db::VarType::String},
        {QStringLiteral("SELECT TMA, NAME FROM MAIN WHERE CP = :CP AND KIND = 1 ORDER BY TMA"), QStringLiteral("CP"),
         QStringLiteral("007"), db::VarType::String},
    };
}

// A fresh database with 20 substations and 2,000 signals, a raw connection holding the translated
// prepared statements, and one db::Query per statement kept for all iterations.
struct Corpus {
    db::Session session;
    PGconn *raw = nullptr;
    std::vector<Statement> list = corpus();
    std::vector<RawStatement> rawStmts;
    std::vector<std::unique_ptr<db::Query>> queries;

    Corpus()
    {
        session.logonDatabase = freshDatabase(QStringLiteral("zolv_bench_corpus"));
        session.logOn();
        schema::createSchema(session);
        db::Query ins(&session);
        ins.setSql(QStringLiteral("INSERT INTO NAME_CP (CP, NAME, DIVISION) VALUES (:CP, :NAME, :DIV)"));
        ins.declareVariable(QStringLiteral("CP"), db::VarType::String);
        ins.declareVariable(QStringLiteral("NAME"), db::VarType::String);
        ins.declareVariable(QStringLiteral("DIV"), db::VarType::String);
        // CP codes run 000..019 and DIVISION is i % 4, so DIVISION '002' matches 5 substations (2,
        // 6, 10, 14, 18).
        for (int i = 0; i < 20; ++i) {
            ins.setVariable(QStringLiteral("CP"), QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')));
            ins.setVariable(QStringLiteral("NAME"), QStringLiteral("Подстанция %1").arg(i));
            ins.setVariable(QStringLiteral("DIV"), QStringLiteral("%1").arg(i % 4, 3, 10, QLatin1Char('0')));
            ins.execute();
        }
        db::Query main(&session);
        main.setSql(QStringLiteral("INSERT INTO MAIN (TMA, NAME, CP, KIND) VALUES (:TMA, :NAME, :CP, :KIND)"));
        main.declareVariable(QStringLiteral("TMA"), db::VarType::String);
        main.declareVariable(QStringLiteral("NAME"), db::VarType::String);
        main.declareVariable(QStringLiteral("CP"), db::VarType::String);
        main.declareVariable(QStringLiteral("KIND"), db::VarType::Integer);
        // TMAs run from T0000000 to T0001999 and CP is i % 20, so CP '003' has 100 signals. KIND
        // cycles 0, 1, 2.
        for (int i = 0; i < 2000; ++i) {
            main.setVariable(QStringLiteral("TMA"), QStringLiteral("T%1").arg(i, 7, 10, QLatin1Char('0')));
            main.setVariable(QStringLiteral("NAME"), QStringLiteral("Сигнал %1").arg(i));
            main.setVariable(QStringLiteral("CP"), QStringLiteral("%1").arg(i % 20, 3, 10, QLatin1Char('0')));
            main.setVariable(QStringLiteral("KIND"), i % 3);
            main.execute();
        }
        // Committed before the raw connection opens, so the raw side sees the rows.
        session.commit();
        raw = rawConnection(session.logonDatabase);
        int n = 0;
        for (const Statement &s : list) {
            // The translation is made once, through the session, and prepared on the raw
            // connection with 0 or 1 parameters.
            rawStmts.push_back(rawPrepare(raw, session.translate(s.oracle), s.bindName.isEmpty() ? 0 : 1, ++n));
            auto q = std::make_unique<db::Query>(&session);
            // The variable is declared once here; runLayer only sets its value on each run.
            if (!s.bindName.isEmpty())
                q->declareVariable(s.bindName, s.type);
            queries.push_back(std::move(q));
        }
    }
    ~Corpus() { PQfinish(raw); }

    size_t runLayer()
    {
        size_t chars = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            const Statement &s = list[i];
            db::Query &q = *queries[i];
            // The same text every run, bound by name, and every cell read through fieldAsString,
            // so the character total matches runRaw's.
            q.setSql(s.oracle);
            if (!s.bindName.isEmpty())
                q.setVariable(s.bindName, s.value);
            q.execute();
            const int n = q.fieldCount();
            for (; !q.eof(); q.next())
                for (int c = 0; c < n; ++c)
                    chars += size_t(q.fieldAsString(c).size());
            // Closed after reading, so the next run starts the statement anew.
            q.close();
        }
        return chars;
    }

    size_t runRaw()
    {
        size_t chars = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            std::vector<QByteArray> values;
            // The bound value goes as UTF-8 text, matching rawRun's text parameters.
            if (!list[i].bindName.isEmpty()) values.push_back(list[i].value.toString().toUtf8());
            chars += rawRun(raw, rawStmts[i], values);
        }
        return chars;
    }
};

Corpus &corpusFixture()
{
    // Built on the first call, which comes before BM_CorpusLayerVsRaw's loop. It is never deleted,
    // so ~Corpus never runs.
    static Corpus *c = new Corpus;
    return *c;
}

// The CPU time of the calling thread only. It measures the client's own work, not the server's.
double threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

// Layer and raw alternate in one loop, so both see the same machine load.
void BM_CorpusLayerVsRaw(benchmark::State &state)
{
    Corpus &f = corpusFixture();
    double layer = 0, raw = 0, layerCpu = 0, rawCpu = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        const double c0 = threadCpuNs();
        // One timer per iteration: a is the layer's time, and b - a is the raw side's.
        t.start();
        benchmark::DoNotOptimize(f.runLayer());
        const qint64 a = t.nsecsElapsed();
        const double c1 = threadCpuNs();
        benchmark::DoNotOptimize(f.runRaw());
        const qint64 b = t.nsecsElapsed();
        const double c2 = threadCpuNs();
        layer += double(a);
        raw += double(b - a);
        layerCpu += c1 - c0;
        rawCpu += c2 - c1;
    }
    // A ratio of summed wall times. For example, 12 ms for the layer over 10 ms for raw gives 1.2.
    state.counters["ratio"] = raw > 0 ? layer / raw : 0;
    // where the difference lies: the client's own work per run, in microseconds
    state.counters["layer_cpu_us"] = benchmark::Counter(layerCpu / 1000, benchmark::Counter::kAvgIterations);
    state.counters["raw_cpu_us"] = benchmark::Counter(rawCpu / 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CorpusLayerVsRaw)->MinTime(3.0);

// ---------------------------------------------------------------- first tree

constexpr int kScale = 100;   // the demo installation of 100,000 points
// The substations the first tree must show at scale 100. Both sides are checked against it every
// iteration.
constexpr int kCps = 1000;

// The scale-100 demo on PostgreSQL, opened by the session object through vexu.ini, plus the data
// module and a raw connection with the tree's two statements prepared.
struct BigDb {
    QTemporaryDir dir;
    QString name;
    std::unique_ptr<TFOracleBase> base;
    std::unique_ptr<structure::TFdmzolv> dm;
    PGconn *raw = nullptr;
    RawStatement divisions, cps;

    BigDb()
    {
        // what "zolvdb demo --scale 100" writes
        name = freshDatabase(QStringLiteral("zolv_bench_tree"));
        {
            // A separate session builds the demo inside this block. ANALYZE on a raw connection
            // refreshes the planner statistics before anything is timed.
            db::Session s;
            s.logonDatabase = name;
            s.logOn();
            schema::createSchema(s);
            demo::Options options;
            options.scale = kScale;
            demo::buildDemo(s, options);
            PGconn *c = rawConnection(name);
            PQclear(PQexec(c, "ANALYZE"));
            PQfinish(c);
        }

        QFile ini(QDir(dir.path()).filePath(QStringLiteral("vexu.ini")));
        ini.open(QIODevice::WriteOnly);
        ini.write("[Alias]\r\nSERVER_NAME=" + name.toUtf8() + "\r\nUSER_NAME=\r\n");
        ini.close();
        base = std::make_unique<TFOracleBase>(dir.path());
        if (!base->Connected)
            qFatal("the session object did not connect");
        dm = std::make_unique<structure::TFdmzolv>();

        raw = rawConnection(name);
        db::Session &s = base->ADatabase;
        // Both statements are translated by the same session the data module uses, so the raw side
        // runs the identical SQL.
        divisions = rawPrepare(raw, s.translate(QStringLiteral("SELECT * FROM NAME_DIVISION \nORDER BY NAME")), 0, 101);
        cps = rawPrepare(raw, s.translate(QStringLiteral("SELECT * FROM NAME_CP WHERE DIVISION=:DIVISION ORDER BY NAME ")), 1, 102);
    }

    // The tree's statements on raw libpq: the organisations, then the
    // substations of each.
    int rawTopLevel()
    {
        // Column 0 of each organisation row is passed as the DIVISION parameter for that
        // organisation's substations. The return value counts every substation row fetched.
        std::vector<QString> codes;
        rawRun(raw, divisions, {}, &codes);
        std::vector<QString> cpCodes;
        for (const QString &code : codes)
            rawRun(raw, cps, {code.toUtf8()}, &cpCodes);
        return int(cpCodes.size());
    }

    int firstTree()
    {
        // A new widget on every call, so each iteration builds the whole tree. It counts the
        // grandchildren of the first top-level item, and gives 0 when the tree has none.
        QTreeWidget view;
        dm->LoadTree(&view, false, false);
        int n = 0;
        QTreeWidgetItem *root = view.topLevelItem(0);
        for (int i = 0; root && i < root->childCount(); ++i)
            n += root->child(i)->childCount();
        return n;
    }
};

BigDb &big()
{
    static BigDb *b = new BigDb;
    return *b;
}

void BM_FirstTreeVsRaw(benchmark::State &state)
{
    BigDb &b = big();
    double tree = 0, raw = 0, treeCpu = 0, rawCpu = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        const double c0 = threadCpuNs();
        t.start();
        const int cpsInTree = b.firstTree();
        const qint64 a = t.nsecsElapsed();
        const double c1 = threadCpuNs();
        const int cpsRaw = b.rawTopLevel();
        const qint64 c = t.nsecsElapsed();
        const double c2 = threadCpuNs();
        // Both sides must report 1,000 substations; otherwise the benchmark errors out, and the
        // failing iteration's times are not added.
        if (cpsInTree != kCps || cpsRaw != kCps) {
            state.SkipWithError("tree incomplete");
            break;
        }
        tree += double(a);
        raw += double(c - a);
        treeCpu += c1 - c0;
        rawCpu += c2 - c1;
    }
    state.counters["ratio"] = raw > 0 ? tree / raw : 0;
    state.counters["tree_cpu_us"] = benchmark::Counter(treeCpu / 1000, benchmark::Counter::kAvgIterations);
    state.counters["raw_cpu_us"] = benchmark::Counter(rawCpu / 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FirstTreeVsRaw)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char **argv)
{
    // QApplication is needed for the QTreeWidget that firstTree builds.
    QApplication app(argc, argv);
    server::registerStandIns();
    startServer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Stops only the cluster started by startServer, after all benchmarks have run.
    stopServer();
    return 0;
}
