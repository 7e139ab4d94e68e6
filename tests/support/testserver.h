#pragma once
// Which database server the database-facing tests run on. By default the
// embedded SQLite file; with ZOLV_TEST_BACKEND=postgres, fresh databases on
// the throwaway PostgreSQL servers that tools/run-tests.sh starts and names
// in ZOLV_TEST_PG (main) and ZOLV_TEST_PG_RESERVE (libpq connection strings
// without a database name).
//
//     if (testserver::postgres()) ...                 // the PostgreSQL variant runs
//     const QString name = testserver::freshDatabase(dir, "a");   // logon database name
//
// PostgreSQL databases are dropped when the process ends.

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace testserver {

enum class Server { Main, Reserve };

bool postgres();
// Why the PostgreSQL variant cannot run (no server named), or empty.
QString unavailable();
// The connection string of a server (ZOLV_TEST_PG / ZOLV_TEST_PG_RESERVE).
QString connectionInfo(Server server = Server::Main);

// A new empty database and its logon database name: SQLite: the file
// dir/name.db, named "sqlite:name.db" (relative to dir); PostgreSQL: a new
// database on the server, named "pg:<connection string> dbname=...".
QString freshDatabase(const QString &dir, const QString &name, Server server = Server::Main);
// PostgreSQL: a new database copied from the database templateDb (its
// bare name) on the same server; returns the logon database name.
QString copyDatabase(const QString &templateDb, Server server = Server::Main);
// PostgreSQL: runs statements (PostgreSQL's own text) in the database a
// logon database name names; returns the error text or empty.
QString execIn(const QString &logonDatabase, const QString &sql);
// PostgreSQL: the bare database name in a logon database name.
QString databaseOf(const QString &logonDatabase);
// PostgreSQL: runs statements (PostgreSQL's own text) on the server's
// maintenance database; returns the error text or empty.
QString admin(const QString &sql, Server server = Server::Main);

} // namespace testserver
