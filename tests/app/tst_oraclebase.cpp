// Server choice at start-up, mirrored writes and the query wrappers, on two
// SQLite files standing for the main and the reserve server.

#include "app/appframe.h"
#include "app/serverstatus.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include "app/notequery.h"
#include "app/oraclebase.h"
#include "app/sessionuser.h"
#include "app/scrambler.h"
#include "app/startup.h"
#include "platform/db/db.h"
#include "platform/ui/prompt.h"
#include "schema/schema.h"
#include "server/routines.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>

namespace {

// One server file: "M,S,R" (the SRV row), "empty" (SRV without a row),
// "down" (a file that is not a database), "missing" (no file),
// "noschema" (an empty database).
void makeServer(const QString &templatePath, const QString &path, const QString &srv)
{
    // Any earlier file goes first, so each kind starts from nothing, and "missing" is done at this
    // point.
    QFile::remove(path);
    if (srv == QLatin1String("missing"))
        return;
    if (srv == QLatin1String("down")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Two hundred copies of a text line make a non-empty file that opens as no database.
        f.write(QByteArray("this is no database\n").repeated(200));
        return;
    }
    if (srv == QLatin1String("noschema")) {
        db::createSqliteFile(path);
        return;
    }
    // Each server is a copy of the template with the full schema, made writable by its owner
    // whatever the template's permissions.
    QVERIFY(QFile::copy(templatePath, path));
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    db::Session s;
    s.logonDatabase = QStringLiteral("sqlite:") + path;
    s.logOn();
    db::Query q(&s);
    q.setSql(QStringLiteral("DELETE FROM SRV"));
    q.execute();
    if (srv != QLatin1String("empty")) {
        const QStringList v = srv.split(QLatin1Char(','));
        // The three values go into the SQL as they stand, so "M,S,R" must be three numbers;
        // "empty" keeps SRV with no row.
        q.setSql(QStringLiteral("INSERT INTO SRV (MAIN, SECOND, RO) VALUES (%1, %2, %3)").arg(v[0], v[1], v[2]));
        q.execute();
    }
    // Committed and logged off so the client opens the file afresh.
    s.commit();
    s.logOff();
}

void writeIni(const QString &dir, const QString &text)
{
    // Truncate, so an earlier ini in the directory leaves nothing behind.
    QFile f(QDir(dir).filePath(QStringLiteral("vexu.ini")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

// N_Server and C_Server go to [Mode]. [Alias] names main.db and, unless withReserveSection is
// false, [Alias_1] names reserve.db, both as relative names of the files startWith places in the
// test directory.
QString twoServerIni(int nServer, int cServer, bool withReserveSection = true)
{
    QString ini = QStringLiteral("[Mode]\nN_Server=%1\nC_Server=%2\n[Alias]\nSERVER_NAME=sqlite:main.db\n"
                                 "USER_NAME=LIR\n")
                      .arg(nServer)
                      .arg(cServer);
    if (withReserveSection)
        ini += QStringLiteral("[Alias_1]\nSERVER_NAME=sqlite:reserve.db\nUSER_NAME=LIR\n");
    return ini;
}

// Rows of a table in a server file, read through a session of its own.
QStringList rows(const QString &path, const QString &sql)
{
    // A separate session sees only what has been committed to the file, not the client's open
    // transaction.
    db::Session s;
    s.logonDatabase = QStringLiteral("sqlite:") + path;
    s.logOn();
    db::Query q(&s);
    q.setSql(sql);
    q.execute();
    QStringList out;
    // Only the first column of each row is kept.
    for (; !q.eof(); q.next())
        out << q.fieldAsString(0);
    s.logOff();
    return out;
}

// Runs and commits one statement through a session of its own, changing a server behind the
// client's back.
void execOn(const QString &path, const QString &sql)
{
    db::Session s;
    s.logonDatabase = QStringLiteral("sqlite:") + path;
    s.logOn();
    db::Query q(&s);
    q.setSql(sql);
    q.execute();
    s.commit();
    s.logOff();
}

// Records on which server each call of ZT_ORDER arrives.
QStringList g_orderCalls;
// When true, ZT_ORDER throws on reserve.db before recording the call.
bool g_orderFailsOnReserve = false;

} // namespace

class TestOracleBase : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // init and cleanup wrap every test function, so each one starts with a fresh directory, an
    // empty prompt record and the globals reset.
    void initTestCase();
    void init();
    void cleanup();

    void decision_data();
    void decision();
    void reserveSectionDefaults();
    void sessionTagged();
    void disabledUserStopped();

    void mirroredWriteLandsOnBoth();
    void failedMirrorKeepsMainWrites();
    void failedMirrorDropsReserveTransaction();
    void rowsProcessedIsMainCount();
    void readOnlySkipsWrites();
    void noteOperationsReportFailure();
    void packageOrder();
    void packageMirrorFailure();
    void isReadStatement_data();
    void isReadStatement();

    void startupFailures_data();
    void startupFailures();
    void statusLineNamesServerAndMode();
    void statusLineSaysWritesAndUser_data();
    void statusLineSaysWritesAndUser();

private:
    // Makes both server files, writes the ini and builds the client's base from the directory.
    void startWith(const QString &mainSrv, const QString &reserveSrv, const QString &ini);
    QString mainPath() const { return QDir(m_dir->path()).filePath(QStringLiteral("main.db")); }
    QString reservePath() const { return QDir(m_dir->path()).filePath(QStringLiteral("reserve.db")); }

    // The template lives for the whole test case; it is built once with the schema, and every
    // server file is a copy of it.
    QTemporaryDir m_templateDir;
    QString m_template;
    // Replaced in init, so each test function gets its own directory.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TFOracleBase> m_base;
    // Registered as the prompt service in init and removed in cleanup; shown records every prompt,
    // and answers scripts the replies.
    ui::ScriptedPrompts m_prompts;
};

void TestOracleBase::initTestCase()
{
    server::registerStandIns();
    // ZT_ORDER tells the servers apart by the file name of the session's SQLite path, records
    // "file:argument" and returns 7 on either server.
    db::registerRoutine(QStringLiteral("ZT_ORDER"), [](db::Session &s, const QVariantList &args) -> QVariant {
        const QString server = QFileInfo(db::sqlitePath(s.logonDatabase, s.baseDirectory)).fileName();
        if (g_orderFailsOnReserve && server == QLatin1String("reserve.db"))
            throw db::DbError(QStringLiteral("ORA-04068: existing state of packages has been discarded"));
        g_orderCalls << server + QLatin1Char(':') + args.value(0).toString();
        return 7;
    });
    // createSqliteFile makes an empty database, and createSchema fills it.
    m_template = QDir(m_templateDir.path()).filePath(QStringLiteral("template.db"));
    db::createSqliteFile(m_template);
    db::Session s;
    s.logonDatabase = QStringLiteral("sqlite:") + m_template;
    s.logOn();
    schema::createSchema(s);
    s.logOff();
}

void TestOracleBase::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_prompts.shown.clear();
    m_prompts.answers.clear();
    ui::setPromptService(&m_prompts);
    g_orderCalls.clear();
    g_orderFailsOnReserve = false;
    // The terminated flag is process-wide and would otherwise carry over from a test that ended
    // the application.
    ResetApplicationTerminated();
}

void TestOracleBase::cleanup()
{
    // The base goes first, while the prompt service and the directory with its files still exist.
    m_base.reset();
    ui::setPromptService(nullptr);
    m_dir.reset();
}

void TestOracleBase::startWith(const QString &mainSrv, const QString &reserveSrv, const QString &ini)
{
    makeServer(m_template, mainPath(), mainSrv);
    makeServer(m_template, reservePath(), reserveSrv);
    writeIni(m_dir->path(), ini);
    m_base = std::make_unique<TFOracleBase>(m_dir->path());
    // The new base is expected to register itself as the global FOracleBase.
    QCOMPARE(FOracleBase, m_base.get());
}

// After the SRV texts come the results: connected, writes allowed, full access, writes mirrored,
// and swapped, meaning the main session uses the reserve alias.
void TestOracleBase::decision_data()
{
    QTest::addColumn<int>("nServer");
    QTest::addColumn<int>("cServer");
    QTest::addColumn<QString>("mainSrv");
    QTest::addColumn<QString>("reserveSrv");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("write");
    QTest::addColumn<bool>("full");
    QTest::addColumn<bool>("mirror");
    QTest::addColumn<bool>("swapped");

    // One server: the SRV modes do not matter, RO decides the access.
    QTest::newRow("one, RO 0") << 1 << 0 << "0,1,0" << "down" << true << true << true << false << false;
    QTest::newRow("one, RO 1") << 1 << 0 << "0,1,1" << "down" << true << true << false << false << false;
    QTest::newRow("one, RO 5") << 1 << 0 << "0,1,5" << "down" << true << false << false << false << false;
    // With one server, RO 0 gives writes and full access, RO 1 gives writes without full access,
    // and RO 5 or a missing SRV row gives read only; MAIN and SECOND do not matter, even with
    // C_Server 2.
    QTest::newRow("one, no SRV row") << 1 << 0 << "empty" << "down" << true << false << false << false << false;
    QTest::newRow("one, mode 2") << 1 << 0 << "2,0,0" << "down" << true << true << true << false << false;
    // A file that is no database, a missing file and a database without the schema each leave the
    // client unconnected.
    QTest::newRow("one, not a database") << 1 << 0 << "down" << "down" << false << false << false << false << false;
    QTest::newRow("one, missing file") << 1 << 0 << "missing" << "down" << false << false << false << false << false;
    QTest::newRow("one, no schema") << 1 << 0 << "noschema" << "down" << false << false << false << false << false;
    QTest::newRow("one, autonomous client") << 1 << 2 << "0,1,0" << "down" << true << true << true << false << false;

    // Two servers, normal client.
    QTest::newRow("main 0/1: stay, mirror") << 2 << 0 << "0,1,0" << "1,0,0" << true << true << true << true << false;
    QTest::newRow("main 1/0: swap, mirror to former main") << 2 << 0 << "1,0,0" << "0,1,0" << true << true << true << true << true;
    QTest::newRow("main down, reserve 0: swap, no mirror") << 2 << 0 << "down" << "0,1,0" << true << true << true << false << true;
    // A main whose MAIN value is 2 leaves the choice to the reserve, which at 0 becomes the main
    // session without a mirror.
    QTest::newRow("main mode 2: reserve decides") << 2 << 0 << "2,0,0" << "0,2,0" << true << true << true << false << true;
    QTest::newRow("both main: mirror") << 2 << 0 << "0,0,0" << "0,0,0" << true << true << true << true << false;
    QTest::newRow("reserve silent: no mirror") << 2 << 0 << "0,1,0" << "down" << true << true << true << false << false;
    // Two servers both at 1 leave no server to work on.
    QTest::newRow("both reserve: no server") << 2 << 0 << "1,1,0" << "1,1,0" << false << false << false << false << false;
    // RO acts as with one server: 1 keeps mirroring without full access, while 7 is read only and
    // stops mirroring too.
    QTest::newRow("main 0/1 RO 1") << 2 << 0 << "0,1,1" << "1,0,1" << true << true << false << true << false;
    QTest::newRow("main 0/1 RO 7: read only") << 2 << 0 << "0,1,7" << "1,0,7" << true << false << false << false << false;
    QTest::newRow("both down") << 2 << 0 << "down" << "down" << false << false << false << false << false;
    QTest::newRow("main without row, reserve 0") << 2 << 0 << "empty" << "0,1,0" << true << true << true << false << true;
    // Swapped is true even while unconnected: the main session is left on the reserve alias
    // although the reserve is down.
    QTest::newRow("main 1/0, reserve down") << 2 << 0 << "1,0,0" << "down" << false << false << false << false << true;
    QTest::newRow("main down, reserve 1") << 2 << 0 << "down" << "1,0,0" << false << false << false << false << false;
    QTest::newRow("main down, reserve 0 RO 5") << 2 << 0 << "down" << "0,1,5" << true << false << false << false << true;
    QTest::newRow("main 2/1, reserve 1/2") << 2 << 0 << "2,1,0" << "1,2,0" << false << false << false << false << false;
    // A partner in mode 2 gives no mirror, and a main at 1 then has no server at all.
    QTest::newRow("main 0, partner autonomous") << 2 << 0 << "0,2,0" << "2,0,0" << true << true << true << false << false;
    QTest::newRow("main 1, partner autonomous") << 2 << 0 << "1,2,0" << "2,1,0" << false << false << false << false << false;

    // Two servers, autonomous client: only a server in mode 2 will do.
    QTest::newRow("auto: main is 2") << 2 << 2 << "2,0,0" << "0,2,0" << true << true << true << false << false;
    QTest::newRow("auto: reserve is 2") << 2 << 2 << "0,1,0" << "2,0,0" << true << true << true << false << true;
    // When no server is in mode 2, the client stays unconnected with the reserve alias on the main
    // session; RO 5 still makes a chosen server read only.
    QTest::newRow("auto: neither is 2") << 2 << 2 << "0,1,0" << "0,1,0" << false << false << false << false << true;
    QTest::newRow("auto: reserve down") << 2 << 2 << "0,1,0" << "down" << false << false << false << false << true;
    QTest::newRow("auto: main 2 RO 5") << 2 << 2 << "2,0,5" << "0,2,0" << true << false << false << false << false;
    QTest::newRow("auto: main down, reserve 2") << 2 << 2 << "down" << "2,0,0" << true << true << true << false << true;
}

void TestOracleBase::decision()
{
    QFETCH(int, nServer);
    QFETCH(int, cServer);
    QFETCH(QString, mainSrv);
    QFETCH(QString, reserveSrv);
    QFETCH(bool, connected);
    QFETCH(bool, write);
    QFETCH(bool, full);
    QFETCH(bool, mirror);
    QFETCH(bool, swapped);

    startWith(mainSrv, reserveSrv, twoServerIni(nServer, cServer));
    // ClientMode keeps only the value 2; any other C_Server reads as 0.
    QCOMPARE(ReserveConfigured, nServer == 2);
    QCOMPARE(ClientMode, cServer == 2 ? 2 : 0);
    QCOMPARE(m_base->TwoServers, nServer == 2);
    QCOMPARE(m_base->Connected, connected);
    QCOMPARE(m_base->MainOk, connected);
    QCOMPARE(WriteEnabled, write);
    QCOMPARE(FullAccess, full);
    QCOMPARE(MirrorWrites, mirror);
    // Which server became the main one shows in the alias of the main session.
    QCOMPARE(m_base->ADatabase.logonDatabase,
             swapped ? QStringLiteral("sqlite:reserve.db") : QStringLiteral("sqlite:main.db"));
    if (connected)
        QVERIFY(m_base->ADatabase.connected());
    QVERIFY(!m_base->Busy);
    QVERIFY(m_prompts.shown.isEmpty());   // nothing is shown while choosing
    // A missing server file is not created by probing it.
    if (mainSrv == QLatin1String("missing"))
        QVERIFY(!QFile::exists(mainPath()));
    // A fresh base has a refresh interval of 3000 and no user logged in.
    QCOMPARE(m_base->RefreshInterval, 3000);
    QCOMPARE(m_base->UserTabNum, 0);
}

void TestOracleBase::reserveSectionDefaults()
{
    // Without [Alias_1], the reserve session gets fixed default names and the password obtained by
    // descrambling DefaultScrambledPassword.
    startWith(QStringLiteral("0,1,0"), QStringLiteral("1,0,0"), twoServerIni(2, 0, false));
    QCOMPARE(m_base->BDatabase.logonDatabase, QStringLiteral("SERVER_LIR"));
    QCOMPARE(m_base->BDatabase.logonUser, QStringLiteral("USER_LIR"));
    QCOMPARE(m_base->BDatabase.logonPassword, DescramblePassword(DefaultScrambledPassword));
    QVERIFY(m_base->Connected);
    QVERIFY(WriteEnabled);
    QVERIFY(!MirrorWrites);   // the reserve does not answer
}

void TestOracleBase::sessionTagged()
{
    startWith(QStringLiteral("0,1,0"), QStringLiteral("1,0,0"), twoServerIni(1, 0));
    QVERIFY(m_base->Connected);
    // Connecting tags the session once with the application title and the host address, and once
    // with client info "0", as no user is logged in yet.
    const auto module = server::recordedCalls(m_base->ADatabase, QStringLiteral("DBMS_Application_Info.set_module"));
    QCOMPARE(module.size(), 1);
    QCOMPARE(module.first(), (QStringList{AppTitle, TFOracleBase::GetHostAddress()}));
    const auto info = server::recordedCalls(m_base->ADatabase, QStringLiteral("DBMS_Application_Info.set_client_info"));
    QCOMPARE(info.size(), 1);
    QCOMPARE(info.first(), QStringList{QStringLiteral("0")});
    // Tagging leaves no transaction open on the main server.
    QVERIFY(!m_base->ADatabase.inTransaction());

    // The host address is either the fixed unknown-host text or four groups of one to three
    // digits; the pattern does not check the range of each group.
    const QString host = TFOracleBase::GetHostAddress();
    QVERIFY2(host == QStringLiteral("Неизвестный")
                 || QRegularExpression(QStringLiteral("^\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$")).match(host).hasMatch(),
             qPrintable(host));
}

void TestOracleBase::disabledUserStopped()
{
    startWith(QStringLiteral("0,1,0"), QStringLiteral("1,0,0"), twoServerIni(1, 0));
    execOn(mainPath(), QStringLiteral("INSERT INTO USER_PSW (TABNUM, NAME, WENABLED) VALUES (12, 'ivanov', 'T')"));
    execOn(mainPath(), QStringLiteral("INSERT INTO USER_PSW (TABNUM, NAME, WENABLED) VALUES (13, 'petrov', 'F')"));

    // For an enabled user, no prompt appears, the application goes on, and the session is tagged
    // with the tab number.
    m_base->UserTabNum = 12;
    m_base->SessionAfterLogOn(m_base->ADatabase);
    QVERIFY(m_prompts.shown.isEmpty());
    QVERIFY(!ApplicationTerminated());
    QCOMPARE(server::recordedCalls(m_base->ADatabase, QStringLiteral("DBMS_Application_Info.set_client_info")).last(),
             QStringList{QStringLiteral("12")});

    // A disabled user gets one error prompt with a fixed text and details, and the application is
    // ended.
    m_base->UserTabNum = 13;
    m_base->SessionAfterLogOn(m_base->ADatabase);
    QCOMPARE(m_prompts.shown.size(), 1);
    QCOMPARE(m_prompts.shown.first().kind, QStringLiteral("error"));
    QCOMPARE(m_prompts.shown.first().text, QStringLiteral("Вам запрещена работа с сервером. Сеанс прекращен."));
    QCOMPARE(m_prompts.shown.first().details, QStringLiteral("Обратитесь к администратору ЛИР за допуском к работе."));
    QVERIFY(ApplicationTerminated());

    // A later log-on of the main session runs the same check.
    ResetApplicationTerminated();
    m_prompts.shown.clear();
    // Logging the main session off and on runs the check again, for tab 13, which UserTabNum still
    // holds.
    m_base->ADatabase.logOff();
    m_base->ADatabase.logOn();
    QCOMPARE(m_prompts.shown.size(), 1);
    QVERIFY(ApplicationTerminated());

    // A failing check statement shows the statement and the database text.
    ResetApplicationTerminated();
    m_prompts.shown.clear();
    // With USER_PSW gone, the check itself fails. The prompt text is the check statement with the
    // tab number written into it, the details hold the database error, and the application is not
    // ended.
    execOn(mainPath(), QStringLiteral("DROP TABLE USER_PSW"));
    m_base->SessionAfterLogOn(m_base->ADatabase);
    QCOMPARE(m_prompts.shown.size(), 1);
    QCOMPARE(m_prompts.shown.first().text,
             QStringLiteral("SELECT * FROM USER_PSW WHERE (TABNUM =13) AND (WENABLED = 'F')"));
    QVERIFY(!m_prompts.shown.first().details.isEmpty());
    QVERIFY(!ApplicationTerminated());
}

void TestOracleBase::mirroredWriteLandsOnBoth()
{
    startWith(QStringLiteral("0,1,0"), QStringLiteral("1,0,0"), twoServerIni(2, 0));
    QVERIFY(MirrorWrites);
    // A TNoteQuery made without a session works on the main one.
    TNoteQuery q;
    QCOMPARE(q.session(), &m_base->ADatabase);
    q.setSql(QStringLiteral("INSERT INTO NAME_DIVISION (DIVISION, NAME) VALUES ('001', 'North')"));
    // With MirrorWrites on, a write runs on the main session and is repeated on the reserve.
    QVERIFY(q.NoteExecSQL(true));
    // Bind variables travel with the statement to the reserve.
    TNoteDataSet ds;
    ds.setSql(QStringLiteral("INSERT INTO NAME_DIVISION (DIVISION, NAME) VALUES (:DIV, :NAME)"));
    ds.declareVariable(QStringLiteral("DIV"), db::VarType::String);
    ds.declareVariable(QStringLiteral("NAME"), db::VarType::String);
    ds.setVariable(QStringLiteral("DIV"), QStringLiteral("002"));
    ds.setVariable(QStringLiteral("NAME"), QStringLiteral("Юг"));
    ds.ExecSQL();
    // Commit of the base ends the transactions of both sessions.
    m_base->Commit();
    QVERIFY(!m_base->ADatabase.inTransaction());
    QVERIFY(!m_base->BDatabase.inTransaction());
    QCOMPARE(q.session(), &m_base->ADatabase);   // bound back to the main session

    const QString sel = QStringLiteral("SELECT DIVISION FROM NAME_DIVISION ORDER BY DIVISION");
    QCOMPARE(rows(mainPath(), sel), (QStringList{QStringLiteral("001"), QStringLiteral("002")}));
    QCOMPARE(rows(reservePath(), sel), (QStringList{QStringLiteral("001"), QStringLiteral("002")}));
    QCOMPARE(rows(reservePath(), QStringLiteral("SELECT NAME FROM NAME_DIVISION WHERE DIVISION = '002'")),
             QStringList{QStringLiteral("Юг")});
    // A clean mirror records no divergence and writes no log file.
    QVERIFY(!m_base->mirrorDivergence().diverged);
    QVERIFY(!QFile::exists(m_base->divergenceLogPath()));

    // After a swap the former main server receives the mirrored writes.
    m_base.reset();
    // The main file now holds "1,0,0", so the client runs on reserve.db and mirrors to main.db;
    // both files are fresh copies and hold only the new row.
    startWith(QStringLiteral("1,0,0"), QStringLiteral("0,1,0"), twoServerIni(2, 0));
    QVERIFY(MirrorWrites);
    TNoteQuery q2;
    q2.setSql(QStringLiteral("INSERT INTO NAME_DIVISION (DIVISION, NAME) VALUES ('003', 'East')"));
    QVERIFY(q2.NoteExecSQL(true));
    QCOMPARE(rows(mainPath(), sel), QStringList{QStringLiteral("003")});
    QCOMPARE(rows(reservePath(), sel), QStringList{QStringLiteral("003")});
}

void TestOracleBase::failedMirrorKeepsMainWrites()
{
    startWith(QStringLiteral("0,1,0"), QStringLiteral("1,0,0"), twoServerIni(2, 0));
    QVERIFY(MirrorWrites);
    // The reserve loses the table behind the client's back.
    execOn(reservePath(), QStringLiteral("DROP TABLE NAME_DIVISION"));
    // Counts mirrorFailed signals from this point on.
    QSignalSpy spy(m_base.get(), &TFOracleBase::mirrorFailed);

    const QString first = QStringLiteral("INSERT INTO NAME_DIVISION (DIVISION, NAME) VALUES ('001', 'North')");
    TNoteQuery q;
    q.setSql(first);
    // The write still succeeds on the main server. The mirror failure turns mirroring off without
    // touching WriteEnabled and without a prompt.
    QVERIFY(q.NoteExecSQL(true));
    QVERIFY(!MirrorWrites);
    QVERIFY(WriteEnabled);
    QCOMPARE(spy.count(), 1);
    QVERIFY(m_prompts.shown.isEmpty());   // nobody is interrupted

    // Later writes go to the main server only and raise no further signal.
    for (int i = 2; i <= 3; ++i) {
        q.setSql(QStringLiteral("INSERT INTO NAME_DIVISION (DIVISION, NAME) VALUES ('00%1', 'x')").arg(i));
        QVERIFY(q.NoteExecSQL(true));
    }
    QCOMPARE(spy.count(), 1);
    const QString sel = QStringLiteral("SELECT DIVISION FROM NAME_DIVISION ORDER BY DIVISION");
    QCOMPARE(rows(mainPath(), sel), (QStringList{QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("003")}));
    // The reserve got nothing more: the table is still gone there.
    execOn(reservePath(), QStringLiteral("CREATE TABLE NAME_DIVISION (DIVISION VARCHAR2(10), NAME VARCHAR2(100))"));
    QCOMPARE(rows(reservePath(), sel), QStringList());

    // The divergence keeps the first failed statement, the reserve alias, the database error and
    // the time; unmirroredWrites counts the failed write and the two after it, giving 3.
    const MirrorDivergence &d = m_base->mirrorDivergence();
    QVERIFY(d.diverged);
    QCOMPARE(d.statement, first);
    QCOMPARE(d.server, QStringLiteral("sqlite:reserve.db"));
    QVERIFY(!d.error.isEmpty());
    QVERIFY(d.time.isValid());
    QCOMPARE(d.unmirroredWrites, 3);
    // The divergence text names the reserve alias and is part of the status text.
    QVERIFY(m_base->divergenceText().contains(QStringLiteral("sqlite:reserve.db")));
    QVERIFY(m_base->statusText().contains(m_base->divergenceText()));

    // The log gets one line for the divergence, holding the statement and the error but not the
    // session password.
    QFile log(m_base->divergenceLogPath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    QCOMPARE(text.count(QLatin1Char('\n')), 1);
    QVERIFY(text.contains(first));
    QVERIFY(text.contains(d.error));
    QVERIFY(!text.contains(m_base->ADatabase.logonPassword));
}

void TestOracleBase::failedMirrorDropsReserveTransaction()
{
    // Two writes of one operation: the first reaches both servers, the
    // second fails on the reserve. The reserve must not keep half of it.
    startWith(QStringLiteral("0,1,0"), QStringLiteral("1,0,0"), twoServerIni(2, 0));
    execOn(reservePath(), QStringLiteral("DROP TABLE NAME_CP"));
    TNoteQuery q;
    q.setSql(QStringLiteral("INSERT INTO NAME_DIVISION (DIVISION, NAME) VALUES ('001', 'North')"));
    // Execute leaves the transaction open, so the reserve session is still in one after the first
    // write.
    q.Execute();
    QVERIFY(m_base->BDatabase.inTransaction());
    q.setSql(QStringLiteral("INSERT INTO NAME_CP (CP, NAME, DIVISION) VALUES ('101', 'PS-1', '001')"));
    // The second write fails only on the reserve: mirroring stops, and the reserve transaction,
    // with the first write in it, is rolled back.
    q.Execute();
    QVERIFY(!MirrorWrites);
    QVERIFY(!m_base->BDatabase.inTransaction());
    // Committing keeps both writes on the main server, while the reserve has neither.
    m_base->Commit();
    QCOMPARE(rows(mainPath(), QStringLiteral("SELECT CP FROM NAME_CP")), QStringList{QStringLiteral("101")});
    QCOMPARE(rows(reservePath(), QStringLiteral("SELECT DIVISION FROM NAME_DIVISION")), QStringList());
}

void TestOracleBase::rowsProcessedIsMainCount()
{
    startWith(QStringLiteral("0,1,0"), QStringLiteral("1,0,0"), twoServerIni(2, 0));
    // The main file gets two rows to update and the reserve one, so the counts differ.
    execOn(mainPath(), QStringLiteral("INSERT INTO NAME_DIVISION (DIVISION, NAME) VALUES ('001', 'a')"));
    execOn(mainPath(), QStringLiteral("INSERT INTO NAME_DIVISION (DIVISION, NAME) VALUES ('002', 'a')"));
    execOn(reservePath(), QStringLiteral("INSERT INTO NAME_DIVISION (DIVISION, NAME) VALUES ('001', 'a')"));
    TNoteQuery q;
    q.setSql(QStringLiteral("UPDATE NAME_DIVISION SET NAME = 'b' WHERE NAME = 'a'"));
    q.Execute();
    QVERIFY(MirrorWrites);
    // rowsProcessed reports the main server's count, 2, and the different count on the reserve
    // does not stop mirroring.
    QCOMPARE(q.rowsProcessed(), 2);
    m_base->Commit();
    QCOMPARE(rows(reservePath(), QStringLiteral("SELECT NAME FROM NAME_DIVISION")), QStringList{QStringLiteral("b")});
}

void TestOracleBase::readOnlySkipsWrites()
{
    // RO 5 on both servers: connected, read only.
    startWith(QStringLiteral("0,1,5"), QStringLiteral("1,0,5"), twoServerIni(2, 0));
    QVERIFY(m_base->Connected);
    QVERIFY(!WriteEnabled);
    TNoteQuery q;
    q.setSql(QStringLiteral("INSERT INTO NAME_DIVISION (DIVISION, NAME) VALUES ('001', 'North')"));
    QVERIFY(q.NoteExecSQL(true));   // skipped, and still a success
    // Nothing reached the file.
    QCOMPARE(rows(mainPath(), QStringLiteral("SELECT DIVISION FROM NAME_DIVISION")), QStringList());
    // Reads still run; leading blanks and lower case are still taken as a read.
    q.setSql(QStringLiteral("  select MAIN from SRV"));
    QVERIFY(q.NoteOpen());
    QVERIFY(!q.eof());
    QCOMPARE(q.fieldAsInteger(0), 0);
    TNotePackage pkg;
    // The integer function gives -1, and the procedure returns without calling ZT_ORDER on either
    // server.
    QCOMPARE(pkg.ExecIntegerFunction(QStringLiteral("ZT_ORDER"), {1}).toInt(), -1);
    pkg.ExecProcedure(QStringLiteral("ZT_ORDER"), {2});
    QVERIFY(g_orderCalls.isEmpty());
}

void TestOracleBase::noteOperationsReportFailure()
{
    startWith(QStringLiteral("0,1,0"), QStringLiteral("1,0,0"), twoServerIni(2, 0));
    TNoteQuery ok;
    ok.setSql(QStringLiteral("INSERT INTO NAME_DIVISION (DIVISION, NAME) VALUES ('001', 'North')"));
    // Execute leaves this insert pending on both sessions.
    ok.Execute();
    TNoteQuery bad;
    bad.setSql(QStringLiteral("INSERT INTO NO_SUCH_TABLE (X) VALUES (1)"));
    // A failed note write returns false with the error in LastError and no prompt, and it rolls
    // back both sessions, taking the pending insert with it.
    QVERIFY(!bad.NoteExecSQL(true));
    QVERIFY(!bad.LastError.isEmpty());
    QVERIFY(m_prompts.shown.isEmpty());
    // Both sessions were rolled back: the earlier write is gone everywhere.
    QVERIFY(!m_base->ADatabase.inTransaction());
    QVERIFY(!m_base->BDatabase.inTransaction());
    QCOMPARE(rows(mainPath(), QStringLiteral("SELECT DIVISION FROM NAME_DIVISION")), QStringList());
    QVERIFY(MirrorWrites);   // the main session failed, not the mirror

    // Execute instead throws the main session's DbError to the caller, and mirroring stays on.
    try {
        bad.Execute();
        QFAIL("the main session's error must reach the caller");
    } catch (const db::DbError &e) {
        QVERIFY(!e.message.isEmpty());
    }
    QVERIFY(MirrorWrites);

    TNoteDataSet ds;
    ds.setSql(QStringLiteral("SELECT X FROM NO_SUCH_TABLE"));
    // NoteOpen reports a failing select by returning false; the working select opens on the table
    // left empty by the rollback.
    QVERIFY(!ds.NoteOpen());
    ds.setSql(QStringLiteral("SELECT DIVISION FROM NAME_DIVISION"));
    QVERIFY(ds.NoteOpen());
    QVERIFY(ds.eof());
}

void TestOracleBase::packageOrder()
{
    startWith(QStringLiteral("0,1,0"), QStringLiteral("1,0,0"), twoServerIni(2, 0));
    QVERIFY(MirrorWrites);
    TNotePackage pkg;
    // The function runs on the reserve first, then on the main server; 7 comes back, and the
    // package stays bound to the main session.
    QCOMPARE(pkg.ExecIntegerFunction(QStringLiteral("ZT_ORDER"), {5}).toInt(), 7);
    QCOMPARE(g_orderCalls, (QStringList{QStringLiteral("reserve.db:5"), QStringLiteral("main.db:5")}));
    QCOMPARE(pkg.session(), &m_base->ADatabase);

    // A stand-in of the installation, recorded in STANDIN_CALLS of both servers.
    pkg.ExecProcedure(QStringLiteral("REFRESH_TMA"), {QStringLiteral("10010001")});
    // Committed so that both servers keep the recorded call.
    m_base->Commit();
    QCOMPARE(server::recordedCalls(m_base->ADatabase, QStringLiteral("REFRESH_TMA")),
             QList<QStringList>{QStringList{QStringLiteral("10010001")}});
    QCOMPARE(server::recordedCalls(m_base->BDatabase, QStringLiteral("REFRESH_TMA")),
             QList<QStringList>{QStringList{QStringLiteral("10010001")}});

    // Without mirroring only the main session is called.
    m_base.reset();
    g_orderCalls.clear();
    // With the reserve down, mirroring is off and the call reaches main.db alone.
    startWith(QStringLiteral("0,1,0"), QStringLiteral("down"), twoServerIni(2, 0));
    QVERIFY(!MirrorWrites);
    TNotePackage pkg2;
    QCOMPARE(pkg2.ExecIntegerFunction(QStringLiteral("ZT_ORDER"), {6}).toInt(), 7);
    QCOMPARE(g_orderCalls, QStringList{QStringLiteral("main.db:6")});
}

void TestOracleBase::packageMirrorFailure()
{
    startWith(QStringLiteral("0,1,0"), QStringLiteral("1,0,0"), twoServerIni(2, 0));
    // From here on, ZT_ORDER throws on reserve.db before recording, and the reserve is called
    // first.
    g_orderFailsOnReserve = true;
    TNotePackage pkg;
    // The reserve failure does not reach the caller: the main server's 7 comes back, mirroring
    // stops, and the divergence names the routine.
    QCOMPARE(pkg.ExecIntegerFunction(QStringLiteral("ZT_ORDER"), {1}).toInt(), 7);
    QVERIFY(!MirrorWrites);
    QCOMPARE(g_orderCalls, QStringList{QStringLiteral("main.db:1")});
    QCOMPARE(m_base->mirrorDivergence().statement, QStringLiteral("ZT_ORDER"));
    // The next call goes to the main server only; unmirroredWrites counts the failed call and this
    // one, giving 2.
    pkg.ExecProcedure(QStringLiteral("ZT_ORDER"), {2});
    QCOMPARE(g_orderCalls, (QStringList{QStringLiteral("main.db:1"), QStringLiteral("main.db:2")}));
    QCOMPARE(m_base->mirrorDivergence().unmirroredWrites, 2);
}

// Rules traced from the rows: blanks, comments, parentheses and WITH before SELECT still mean a
// read, and any DML in the text means a write. Words inside literals or quoted names do not count.
void TestOracleBase::isReadStatement_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("read");
    QTest::newRow("select") << "SELECT * FROM MAIN" << true;
    QTest::newRow("lower case after blanks") << "  \n\tselect tma from main" << true;
    QTest::newRow("comment, then select") << "/* list */ -- all\nSELECT 1 FROM DUAL" << true;
    QTest::newRow("parenthesised select") << "(SELECT 1 FROM DUAL) UNION (SELECT 2 FROM DUAL)" << true;
    QTest::newRow("with clause") << "WITH A AS (SELECT 1 FROM DUAL) SELECT * FROM A" << true;
    QTest::newRow("update with sub-select") << "UPDATE MAIN SET NAME = (SELECT NAME FROM C_POINTS WHERE ID_POINT = 1)" << false;
    QTest::newRow("insert ... select") << "INSERT INTO X SELECT * FROM Y" << false;
    QTest::newRow("delete") << "DELETE FROM MAIN" << false;
    QTest::newRow("select in a comment before a delete") << "-- SELECT\nDELETE FROM MAIN" << false;
    QTest::newRow("AUTO_HOUR in a literal") << "UPDATE MAIN SET NAME = 'AUTO_HOUR' WHERE TMA = '1'" << false;
    QTest::newRow("RMT_QUERY in a quoted name") << "DELETE FROM \"RMT_QUERY\"" << false;
    // A block counts as a read when its calls are reading ones, such as RMT_QUERY in any case or
    // GETHOURDELTA. Calls into AUTO_HOUR and GET_NEXT_ID are writes, even when nested inside a
    // reading call.
    QTest::newRow("block calling RMT_QUERY") << "BEGIN LIR.RMT_QUERY_RUN(1); END;" << true;
    QTest::newRow("rmt_query lower case") << "begin rmt_query(1); end;" << true;
    QTest::newRow("block assigning a reading function") << "BEGIN :R := GETHOURDELTA; END;" << true;
    QTest::newRow("hourly recalculation writes") << "BEGIN AUTO_HOUR.ACCOUNT_BALANS('1', 1); END;" << false;
    QTest::newRow("block with DML") << "BEGIN RMT_QUERY(1); DELETE FROM MAIN; END;" << false;
    QTest::newRow("writing call inside a reading one") << "BEGIN :R := TRUNC_MIN(GET_NEXT_ID('A', 'B'), 0); END;" << false;
    QTest::newRow("call of a writing routine") << "CALL GET_NEXT_ID('C_LIVE_RAW', 'ID')" << false;
    // The keyword must stand as a whole word, and empty text is not a read.
    QTest::newRow("selection is not select") << "SELECTION" << false;
    QTest::newRow("empty") << "" << false;
}

void TestOracleBase::isReadStatement()
{
    QFETCH(QString, sql);
    QFETCH(bool, read);
    QCOMPARE(IsReadStatement(sql), read);
}

void TestOracleBase::startupFailures_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("mainSrv");
    QTest::addColumn<QStringList>("messages");   // prompts shown, in order

