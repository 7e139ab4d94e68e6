// The simulated polling server on a demonstration installation, against
// raw SQLite writing the same rows, in one run:
//
//   backfill  the first exchange with N device links of server 1 (a day of
//             hourly readings, statement rows and archive samples for each
//             raw parameter, its journal, the exchange row, current values)
//   cycle     one polling cycle over every device link of server 1 with the
//             hours already read (the steady state: the exchange row, the
//             current values and their samples)
//
// The raw side writes exactly the rows the simulator wrote: every row an
// INSERT added (rowid above the largest before the run) is read, deleted
// and inserted again on a bare sqlite3 connection with a prepared INSERT,
// one transaction per batch of rows; every row an UPDATE changed (recorded
// with an update hook on the simulator's connection, once per change) is
// updated again by its key with a prepared UPDATE. The ratio printed is the
// simulator's rows per second over the raw rows per second.
//
//   ZOLV_BENCH_DB=/path/demo.db ./bench_sim
//     ZOLV_SIM_LINKS=N|all      device links backfilled (default 2000; the raw side
//                               holds the rows in memory, about 150 bytes each:
//                               at scale 1,000 "all" is some 150 million rows)
//     ZOLV_SIM_CYCLE_LINKS=N    links of the cycle (default: every link)
//     ZOLV_SIM_RAW_BATCH=N      raw rows per transaction (default 5000)
//
// The simulator's session gets the page cache the polling program gives
// it (RunnerOptions::cacheKb), and the raw connection the same.
//     ZOLV_BENCH_TMP=DIR        where the working copy goes (default: /tmp)
//
// The database named is copied first and never written.

#include "platform/db/cachesize.h"
#include "platform/db/db.h"
#include "platform/db/sqlfunctions.h"
#include "server/routines.h"
#include "server/sim/runner.h"
#include "server/sim/simulator.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// ------------------------------------------------------------ what the simulator changed

struct TableLog {
    std::string name;
    qint64 inserts = 0;
    std::vector<sqlite3_int64> updated;   // in order, once per change
};

struct Recorder {
    bool on = false;
    sqlite3 *raw = nullptr;   // changes of this connection are not recorded
    std::vector<TableLog> tables;
    qint64 commits = 0;

    TableLog &table(const char *name)
    {
        for (TableLog &t : tables)
            if (t.name == name)
                return t;
        tables.push_back(TableLog{name, 0, {}});
        return tables.back();
    }
    void clear()
    {
        tables.clear();
        commits = 0;
    }
} g_rec;

void updateHook(void *arg, int op, const char *, const char *table, sqlite3_int64 rowid)
{
    if (!g_rec.on || arg == g_rec.raw)
        return;
    TableLog &t = g_rec.table(table);
    if (op == SQLITE_INSERT)
        ++t.inserts;
    else if (op == SQLITE_UPDATE)
        t.updated.push_back(rowid);
}

int commitHook(void *arg)
{
    if (g_rec.on && arg != g_rec.raw)
        ++g_rec.commits;
    return 0;
}

int onOpen(sqlite3 *db, const char **, const struct sqlite3_api_routines *)
{
    sqlite3_update_hook(db, updateHook, db);
    sqlite3_commit_hook(db, commitHook, db);
    return SQLITE_OK;
}

// ------------------------------------------------------------ the raw side

struct Value {
    int type = SQLITE_NULL;
    sqlite3_int64 i = 0;
    double d = 0;
    QByteArray s;
};

