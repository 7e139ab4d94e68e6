// The embedded backend: one raw sqlite3 connection per session, Oracle's
// dialect translated (dialect.cpp), Oracle's functions registered
// (sqlfunctions.cpp), Oracle's transaction model on top of WAL.

#include "platform/db/backend.h"
#include "platform/db/cachesize.h"
#include "platform/db/dialect.h"
#include "platform/db/sqlfunctions.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <QtCore/QThread>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <unordered_map>
#include <optional>

namespace db {

namespace {

// How long busyHandler keeps retrying a locked file before SQLite returns SQLITE_BUSY, which
// sqliteError reports as ORA-00054.
constexpr int kBusyTimeoutMs = 15000;

// A null C string, such as a missing message or declared type, becomes a null QString.
QString utf8(const char *s) { return s ? QString::fromUtf8(s) : QString(); }

// SQLite's message with the Oracle error code the client would have seen.
DbError sqliteError(sqlite3 *db, int rc, const QString &statement)
{
    // Without a connection, as after a failed open, the message and code come from the result code
    // alone.
    const QString msg = db ? utf8(sqlite3_errmsg(db)) : utf8(sqlite3_errstr(rc));
    const int ext = db ? sqlite3_extended_errcode(db) : rc;
    // Messages that already start with an ORA code come from the registered functions or routines
    // through sqlite3_result_error, and they are kept. The five characters after "ORA-" give the
    // code, so "ORA-01722: ..." gives 1722.
    if (msg.startsWith(QLatin1String("ORA-")))
        return DbError(msg, statement, msg.mid(4, 5).toInt());
    int code = 0;
    QString text;
    // Extended codes are tested first so that primary-key and unique violations can be told apart
    // from NOT NULL and other constraint failures. The later tests use the primary code, which is
    // the low byte, or the message text.
    if (ext == SQLITE_CONSTRAINT_PRIMARYKEY || ext == SQLITE_CONSTRAINT_UNIQUE) { code = 1; text = QStringLiteral("unique constraint violated"); }
    else if (ext == SQLITE_CONSTRAINT_NOTNULL) { code = 1400; text = QStringLiteral("cannot insert NULL"); }
    else if ((rc & 0xff) == SQLITE_CONSTRAINT) { code = 2290; text = QStringLiteral("check constraint violated"); }
    else if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) { code = 54; text = QStringLiteral("resource busy"); }
    else if ((rc & 0xff) == SQLITE_NOTADB) { code = 12154; text = QStringLiteral("not a database"); }
    else if (msg.startsWith(QLatin1String("no such table"))) { code = 942; text = QStringLiteral("table or view does not exist"); }
    else if (msg.startsWith(QLatin1String("no such column"))) { code = 904; text = QStringLiteral("invalid identifier"); }
    else if (msg.startsWith(QLatin1String("no such function"))) { code = 904; text = QStringLiteral("invalid identifier"); }
    else if (msg.contains(QLatin1String("syntax error"))) { code = 900; text = QStringLiteral("invalid SQL statement"); }
    else if (msg.contains(QLatin1String("already exists"))) { code = 955; text = QStringLiteral("name is already used by an existing object"); }
    else { code = 604; text = QStringLiteral("error occurred at recursive SQL level 1"); }
    // The code is padded to five digits and SQLite's message is appended. A missing table T gives
    // "ORA-00942: table or view does not exist: no such table: T".
    return DbError(QStringLiteral("ORA-%1: %2: %3").arg(code, 5, 10, QLatin1Char('0')).arg(text, msg), statement, code);
}

// One column value copied out of a statement for a buffered row. type says which of i, d or t
// holds it, and t holds text and blob bytes alike.
struct Cell {
    int type = SQLITE_NULL;
    qint64 i = 0;
    double d = 0;
    QByteArray t;
};

class SqliteBackend;

// A prepared statement in the backend's pool. inUse marks it as held by a cursor or a running
// call, so statement() prepares a second copy of the same SQL instead of sharing it.
struct StmtEntry {
    sqlite3_stmt *stmt = nullptr;
    bool inUse = false;
    std::vector<QString> params;        // index-1 -> upper-case name without ':'
    // Column names and date flags are worked out once, when the statement is prepared, and copied
    // into each cursor by start().
    QStringList names;
    std::vector<uint8_t> dateCols;
};

// Reads rows live from its statement until bufferRest copies the remaining rows into memory.
// m_entry is null whenever the statement has been handed back to the pool.
class SqliteCursor final : public Cursor {
public:
    SqliteCursor(SqliteBackend *be, StmtEntry *entry, bool select, const QString &text)
        : m_be(be), m_entry(entry), m_select(select), m_text(text) {}
    ~SqliteCursor() override { release(); }

    bool isSelect() const override { return m_select; }
    bool eof() const override { return m_eof; }
    void next() override;
    int rowsAffected() const override { return m_changes; }
    int columnCount() const override { return int(m_names.size()); }
    QString columnName(int i) const override { return m_names.at(i); }
    bool columnIsDate(int i) const override { return m_dateCols[size_t(i)] != 0; }
    bool isNull(int i) const override { return type(i) == SQLITE_NULL; }
    QVariant value(int i) const override;
    QString asString(int i) const override;
    qint64 asInteger(int i) const override;
    double asFloat(int i) const override;
    QHash<QString, QVariant> outValues() const override { return m_out; }

