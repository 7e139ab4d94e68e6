#pragma once
// Oracle's built-in SQL functions on an SQLite connection.

#include <sqlite3.h>

namespace db::sqlite {

void registerOracleFunctions(sqlite3 *db);

} // namespace db::sqlite
