/*
 * Chooses between SQLite and PostgreSQL from environment variables and manages throwaway
 * PostgreSQL databases through libpq. copyDatabase creates each database under a generated name
 * through admin on the server's maintenance database. It records the name in a process-wide list
 * whose destructor drops every recorded database at process exit. execIn opens a new connection
 * for each call and returns the error text rather than throwing.
 */
#include "testserver.h"

#include "platform/db/db.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QMutex>

#include <libpq-fe.h>

namespace testserver {

namespace {

struct Created {
    QMutex mutex;
    QStringList main;
    QStringList reserve;
    ~Created()
    {
        // WITH (FORCE) drops a database even when sessions are still connected to it.
        for (const QString &d : main) admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(d), Server::Main);
        for (const QString &d : reserve) admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(d), Server::Reserve);
    }
};

Created &created()
{
    static Created c;
    return c;
}

QString newName()
{
    static int counter = 0;
    // Names combine the process id and a counter. For example, the third database of process 4242
    // is zt_4242_3, so parallel test processes do not clash on one server.
    return QStringLiteral("zt_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

QString logonName(const QString &db, Server server)
{
    return QStringLiteral("pg:") + connectionInfo(server) + QStringLiteral(" dbname=") + db;
}

} // namespace

bool postgres()
{
    return qEnvironmentVariable("ZOLV_TEST_BACKEND") == QLatin1String("postgres");
}

QString unavailable()
{
    if (qEnvironmentVariableIsEmpty("ZOLV_TEST_PG") || qEnvironmentVariableIsEmpty("ZOLV_TEST_PG_RESERVE"))
        return QStringLiteral("no PostgreSQL test servers (ZOLV_TEST_PG, ZOLV_TEST_PG_RESERVE; tools/run-tests.sh starts them)");
    return {};
}

QString connectionInfo(Server server)
{
    return qEnvironmentVariable(server == Server::Main ? "ZOLV_TEST_PG" : "ZOLV_TEST_PG_RESERVE");
}

QString admin(const QString &sql, Server server)
{
    return execIn(QStringLiteral("pg:") + connectionInfo(server) + QStringLiteral(" dbname=postgres"), sql);
}

QString execIn(const QString &logonDatabase, const QString &sql)
{
    const QByteArray info = db::postgresConnectionInfo(logonDatabase).toUtf8();
    // PQconnectdb returns a connection object even when it fails, so PQfinish runs on both paths.
    PGconn *conn = PQconnectdb(info.constData());
    QString error;
    if (PQstatus(conn) != CONNECTION_OK) {
        error = QString::fromUtf8(PQerrorMessage(conn));
    } else {
        PGresult *r = PQexec(conn, sql.toUtf8().constData());
        // Both statements that return no rows and those that return rows count as success.
        if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
            error = QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
    }
    PQfinish(conn);
    return error;
}

QString freshDatabase(const QString &dir, const QString &name, Server server)
{
    if (!postgres()) {
        db::createSqliteFile(QDir(dir).filePath(name + QStringLiteral(".db")));
        return QStringLiteral("sqlite:") + name + QStringLiteral(".db");
    }
    return copyDatabase(QStringLiteral("template0"), server);
}

QString copyDatabase(const QString &templateDb, Server server)
{
    const QString db = newName();
    // An error from the server becomes a db::DbError, so the name is recorded only for databases
    // that were actually created.
    const QString error = admin(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(db, templateDb), server);
    if (!error.isEmpty())
        throw db::DbError(QStringLiteral("cannot create the test database: ") + error);
    Created &c = created();
    QMutexLocker lock(&c.mutex);
    (server == Server::Main ? c.main : c.reserve) << db;
    return logonName(db, server);
}

QString databaseOf(const QString &logonDatabase)
{
    const qsizetype at = logonDatabase.lastIndexOf(QLatin1String("dbname="));
    // For example, "pg:host=h dbname=zt_1_2 user=u" gives "zt_1_2", the text after the last
    // "dbname=" (7 characters) up to the next space.
    return at < 0 ? QString() : logonDatabase.mid(at + 7).section(QLatin1Char(' '), 0, 0);
}

} // namespace testserver
