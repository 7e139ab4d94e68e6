/*
 * Provides a test fixture on a copy of the demo database, optionally with a reserve server and
 * mirroring. The demo is built once per process by demoTemplate: on SQLite into a file in a
 * temporary directory, on PostgreSQL as template databases on both servers. Each DemoDb then
 * copies that template, writes vexu.ini and opens TFOracleBase, recording any failure in m_error
 * for ok() and error().
 */
#include "demodb.h"

#include "app/sessionuser.h"
#include "app/temptmp.h"
#include "demo/demo.h"
#include "testdb.h"
#include "testserver.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

namespace {

struct DemoTemplate
{
    QTemporaryDir dir;
    QString error;
    QString database[2];   // PostgreSQL: the template database on the main and on the reserve server
    QString path() const { return QDir(dir.path()).filePath(QStringLiteral("demo.db")); }
};

const DemoTemplate &demoTemplate()
{
    // The static lambda runs only on the first call. An error is stored together with the
    // template, so every later DemoDb reports the same error without building again.
    static const std::unique_ptr<DemoTemplate> tmpl = [] {
        auto t = std::make_unique<DemoTemplate>();
        const bool pg = testserver::postgres();
        // On PostgreSQL the demo is built on both servers (k = 0 main, k = 1 reserve); on SQLite
        // it is built once, because each copy of the file serves either role.
        for (int k = 0; k < (pg ? 2 : 1); ++k) {
            TestDb db(k == 0 ? testserver::Server::Main : testserver::Server::Reserve);
            if (!db.isValid()) {
                t->error = db.errorString();
                return t;
            }
            try {
                demo::buildDemo(db.session(), {});
                // The session is logged off before the database is named or its file copied.
                db.session().logOff();
            } catch (const db::DbError &e) {
                t->error = e.message + QStringLiteral("\n") + e.statement;
                return t;
            }
            if (pg)
                t->database[k] = testserver::databaseOf(db.logonDatabase());
            else if (!QFile::copy(db.fileName(), t->path()))
                t->error = QStringLiteral("cannot copy the demo database");
        }
        return t;
    }();
    return *tmpl;
}

QStringList readRows(db::Session &s, const QString &sql)
{
    QStringList out;
    db::Query q(&s);
    q.setSql(sql);
    q.execute();
    for (; !q.eof(); q.next()) {
        QStringList cells;
        for (int i = 0; i < q.fieldCount(); ++i)
            cells << (q.fieldIsNull(i) ? QStringLiteral("<null>") : q.fieldAsString(i));
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

DemoDb::DemoDb(bool withReserve)
{
    // Questions are answered Yes, and the session user is reset to hold only the configuration
    // right.
    prompts.defaultAnswer = ui::Yes;
    SessionUser().Clear();
    SessionUser().SetRight(RightConfiguration);
    SessionUser().TabNum = 1;
    const DemoTemplate &tmpl = demoTemplate();
    if (!tmpl.error.isEmpty()) {
        m_error = QStringLiteral("demo template: ") + tmpl.error;
        return;
    }
    const QDir dir(m_dir.path());
    if (testserver::postgres()) {
        try {
            m_mainName = testserver::copyDatabase(tmpl.database[0], testserver::Server::Main);
            if (withReserve)
                m_reserveName = testserver::copyDatabase(tmpl.database[1], testserver::Server::Reserve);
        } catch (const db::DbError &e) {
            m_error = e.message;
            return;
        }
    }
    // On PostgreSQL the list is empty, since the databases were copied on the servers above; on
    // SQLite the template file is copied once per server.
    for (const QString &name : testserver::postgres() ? QStringList()
                               : withReserve          ? QStringList{QStringLiteral("main.db"), QStringLiteral("reserve.db")}
                                                      : QStringList{QStringLiteral("main.db")}) {
        if (!QFile::copy(tmpl.path(), dir.filePath(name))) {
            m_error = QStringLiteral("cannot copy the demo database");
            return;
        }
        // The copies are made readable and writable by the owner.
        QFile::setPermissions(dir.filePath(name), QFile::ReadOwner | QFile::WriteOwner);
    }
    if (!testserver::postgres()) {
        m_mainName = QStringLiteral("main.db");
        if (withReserve)
            m_reserveName = QStringLiteral("reserve.db");
    }
    QString ini = QStringLiteral("[Alias]\r\nSERVER_NAME=%1\r\n").arg(m_mainName);
    // The two-server mode and the Alias_1 entry are written only when a reserve server is wanted.
    if (withReserve)
        ini = QStringLiteral("[Mode]\r\nN_Server=2\r\n") + ini
              + QStringLiteral("[Alias_1]\r\nSERVER_NAME=%1\r\n").arg(m_reserveName);
    QFile f(dir.filePath(QStringLiteral("vexu.ini")));
    if (f.open(QIODevice::WriteOnly))
        f.write(ini.toUtf8());
    f.close();
    SetTempTmpDirectory(m_dir.path());
    base = std::make_unique<TFOracleBase>(m_dir.path());
    // With a reserve server, mirroring must be on as well; ok() itself does not check
    // MirrorWrites, so it relies on m_error.
    if (!base->Connected)
        m_error = QStringLiteral("no connection");
    else if (withReserve && !MirrorWrites)
        m_error = QStringLiteral("mirroring is off");
}

DemoDb::~DemoDb()
{
    base.reset();
    SetTempTmpDirectory(QString());
    SessionUser().Clear();
}

bool DemoDb::ok() const
{
    return m_error.isEmpty() && base && base->Connected && WriteEnabled;
}

void DemoDb::exec(const QString &sql)
{
    db::Query q(&base->ADatabase);
    q.setSql(sql);
    q.execute();
    base->ADatabase.commit();
}

void DemoDb::execBoth(const QString &sql)
{
    exec(sql);
    // The reserve statement is skipped when no reserve session is connected.
    if (base->BDatabase.connected()) {
        db::Query q(&base->BDatabase);
        q.setSql(sql);
        q.execute();
        base->BDatabase.commit();
    }
}

QStringList DemoDb::rows(const QString &sql)
{
    return readRows(base->ADatabase, sql);
}

QVariant DemoDb::scalar(const QString &sql)
{
    db::Query q(&base->ADatabase);
    q.setSql(sql);
    q.execute();
    return q.eof() ? QVariant() : q.field(0);
}

QStringList DemoDb::reserveRows(const QString &sql)
{
    db::Session s;
    // A separate session reads the reserve copy: on PostgreSQL the copied database, on SQLite
    // reserve.db in the fixture's directory.
    s.logonDatabase = testserver::postgres() ? m_reserveName
                                             : QStringLiteral("sqlite:") + QDir(m_dir.path()).filePath(QStringLiteral("reserve.db"));
    s.logOn();
    const QStringList out = readRows(s, sql);
    s.logOff();
    return out;
}

QStringList DemoDb::shownTexts() const
{
    QStringList out;
    for (const ui::Prompt &p : prompts.shown)
        out << p.kind + QLatin1Char(':') + p.text;
    return out;
}