    void start();                  // first step
    void bufferRest();             // keeps the rows in memory and frees the statement
    void release();
    // True only while sqlite3_step runs. If a routine called during that step reaches
    // detachCursors, bufferRest then leaves this cursor's statement alone.
    bool stepping = false;
    // Values assigned by a block's calls, keyed by target name and read through outValues.
    QHash<QString, QVariant> m_out;

private:
    // Every reader switches on m_buffered. A buffered cursor reads m_row, and a live cursor reads
    // its statement's current row.
    int type(int i) const
    {
        if (m_buffered) return m_row[size_t(i)].type;
        return sqlite3_column_type(m_entry->stmt, i);
    }
    // Used only for integer and float columns. A buffered cell converts the way SQLite's own
    // accessors do: an integer becomes a double, and a double is truncated to an integer.
    double dbl(int i) const { return m_buffered ? (m_row[size_t(i)].type == SQLITE_INTEGER ? double(m_row[size_t(i)].i) : m_row[size_t(i)].d) : sqlite3_column_double(m_entry->stmt, i); }
    qint64 i64(int i) const { return m_buffered ? (m_row[size_t(i)].type == SQLITE_INTEGER ? m_row[size_t(i)].i : qint64(m_row[size_t(i)].d)) : sqlite3_column_int64(m_entry->stmt, i); }
    QString text(int i) const
    {
        if (m_buffered) return QString::fromUtf8(m_row[size_t(i)].t);
        const char *p = reinterpret_cast<const char *>(sqlite3_column_text(m_entry->stmt, i));
        return QString::fromUtf8(p, sqlite3_column_bytes(m_entry->stmt, i));
    }
    void step();

    friend class SqliteBackend;
    SqliteBackend *m_be;
    StmtEntry *m_entry;
    bool m_select;
    QString m_text;
    // Starts true and stays true for cursors that never step, such as COMMIT, ROLLBACK, blocks and
    // DDL.
    bool m_eof = true;
    int m_changes = 0;
    QStringList m_names;
    std::vector<uint8_t> m_dateCols;
    bool m_buffered = false;
    // The rows after the current one, consumed from the front by next().
    std::deque<std::vector<Cell>> m_rows;
    std::vector<Cell> m_row;
};

// One per session. It owns the connection, the translation caches, the pool of prepared statements
// and the list of open cursors, and it tracks its own transaction in m_inTx. As SchemaInfo it
// answers the translator's questions about tables and columns.
class SqliteBackend final : public Backend, public dialect::SchemaInfo {
public:
    SqliteBackend(Session *session, sqlite3 *db) : m_session(session), m_db(db) {}
    ~SqliteBackend() override
    {
        // The order matters: cursors are buffered and release their statements first, then every
        // statement is finalized, statistics are refreshed while the connection is still open, and
        // the connection is closed last.
        detachCursors();
        for (auto &[sql, list] : m_stmts)
            for (auto &e : list) sqlite3_finalize(e->stmt);
        m_stmts.clear();
        refreshPlannerStatistics();
        sqlite3_close_v2(m_db);
    }

    QString name() const override { return QStringLiteral("sqlite"); }
    QString declaredType(const QString &table, const QString &column) override
    {
        // Returns the declared type upper-cased, or an empty string for an unknown table or
        // column.
        const QHash<QString, QString> *cols = tableColumns(table.toUpper());
        return cols ? cols->value(column.toUpper()) : QString();
    }

    void commit() override
    {
        // Outside m_inTx each statement has already committed under SQLite's autocommit, so there
        // is nothing to do.
        if (!m_inTx) return;
        if (sqlite3_get_autocommit(m_db)) {   // SQLite rolled the transaction back after an error
            m_inTx = false;
            // m_inTx is cleared before the throw, so the next write starts a fresh transaction.
            throw DbError(QStringLiteral("ORA-00603: the transaction was rolled back by the database after an error"),
                          QStringLiteral("COMMIT"), 603);
        }
        exec("COMMIT", QStringLiteral("COMMIT"));
        m_inTx = false;
    }

    void rollback() override
    {
        if (!m_inTx) return;
        // Open cursors first move their remaining rows into memory, before the transaction they
        // read in ends.
        detachCursors();
        // m_inTx is cleared before the ROLLBACK, so the backend is out of its transaction even if
        // the ROLLBACK throws.
        m_inTx = false;
        if (sqlite3_get_autocommit(m_db))   // SQLite already rolled back (disk full, I/O error)
            return;
        exec("ROLLBACK", QStringLiteral("ROLLBACK"));
    }

    bool inTransaction() const override { return m_inTx; }

    std::unique_ptr<Cursor> execute(const QString &text, const std::vector<BindValue> &binds) override;
    void prepare(const QString &text) override;
    QVariant callRoutine(const QString &name, const QVariantList &args, bool function) override;
    QString translate(const QString &text) override
    {
        // The shared pointer keeps the translation alive even if the cache is cleared. For a block
        // the calls' SQL is joined, so two calls give "sql1;\nsql2".
        const auto trp = translation(text);
        const dialect::Translation &tr = *trp;
        if (tr.kind == dialect::StatementKind::Block) {
            QStringList parts;
            for (const auto &c : tr.calls) parts << c.sql;
            return parts.join(QLatin1String(";\n"));
        }
        return tr.sql;
    }

    // SchemaInfo
    const QHash<QString, QString> *tableColumns(const QString &upperTable) override;
    bool isColumnName(const QString &upperName) override;

    void beginWrite(const QString &statement);
    void detachCursors();
    void exec(const char *sql, const QString &statement);
    void refreshPlannerStatistics();
    void releaseEntry(StmtEntry *e);
    // Removes every entry for c from the open list; release() calls it when a cursor gives up its
    // statement.
    void forget(SqliteCursor *c) { m_open.erase(std::remove(m_open.begin(), m_open.end(), c), m_open.end()); }
    void remember(SqliteCursor *c) { m_open.push_back(c); }
    sqlite3 *db() const { return m_db; }
    Session *session() const { return m_session; }

    // Started by busyHandler on the first retry of each wait.
    QElapsedTimer busyTimer;

private:
    std::shared_ptr<const dialect::Translation> translation(const QString &text);
    StmtEntry *statement(const QString &sql, const dialect::Translation &tr, const QString &oracleText);
    void ensureRoutines(const QStringList &routines);
    void bind(StmtEntry *e, const std::vector<BindValue> &binds, const QString &text);
    void checkSchemaVersion();
    void schemaChanged();

