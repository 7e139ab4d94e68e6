#pragma once
// Database client layer: sessions, queries with typed variables, and calls
// of stored routines. Statements are written in Oracle's SQL; on the
// embedded SQLite backend a dialect layer gives them Oracle's meaning.
//
// Dates travel as QDateTime without a time zone (Oracle DATE semantics).
// On SQLite they are stored as REAL day numbers counted from 1899-12-30,
// so date +/- number and date - date behave as in Oracle.

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <memory>
#include <stdexcept>

namespace db {

enum class VarType { Integer, Float, String, Date };

// Raised by every failing database operation. message is the database's
// text, statement the statement exactly as the client composed it.
class DbError : public std::runtime_error {
public:
    DbError(const QString &message, const QString &statement = {}, int code = 0);
    QString message;
    QString statement;
    int code = 0;
};

// Day-number conversion used by the SQLite backend (1899-12-30 = 0).
double toDayNumber(const QDateTime &dt);
QDateTime fromDayNumber(double days);

// Texts as Oracle's client shows values: numbers with "." and without a
// trailing ".0" for integral values; dates as dd.mm.yyyy hh:nn:ss.
QString formatNumber(double value);
QString formatDateTime(const QDateTime &dt);

// Names of bind variables (upper case, in order of first appearance) in an
// Oracle statement; text inside literals, quoted names and comments is skipped.
QStringList bindVariableNames(const QString &text);

// True when the statement only reads: a query (SELECT or WITH, after blanks,
// comments and opening parentheses), or an anonymous block or CALL in which
// every step is a call of a routine declared as reading. Everything else
// (DML, DDL, other calls, text that is no statement) counts as a write. The
// statement's structure decides; words inside literals, quoted names and
// comments never do.
bool isReadingStatement(const QString &oracleText);
// Declares a stored routine as one that only reads ("GETHOURDELTA",
// "PKG.FUNC"); a trailing "*" declares every routine whose name, or whose
// package's name, starts with the rest ("RMT_QUERY*"). Case-insensitive.
void declareReadingRoutine(const QString &name);
bool routineOnlyReads(const QString &name);

// True when the logon database names an SQLite file ("sqlite:..." or "*.db").
bool isSqliteName(const QString &logonDatabase);
// True when the logon database names a PostgreSQL server: "pg:" followed by
// a libpq connection string or URI ("pg:dbname=zolv host=/run/pg",
// "pg:zolv"), or a URI "postgresql://host:port/dbname?sslmode=require".
bool isPostgresName(const QString &logonDatabase);
// The libpq connection string or URI of such a name ("pg:" removed).
QString postgresConnectionInfo(const QString &logonDatabase);
// The SQLite file a logon database name refers to, resolved against baseDirectory.
QString sqlitePath(const QString &logonDatabase, const QString &baseDirectory);
// Creates an empty SQLite database file (WAL journal). An existing database
// file is left as it is; a file that is not a database raises DbError.
void createSqliteFile(const QString &path);

class Backend;     // one per connected session, internal to the layer
class Session;

// A stored routine stand-in for backends without stored code (SQLite).
// It is callable through Package and, on SQLite, also as a SQL function
// inside statements. Names are case-insensitive and may be qualified
// ("AUTO_HOUR.ACCOUNT_BALANS").
using Routine = std::function<QVariant(Session &session, const QVariantList &args)>;
void registerRoutine(const QString &name, Routine routine);
bool hasRoutine(const QString &name);

class Session {
public:
    Session();
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // "sqlite:<file>" or a name ending in ".db": SQLite file, relative to
    // the base directory; "pg:..." or "postgresql://...": PostgreSQL server
    // (see isPostgresName; logonUser and logonPassword are the server's
    // role and password); anything else: Oracle net service name (OCI) or
    // an ODBC data source of that name.
    QString logonDatabase;
    QString logonUser;
    QString logonPassword;
    // Directory that relative SQLite file names are resolved against
    // (the application directory; empty = current directory).
    QString baseDirectory;

