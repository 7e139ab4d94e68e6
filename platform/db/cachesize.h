#pragma once
// The page cache of a connected session on an SQLite file, in kilobytes: a
// process writing much, as the polling server, keeps more of the indexes
// in memory than SQLite's default of 2 MB. Other databases are left as
// they are.

namespace db {

class Session;

void setSqliteCacheSize(Session &session, int kilobytes);

} // namespace db