    Session *m_session;
    sqlite3 *m_db;
    // True from the first write (BEGIN IMMEDIATE) until COMMIT, ROLLBACK or DDL. Reads outside it
    // run under SQLite's autocommit.
    bool m_inTx = false;
    // Cursors that still hold a statement. detachCursors buffers them before anything that needs
    // their snapshots to end.
    std::vector<SqliteCursor *> m_open;
    // The full cache keyed by statement text. It is emptied above 4000 entries or when the schema
    // version changes.
    QHash<QString, std::shared_ptr<const dialect::Translation>> m_translations;
    // The last translations by the address of their text: a query that runs
    // the same statement again passes the same shared text, which then needs
    // no hashing. The kept text holds its address.
    struct RecentTranslation {
        QString text;
        std::shared_ptr<const dialect::Translation> tr;
    };
    std::array<RecentTranslation, 64> m_recent;
    void forgetTranslations()
    {
        m_translations.clear();
        m_recent.fill({});
    }
    // Prepared statements keyed by translated SQL. Each key has a list, because several cursors
    // may use the same SQL at once.
    std::unordered_map<QString, std::vector<std::unique_ptr<StmtEntry>>> m_stmts;
    // The count across all lists; above 2000, statement() finalizes every idle statement.
    int m_stmtCount = 0;
    // Column name to declared type for each upper-case table, filled lazily by tableColumns.
    QHash<QString, QHash<QString, QString>> m_tables;
    // Every column name of every table and view, built on the first isColumnName call and dropped
    // when the schema changes.
    std::optional<QSet<QString>> m_allColumns;
    // Upper-case names of routines already created as SQL functions on this connection.
    QSet<QString> m_routinesRegistered;
    int m_schemaVersion = -1;
};

// ---------------------------------------------------------------- cursor

void SqliteCursor::start()
{
    // The column information is copied so that the cursor can still describe its columns after
    // handing its statement back.
    m_names = m_entry->names;
    m_dateCols = m_entry->dateCols;
    // The cursor is registered before its first step. A detachCursors during that step finds it
    // but skips it, because stepping is set.
    m_be->remember(this);
    step();
    // A write has done all its work in the first step. The change count is read before release
    // resets the statement.
    if (!m_select) {
        m_changes = sqlite3_changes(m_be->db());
        release();
    }
}

void SqliteCursor::step()
{
    stepping = true;
    const int rc = sqlite3_step(m_entry->stmt);
    stepping = false;
    if (rc == SQLITE_ROW) {
        m_eof = false;
        return;
    }
    m_eof = true;
    // A SELECT that reaches its end hands the statement back at once, so a drained cursor holds no
    // read snapshot.
    if (rc == SQLITE_DONE) {
        if (m_select) release();
        return;
    }
    // The error is built from the connection before the statement is handed back, and thrown
    // afterwards, so a failed cursor holds no statement.
    DbError err = sqliteError(m_be->db(), rc, m_text);
    release();
    throw err;
}

void SqliteCursor::next()
{
    if (m_eof) return;
    // A buffered cursor pops the next copied row. Once m_rows is empty, the following next() sets
    // eof and clears the current row.
    if (m_buffered) {
        if (m_rows.empty()) {
            m_eof = true;
            m_row.clear();
            return;
        }
        m_row = std::move(m_rows.front());
        m_rows.pop_front();
        return;
    }
    step();
}

void SqliteCursor::bufferRest()
{
    // Nothing is done for a cursor without a statement, for one already buffered, or for one whose
    // step is still running.
    if (!m_entry || m_buffered || stepping) return;
    sqlite3_stmt *st = m_entry->stmt;
    const int n = int(m_names.size());
    // Copies the current row: integers and floats by value, blobs as bytes, and every other
    // non-NULL type as UTF-8 text.
    auto grab = [&]() {
        std::vector<Cell> row(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            Cell &c = row[size_t(i)];
            c.type = sqlite3_column_type(st, i);
            if (c.type == SQLITE_INTEGER) c.i = sqlite3_column_int64(st, i);
            else if (c.type == SQLITE_FLOAT) c.d = sqlite3_column_double(st, i);
            else if (c.type == SQLITE_BLOB) {
                c.t = QByteArray(reinterpret_cast<const char *>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
            } else if (c.type != SQLITE_NULL) {
                c.type = SQLITE_TEXT;
                c.t = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
            }
        }
        return row;
    };
    // At eof only the flag changes. Otherwise the current row goes to m_row, and the rest are
    // stepped through into m_rows until the step no longer returns a row.
    if (!m_eof) {
        m_row = grab();
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            m_rows.push_back(grab());
    }
    // m_buffered is set before release, so release does not force eof, and next() goes on reading
    // from memory.
    m_buffered = true;
    release();
}

void SqliteCursor::release()
{
    // Hands the statement back to the pool (reset and unbound) and drops the cursor from the open
    // list. A live cursor that still had rows is cut off at eof; a buffered one keeps its rows.
    if (!m_entry) return;
    m_be->releaseEntry(m_entry);
    m_entry = nullptr;
    m_be->forget(this);
    if (!m_eof && !m_buffered) m_eof = true;
}

QVariant SqliteCursor::value(int i) const
{
    switch (type(i)) {
    case SQLITE_NULL: return QVariant();
    case SQLITE_INTEGER:
        // In date columns the day number is turned into a QDateTime, whether it is stored as an
        // integer or a float.
        if (m_dateCols[size_t(i)]) return fromDayNumber(double(i64(i)));
        return QVariant(qlonglong(i64(i)));
    case SQLITE_FLOAT:
        if (m_dateCols[size_t(i)]) return fromDayNumber(dbl(i));
        return QVariant(dbl(i));
    case SQLITE_BLOB: {
        // bytes as stored (a sound, a picture)
        if (m_buffered) return m_row[size_t(i)].t;
        const char *p = reinterpret_cast<const char *>(sqlite3_column_blob(m_entry->stmt, i));
        return QByteArray(p, sqlite3_column_bytes(m_entry->stmt, i));
    }
    // Text is decoded from UTF-8.
    default: return text(i);
    }
}

QString SqliteCursor::asString(int i) const
{
    switch (type(i)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER:
        // Date columns print through formatDateTime and floats through formatNumber. Blobs fall
        // through to text(i), which decodes their bytes as UTF-8.
        if (m_dateCols[size_t(i)]) return formatDateTime(fromDayNumber(double(i64(i))));
        return QString::number(i64(i));
    case SQLITE_FLOAT:
        if (m_dateCols[size_t(i)]) return formatDateTime(fromDayNumber(dbl(i)));
        return formatNumber(dbl(i));
    default: return text(i);
    }
}

qint64 SqliteCursor::asInteger(int i) const
{
    const int t = type(i);
    if (t == SQLITE_INTEGER) return i64(i);
    // Floats round to the nearest integer, half away from zero, so 2.5 gives 3. Texts and other
    // types are left to Cursor's own conversion.
    if (t == SQLITE_FLOAT) return std::llround(dbl(i));
    return Cursor::asInteger(i);
}

double SqliteCursor::asFloat(int i) const
{
    const int t = type(i);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) return dbl(i);
    return Cursor::asFloat(i);
}

// ---------------------------------------------------------------- backend

int busyHandler(void *arg, int count)
{
    // Returning 0 makes SQLite give up with SQLITE_BUSY. count is 0 at the start of each wait, so
    // the timer restarts for every new wait.
    auto *be = static_cast<SqliteBackend *>(arg);
    if (count == 0) be->busyTimer.start();
    if (be->busyTimer.elapsed() >= kBusyTimeoutMs) return 0;
    // Sleeps 1, 2, ... 10 ms for the first ten retries and 20 ms after that, until kBusyTimeoutMs
    // has passed.
    QThread::msleep(count < 10 ? 1 + count : 20);
    return 1;
}

void SqliteBackend::exec(const char *sql, const QString &statement)
{
    char *err = nullptr;
    // Used for fixed statements such as BEGIN, COMMIT and ROLLBACK. SQLite's message string is
    // freed, and the error is rebuilt from the connection with the client's statement text.
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &err);
    if (err) sqlite3_free(err);
    if (rc != SQLITE_OK)
        throw sqliteError(m_db, rc, statement);
}