class Raw {
public:
    explicit Raw(const QString &file, int batchRows) : m_batch(batchRows)
    {
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            qFatal("raw: cannot open %s", qPrintable(file));
        g_rec.raw = m_db;
        exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
        exec(QByteArray("PRAGMA cache_size = -" + QByteArray::number(sim::RunnerOptions().cacheKb)).constData());
    }
    ~Raw()
    {
        g_rec.raw = nullptr;
        sqlite3_close_v2(m_db);
    }
    void exec(const char *sql)
    {
        char *err = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &err) != SQLITE_OK)
            qFatal("raw: %s\n  %s", err ? err : "?", sql);
    }
    sqlite3_stmt *prepare(const QByteArray &sql)
    {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &s, nullptr) != SQLITE_OK)
            qFatal("raw: %s\n  %s", sqlite3_errmsg(m_db), sql.constData());
        return s;
    }
    sqlite3_int64 maxRowid(const std::string &table)
    {
        sqlite3_stmt *s = prepare(QByteArray("SELECT MAX(rowid) FROM ") + table.c_str());
        sqlite3_int64 v = 0;
        if (sqlite3_step(s) == SQLITE_ROW)
            v = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        return v;
    }
    std::vector<std::string> tables()
    {
        std::vector<std::string> list;
        sqlite3_stmt *s = prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
        while (sqlite3_step(s) == SQLITE_ROW)
            list.push_back(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        return list;
    }
    QList<QByteArray> columns(const std::string &table)
    {
        QList<QByteArray> list;
        sqlite3_stmt *s = prepare(QByteArray("PRAGMA table_info(") + table.c_str() + ")");
        while (sqlite3_step(s) == SQLITE_ROW)
            list << QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, 1)));
        sqlite3_finalize(s);
        return list;
    }
    static Value read(sqlite3_stmt *s, int c)
    {
        Value v;
        v.type = sqlite3_column_type(s, c);
        if (v.type == SQLITE_INTEGER)
            v.i = sqlite3_column_int64(s, c);
        else if (v.type == SQLITE_FLOAT)
            v.d = sqlite3_column_double(s, c);
        else if (v.type == SQLITE_TEXT || v.type == SQLITE_BLOB)
            v.s = QByteArray(reinterpret_cast<const char *>(sqlite3_column_blob(s, c)), sqlite3_column_bytes(s, c));
        return v;
    }
    static void bind(sqlite3_stmt *s, int index, const Value &v)
    {
        switch (v.type) {
        case SQLITE_INTEGER: sqlite3_bind_int64(s, index, v.i); break;
        case SQLITE_FLOAT: sqlite3_bind_double(s, index, v.d); break;
        case SQLITE_TEXT: sqlite3_bind_text(s, index, v.s.constData(), int(v.s.size()), SQLITE_STATIC); break;
        case SQLITE_BLOB: sqlite3_bind_blob(s, index, v.s.constData(), int(v.s.size()), SQLITE_STATIC); break;
        default: sqlite3_bind_null(s, index); break;
        }
    }
    void step(sqlite3_stmt *s)
    {
        if (sqlite3_step(s) != SQLITE_DONE)
            qFatal("raw: %s", sqlite3_errmsg(m_db));
        sqlite3_reset(s);
    }

    // The rows above the rowid: read, deleted, then inserted again, timed.
    double reinsert(const std::string &table, sqlite3_int64 above, qint64 *rows)
    {
        const QList<QByteArray> cols = columns(table);
        std::vector<Value> values;
        {
            sqlite3_stmt *s = prepare(QByteArray("SELECT ") + cols.join(',') + " FROM " + table.c_str()
                                      + " WHERE rowid > " + QByteArray::number(above) + " ORDER BY rowid");
            while (sqlite3_step(s) == SQLITE_ROW)
                for (int c = 0; c < cols.size(); ++c)
                    values.push_back(read(s, c));
            sqlite3_finalize(s);
        }
        exec(QByteArray("DELETE FROM " + QByteArray(table.c_str()) + " WHERE rowid > " + QByteArray::number(above)).constData());
        const qsizetype n = values.size() / qMax<qsizetype>(1, cols.size());
        *rows = n;
        QByteArray marks;
        for (int c = 0; c < cols.size(); ++c)
            marks += c ? ",?" : "?";
        QElapsedTimer t;
        t.start();
        sqlite3_stmt *ins = prepare(QByteArray("INSERT INTO ") + table.c_str() + " (" + cols.join(',') + ") VALUES (" + marks + ")");
        exec("BEGIN");
        for (qsizetype r = 0; r < n; ++r) {
            for (int c = 0; c < cols.size(); ++c)
                bind(ins, c + 1, values[size_t(r * cols.size() + c)]);
            step(ins);
            if ((r + 1) % m_batch == 0) {
                exec("COMMIT");
                exec("BEGIN");
            }
        }
        exec("COMMIT");
        sqlite3_finalize(ins);
        return t.nsecsElapsed() / 1e9;
    }

    // The same changes again by key, in the order they came, timed.
    double update(const std::string &table, const std::vector<sqlite3_int64> &rowids, bool *known)
    {
        QByteArray set, key;
        QList<QByteArray> cols;
        if (table == "MAIN") {
            cols = {"SOFT_VAL", "HARD_VAL", "HARD_DATE_TIME", "QUALITY", "TMA"};
            set = "SOFT_VAL = ?1, HARD_VAL = ?2, HARD_DATE_TIME = ?3, QUALITY = ?4";
            key = "TMA = ?5";
        } else if (table == "C_POINTS_PARAMETERS") {
            cols = {"PAR_DATE_TIME", "RAW_VALUE", "ID_PC", "ID_PARAMETERS"};
            set = "PAR_DATE_TIME = ?1, RAW_VALUE = ?2";
            key = "ID_PC = ?3 AND ID_PARAMETERS = ?4";
        } else if (table == "C_POINTS_COUNTS") {
            cols = {"PAR_DATE_TIME_C", "ID_PC"};
            set = "PAR_DATE_TIME_C = ?1";
            key = "ID_PC = ?2";
        } else {
            *known = false;
            return 0;
        }
        *known = true;
        std::map<sqlite3_int64, std::vector<Value>> rows;
        {
            sqlite3_stmt *s = prepare(QByteArray("SELECT ") + cols.join(',') + " FROM " + table.c_str() + " WHERE rowid = ?");
            for (sqlite3_int64 id : rowids) {
                if (rows.count(id))
                    continue;
                sqlite3_bind_int64(s, 1, id);
                std::vector<Value> v;
                if (sqlite3_step(s) == SQLITE_ROW)
                    for (int c = 0; c < cols.size(); ++c)
                        v.push_back(read(s, c));
                sqlite3_reset(s);
                rows.emplace(id, std::move(v));
            }
            sqlite3_finalize(s);
        }
        std::vector<const std::vector<Value> *> order;
        order.reserve(rowids.size());
        for (sqlite3_int64 id : rowids)
            order.push_back(&rows[id]);
        QElapsedTimer t;
        t.start();
        sqlite3_stmt *up = prepare(QByteArray("UPDATE ") + table.c_str() + " SET " + set + " WHERE " + key);
        exec("BEGIN");
        for (size_t r = 0; r < order.size(); ++r) {
            const std::vector<Value> &v = *order[r];
            for (size_t c = 0; c < v.size(); ++c)
                bind(up, int(c + 1), v[c]);
            step(up);
            if ((r + 1) % size_t(m_batch) == 0) {
                exec("COMMIT");
                exec("BEGIN");
            }
        }
        exec("COMMIT");
        sqlite3_finalize(up);
        return t.nsecsElapsed() / 1e9;
    }

