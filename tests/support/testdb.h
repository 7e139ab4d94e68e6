#pragma once
// TestDb: a fresh embedded database for one test, in its own temporary
// directory, holding the whole schema with its catalogue rows, with the
// stored-routine stand-ins registered, and logged on.
//
//     #include "support/testdb.h"
//
//     TestDb db;
//     QVERIFY2(db.isValid(), qPrintable(db.errorString()));
//     db.exec("INSERT INTO NAME_CP (CP, NAME, DIVISION) VALUES ('001', 'ПС', '001')");
//     QCOMPARE(db.scalar("SELECT COUNT(*) FROM NAME_CP").toInt(), 1);
//     db::Query q(&db.session());   // or hand db.session() to the code under test
//
// Every TestDb starts from a copy of one schema built once per process, so
// creating many is cheap. The file and directory vanish with the object.
// With ZOLV_TEST_BACKEND=postgres (support/testserver.h) the database is a
// fresh PostgreSQL database copied from a template database instead.
// The stand-ins record their calls in STANDIN_CALLS; read them with
// server::recordedCalls(db.session(), "GET_NEXT_ID") (server/routines.h).
// No user rows exist: a test that logs in inserts its own USER_PSW row.

#include "platform/db/db.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QVariant>

// REQUIRE_DB(f): ends the test function unless the fixture f has a usable
// database, naming the fixture's error. f has ok() and either error(), an
// error text member or a TestDb member db.
#define REQUIRE_DB(f) QVERIFY2((f).ok(), qPrintable(::testsupport::fixtureError(f)))

namespace testsupport {

template <class Fixture>
QString fixtureError(const Fixture &f)
{
    if constexpr (requires { f.error(); })
        return f.error();
    else if constexpr (requires { f.error.isEmpty(); })
        return f.error;
    else
        return f.db.errorString();
}

} // namespace testsupport

namespace testserver { enum class Server; }

class TestDb {
public:
    TestDb();
    // PostgreSQL: a database on the given server (SQLite: a file, as TestDb()).
    explicit TestDb(testserver::Server server);
    ~TestDb();
    TestDb(const TestDb &) = delete;
    TestDb &operator=(const TestDb &) = delete;

    bool isValid() const { return m_error.isEmpty() && m_session.connected(); }
    QString errorString() const { return m_error; }

    db::Session &session() { return m_session; }
    QString directory() const { return m_dir.path(); }   // the session's base directory
    QString fileName() const;                            // absolute path of the database file (SQLite)
    // The session's logon database: what vexu.ini's SERVER_NAME names
    // ("test.db" relative to directory(), or the PostgreSQL name).
    QString logonDatabase() const;

    // Runs one statement (Oracle text) on the session; throws db::DbError.
    void exec(const QString &sql);
    // First column of the first row of a query (invalid QVariant when no row); throws db::DbError.
    QVariant scalar(const QString &sql);

private:
    QTemporaryDir m_dir;
    QString m_logon;
    db::Session m_session;
    QString m_error;
};