void SqliteBackend::detachCursors()
{
    // The loop runs over a copy, because bufferRest calls release and forget, which remove entries
    // from m_open.
    const std::vector<SqliteCursor *> open = m_open;
    for (SqliteCursor *c : open) c->bufferRest();
}

void SqliteBackend::beginWrite(const QString &statement)
{
    if (m_inTx) return;
    // Open reads hold a snapshot; keep their rows and end them so that the
    // write lock can be taken without a stale snapshot.
    detachCursors();
    if (!sqlite3_get_autocommit(m_db)) {   // a routine called by a running statement
        m_inTx = true;
        return;
    }
    // IMMEDIATE takes the write lock at BEGIN, so any wait for another writer happens here,
    // through busyHandler.
    exec("BEGIN IMMEDIATE", statement);
    m_inTx = true;
}

void SqliteBackend::releaseEntry(StmtEntry *e)
{
    // Reset ends the statement's run and clear_bindings drops the old values, so the next user
    // starts from nothing.
    sqlite3_reset(e->stmt);
    sqlite3_clear_bindings(e->stmt);
    e->inUse = false;
}

void SqliteBackend::checkSchemaVersion()
{
    sqlite3_stmt *st = nullptr;
    int v = -1;
    // Any connection that changes the schema changes schema_version, so a change made by another
    // program also drops the cached columns and translations. A failed read gives -1.
    if (sqlite3_prepare_v2(m_db, "PRAGMA schema_version", -1, &st, nullptr) == SQLITE_OK) {
        if (sqlite3_step(st) == SQLITE_ROW) v = sqlite3_column_int(st, 0);
    }
    sqlite3_finalize(st);
    if (v != m_schemaVersion) {
        m_schemaVersion = v;
        m_tables.clear();
        m_allColumns.reset();
        forgetTranslations();
    }
}

void SqliteBackend::schemaChanged()
{
    // Used after this connection's own DDL. Setting the version to -1 makes the next check clear
    // the caches again and record the new value.
    m_tables.clear();
    m_allColumns.reset();
    forgetTranslations();
    m_schemaVersion = -1;
}

const QHash<QString, QString> *SqliteBackend::tableColumns(const QString &upperTable)
{
    auto f = m_tables.find(upperTable);
    if (f != m_tables.end()) return &f.value();
    sqlite3_stmt *st = nullptr;
    QHash<QString, QString> cols;
    // Embedded quotes are doubled, so the name still forms a valid quoted identifier. Columns 1
    // and 2 of table_info are the column's name and its declared type.
    const QByteArray sql = "PRAGMA table_info(\"" + upperTable.toUtf8().replace('"', "\"\"") + "\")";
    if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW)
            cols.insert(utf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))).toUpper(),
                        utf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 2))).toUpper());
    }
    sqlite3_finalize(st);
    if (cols.isEmpty()) return nullptr;   // unknown tables are not remembered: another client may create them
    // The returned pointer points into m_tables and is valid only until m_tables changes.
    return &m_tables.insert(upperTable, cols).value();
}

