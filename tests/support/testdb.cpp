/*
 * Builds the schema once per process into a template, then gives each TestDb its own copy and a
 * logged-on session. For SQLite, the template is a file in a temporary directory that lives as
 * long as the process, and each TestDb copies it into its own directory. For PostgreSQL, the
 * template is a database created from template0 on the chosen server, and each TestDb clones it
 * with copyDatabase. Failures are stored as text rather than thrown, and isValid and errorString
 * report them.
 */
#include "testdb.h"

#include "schema/schema.h"
#include "server/routines.h"
#include "testserver.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <memory>

namespace {

const QString kFileName = QStringLiteral("test.db");

// The schema is built once per process into a template file; every TestDb
// copies it.
struct Template {
    QTemporaryDir dir;
    QString error;
    QString database;   // PostgreSQL: the template database
    QString path() const { return QDir(dir.path()).filePath(kFileName); }
};

// One template per server: the reserve server's databases are copied on it.
const Template &schemaTemplate(testserver::Server server = testserver::Server::Main)
{
    // A build error stays in the template's error text, so every later TestDb reports the same
    // failure instead of building again.
    auto build = [server] {
        auto t = std::make_unique<Template>();
        if (testserver::postgres()) {
            t->error = testserver::unavailable();
            if (!t->error.isEmpty())
                return t;
            try {
                db::Session session;
                // The template database is itself a copy of template0. Its bare name is kept for
                // the clones made in the constructor.
                session.logonDatabase = testserver::copyDatabase(QStringLiteral("template0"), server);
                t->database = testserver::databaseOf(session.logonDatabase);
                session.logOn();
                schema::createSchema(session);
                session.logOff();
            } catch (const db::DbError &e) {
                // The message is joined with the failing statement so a schema error names the SQL
                // that caused it.
                t->error = e.message + QStringLiteral("\n") + e.statement;
            }
            return t;
        }
        if (!t->dir.isValid()) {
            t->error = QStringLiteral("cannot create a temporary directory");
            return t;
        }
        try {
            db::createSqliteFile(t->path());
            db::Session session;
            session.baseDirectory = t->dir.path();
            session.logonDatabase = kFileName;
            session.logOn();
            schema::createSchema(session);
            session.logOff();
        } catch (const db::DbError &e) {
            t->error = e.message + QStringLiteral("\n") + e.statement;
        }
        return t;
    };
    // The main and reserve PostgreSQL servers each get their own template. With SQLite both share
    // one file, since the file does not depend on the server.
    if (server == testserver::Server::Reserve && testserver::postgres()) {
        // Function-local statics run build only on the first call for each template.
        static const std::unique_ptr<Template> reserve = build();
        return *reserve;
    }
    static const std::unique_ptr<Template> tmpl = build();
    return *tmpl;
}

} // namespace

TestDb::TestDb() : TestDb(testserver::Server::Main)
{
}

TestDb::TestDb(testserver::Server server)
{
    server::registerStandIns();
    const Template &tmpl = schemaTemplate(server);
    if (!tmpl.error.isEmpty()) {
        m_error = QStringLiteral("schema template: ") + tmpl.error;
        return;
    }
    if (testserver::postgres()) {
        m_session.baseDirectory = m_dir.path();
        try {
            // The clone is made on the same server as its template, because CREATE DATABASE ...
            // TEMPLATE needs the template on that server.
            m_logon = testserver::copyDatabase(tmpl.database, server);
            m_session.logonDatabase = m_logon;
            m_session.logOn();
        } catch (const db::DbError &e) {
            m_error = e.message;
        }
        return;
    }
    m_logon = kFileName;
    // An invalid temporary directory and a failed copy both leave the session logged off, with the
    // target path in the message.
    if (!m_dir.isValid() || !QFile::copy(tmpl.path(), fileName())) {
        m_error = QStringLiteral("cannot copy the schema template to ") + fileName();
        return;
    }
    // QFile::copy keeps the source file's permissions, so this makes the copy writable by its
    // owner.
    QFile::setPermissions(fileName(), QFile::ReadOwner | QFile::WriteOwner);
    m_session.baseDirectory = m_dir.path();
    m_session.logonDatabase = kFileName;
    try {
        m_session.logOn();
    } catch (const db::DbError &e) {
        m_error = e.message;
    }
}

TestDb::~TestDb()
{
    m_session.logOff();
}

QString TestDb::logonDatabase() const
{
    return m_logon;
}

QString TestDb::fileName() const
{
    return QDir(m_dir.path()).filePath(kFileName);
}

void TestDb::exec(const QString &sql)
{
    db::Query q(&m_session);
    q.setSql(sql);
    q.execute();
}

QVariant TestDb::scalar(const QString &sql)
{
    db::Query q(&m_session);
    q.setSql(sql);
    q.execute();
    if (q.eof())
        return {};
    return q.field(0);
}
