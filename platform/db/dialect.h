#pragma once
// Oracle's SQL on SQLite and PostgreSQL: a tokenizer and a small
// clause-level parser that rewrite a statement in Oracle text into the
// target's text with the same meaning. Constructs that cannot be rewritten
// faithfully raise DbError naming them.

#include "platform/db/db.h"

#include <QtCore/QHash>

#include <cstdint>
#include <vector>

namespace db::dialect {

// What the translator needs to know about the database's tables.
class SchemaInfo {
public:
    virtual ~SchemaInfo();
    // Declared types (upper case) of the table's columns keyed by upper-case
    // column name; nullptr when there is no such table.
    virtual const QHash<QString, QString> *tableColumns(const QString &upperTable) = 0;
    // Some table of the database has a column of this (upper-case) name.
    virtual bool isColumnName(const QString &upperName) = 0;
};

enum class StatementKind { Select, Write, Ddl, Block, Commit, Rollback };
enum class Target { Sqlite, Postgres };
enum class ItemKind : std::uint8_t { Other, Date, Star };

// One call of an anonymous block: sql is "SELECT f(...)", target the
// variable the result is assigned to (upper case) or empty.
struct BlockCall {
    QString target;
    QString sql;
    // PostgreSQL: the routine (name as registered) runs in the client; its
    // arguments are computed by argsSql ("SELECT a1, a2", empty without
    // arguments) whose bind variables are argParams ($1, $2, ...).
    QString routine;
    QString argsSql;
    QStringList argParams;
};

// PostgreSQL: a stored-routine call in a query without tables, computed by
// the client before the query runs and passed to it as the bind variable
// param.
struct ClientCall {
    QString param;
    QString routine;
    QString argsSql;
    QStringList argParams;
};

struct Translation {
    StatementKind kind = StatementKind::Select;
    QString sql;                       // SQLite text (Select, Write, Ddl)
    std::vector<ItemKind> items;       // select-list items of a query
    std::vector<BlockCall> calls;      // Block
    QStringList routines;              // registered routines the text calls (names as registered)
    bool forUpdate = false;            // SELECT ... FOR UPDATE: take the write lock first
    QStringList params;                // PostgreSQL: bind variable of $1, $2, ... (upper case)
    std::vector<ClientCall> clientCalls;   // PostgreSQL, in order of evaluation
};

// Throws DbError(message, oracleText) for text it cannot translate.
Translation translate(const QString &oracleText, SchemaInfo *schema, Target target = Target::Sqlite);

// Oracle's built-in functions and date arithmetic for the PostgreSQL
// target, as statements that create them (idempotent), and the version
// the backend checks at log-on.
QStringList postgresLibrary();
int postgresLibraryVersion();

// The SQL function name under which a registered routine is reachable on
// SQLite ("AUTO_HOUR.ACCOUNT_BALANS" -> "AUTO_HOUR__ACCOUNT_BALANS").
QString sqlFunctionName(const QString &routineName);

} // namespace db::dialect