void SqliteBackend::refreshPlannerStatistics()
{
    // SQLite's planner knows the sizes of tables and the spread of their
    // indexes only from statistics kept in the file; without them it guesses,
    // and on an installation of millions of signals a guess can walk a large
    // index where a small table would lead. PRAGMA optimize gathers them for
    // the tables this connection read that have none or have grown a lot,
    // and does nothing otherwise; the sample limit keeps it to milliseconds.
    // Done on the way out, outside any transaction, without waiting for a
    // lock another program holds; a read-only file or a busy one is simply
    // left as it is.
    if (!m_db || !sqlite3_get_autocommit(m_db) || sqlite3_db_readonly(m_db, "main") == 1)
        return;
    // The busy handler is removed so that a locked file makes these statements fail at once. In
    // this code the function runs only from the destructor.
    sqlite3_busy_handler(m_db, nullptr, nullptr);
    // A file that never had statistics gets them for every table at once:
    // statistics of some tables and a guess for the others mislead the
    // planner more than a guess for all.
    bool any = false;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT 1 FROM sqlite_master WHERE name = 'sqlite_stat1'", -1, &st, nullptr) == SQLITE_OK)
        any = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    char *err = nullptr;
    sqlite3_exec(m_db, any ? "PRAGMA analysis_limit=400; PRAGMA optimize" : "PRAGMA analysis_limit=400; ANALYZE",
                 nullptr, nullptr, &err);
    if (err) sqlite3_free(err);
}

bool SqliteBackend::isColumnName(const QString &upperName)
{
    if (!m_allColumns) {
        QSet<QString> all;
        QStringList tables;
        sqlite3_stmt *st = nullptr;
        // Tables and views whose names do not start with "sqlite_"; the escape keeps "_" literal.
        // Each is read through tableColumns, which also fills m_tables.
        if (sqlite3_prepare_v2(m_db, "SELECT name FROM sqlite_master WHERE type IN ('table','view') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                tables << utf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))).toUpper();
        sqlite3_finalize(st);
        for (const QString &t : tables)
            if (const auto *cols = tableColumns(t))
                for (auto it = cols->begin(); it != cols->end(); ++it) all.insert(it.key());
        m_allColumns = all;
    }
    return m_allColumns->contains(upperName);
}

std::shared_ptr<const dialect::Translation> SqliteBackend::translation(const QString &text)
{
    // The slot comes from the address of the text's data: the low 4 bits are shifted out and the
    // rest taken modulo 64. A hit needs the same data pointer and size, so an equal text in
    // another buffer falls through to the hash lookup.
    RecentTranslation &recent = m_recent[(quintptr(text.constData()) >> 4) % m_recent.size()];
    if (recent.tr && recent.text.constData() == text.constData() && recent.text.size() == text.size())
        return recent.tr;
    auto f = m_translations.find(text);
    if (f != m_translations.end()) {
        recent = {text, f.value()};
        return f.value();
    }
    // Only a miss in both caches reads the schema version, which may clear both caches before this
    // translation is stored.
    checkSchemaVersion();
    auto tr = std::make_shared<dialect::Translation>(dialect::translate(text, this));
    // Above 4000 entries the whole cache and the recent slots are dropped.
    if (m_translations.size() > 4000) forgetTranslations();
    m_translations.insert(text, tr);
    recent = {text, tr};
    return tr;
}

// SQLite owns it as the function's user data and deletes it through the destructor given to
// sqlite3_create_function_v2.
struct RoutineData {
    SqliteBackend *backend;
    QString name;
};

void callRoutineFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    auto *data = static_cast<RoutineData *>(sqlite3_user_data(ctx));
    QVariantList args;
    args.reserve(argc);
    // SQL values become QVariants: integers as qlonglong, floats as double, and text and blobs as
    // QString decoded from UTF-8.
    for (int i = 0; i < argc; ++i) {
        switch (sqlite3_value_type(argv[i])) {
        case SQLITE_NULL: args << QVariant(); break;
        case SQLITE_INTEGER: args << QVariant(qlonglong(sqlite3_value_int64(argv[i]))); break;
        case SQLITE_FLOAT: args << QVariant(sqlite3_value_double(argv[i])); break;
        default: args << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[i])), sqlite3_value_bytes(argv[i])); break;
        }
    }
    // The routine is looked up on every call. An unknown name becomes the SQL error ORA-06550,
    // which sqliteError keeps.
    const Routine r = findRoutine(data->name);
    if (!r) {
        const QByteArray m = QStringLiteral("ORA-06550: PLS-00201: identifier '%1' must be declared").arg(data->name).toUtf8();
        sqlite3_result_error(ctx, m.constData(), int(m.size()));
        return;
    }
    QVariant v;
    // Both kinds of exception are caught and turned into sqlite3_result_error, so nothing is
    // thrown through SQLite. A DbError keeps its own message, from which sqliteError later
    // recovers the ORA code.
    try {
        v = r(*data->backend->session(), args);
    } catch (const DbError &e) {
        const QByteArray m = e.message.toUtf8();
        sqlite3_result_error(ctx, m.constData(), int(m.size()));
        return;
    } catch (const std::exception &e) {
        const QByteArray m = QByteArray("ORA-06512: ") + e.what();
        sqlite3_result_error(ctx, m.constData(), int(m.size()));
        return;
    }
    if (v.isNull() || !v.isValid()) { sqlite3_result_null(ctx); return; }
    // Dates go back as day numbers, like the registered date functions, and bools as 0 or 1.
    // Anything else becomes text, and an empty text becomes NULL.
    switch (v.typeId()) {
    case QMetaType::Bool: sqlite3_result_int(ctx, v.toBool() ? 1 : 0); break;
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
        sqlite3_result_int64(ctx, v.toLongLong()); break;
    case QMetaType::Double: case QMetaType::Float: sqlite3_result_double(ctx, v.toDouble()); break;
    case QMetaType::QDateTime: sqlite3_result_double(ctx, toDayNumber(v.toDateTime())); break;
    case QMetaType::QDate: sqlite3_result_double(ctx, toDayNumber(QDateTime(v.toDate(), QTime(0, 0)))); break;
    default: {
        const QByteArray u = v.toString().toUtf8();
        if (u.isEmpty()) sqlite3_result_null(ctx);
        else sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
    }
}

