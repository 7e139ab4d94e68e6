// Main and reserve as two real PostgreSQL servers that fail: the reserve
// stopped abruptly in the middle of a run of mirrored saves, the main server
// stopped, and a save whose connection drops between its statements. The
// servers are private to this test (tools/pgcluster.sh in a temporary
// directory), so stopping them disturbs no other test. Without PostgreSQL
// (the SQLite run) there is nothing to stop and the test is skipped.

#include "app/appframe.h"
#include "app/notequery.h"
#include "app/oraclebase.h"
#include "app/startup.h"
#include "platform/db/db.h"
#include "platform/ui/prompt.h"
#include "schema/schema.h"
#include "server/routines.h"
#include "support/testserver.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <memory>

namespace {

struct Cluster {
    QString dir;
    int port = 0;
    QString info() const { return QStringLiteral("host=%1 port=%2 user=zolv").arg(dir).arg(port); }
    QString logonName() const { return QStringLiteral("pg:") + info() + QStringLiteral(" dbname=zolv"); }
};

QString runCluster(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("bash"), QStringList{qEnvironmentVariable("ZOLV_PGCLUSTER")} + args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return QStringLiteral("pgcluster %1 failed: %2").arg(args.join(QLatin1Char(' ')), QString::fromLocal8Bit(p.readAllStandardError()));
    return {};
}

// Rows of a query on a server, through a session of its own.
QStringList rows(const Cluster &c, const QString &sql)
{
    db::Session s;
    s.logonDatabase = c.logonName();
    s.logOn();
    db::Query q(&s);
    q.setSql(sql);
    q.execute();
    QStringList out;
    for (; !q.eof(); q.next())
        out << q.fieldAsString(0);
    return out;
}

} // namespace

class TestServerFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void reserveStopsInTheMiddleOfSaves();
    void mainStops();
    void droppedConnectionUndoesTheWholeSave();

private:
    // One save of a window: three statements, all or nothing.
    bool save(int unit, int stopReserveAfter = -1);
    void startServers();

    QTemporaryDir m_dir;
    Cluster m_main, m_reserve;
    std::unique_ptr<TFOracleBase> m_base;
    ui::ScriptedPrompts m_prompts;
    QStringList m_errors;   // what the saves reported
};