    const QString noServer = QStringLiteral("Нема зв\"язку з сервером ");
    // A malformed PASSWORD_ in either alias shows the hex conversion error first, then the message
    // that the main server cannot be reached, and no session is returned.
    QTest::newRow("malformed password")
        << QByteArray("[Alias]\nSERVER_NAME=sqlite:main.db\nPASSWORD_=12G4AB\n") << "0,1,0"
        << QStringList{QStringLiteral("Ошибка в ходе преобразования шестнадцатеричного числа 12G4 в целое число."),
                       noServer + QStringLiteral("sqlite:main.db")};
    QTest::newRow("malformed reserve password")
        << QByteArray("[Mode]\nN_Server=2\n[Alias]\nSERVER_NAME=sqlite:main.db\n[Alias_1]\nSERVER_NAME=sqlite:reserve.db\nPASSWORD_=zz\n")
        << "0,1,0"
        << QStringList{QStringLiteral("Ошибка в ходе преобразования шестнадцатеричного числа zz в целое число."),
                       noServer + QStringLiteral("sqlite:main.db")};
    QTest::newRow("missing file") << QByteArray("[Alias]\nSERVER_NAME=sqlite:main.db\n") << "missing"
                                  << QStringList{noServer + QStringLiteral("sqlite:main.db")};
    // The alias is shown as written in the ini, here without the "sqlite:" prefix.
    QTest::newRow("not a database") << QByteArray("[Alias]\nSERVER_NAME=main.db\n") << "down"
                                    << QStringList{noServer + QStringLiteral("main.db")};
    QTest::newRow("no schema") << QByteArray("[Alias]\nSERVER_NAME=sqlite:main.db\n") << "noschema"
                               << QStringList{noServer + QStringLiteral("sqlite:main.db")};
    // 7919 is odd, so each block of 256 bytes holds every byte value exactly once, newline and NUL
    // included.
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage.append(char((i * 7919 + 13) % 256));
    // Garbage before the [Alias] section is passed over: the alias after it is read, and the start
    // succeeds with no prompt.
    QTest::newRow("garbage ini, then a valid alias")
        << (garbage + "\n[Alias]\nSERVER_NAME=sqlite:main.db\n") << "0,1,0" << QStringList();
    // Garbage alone, or no ini at all, falls back to the default alias SERVER_LIR, which does not
    // connect.
    QTest::newRow("garbage ini") << garbage << "0,1,0" << QStringList{noServer + QStringLiteral("SERVER_LIR")};
    QTest::newRow("no ini") << QByteArray() << "0,1,0" << QStringList{noServer + QStringLiteral("SERVER_LIR")};
}