void ensureRoutineRegistered(sqlite3 *db, SqliteBackend *be, const QString &name)
{
    // Registered for any argument count and not as deterministic. Each registration allocates its
    // own RoutineData, which SQLite frees when the function is replaced or the connection closes.
    auto *data = new RoutineData{be, name};
    const QByteArray fn = dialect::sqlFunctionName(name).toUtf8();
    sqlite3_create_function_v2(db, fn.constData(), -1, SQLITE_UTF8, data, callRoutineFunction, nullptr, nullptr,
                               [](void *p) { delete static_cast<RoutineData *>(p); });
}

void SqliteBackend::ensureRoutines(const QStringList &routines)
{
    for (const QString &r : routines) {
        // Names are upper-cased before the check, so each routine is registered once per
        // connection, whatever case the SQL used.
        const QString key = r.toUpper();
        if (m_routinesRegistered.contains(key)) continue;
        ensureRoutineRegistered(m_db, this, key);
        m_routinesRegistered.insert(key);
    }
}

StmtEntry *SqliteBackend::statement(const QString &sql, const dialect::Translation &tr, const QString &oracleText)
{
    auto &list = m_stmts[sql];
    // The first idle copy of the same SQL is reused. If every copy is busy, because of an open
    // cursor or an outer statement still stepping, a new one is prepared.
    for (auto &e : list)
        if (!e->inUse) { e->inUse = true; return e.get(); }
    // Above 2000 prepared statements, every idle one in every list is finalized. The reference
    // list stays valid, because only the vectors' contents change.
    if (m_stmtCount > 2000) {
        // drop idle statements
        for (auto it = m_stmts.begin(); it != m_stmts.end(); ++it) {
            auto &l = it->second;
            for (auto e = l.begin(); e != l.end();) {
                if (!(*e)->inUse) { sqlite3_finalize((*e)->stmt); e = l.erase(e); --m_stmtCount; }
                else ++e;
            }
        }
    }
    const QByteArray u = sql.toUtf8();
    sqlite3_stmt *st = nullptr;
    const char *tail = nullptr;
    // SQLITE_PREPARE_PERSISTENT tells SQLite that the statement will be kept and reused many
    // times.
    const int rc = sqlite3_prepare_v3(m_db, u.constData(), int(u.size()), SQLITE_PREPARE_PERSISTENT, &st, &tail);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        throw sqliteError(m_db, rc, oracleText);
    }
    // Text made only of whitespace or comments prepares without an error but yields no statement.
    if (!st)
        throw DbError(QStringLiteral("ORA-00900: invalid SQL statement (empty)"), oracleText, 900);
    auto e = std::make_unique<StmtEntry>();
    e->stmt = st;
    e->inUse = true;
    const int np = sqlite3_bind_parameter_count(st);
    e->params.resize(size_t(np));
    // Names lose their ':' and are upper-cased, so both ':id' and ':ID' bind from a BindValue
    // named "ID". Index i-1 holds parameter i.
    for (int i = 1; i <= np; ++i) {
        QString n = utf8(sqlite3_bind_parameter_name(st, i));
        if (n.startsWith(QLatin1Char(':'))) n = n.mid(1);
        e->params[size_t(i - 1)] = n.toUpper();
    }
    const int nc = sqlite3_column_count(st);
    e->dateCols.assign(size_t(nc), 0);
    for (int i = 0; i < nc; ++i) {
        e->names << utf8(sqlite3_column_name(st, i));
        const QString decl = utf8(sqlite3_column_decltype(st, i)).toUpper();
        // A column counts as a date when its declared type starts with DATE or TIMESTAMP.
        // Expressions have no declared type and depend on the translator's items below.
        if (decl.startsWith(QLatin1String("DATE")) || decl.startsWith(QLatin1String("TIMESTAMP")))
            e->dateCols[size_t(i)] = 1;
    }
    // date-valued expressions found by the translator; "*" items expand to
    // several columns, so items are matched from the front and the back
    const auto &items = tr.items;
    size_t firstStar = items.size();
    for (size_t k = 0; k < items.size(); ++k)
        if (items[k] == dialect::ItemKind::Star) { firstStar = k; break; }
    for (size_t k = 0; k < firstStar && int(k) < nc; ++k)
        if (items[k] == dialect::ItemKind::Date) e->dateCols[k] = 1;
    if (firstStar < items.size()) {
        size_t lastStar = firstStar;
        for (size_t k = firstStar; k < items.size(); ++k)
            if (items[k] == dialect::ItemKind::Star) lastStar = k;
        // c walks back from the last column in step with k. With items Date, Star, Date over 5
        // columns, the front pass marks column 0 and this pass marks column 4, leaving the star's
        // columns 1-3 alone. c wrapping below 0 ends the loop.
        for (size_t k = items.size() - 1, c = size_t(nc) - 1; k > lastStar && c < size_t(nc); --k, --c)
            if (items[k] == dialect::ItemKind::Date) e->dateCols[c] = 1;
    }
    ++m_stmtCount;
    list.push_back(std::move(e));
    return list.back().get();
}

