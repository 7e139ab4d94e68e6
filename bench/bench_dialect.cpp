// Cost of the Oracle dialect layer on SQLite: the same client statements run
// through db::Query (cached translation, reused prepared statements, binds by
// name, fields read as text) and, translated once beforehand, through the raw
// sqlite3 API doing the same work. The "ratio" counter of BM_LayerVsRaw is
// layer time / raw time (target: at most 1.2).
//
// Build and run (a Release build gives meaningful numbers):
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOLV_BENCH=ON -DZOLV_TESTS=OFF
//   cmake --build build-bench --target bench_dialect -j2
//   ./build-bench/bench/bench_dialect

#include "platform/db/db.h"
#include "platform/db/sqlfunctions.h"
#include "schema/schema.h"

#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <ctime>
#include <memory>
#include <vector>

namespace {

// One client statement in Oracle syntax with at most one bind variable. Both runners walk the same
// list, so they do the same work.
struct Statement {
    QString oracle;
    QString bindName;   // one integer or text variable, or empty
    QVariant value;
    db::VarType type = db::VarType::String;
};

// Statements of the client, as it composes them.
std::vector<Statement> statements()
{
    // The statements exercise a named bind, the Oracle (+) outer join, COUNT, DECODE and NVL,
    // ROWNUM with LIKE, and || concatenation.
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
    };
}

// Builds one SQLite file holding the schema and test rows. The layer queries it through a
// db::Session, and the raw runner through a second sqlite3 connection with statements prepared
// once.
struct Fixture {
    QTemporaryDir dir;
    db::Session session;
    sqlite3 *raw = nullptr;
    std::vector<Statement> list = statements();
    std::vector<sqlite3_stmt *> rawStmts;
    std::vector<std::unique_ptr<db::Query>> queries;

    Fixture()
    {
        const QString path = dir.filePath(QStringLiteral("bench.db"));
        db::createSqliteFile(path);
        session.logonDatabase = path;
        session.logOn();
        schema::createSchema(session);
        db::Query ins(&session);
        ins.setSql(QStringLiteral("INSERT INTO NAME_CP (CP, NAME, DIVISION) VALUES (:CP, :NAME, :DIV)"));
        ins.declareVariable(QStringLiteral("CP"), db::VarType::String);
        ins.declareVariable(QStringLiteral("NAME"), db::VarType::String);
        ins.declareVariable(QStringLiteral("DIV"), db::VarType::String);
        // CP runs from 000 to 019 and DIVISION is i % 4, so DIVISION '002' matches five rows: i =
        // 2, 6, 10, 14 and 18.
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
        // TMA runs from T0000000 to T0001999 and CP is i % 20, giving 100 rows per CP. So
        // 'T00001%' matches i = 100 to 199 before ROWNUM limits the result.
        for (int i = 0; i < 2000; ++i) {
            main.setVariable(QStringLiteral("TMA"), QStringLiteral("T%1").arg(i, 7, 10, QLatin1Char('0')));
            main.setVariable(QStringLiteral("NAME"), QStringLiteral("Сигнал %1").arg(i));
            main.setVariable(QStringLiteral("CP"), QStringLiteral("%1").arg(i % 20, 3, 10, QLatin1Char('0')));
            main.setVariable(QStringLiteral("KIND"), i % 3);
            main.execute();
        }
        // The rows must be committed before the raw connection opened below can read them.
        session.commit();

        sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        // the translated text calls Oracle's functions and relies on case-sensitive LIKE
        db::sqlite::registerOracleFunctions(raw);
        sqlite3_exec(raw, "PRAGMA case_sensitive_like=ON", nullptr, nullptr, nullptr);
        for (const Statement &s : list) {
            const QByteArray sql = session.translate(s.oracle).toUtf8();
            sqlite3_stmt *st = nullptr;
            // Each statement is translated once here, outside any timing. A prepare failure ends
            // the benchmark, since the raw run would otherwise measure nothing.
            if (sqlite3_prepare_v3(raw, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
                qFatal("raw prepare failed: %s", sqlite3_errmsg(raw));
            rawStmts.push_back(st);
            // One query object per statement is kept for the whole run, the counterpart of the
            // prepared raw statement.
            auto q = std::make_unique<db::Query>(&session);
            if (!s.bindName.isEmpty())
                q->declareVariable(s.bindName, s.type);
            queries.push_back(std::move(q));
        }
    }
    ~Fixture()
    {
        // The statements are finalized before the connection is closed.
        for (sqlite3_stmt *st : rawStmts) sqlite3_finalize(st);
        sqlite3_close_v2(raw);
    }
};

// Sets the SQL again on every pass, so the translation lookup is part of the measured cost. Every
// field is read as text, and the summed lengths are returned so the work cannot be optimised away.
size_t runLayer(Fixture &f)
{
    size_t chars = 0;
    for (size_t i = 0; i < f.list.size(); ++i) {
        const Statement &s = f.list[i];
        db::Query &q = *f.queries[i];
        q.setSql(s.oracle);
        if (!s.bindName.isEmpty())
            q.setVariable(s.bindName, s.value);
        q.execute();
        const int n = q.fieldCount();
        for (; !q.eof(); q.next())
            for (int c = 0; c < n; ++c)
                chars += size_t(q.fieldAsString(c).size());
        q.close();
    }
    return chars;
}

size_t runRaw(Fixture &f)
{
    size_t chars = 0;
    for (size_t i = 0; i < f.list.size(); ++i) {
        const Statement &s = f.list[i];
        sqlite3_stmt *st = f.rawStmts[i];
        // Each statement has at most one variable, so it is always parameter 1. SQLITE_TRANSIENT
        // makes SQLite copy v, which ends with this block.
        if (!s.bindName.isEmpty()) {
            const QByteArray v = s.value.toString().toUtf8();
            sqlite3_bind_text(st, 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        }
        const int n = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < n; ++c)
                chars += size_t(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                                  sqlite3_column_bytes(st, c)).size());
        // Resetting and clearing the bindings lets the next pass run the same prepared statement
        // from the start.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
    return chars;
}

Fixture &fixture()
{
    // The fixture is built on first use and shared by all three benchmarks, so setup is never
    // timed.
    static Fixture f;
    return f;
}

void BM_Layer(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(runLayer(f));
}
BENCHMARK(BM_Layer);

void BM_Raw(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(runRaw(f));
}
BENCHMARK(BM_Raw);

// CPU time of this thread: the machine may be shared, wall time is noisy.
double threadSeconds()
{
    timespec ts{};
    // Counts only CPU time spent by this thread, in seconds with nanosecond part.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void BM_LayerVsRaw(benchmark::State &state)
{
    Fixture &f = fixture();
    double layer = 0, raw = 0;
    // Both runs happen in the same iteration, so a slow moment affects layer and raw alike.
    for (auto _ : state) {
        const double t0 = threadSeconds();
        benchmark::DoNotOptimize(runLayer(f));
        const double t1 = threadSeconds();
        benchmark::DoNotOptimize(runRaw(f));
        const double t2 = threadSeconds();
        // For example, 1.2 s of layer time against 1.0 s of raw time gives a ratio of 1.2.
        layer += t1 - t0;
        raw += t2 - t1;
    }
    // If no raw time was measured, the ratio is reported as 0 instead of dividing by zero.
    state.counters["ratio"] = raw > 0 ? layer / raw : 0;
}
BENCHMARK(BM_LayerVsRaw);

} // namespace

// Expands to main(), which runs every registered benchmark.
BENCHMARK_MAIN();
