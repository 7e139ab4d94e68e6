#pragma once
// Oracle's SQL on SQLite: a tokenizer and a small clause-level parser that
// rewrite a statement in Oracle text into SQLite text with the same meaning.
// Constructs that cannot be rewritten faithfully raise DbError naming them.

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
enum class ItemKind : std::uint8_t { Other, Date, Star };

// One call of an anonymous block: sql is "SELECT f(...)", target the
// variable the result is assigned to (upper case) or empty.
struct BlockCall {
    QString target;
    QString sql;
};

struct Translation {
    StatementKind kind = StatementKind::Select;
    QString sql;                       // SQLite text (Select, Write, Ddl)
    std::vector<ItemKind> items;       // select-list items of a query
    std::vector<BlockCall> calls;      // Block
    QStringList routines;              // registered routines the text calls (names as registered)
    bool forUpdate = false;            // SELECT ... FOR UPDATE: take the write lock first
};

// Throws DbError(message, oracleText) for text it cannot translate.
Translation translate(const QString &oracleText, SchemaInfo *schema);

// The SQL function name under which a registered routine is reachable on
// SQLite ("AUTO_HOUR.ACCOUNT_BALANS" -> "AUTO_HOUR__ACCOUNT_BALANS").
QString sqlFunctionName(const QString &routineName);

} // namespace db::dialect