private:
    sqlite3 *m_db = nullptr;
    int m_batch;
};

// ------------------------------------------------------------ one measured run

struct Group {
    QString name;
    qint64 rows = 0;
    double rawSeconds = 0;
};

void report(const char *title, double simSeconds, qint64 commits, const std::vector<Group> &groups)
{
    qint64 rows = 0;
    double raw = 0;
    std::printf("\n%s\n  %-34s %12s %10s %12s\n", title, "raw side, per table group", "rows", "seconds", "rows/s");
    for (const Group &g : groups) {
        rows += g.rows;
        raw += g.rawSeconds;
        std::printf("  %-34s %12lld %10.2f %12.0f\n", qPrintable(g.name), static_cast<long long>(g.rows), g.rawSeconds,
                    g.rawSeconds > 0 ? g.rows / g.rawSeconds : 0.0);
    }
    const double simRate = simSeconds > 0 ? rows / simSeconds : 0.0;
    const double rawRate = raw > 0 ? rows / raw : 0.0;
    std::printf("  %-34s %12lld %10.2f %12.0f\n", "raw, all", static_cast<long long>(rows), raw, rawRate);
    std::printf("  %-34s %12lld %10.2f %12.0f   (%lld commits, %.0f rows per commit)\n", "simulator, all",
                static_cast<long long>(rows), simSeconds, simRate, static_cast<long long>(commits),
                commits ? double(rows) / commits : 0.0);
    std::printf("  ratio simulator / raw (rows/s):    %.2f%s\n", rawRate > 0 ? simRate / rawRate : 0.0,
                rawRate > 0 && simRate / rawRate < 0.5 ? "  under 0.5" : "");
    std::fflush(stdout);
}