    // Oracle's transaction model: the first write opens a transaction that
    // lasts until commit or rollback (on SQLite: BEGIN IMMEDIATE, so two
    // clients take turns instead of failing); reads see the session's own
    // uncommitted writes; DDL commits first. A session is used by one
    // thread at a time.
    void logOn();                 // throws DbError
    void logOff();                // never throws
    bool connected() const;
    void commit();                // throws DbError
    void rollback();              // throws DbError
    bool inTransaction() const;   // a write has run since the last commit/rollback

    // Runs after every successful logOn.
    std::function<void(Session &)> afterLogOn;

    QString backendName() const;  // "sqlite", "postgres", "oci", "odbc" or empty
    Backend *backend() const;

    // The statement as the connected backend runs it (the SQLite or
    // PostgreSQL dialect translation; other backends get the text unchanged). Throws DbError
    // when the statement cannot be translated.
    QString translate(const QString &oracleText);

    // The declared type of a table column ("NUMBER(10,2)"), upper case;
    // empty when unknown or not connected.
    QString declaredType(const QString &table, const QString &column) const;

private:
    std::unique_ptr<Backend> m_backend;
};

// Points a session at a database named on a command line: a PostgreSQL
// name (isPostgresName; role and password from the name, PGUSER,
// PGPASSWORD or ~/.pgpass, as libpq reads them) or an SQLite file path
// relative to the current directory. With create, a missing SQLite file
// is created empty.
void setLogonTarget(Session &session, const QString &target, bool create = false);

class Query {
public:
    explicit Query(Session *session = nullptr);
    virtual ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    Session *session() const;
    void setSession(Session *session);   // closes an open result

    // Statement text as lines; text() joins them with "\n".
    QStringList &sql();
    const QStringList &sql() const;
    void setSql(const QString &text);
    void addLine(const QString &line);
    QString text() const;
    void clear();                        // text, variables, result

    void declareVariable(const QString &name, VarType type);
    void deleteVariables();
    void setVariable(const QString &name, const QVariant &value); // invalid/null QVariant = NULL
    QVariant getVariable(const QString &name) const;
    // Text substitution: every :name in the statement is replaced by the
    // given text before execution (not a bind).
    void setSubstitution(const QString &name, const QString &text);

    // Runs the statement; throws DbError. Virtual so that a query wrapper
    // handed to code taking a Query & keeps its own rules (the wrappers
    // declare it final).
    virtual void execute();
    // Translates and prepares the statement without running it (unknown
    // tables and columns are reported). Throws DbError.
    void prepare();
    bool isSelect() const;               // the last executed statement returns rows
    bool eof() const;
    void next();                         // throws DbError
    void close();
    int rowsProcessed() const;           // rows fetched so far, or rows changed

    int fieldCount() const;
    QString fieldName(int index) const;
    int fieldIndex(const QString &name) const;   // -1 when absent (case-insensitive)
    bool fieldIsNull(int index) const;
    bool fieldIsNull(const QString &name) const;
    QVariant field(int index) const;             // dates as QDateTime
    QVariant field(const QString &name) const;
    QString fieldAsString(const QString &name) const;
    QString fieldAsString(int index) const;
    qint64 fieldAsInteger(const QString &name) const;
    qint64 fieldAsInteger(int index) const;
    double fieldAsFloat(const QString &name) const;
    double fieldAsFloat(int index) const;
    QDateTime fieldAsDate(const QString &name) const;
    QDateTime fieldAsDate(int index) const;
    bool fieldIsDate(int index) const;           // the column is of date type

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Calls of stored routines by name with positional arguments.
class Package {
public:
    explicit Package(Session *session = nullptr);
    virtual ~Package() = default;
    Session *session() const;
    void setSession(Session *session);
    QString packageName;   // optional prefix: routine "ACCOUNT_BALANS" in package "AUTO_HOUR"

    // Throw DbError. callFunction and callProcedure are virtual for the
    // same reason as Query::execute: the wrapper keeps its rules when it
    // is handed over as a Package &.
    qint64 callIntegerFunction(const QString &name, const QVariantList &args);
    virtual QVariant callFunction(const QString &name, const QVariantList &args);
    virtual void callProcedure(const QString &name, const QVariantList &args);

private:
    Session *m_session = nullptr;
};

} // namespace db