void TestServerFaults::initTestCase()
{
    if (!testserver::postgres())
        QSKIP("server faults need real database servers (the PostgreSQL run)");
    QVERIFY2(!qEnvironmentVariableIsEmpty("ZOLV_PGCLUSTER"), "ZOLV_PGCLUSTER names tools/pgcluster.sh");
    server::registerStandIns();
    QVERIFY(m_dir.isValid());
    const int base = 30000 + int(QCoreApplication::applicationPid() % 20000);
    m_main = {QDir(m_dir.path()).filePath(QStringLiteral("main")), base};
    m_reserve = {QDir(m_dir.path()).filePath(QStringLiteral("reserve")), base + 1};
    for (const Cluster *c : {&m_main, &m_reserve}) {
        const QString error = runCluster({QStringLiteral("start"), c->dir, QString::number(c->port)});
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
}

void TestServerFaults::cleanupTestCase()
{
    m_base.reset();
    if (!m_main.dir.isEmpty()) {
        runCluster({QStringLiteral("stop"), m_main.dir, QStringLiteral("immediate")});
        runCluster({QStringLiteral("stop"), m_reserve.dir, QStringLiteral("immediate")});
    }
}

// Fresh databases on both servers, the main one in main mode and its partner
// in reserve mode, so every write is mirrored.
void TestServerFaults::init()
{
    ui::setPromptService(&m_prompts);
    ResetApplicationTerminated();
    m_errors.clear();
    for (const Cluster *c : {&m_main, &m_reserve}) {
        runCluster({QStringLiteral("start"), c->dir, QString::number(c->port)});   // a test may have stopped it
        QProcess psql;
        psql.start(QStringLiteral("psql"), {QStringLiteral("-q"), c->info() + QStringLiteral(" dbname=postgres"), QStringLiteral("-c"),
                                             QStringLiteral("DROP DATABASE IF EXISTS zolv WITH (FORCE)"), QStringLiteral("-c"),
                                             QStringLiteral("CREATE DATABASE zolv")});
        QVERIFY(psql.waitForFinished(60000) && psql.exitCode() == 0);
        db::Session s;
        s.logonDatabase = c->logonName();
        s.logOn();
        schema::createSchema(s);
        db::Query q(&s);
        q.setSql(c == &m_main ? QStringLiteral("UPDATE SRV SET MAIN = 0, SECOND = 1, RO = 0")
                              : QStringLiteral("UPDATE SRV SET MAIN = 1, SECOND = 0, RO = 0"));
        q.execute();
        s.commit();
    }
    QFile ini(QDir(m_dir.path()).filePath(QStringLiteral("vexu.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(QStringLiteral("[Mode]\nN_Server=2\n[Alias]\nSERVER_NAME=%1\nUSER_NAME=zolv\n[Alias_1]\nSERVER_NAME=%2\nUSER_NAME=zolv\n")
                  .arg(m_main.logonName(), m_reserve.logonName())
                  .toUtf8());
    ini.close();
    QFile::remove(QDir(m_dir.path()).filePath(QStringLiteral("zolv-mirror.log")));
    m_base = std::make_unique<TFOracleBase>(m_dir.path());
    QVERIFY(m_base->Connected);
    QVERIFY(WriteEnabled);
    QVERIFY(MirrorWrites);
}

void TestServerFaults::cleanup()
{
    m_base.reset();
    ui::setPromptService(nullptr);
}

bool TestServerFaults::save(int unit, int stopReserveAfter)
{
    const QString a = QStringLiteral("%1").arg(unit * 2, 3, 10, QLatin1Char('0'));
    const QString b = QStringLiteral("%1").arg(unit * 2 + 1, 3, 10, QLatin1Char('0'));
    const QStringList plan{
        QStringLiteral("INSERT INTO NAME_DIVISION (DIVISION, NAME) VALUES ('%1', 'new')").arg(a),
        QStringLiteral("INSERT INTO NAME_DIVISION (DIVISION, NAME) VALUES ('%1', 'new')").arg(b),
        QStringLiteral("UPDATE NAME_DIVISION SET NAME = 'saved' WHERE DIVISION IN ('%1', '%2')").arg(a, b),
    };
    try {
        for (int i = 0; i < plan.size(); ++i) {
            TNoteQuery q;
            q.setSql(plan[i]);
            q.Execute();
            if (i == stopReserveAfter) {
                const QString error = runCluster({QStringLiteral("stop"), m_reserve.dir, QStringLiteral("immediate")});
                if (!error.isEmpty()) qWarning("%s", qPrintable(error));
            }
        }
        m_base->Commit();
        return true;
    } catch (const db::DbError &e) {
        m_base->Rollback();
        m_errors << e.message;
        return false;
    }
}

// The reserve dies between two statements of a save: every save still
// lands on the main server, the divergence is recorded and shown, and the
// reserve, back again, holds whole saves only.
void TestServerFaults::reserveStopsInTheMiddleOfSaves()
{
    for (int unit = 1; unit <= 12; ++unit)
        QVERIFY2(save(unit, unit == 6 ? 0 : -1), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QVERIFY(!MirrorWrites);
    const MirrorDivergence d = m_base->mirrorDivergence();
    QVERIFY(d.diverged);
    QCOMPARE(d.server, m_reserve.logonName());
    QVERIFY(d.unmirroredWrites >= 1 + 3 * 6);
    QVERIFY(m_base->divergenceText().contains(m_reserve.logonName()));
    QVERIFY(QFile::exists(m_base->divergenceLogPath()));

    QCOMPARE(rows(m_main, QStringLiteral("SELECT COUNT(*) FROM NAME_DIVISION WHERE NAME = 'saved'")), QStringList{QStringLiteral("24")});
    QCOMPARE(rows(m_main, QStringLiteral("SELECT COUNT(*) FROM NAME_DIVISION WHERE NAME <> 'saved'")), QStringList{QStringLiteral("0")});
    QVERIFY(runCluster({QStringLiteral("start"), m_reserve.dir, QString::number(m_reserve.port)}).isEmpty());
    // saves 1..5 whole, nothing of save 6 (its first statement was never committed there)
    QCOMPARE(rows(m_reserve, QStringLiteral("SELECT DIVISION || ':' || NAME FROM NAME_DIVISION ORDER BY DIVISION")),
             (QStringList{"002:saved", "003:saved", "004:saved", "005:saved", "006:saved", "007:saved", "008:saved",
                          "009:saved", "010:saved", "011:saved"}));
}

// The main server stops: the next save fails with a clear message, and
// every save reported as done is there when the server is back.
void TestServerFaults::mainStops()
{
    for (int unit = 1; unit <= 4; ++unit)
        QVERIFY(save(unit));
    QVERIFY(runCluster({QStringLiteral("stop"), m_main.dir, QStringLiteral("immediate")}).isEmpty());
    QVERIFY(!save(5));
    QCOMPARE(m_errors.size(), 1);
    const QString message = m_errors.constFirst();
    QVERIFY2(message.startsWith(QLatin1String("ORA-03113")) || message.startsWith(QLatin1String("ORA-03114")), qPrintable(message));
    QVERIFY2(message.contains(QLatin1String("connection"), Qt::CaseInsensitive), qPrintable(message));
    QVERIFY(!save(6));   // still down: still refused, nothing claimed
    QVERIFY(runCluster({QStringLiteral("start"), m_main.dir, QString::number(m_main.port)}).isEmpty());
    QCOMPARE(rows(m_main, QStringLiteral("SELECT COUNT(*) FROM NAME_DIVISION WHERE NAME = 'saved'")), QStringList{QStringLiteral("8")});
    QCOMPARE(rows(m_main, QStringLiteral("SELECT COUNT(*) FROM NAME_DIVISION")), QStringList{QStringLiteral("8")});
}

// The main session's connection is cut between the statements of a save:
// neither server keeps any of it.
void TestServerFaults::droppedConnectionUndoesTheWholeSave()
{
    QVERIFY(save(1));
    bool failed = false;
    try {
        TNoteQuery q;
        q.setSql(QStringLiteral("INSERT INTO NAME_DIVISION (DIVISION, NAME) VALUES ('100', 'half')"));
        q.Execute();
        q.setSql(QStringLiteral("INSERT INTO NAME_DIVISION (DIVISION, NAME) VALUES ('101', 'half')"));
        q.Execute();
        QProcess psql;
        psql.start(QStringLiteral("psql"), {QStringLiteral("-qAt"), m_main.info() + QStringLiteral(" dbname=postgres"), QStringLiteral("-c"),
                                             QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                                            "WHERE datname = 'zolv' AND application_name = 'zolv'")});
        QVERIFY(psql.waitForFinished(60000) && psql.exitCode() == 0);
        q.setSql(QStringLiteral("UPDATE NAME_DIVISION SET NAME = 'saved' WHERE DIVISION IN ('100', '101')"));
        q.Execute();
        m_base->Commit();
    } catch (const db::DbError &e) {
        failed = true;
        QVERIFY2(e.message.startsWith(QLatin1String("ORA-031")), qPrintable(e.message));
        m_base->Rollback();   // never throws, also on a dead connection
    }
    QVERIFY(failed);
    QCOMPARE(rows(m_main, QStringLiteral("SELECT COUNT(*) FROM NAME_DIVISION WHERE DIVISION IN ('100', '101')")),
             QStringList{QStringLiteral("0")});
    QCOMPARE(rows(m_reserve, QStringLiteral("SELECT COUNT(*) FROM NAME_DIVISION WHERE DIVISION IN ('100', '101')")),
             QStringList{QStringLiteral("0")});
    QCOMPARE(rows(m_main, QStringLiteral("SELECT COUNT(*) FROM NAME_DIVISION")), QStringList{QStringLiteral("2")});
}

QTEST_MAIN(TestServerFaults)
#include "tst_serverfaults.moc"
