#pragma once
// The tables the client expects, in Oracle form, and their catalogue rows.

#include <QtCore/QHash>
#include <QtCore/QStringList>

namespace db { class Session; }

namespace schema {

QStringList ddlStatements();        // CREATE TABLE / INDEX / VIEW statements, in creation order
QStringList catalogueStatements();  // INSERTs of the catalogue rows (DUAL, SRV, ON_LINE, kinds, ...)
// Runs both and commits; throws db::DbError. Refuses (DbError, nothing
// changed) a database that already holds the schema; on any failure rolls
// back what it can and rethrows. DUAL is created on the embedded backend
// only.
void createSchema(db::Session &session);
bool hasSchema(db::Session &session);      // the core tables exist

// Statements creating the archive table "BASE_" + number (two digits at
// least) with its index; the caller also adds its BASES row.
QStringList archiveTableStatements(int baseNumber);
QString archiveTableName(int baseNumber);  // 1 -> "BASE_01"

// Upper-case column names of every table created by ddlStatements(), keyed
// by upper-case table name (views not included; computed columns left out).
const QHash<QString, QStringList> &tableColumns();

// A name that goes into a statement's text must name a table of the schema
// (and a column of it): case-insensitive, plain identifiers only.
bool isTable(const QString &table);
bool isColumn(const QString &table, const QString &column);

} // namespace schema
