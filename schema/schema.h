#pragma once
// The tables the client expects, in Oracle form, and their catalogue rows.

#include <QtCore/QStringList>

namespace db { class Session; }

namespace schema {

QStringList ddlStatements();        // CREATE TABLE / CREATE INDEX statements, in creation order
QStringList catalogueStatements();  // INSERTs of the catalogue rows (DUAL, SRV, ON_LINE, kinds, ...)
void createSchema(db::Session &session);   // runs both and commits; throws db::DbError
bool hasSchema(db::Session &session);      // the core tables exist

} // namespace schema
