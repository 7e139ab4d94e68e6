#pragma once
// Write statements of a grid row: insert, update and delete of one row of
// one table, with every value bound. A row is found by the table's key
// columns, or, for a table without a key, by the values all its columns
// had when the row was read. Row identities that only one server knows
// (ROWID) are never used: the same statement must find the same row on
// the reserve server.

#include "platform/grid/gridexecutor.h"

#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtCore/QVector>

namespace grid {

// One row of a table as the grid holds it.
struct RowImage {
    QStringList fields;               // table columns, upper case
    QVector<db::VarType> types;       // bind type of each column
    QVariantList original;            // as read (or empty for a new row)
    QVariantList values;              // as edited
};

// Values equal for the database (numbers by value, null equals null).
bool sameValue(const QVariant &a, const QVariant &b);

class WriteBuilder {
public:
    WriteBuilder(const QString &table, const QStringList &keyFields);

    QString table() const { return m_table; }
    QStringList keyFields() const { return m_keys; }
    bool hasKey() const { return !m_keys.isEmpty(); }

    // INSERT of the columns that hold a value (the others keep their
    // defaults).
    Statement insert(const RowImage &row) const;
    // UPDATE of the changed columns; empty text when nothing changed.
    Statement update(const RowImage &row) const;
    Statement remove(const RowImage &row) const;
    // SELECT COUNT(*) of the rows that look like the original row.
    Statement countMatches(const RowImage &row) const;
    // A table without a key may hold identical rows: "matches" rows look
    // like this one. Deleting all of them and inserting back matches - 1
    // copies (plus the edited row for an update) changes exactly one.
    QList<Statement> rewriteDuplicates(const RowImage &row, int matches, bool deleting) const;

    // WHERE clause finding the original row, with its binds.
    QString whereClause(const RowImage &row, QList<Bind> &binds) const;

private:
    QString m_table;
    QStringList m_keys;
};

} // namespace grid
