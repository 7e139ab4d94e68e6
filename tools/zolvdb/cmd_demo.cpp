// zolvdb demo DB [--scale N] [--password P | --password-stdin] [--no-raw]
//
// Creates DB (an SQLite file or a PostgreSQL database) with the schema when it has none and fills it with the
// demonstration installation (demo/). The demo users' password is a
// documented demo setting ("demo" unless given). --password-stdin reads it
// from the first line of the standard input, so that it appears in no
// process list; a password given that way is not printed either.
//
// Rows are written with prepared statements, one transaction per batch of
// 100,000 rows, with the progress on the terminal. Into an SQLite file the
// same rows are also written by the bare sqlite3 library into a scratch file
// next to it (deleted afterwards), and both rates are printed; --no-raw
// leaves that out.

#include "platform/db/db.h"
#include "schema/schema.h"
#include "demo/demo.h"

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringList>
#include <QtCore/QTextStream>

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// The same rows through the bare sqlite3 library: one prepared statement per
// table, the values bound as the client's SQLite layer stores them.
class RawSqliteSink : public demo::RowSink {
public:
    explicit RawSqliteSink(const QString &path) : m_path(path)
    {
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        db::Session s;
        db::setLogonTarget(s, path, true);
        s.logOn();
        schema::createSchema(s);
        s.logOff();
        // The file was created just above by the client's own session with the schema, so it is
        // opened read-write without the create flag; the schema step must therefore come first.
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw db::DbError(QStringLiteral("cannot open ") + path);
        // WAL with synchronous NORMAL keeps the comparison close to the client's settings, and the
        // trailing BEGIN opens the first batch that commit() closes and reopens.
        sqlite3_exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; BEGIN", nullptr, nullptr, nullptr);
    }
    // Statements are finalized before sqlite3_close_v2 so the connection really closes instead of
    // lingering as a zombie; only then are the scratch file and its -wal and -shm companions
    // deleted.
    ~RawSqliteSink() override
    {
        for (const Statement &st : m_statements)
            sqlite3_finalize(st.stmt);
        sqlite3_close_v2(m_db);
        QFile::remove(m_path);
        QFile::remove(m_path + QStringLiteral("-wal"));
        QFile::remove(m_path + QStringLiteral("-shm"));
    }
    // Returns the statement's index in m_statements, which row() takes as its handle; the types
    // list, one per placeholder, later decides how each value is bound.
    int prepare(const QString &sql, const QList<db::VarType> &types) override
    {
        Statement st;
        st.types = types;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v3(m_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &st.stmt, nullptr)
            != SQLITE_OK)
            throw db::DbError(QString::fromUtf8(sqlite3_errmsg(m_db)), sql);
        m_statements.push_back(st);
        return int(m_statements.size()) - 1;
    }
    // Binds every placeholder by position (SQLite counts from 1), then steps once; only the time
    // spent inside row() and commit() is added to m_seconds, so generating rows is not counted
    // here.
    void row(int statement, const QVariantList &values) override
    {
        const auto t0 = std::chrono::steady_clock::now();
        const Statement &st = m_statements[size_t(statement)];
        for (int i = 0; i < st.types.size(); ++i) {
            // Values missing at the end of the list are bound as NULL, e.g. three types with two
            // values leave parameter 3 NULL.
            const QVariant v = i < values.size() ? values.at(i) : QVariant();
            if (v.isNull()) {
                sqlite3_bind_null(st.stmt, i + 1);
                continue;
            }
            switch (st.types.at(i)) {
            case db::VarType::Integer:
                sqlite3_bind_int64(st.stmt, i + 1, v.toLongLong());
                break;
            case db::VarType::Float:
                sqlite3_bind_double(st.stmt, i + 1, v.toDouble());
                break;
            case db::VarType::Date:
                // Dates go in as a floating day number rather than text, as the client's layer
                // stores them.
                sqlite3_bind_double(st.stmt, i + 1, db::toDayNumber(v.toDateTime()));
                break;
            case db::VarType::String: {
                const QByteArray u = v.toString().toUtf8();
                // An empty string is stored as NULL, not as a zero-length text.
                if (u.isEmpty())
                    sqlite3_bind_null(st.stmt, i + 1);
                else
                    sqlite3_bind_text(st.stmt, i + 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        const int rc = sqlite3_step(st.stmt);
        // Resetting before the result check leaves the statement reusable for the next row even
        // when this step failed.
        sqlite3_reset(st.stmt);
        if (rc != SQLITE_DONE)
            throw db::DbError(QStringLiteral("raw insert: ") + QString::fromUtf8(sqlite3_errmsg(m_db)));
        ++m_rows;
        m_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    void commit() override
    {
        const auto t0 = std::chrono::steady_clock::now();
        // One call ends the batch and starts the next, so the sink is always inside a transaction
        // between commits.
        sqlite3_exec(m_db, "COMMIT; BEGIN", nullptr, nullptr, nullptr);
        m_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    double seconds() const { return m_seconds; }
    qint64 rows() const { return m_rows; }

private:
    struct Statement {
        sqlite3_stmt *stmt = nullptr;
        QList<db::VarType> types;
    };
    QString m_path;
    sqlite3 *m_db = nullptr;
    std::vector<Statement> m_statements;
    // Seconds spent in the bare library only, subtracted later from the build time.
    double m_seconds = 0;
    qint64 m_rows = 0;
};

} // namespace

// Returns 2 on any argument error and 0 after a build; database errors thrown by the session or
// the demo are not caught here.
int zolvdbDemo(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    auto usage = [&] {
        err << "usage: zolvdb demo DB [--scale N] [--password P | --password-stdin]\n";
        return 2;
    };
    QString file;
    demo::Options options;
    bool passwordFromStdin = false;
    bool raw = true;
    // An option that needs a value only matches when one follows, so "demo a.db --scale" falls
    // through to the "--" branch and prints the usage.
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        if (a == QLatin1String("--scale") && i + 1 < args.size()) {
            bool ok = false;
            // The pre-increment consumes the value so the loop does not read it again as the file
            // name.
            options.scale = args.at(++i).toInt(&ok);
            if (!ok || options.scale < 1 || options.scale > demo::MaxScale) {
                err << "zolvdb demo: the scale is a number from 1 to " << demo::MaxScale << "\n";
                return 2;
            }
        } else if (a == QLatin1String("--password") && i + 1 < args.size()) {
            options.password = args.at(++i);
            if (options.password.isEmpty())
                return usage();
        } else if (a == QLatin1String("--no-raw")) {
            raw = false;
        } else if (a == QLatin1String("--password-stdin")) {
            QTextStream in(stdin);
            // Only the first line is taken; an empty line is refused rather than falling back to
            // the default password.
            options.password = in.readLine();
            passwordFromStdin = true;
            if (options.password.isEmpty()) {
                err << "zolvdb demo: no password on the standard input\n";
                return 2;
            }
        } else if (a.startsWith(QLatin1String("--")) || !file.isEmpty()) {
            return usage();
        } else {
            file = a;
        }
    }
    if (file.isEmpty())
        return usage();

    QElapsedTimer timer;
    timer.start();
    db::Session session;
    db::setLogonTarget(session, file, true);
    session.logOn();
    // An existing schema is reused as it stands, and only a database without one gets it created.
    if (!schema::hasSchema(session)) {
        schema::createSchema(session);
        out << "schema created in " << file << "\n";
    }
    std::unique_ptr<RawSqliteSink> sink;
    // The raw comparison is only possible for SQLite files; the scratch file sits next to DB, e.g.
    // /tmp/x.db gives /tmp/x.db.raw-compare.
    if (raw && !db::isPostgresName(file)) {
        sink = std::make_unique<RawSqliteSink>(QFileInfo(file).absoluteFilePath() + QStringLiteral(".raw-compare"));
        options.sink = sink.get();
    }
    options.batchRows = 100000;
    // Progress is drawn only when stderr is a terminal, since it rewrites one line with a carriage
    // return.
    const bool terminal = isatty(fileno(stderr));
    QElapsedTimer shown;
    shown.start();
    if (terminal)
        options.progress = [&](const demo::Progress &p) {
            // Reports are throttled to one per 200 ms, but the last one, with all substations
            // done, always prints and ends the line.
            if (shown.elapsed() < 200 && p.substationsDone < p.substations)
                return;
            shown.restart();
            const double s = timer.elapsed() / 1000.0;
            std::fprintf(stderr, "\r  substations %d/%d, %lld rows, %.0f s   ", p.substationsDone, p.substations,
                         static_cast<long long>(p.rows), s);
            if (p.substationsDone == p.substations)
                std::fputc('\n', stderr);
            std::fflush(stderr);
        };
    QElapsedTimer built;
    built.start();
    // The raw writes happen inside this call, so buildSeconds includes the sink's time.
    const demo::Summary sum = demo::buildDemo(session, options);
    const double buildSeconds = built.elapsed() / 1000.0;
    session.logOff();
    const double seconds = timer.elapsed() / 1000.0;
    for (const auto &row : sum.rows)
        out << QStringLiteral("  %1 %2\n").arg(row.first, -26).arg(row.second, 9);
    out << "demo installation (scale " << options.scale << "): " << sum.substations << " substations, "
        << sum.points << " metering points, " << sum.signalCount << " signals, " << sum.totalRows << " rows in "
        << QString::number(seconds, 'f', 1) << " s\n";
    if (sink) {
        // the demo's own time is the build without the raw writes made in between
        const double own = buildSeconds - sink->seconds();
        const double rate = own > 0 ? sum.totalRows / own : 0;
        const double rawRate = sink->seconds() > 0 ? sink->rows() / sink->seconds() : 0;
        out << QStringLiteral("rows per second: demo %1 (%2 s for %3 rows, generating them included), "
                              "raw sqlite3 insert of the same rows %4 (%5 s); demo/raw %6\n")
                   .arg(rate, 0, 'f', 0)
                   .arg(own, 0, 'f', 1)
                   .arg(sum.totalRows)
                   .arg(rawRate, 0, 'f', 0)
                   .arg(sink->seconds(), 0, 'f', 1)
                   .arg(rawRate > 0 ? rate / rawRate : 0, 0, 'f', 2);
        // Resetting destroys the sink now, deleting the scratch file before the closing message.
        sink.reset();
    }
    // A password read from the standard input is never echoed, so the example logon line is only
    // printed for the demo or command-line password.
    if (passwordFromStdin)
        out << "log in as " << sum.adminName << " with the password given on the standard input (every demo "
            << "user has it)\n";
    else
        out << "log in as " << sum.adminName << " with the demo password \"" << sum.password
            << "\" (every demo user has it), e.g. zolv " << sum.adminName << "/" << sum.password
            << "@" << (db::isPostgresName(file) ? file : QStringLiteral("sqlite:") + QFileInfo(file).fileName()) << "\n";
    return 0;
}