void TestOracleBase::startupFailures()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, mainSrv);
    QFETCH(QStringList, messages);
    makeServer(m_template, mainPath(), mainSrv);
    // The reserve is a valid "1,0,0" server in every row.
    makeServer(m_template, reservePath(), QStringLiteral("1,0,0"));
    // The "no ini" row writes no file at all.
    if (!ini.isEmpty()) {
        QFile f(QDir(m_dir->path()).filePath(QStringLiteral("vexu.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini);
    }
    std::unique_ptr<TFOracleBase> base = OpenSessionAtStartup(m_dir->path());
    QStringList shown;
    for (const ui::Prompt &p : m_prompts.shown)
        shown << p.text;
    QCOMPARE(shown, messages);
    // A session comes back exactly when nothing was shown.
    QCOMPARE(bool(base), messages.isEmpty());
    // Writes are never left enabled without a session.
    QVERIFY(!WriteEnabled || base);
}

void TestOracleBase::statusLineNamesServerAndMode()
{
    // The main file holds "1,0,0", so the client runs on reserve.db and mirrors to main.db.
    startWith(QStringLiteral("1,0,0"), QStringLiteral("0,1,0"), twoServerIni(2, 0));
    QMainWindow window;
    // AttachServerStatus puts the label on the window and returns it. Its text starts with the
    // server alias, the reserve marker and the writes-allowed phrase, and it names the mirror.
    QLabel *status = AttachServerStatus(&window);
    QCOMPARE(status->objectName(), QStringLiteral("lbServerStatus"));
    QVERIFY2(status->text().startsWith(QStringLiteral("Сервер: sqlite:reserve.db (резервный); запись разрешена")),
             qPrintable(status->text()));
    QVERIFY(status->text().contains(QStringLiteral("зеркало: sqlite:main.db")));
    // A failed mirror shows on the status line at once.
    execOn(mainPath(), QStringLiteral("DROP TABLE NAME_DIVISION"));
    // Here main.db is the mirror, so the table dropped there above makes this write's mirror fail.
    TNoteQuery q;
    q.setSql(QStringLiteral("INSERT INTO NAME_DIVISION (DIVISION, NAME) VALUES ('001', 'North')"));
    QVERIFY(q.NoteExecSQL(true));
    // The label changes at once: it shows the divergence text and no longer names a mirror.
    QVERIFY(status->text().contains(m_base->divergenceText()));
    QVERIFY(!status->text().contains(QStringLiteral("зеркало:")));
}

void TestOracleBase::statusLineSaysWritesAndUser_data()
{
    QTest::addColumn<QString>("mainSrv");
    QTest::addColumn<QString>("expected");
    // RO 0, 1 and 5 give three different access phrases after the main server's alias; RO 1 adds a
    // second phrase after the writes-allowed one.
    QTest::newRow("writes allowed") << "0,0,0" << "Сервер: sqlite:main.db (основной); запись разрешена; ";
    QTest::newRow("writes without hand values") << "0,0,1"
                                                << "Сервер: sqlite:main.db (основной); запись разрешена, ручной ввод";
    QTest::newRow("read-only") << "0,0,5" << "Сервер: sqlite:main.db (основной); только чтение; ";
}

void TestOracleBase::statusLineSaysWritesAndUser()
{
    QFETCH(QString, mainSrv);
    QFETCH(QString, expected);
    // With one server configured, the reserve file plays no part.
    startWith(mainSrv, QStringLiteral("1,0,0"), twoServerIni(1, 0));
    // The session user is process-wide, so it is filled only for the status text and cleared again
    // before the checks.
    SessionUser().Clear();
    SessionUser().Name = QStringLiteral("ivanov");
    SessionUser().AllName = QStringLiteral("Иванов И. И.");
    const QString text = m_base->statusText();
    SessionUser().Clear();
    QVERIFY2(text.startsWith(expected), qPrintable(text));
    // The user shows as the full name with the login name in parentheses. The full-access phrase
    // is absent in every row, including RO 0.
    QVERIFY2(text.contains(QStringLiteral("пользователь: Иванов И. И. (ivanov)")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("полный доступ")));
}

QTEST_MAIN(TestOracleBase)
#include "tst_oraclebase.moc"