void SqliteBackend::bind(StmtEntry *e, const std::vector<BindValue> &binds, const QString &text)
{
    // Each parameter takes the first BindValue with its name. Extra BindValues are ignored, and a
    // missing one raises ORA-01008. A name used twice in the SQL is one parameter in SQLite, so it
    // is bound once.
    for (size_t i = 0; i < e->params.size(); ++i) {
        const QString &n = e->params[i];
        const BindValue *b = nullptr;
        for (const BindValue &x : binds)
            if (x.name == n) { b = &x; break; }
        if (!b)
            throw DbError(QStringLiteral("ORA-01008: not all variables bound (:%1)").arg(n), text, 1008);
        const int idx = int(i + 1);
        const QVariant &v = b->value;
        sqlite3_stmt *st = e->stmt;
        // A null or invalid QVariant binds NULL, whatever the declared type.
        if (v.isNull() || !v.isValid()) { sqlite3_bind_null(st, idx); continue; }
        switch (b->type) {
        case VarType::Integer: {
            bool ok = false;
            qint64 n64 = v.toLongLong(&ok);
            if (!ok) {
                const double dv = v.toDouble(&ok);
                if (ok) n64 = std::llround(dv);
            }
            if (!ok && v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()) { sqlite3_bind_null(st, idx); break; }
            if (!ok) throw DbError(QStringLiteral("ORA-01722: invalid number (:%1)").arg(n), text, 1722);
            sqlite3_bind_int64(st, idx, n64);
            break;
        }
        case VarType::Float: {
            bool ok = false;
            const double dv = v.toDouble(&ok);
            if (!ok && v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()) { sqlite3_bind_null(st, idx); break; }
            if (!ok) throw DbError(QStringLiteral("ORA-01722: invalid number (:%1)").arg(n), text, 1722);
            sqlite3_bind_double(st, idx, dv);
            break;
        }
        case VarType::Date: {
            QDateTime dt;
            if (v.typeId() == QMetaType::QDateTime) dt = v.toDateTime();
            else if (v.typeId() == QMetaType::QDate) dt = QDateTime(v.toDate(), QTime(0, 0));
            else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
                dt = fromDayNumber(v.toDouble());
            else {
                // A date text is tried with a time and then as a date only. A text in neither form
                // binds NULL rather than raising an error.
                dt = QDateTime::fromString(v.toString(), QStringLiteral("dd.MM.yyyy hh:mm:ss"));
                if (!dt.isValid()) dt = QDateTime::fromString(v.toString(), QStringLiteral("dd.MM.yyyy"));
            }
            if (!dt.isValid()) { sqlite3_bind_null(st, idx); break; }
            // Oracle's DATE keeps whole seconds (the day number of date and
            // time as toDayNumber counts it, without building a new local time)
            static const QDate epoch(1899, 12, 30);
            const QDate d = dt.date();
            const QTime t = dt.time();
            // Milliseconds are dropped. Noon, for example, adds 43200000 / 86400000 = 0.5 to the
            // whole days since the epoch.
            const qint64 ms = qint64(t.hour() * 3600 + t.minute() * 60 + t.second()) * 1000;
            sqlite3_bind_double(st, idx, double(epoch.daysTo(d)) + double(ms) / 86400000.0);
            break;
        }
        case VarType::String: {
            if (v.typeId() == QMetaType::QByteArray) {
                // bytes (a sound, a picture) as they are: as text, bytes that
                // are not UTF-8 would be replaced
                const QByteArray b = v.toByteArray();
                if (b.isEmpty()) sqlite3_bind_null(st, idx);
                else sqlite3_bind_blob(st, idx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            QString s;
            // A double is printed with formatNumber rather than with QVariant's own text form.
            if (v.typeId() == QMetaType::Double) s = formatNumber(v.toDouble());
            else s = v.toString();
            if (s.isEmpty()) { sqlite3_bind_null(st, idx); break; }   // Oracle: '' is NULL
            const QByteArray u = s.toUtf8();
            sqlite3_bind_text(st, idx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }
}

std::unique_ptr<Cursor> SqliteBackend::execute(const QString &text, const std::vector<BindValue> &binds)
{
    const auto trp = translation(text);   // kept alive while routines run
    const dialect::Translation &tr = *trp;
    using dialect::StatementKind;
    switch (tr.kind) {
    case StatementKind::Commit: {
        // COMMIT and ROLLBACK return an empty cursor that holds no statement.
        commit();
        auto c = std::make_unique<SqliteCursor>(this, nullptr, false, text);
        return c;
    }
    case StatementKind::Rollback: {
        rollback();
        return std::make_unique<SqliteCursor>(this, nullptr, false, text);
    }
    case StatementKind::Block: {
        auto result = std::make_unique<SqliteCursor>(this, nullptr, false, text);
        const std::vector<dialect::BlockCall> calls = tr.calls;   // the cache may change while routines run
        ensureRoutines(tr.routines);
        for (const auto &call : calls) {
            dialect::Translation callTr;
            // Each call's SQL gets an empty Translation, so none of its expression columns is
            // flagged as a date.
            StmtEntry *e = statement(call.sql, callTr, text);
            // The cursor lives only for this pass of the loop, and its destructor hands the
            // statement back. Every call sees the same binds.
            SqliteCursor c(this, e, true, text);
            bind(e, binds, text);
            c.start();
            // A call with a target stores the first column of its first row, or NULL when it
            // returned no row.
            if (!call.target.isEmpty())
                result->m_out.insert(call.target, c.eof() ? QVariant() : c.value(0));
        }
        return result;
    }
    case StatementKind::Ddl: {
        // Oracle commits before and after DDL
        detachCursors();
        if (m_inTx) commit();
        const QString sql = tr.sql;
        char *err = nullptr;
        const QByteArray u = sql.toUtf8();
        // The SQL runs through sqlite3_exec, so a translation that holds several statements runs
        // them all in order.
        const int rc = sqlite3_exec(m_db, u.constData(), nullptr, nullptr, &err);
        if (err) sqlite3_free(err);
        if (rc != SQLITE_OK) {
            DbError e = sqliteError(m_db, rc, text);
            // The caches are dropped on failure as well as on success.
            schemaChanged();
            throw e;
        }
        schemaChanged();
        return std::make_unique<SqliteCursor>(this, nullptr, false, text);
    }
    case StatementKind::Select:
    case StatementKind::Write:
        break;
    }
    const bool select = tr.kind == StatementKind::Select;
    ensureRoutines(tr.routines);
    StmtEntry *e = statement(tr.sql, tr, text);
    auto cursor = std::make_unique<SqliteCursor>(this, e, select, text);
    bind(e, binds, text);
    // SELECT ... FOR UPDATE locks like a write (SQLite locks the whole file)
    if (!sqlite3_stmt_readonly(e->stmt) || tr.forUpdate)
        beginWrite(text);
    // Binding comes before beginWrite and start. If either throws, the cursor's destructor hands
    // the statement back.
    cursor->start();
    return cursor;
}

void SqliteBackend::prepare(const QString &text)
{
    const auto trp = translation(text);
    const dialect::Translation &tr = *trp;
    using dialect::StatementKind;
    // Prepares without running anything: the entry is made ready and released at once, so a later
    // execute of the same text reuses it. Other kinds of statement have nothing to prepare.
    if (tr.kind == StatementKind::Select || tr.kind == StatementKind::Write) {
        ensureRoutines(tr.routines);
        StmtEntry *e = statement(tr.sql, tr, text);
        releaseEntry(e);
    } else if (tr.kind == StatementKind::Block) {
        ensureRoutines(tr.routines);
        for (const auto &call : tr.calls) {
            dialect::Translation callTr;
            releaseEntry(statement(call.sql, callTr, text));
        }
    }
}

QVariant SqliteBackend::callRoutine(const QString &name, const QVariantList &args, bool function)
{
    QStringList params;
    for (int i = 0; i < args.size(); ++i) params << QStringLiteral(":P%1").arg(i + 1);
    // This text is used only as the statement in error messages, and the routine runs directly. A
    // function F with two arguments gives "BEGIN :R := F(:P1,:P2); END;".
    const QString text = function ? QStringLiteral("BEGIN :R := %1(%2); END;").arg(name, params.join(QLatin1Char(',')))
                                   : QStringLiteral("BEGIN %1(%2); END;").arg(name, params.join(QLatin1Char(',')));
    const Routine r = findRoutine(name);
    if (!r)
        throw DbError(QStringLiteral("ORA-06550: line 1, column 7:\nPLS-00201: identifier '%1' must be declared").arg(name.toUpper()),
                      text, 6550);
    try {
        return r(*m_session, args);
    } catch (DbError &e) {
        // An error raised without a statement gets this call's text; other errors keep their own.
        if (e.statement.isEmpty()) e.statement = text;
        throw;
    } catch (const std::exception &e) {
        throw DbError(QStringLiteral("ORA-06512: %1").arg(QString::fromUtf8(e.what())), text, 6512);
    }
}

} // namespace

std::unique_ptr<Backend> openSqliteBackend(Session *session, const QString &path)
{
    const QString stmt = QStringLiteral("CONNECT ") + path;
    // The file must already exist: it is opened without SQLITE_OPEN_CREATE, and createSqliteFile
    // makes new files.
    if (!QFileInfo(path).isFile())
        throw DbError(QStringLiteral("ORA-12154: database file \"%1\" does not exist (create it with \"zolvdb init\")").arg(path),
                      stmt, 12154);
    sqlite3 *db = nullptr;
    const QByteArray p = QFile::encodeName(path);
    // NOMUTEX opens the connection in multi-thread mode, so it must be used by only one thread at
    // a time.
    int rc = sqlite3_open_v2(p.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        DbError e = sqliteError(db, rc, stmt);
        // sqlite3_open_v2 may return a handle even when it fails, so the handle is closed here.
        sqlite3_close_v2(db);
        throw e;
    }
    auto be = std::make_unique<SqliteBackend>(session, db);
    // Extended result codes let sqliteError tell unique violations apart from NOT NULL violations.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_handler(db, busyHandler, be.get());
    // a file that is not a database fails here
    char *err = nullptr;
    // WAL lets readers go on while one writer works. case_sensitive_like makes LIKE compare case,
    // and foreign keys are not enforced.
    rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA case_sensitive_like=ON;"
                          "PRAGMA foreign_keys=OFF", nullptr, nullptr, &err);
    if (err) sqlite3_free(err);
    if (rc != SQLITE_OK) {
        const QString msg = utf8(sqlite3_errmsg(db));
        throw DbError(QStringLiteral("ORA-12154: \"%1\" is not a usable database file: %2").arg(path, msg), stmt, 12154);
    }
    sqlite::registerOracleFunctions(db);
    return be;
}

void createSqliteFile(const QString &path)
{
    sqlite3 *db = nullptr;
    const QByteArray p = QFile::encodeName(path);
    // An existing file is opened, not replaced. Either way it is switched to WAL, which is stored
    // in the file and persists for later connections.
    int rc = sqlite3_open_v2(p.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        char *err = nullptr;
        rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, &err);
        if (err) sqlite3_free(err);
    }
    if (rc != SQLITE_OK) {
        const QString msg = db ? utf8(sqlite3_errmsg(db)) : utf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw DbError(QStringLiteral("ORA-12154: cannot create database file \"%1\": %2").arg(path, msg),
                      QStringLiteral("CREATE ") + path, 12154);
    }
    sqlite3_close_v2(db);
}

void setSqliteCacheSize(Session &session, int kilobytes)
{
    // Only a session whose backend is this SQLite one is changed, and a non-positive size is
    // ignored.
    auto *be = dynamic_cast<SqliteBackend *>(session.backend());
    if (!be || kilobytes <= 0)
        return;
    // A negative cache_size is read by SQLite as kibibytes, so 2048 gives about 2 MiB of page
    // cache. Errors are ignored.
    const QByteArray sql = "PRAGMA cache_size = -" + QByteArray::number(kilobytes);
    sqlite3_exec(be->db(), sql.constData(), nullptr, nullptr, nullptr);
}

} // namespace db