// Runs work with the recorder on; then the raw side writes the same rows.
template <typename Work>
void measure(const char *title, db::Session &session, const QString &file, int batch, Work &&work)
{
    std::map<std::string, sqlite3_int64> before;
    {
        Raw raw(file, batch);
        for (const std::string &t : raw.tables())
            before[t] = raw.maxRowid(t);
    }
    g_rec.clear();
    g_rec.on = true;
    QElapsedTimer t;
    t.start();
    work();
    const double simSeconds = t.nsecsElapsed() / 1e9;
    g_rec.on = false;
    if (session.inTransaction())
        session.commit();
    session.logOff();   // the raw connection alone on the file

    Raw raw(file, batch);
    std::map<QString, Group> groups;
    auto groupOf = [](const std::string &table) -> QString {
        const QString t = QString::fromStdString(table);
        if (t == QLatin1String("C_POINTS_STAT")) return QStringLiteral("exchanges (C_POINTS_STAT)");
        if (t == QLatin1String("C_HOUR_RAW")) return QStringLiteral("readings (C_HOUR_RAW)");
        if (t == QLatin1String("HOUR_REP")) return QStringLiteral("statement (HOUR_REP)");
        if (t.startsWith(QLatin1String("BASE_"))) return QStringLiteral("samples (BASE_nnn)");
        return QStringLiteral("other inserts (") + t + QLatin1Char(')');
    };
    for (const TableLog &log : g_rec.tables) {
        if (log.inserts > 0) {
            qint64 rows = 0;
            const double s = raw.reinsert(log.name, before.count(log.name) ? before[log.name] : 0, &rows);
            if (rows != log.inserts)
                std::fprintf(stderr, "%s: %lld rows above the old maximum, %lld inserts seen\n", log.name.c_str(),
                             static_cast<long long>(rows), static_cast<long long>(log.inserts));
            Group &g = groups[groupOf(log.name)];
            g.name = groupOf(log.name);
            g.rows += rows;
            g.rawSeconds += s;
        }
        if (!log.updated.empty()) {
            bool known = false;
            const double s = raw.update(log.name, log.updated, &known);
            const QString name = QStringLiteral("updates (") + QString::fromStdString(log.name) + QLatin1Char(')');
            if (!known) {
                std::fprintf(stderr, "%s: %zu updates not repeated on the raw side\n", log.name.c_str(), log.updated.size());
                continue;
            }
            Group &g = groups[name];
            g.name = name;
            g.rows += qint64(log.updated.size());
            g.rawSeconds += s;
        }
    }
    std::vector<Group> list;
    for (const auto &g : groups)
        list.push_back(g.second);
    report(title, simSeconds, g_rec.commits, list);
    session.logOn();
    db::setSqliteCacheSize(session, sim::RunnerOptions().cacheKb);
}

