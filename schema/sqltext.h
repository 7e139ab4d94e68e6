#pragma once
// The statement texts of the schema and how they are cut into statements.

#include <QtCore/QStringList>

namespace schema::detail {

extern const char *const kTablesSql;        // tables_sql.cpp
extern const char *const kArchiveTableSql;  // tables_sql.cpp, %1 = table name
extern const char *const kCatalogueSql;     // catalogue_sql.cpp

// Cuts a script into statements: a statement ends with ";" at the end of a
// line (the ";" is dropped); lines starting with "--" are skipped.
QStringList splitScript(const QString &script);

} // namespace schema::detail