int envInt(const char *name, int fallback)
{
    const QByteArray v = qgetenv(name);
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok && n > 0 ? n : fallback;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(onOpen));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    server::registerStandIns();
    const QString source = qEnvironmentVariable("ZOLV_BENCH_DB");
    if (source.isEmpty() || !QFileInfo::exists(source)) {
        std::fprintf(stderr, "ZOLV_BENCH_DB must name a demonstration database (zolvdb demo FILE --scale N)\n");
        return 1;
    }
    const int batch = envInt("ZOLV_SIM_RAW_BATCH", 5000);
    const QByteArray linksEnv = qgetenv("ZOLV_SIM_LINKS");
    const bool allLinks = linksEnv == "all";
    const int backfillLinks = allLinks ? 0 : envInt("ZOLV_SIM_LINKS", 2000);

    QTemporaryDir dir(qEnvironmentVariable("ZOLV_BENCH_TMP", QStringLiteral("/tmp")) + QStringLiteral("/zolv-bench-sim-XXXXXX"));
    const QString file = QDir(dir.path()).filePath(QStringLiteral("sim.db"));
    {
        // a consistent copy: the journal of the source folded in first
        db::Session s;
        db::setLogonTarget(s, source);
        s.logOn();
        db::Query q(&s);
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM NAME_CP"));
        q.execute();
        q.close();
        s.logOff();
        std::fprintf(stderr, "copying %s ...\n", qPrintable(source));
        if (!QFile::copy(source, file))
            qFatal("cannot copy %s", qPrintable(source));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    }

    db::Session session;
    db::setLogonTarget(session, file);
    session.logOn();
    db::setSqliteCacheSize(session, sim::RunnerOptions().cacheKb);   // as the polling program does
    sim::Options options;
    options.serverNumber = 1;
    options.liveness = false;
    options.backfillDays = 1;
    options.stepBudgetMs = 1 << 30;
    sim::PollingSimulator simulator(session, options);
    QElapsedTimer t;
    t.start();
    simulator.loadConfiguration();
    session.commit();
    const int links = simulator.deviceLinkCount();
    std::printf("%s: server 1 polls %d device links; configuration read in %.1f s\n", qPrintable(source), links,
                t.nsecsElapsed() / 1e9);
    const QDateTime now = QDateTime::currentDateTime();

    // (a) the first exchange with N links: a day's backfill
    const int n = allLinks ? links : qMin(backfillLinks, links);
    char title[200];
    std::snprintf(title, sizeof title, "backfill: a day for %d device links of server 1", n);
    measure(title, session, file, batch, [&] { simulator.pollDevices(now, n); });

    // (b) every link with its hours read: the steady state
    {
        db::Query q(&session);
        q.setSql(QStringLiteral("UPDATE C_POINTS_PARAMETERS SET PAR_DATE_TIME = :DT WHERE PAR_DATE_TIME IS NULL"));
        q.declareVariable(QStringLiteral("DT"), db::VarType::Date);
        q.setVariable(QStringLiteral("DT"), QDateTime(now.date(), QTime(now.time().hour(), 0)));
        q.execute();
        session.commit();
    }
    const int cycle = qMin(envInt("ZOLV_SIM_CYCLE_LINKS", links), links);
    std::snprintf(title, sizeof title, "cycle: %d device links of server 1, hours already read", cycle);
    measure(title, session, file, batch, [&] {
        for (int done = 0; done < cycle;)   // a step ends where a pass does
            done += simulator.pollDevices(now, cycle - done);
    });
    const sim::Stats &s = simulator.stats();
    std::printf("\nsimulator: %lld exchanges, %lld hourly values, %lld statement rows, %lld samples, %lld signal updates, "
                "%lld errors\n",
                static_cast<long long>(s.exchanges), static_cast<long long>(s.hourValues),
                static_cast<long long>(s.statementRows), static_cast<long long>(s.archiveRows),
                static_cast<long long>(s.signalUpdates), static_cast<long long>(s.errors));
    session.logOff();
    benchmark::Shutdown();
    return 0;
}
