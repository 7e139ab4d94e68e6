// The simulated polling server on the demo installation, driven step by step
// as the client sees it: liveness, notifications, direct requests whose
// answers decode with the direct data window's decoder, results of the
// exchanges, hand-entered values that stay, and a client session writing
// while the server runs in its own thread.

#include "monitor/eventjournal.h"
#include "monitor/liveraw.h"
#include "monitor/resultcodes.h"
#include "platform/db/db.h"
#include "platform/db/faultswitch.h"
#include "demo/demo.h"
#include "server/sim/answers.h"
#include "server/sim/runner.h"
#include "server/sim/simulator.h"
#include "support/directrequest.h"
#include "support/testserver.h"
#include "support/testdb.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QMutex>
#include <QtCore/QProcess>
#include <QtCore/QThread>
#include <QtTest/QTest>

#include <atomic>
#include <csignal>
#include <memory>

#include <sys/prctl.h>

namespace {

// Reads one value through TestDb::scalar as a 64-bit integer; a null result reads as 0 by
// QVariant's rules.
qint64 count(TestDb &tdb, const QString &sql)
{
    return tdb.scalar(sql).toLongLong();
}

// Seconds since the last liveness stamp, as the state window computes them.
double livenessAge(db::Session &s)
{
    db::Query q(&s);
    // SYSDATE minus LAST_TIME is a number of days, and multiplying by 24*3600 turns it into
    // seconds. A stamp one day old therefore gives 86400.
    q.setSql(QStringLiteral("SELECT (SYSDATE-LAST_TIME)*24*3600 DELTA_SEC, LAST_TIME FROM C_ON_LINE"));
    q.execute();
    // With no stamp row the age is 1e9, so a missing stamp counts as far too old rather than as
    // fresh.
    return q.eof() ? 1e9 : q.fieldAsFloat(0);
}

// Inserts a direct request the way the window does. The work time defaults to now; the
// archive-events case passes yesterday instead.
qint64 sendRequest(db::Session &s, qint64 idPoint, qint64 idCount, qint64 idCommander, const QString &command,
                   const QDateTime &work = QDateTime::currentDateTime())
{
    return directrequest::send(s, idPoint, idCount, idCommander, command, work);
}

// Current state code of a request; -1 is a new, untaken request and -2 one that is executing.
qint64 requestState(db::Session &s, qint64 id)
{
    return directrequest::state(s, id);
}

// The answer text the server stored for the request.
QString requestAnswer(db::Session &s, qint64 id)
{
    return directrequest::answer(s, id);
}

// Signal names of controller answers, from the demo's address tables.
class DbNames : public monitor::ILiveSignalNames {
public:
    // Keeps a reference to the session, which must outlive the object.
    explicit DbNames(db::Session &s) : m_s(s) {}
    // Both name lookups build their SQL with the monitor's own helpers and run it through first().
    std::optional<QString> hardSignalName(const QString &pattern) override { return first(monitor::hardSignalNameSql(pattern)); }
    std::optional<QString> telecontrolName(const QString &pattern) override { return first(monitor::telecontrolNameSql(pattern)); }

private:
    // Returns the first column of the first row, or nullopt when the lookup finds nothing; any
    // further rows are ignored.
    std::optional<QString> first(const QString &sql)
    {
        db::Query q(&m_s);
        q.setSql(sql);
        q.execute();
        if (q.eof())
            return std::nullopt;
        return q.fieldAsString(0);
    }
    db::Session &m_s;
};

// All fields zero means no device was found; callers test idCount > 0.
struct Device {
    qint64 idCount = 0;
    qint64 idPoint = 0;
    int version = 0;
};

} // namespace

// One demo database and one simulator are shared by the slots in declaration order, and later
// slots rely on the state earlier ones leave. For example, linkStatesAndBoundCells reads values
// written by resultsOfExchanges. m_log collects the log lines the main simulator emits through its
// callback.
class TstSim : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<sim::PollingSimulator> m_sim;
    QStringList m_log;

    // Options shared by every simulator in the tests: one day of backfill, 300 ms per request
    // execution and a step budget large enough not to stop a step early. With backfillDays 1, two
    // archive tables are expected, yesterday's and today's.
    sim::Options options() const
    {
        sim::Options o;
        o.backfillDays = 1;
        o.executionMs = 300;
        o.stepBudgetMs = 100000;
        return o;
    }

    // A device of server 1 with the given version (any meter for 0) that
    // behaves, refuses (failure < 0) or fails (failure > 0).
    Device device(int version, int failure = 0)
    {
        // The joins keep only devices whose point is polled through a port of server 1. Version 0
        // accepts any of the meter versions 5, 102, 23 and 24.
        db::Query q(&m_db->session());
        q.setSql(QStringLiteral("SELECT C_COUNTS.ID_COUNT, C_POINTS.ID_POINT FROM C_COUNTS, C_POINTS_COUNTS, C_POINTS, "
                                "C_QP_PORT, C_PORT WHERE C_COUNTS.ID_COUNT = C_POINTS_COUNTS.ID_COUNT "
                                "AND C_POINTS_COUNTS.ID_POINT = C_POINTS.ID_POINT "
                                "AND C_POINTS.ID_QUESTION_POINT = C_QP_PORT.ID_QUESTION_POINT "
                                "AND C_QP_PORT.ID_PORT = C_PORT.ID_PORT AND C_PORT.ID_SRV_PPD = 1 "
                                "AND C_COUNTS.ID_COUNT_TYPE ")
                 + (version > 0 ? QStringLiteral("= ") + QString::number(version) : QStringLiteral("IN (5, 102, 23, 24)"))
                 + QStringLiteral(" ORDER BY C_COUNTS.ID_COUNT"));
        // Ordering by ID_COUNT makes the first match the same on every run.
        q.execute();
        for (; !q.eof(); q.next()) {
            const qint64 id = q.fieldAsInteger(0);
            // The sign of the planned failure classifies the device: 0 behaves, below zero
            // refuses, above zero fails. The first device whose class matches the request is
            // returned.
            const int planned = sim::plannedLiveFailure(id);
            if ((failure == 0 && planned == 0) || (failure < 0 && planned < 0) || (failure > 0 && planned > 0))
                return {id, q.fieldAsInteger(1), int(m_db->scalar(QStringLiteral("SELECT ID_COUNT_TYPE FROM C_COUNTS WHERE ID_COUNT = %1").arg(id)).toInt())};
        }
        // No match yields the all-zero Device, which the callers reject.
        return {};
    }

    qint64 commandId(int version, const QString &prefix)
    {
        // Lowest command id of the version whose text starts with the prefix. MIN over no rows is
        // null, which converts to 0; callers check for that.
        return m_db->scalar(QStringLiteral("SELECT MIN(ID_COMMANDER) FROM C_COMMANDER WHERE ID_COUNT_TYPE = %1 "
                                           "AND COMMANDA LIKE '%2%'").arg(version).arg(prefix))
            .toLongLong();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_db = std::make_unique<TestDb>();
        QVERIFY2(m_db->isValid(), qPrintable(m_db->errorString()));
        // The demo is built with default options before the simulator reads its configuration.
        demo::buildDemo(m_db->session(), {});
        // Log lines from the main simulator go to m_log through this callback.
        m_sim = std::make_unique<sim::PollingSimulator>(m_db->session(), options(),
                                                        [this](const QString &l) { m_log << l; });
        // The configuration must be loaded before any polling; the link and signal counts below
        // are read from it.
        m_sim->loadConfiguration();
        QVERIFY(m_sim->deviceLinkCount() > 900);       // server 1 polls 9 of the 10 substations
        // More than 200 telemechanics signals are loaded.
        QVERIFY(m_sim->telemechanicsSignalCount() > 200);
    }

    void livenessStampsOneRow()
    {
        // Stamping twice must still leave one row in C_ON_LINE, so the stamp updates rather than
        // appends.
        m_sim->stampLiveness();
        m_sim->stampLiveness();
        QCOMPARE(count(*m_db, "SELECT COUNT(*) FROM C_ON_LINE"), 1);
        // The fresh stamp is under 2 seconds old.
        QVERIFY(livenessAge(m_db->session()) < 2);

        // A simulator with liveness switched off must not stamp. The row is first set one day back
        // and committed, so its age of about 86400 s must stay above 80000.
        sim::Options quiet = options();
        quiet.liveness = false;
        m_db->exec("UPDATE C_ON_LINE SET LAST_TIME = SYSDATE - 1");
        m_db->session().commit();
        sim::PollingSimulator silent(m_db->session(), quiet);
        silent.stampLiveness();
        QVERIFY(livenessAge(m_db->session()) > 80000);
        // Restores a fresh stamp for the slots that follow.
        m_sim->stampLiveness();
    }

    void notificationsAreConsumed()
    {
        // the client's append, to every gate row
        m_db->exec("UPDATE ON_LINE SET RETURN_=RETURN_||',REFR'");
        m_db->exec("UPDATE ON_LINE SET RETURN_=RETURN_||',XYZ'");
        m_db->session().commit();
        // Configuration reads are counted before the words are consumed, to see how many reloads
        // they cause.
        const qint64 reads = m_sim->stats().configurationReads;
        // Both appended words come back in order, and they cause exactly one more configuration
        // read.
        QCOMPARE(m_sim->consumeNotifications(), (QStringList{"REFR", "XYZ"}));
        QCOMPARE(m_sim->stats().configurationReads, reads + 1);
        // Gate 1's RETURN_ must be null afterwards; NVL turns that into "-".
        QCOMPARE(m_db->scalar("SELECT NVL(RETURN_, '-') FROM ON_LINE WHERE GATE_ID = '1'").toString(), QStringLiteral("-"));
        // the other server's gate keeps its words
        QCOMPARE(m_db->scalar("SELECT RETURN_ FROM ON_LINE WHERE GATE_ID = '2'").toString(), QStringLiteral(",REFR,XYZ"));
        // A second call finds nothing left to consume.
        QVERIFY(m_sim->consumeNotifications().isEmpty());
    }

    // Each row picks a device class, a stored command by its prefix, any text the archive dialogs
    // append, the day count and the expected final code. minRows is the least number of decoded
    // rows a successful answer must give.
    void directRequestsAreAnswered_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("failure");      // 0 behaves, -1 refusing device, 1 failing device
        QTest::addColumn<QString>("prefix");   // of the stored command
        QTest::addColumn<QString>("extra");    // appended as the archive dialogs do
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("expected");     // final code: 0, -100 any refusal, 100 any error 1..27
        QTest::addColumn<int>("minRows");

        QTest::newRow("current values") << 5 << 0 << "1" << "" << 1 << 0 << 2;
        QTest::newRow("load profile, ~") << 102 << 0 << "2" << "" << 2 << 0 << 48;
        QTest::newRow("load profile, no ~") << 23 << 0 << "2" << "" << 1 << 0 << 24;
        QTest::newRow("journal") << 5 << 0 << "3" << "" << 70 << 0 << 1;
        // Prefix "X" is expected to end with code 10, the same code a command of another version
        // gets in newCommandOfVersionAnswered.
        QTest::newRow("wrong command") << 5 << 0 << "X" << "" << 1 << 10 << 0;
        QTest::newRow("telemetry 0x10") << 7 << 0 << "0 10 1" << "" << 1 << 0 << 8;
        QTest::newRow("telesignals 0x90") << 7 << 0 << "0 90" << "" << 1 << 0 << 8;
        QTest::newRow("all telesignals 0xF0") << 7 << 0 << "0 F0" << "" << 1 << 0 << 16;
        QTest::newRow("sync 0x60/3") << 7 << 0 << "0 60 3" << "" << 1 << 0 << 1;
        QTest::newRow("settings 0x60/5") << 7 << 0 << "0 60 5" << "" << 1 << 0 << 10;
        QTest::newRow("identification 0x60/6") << 7 << 0 << "0 60 6" << "" << 1 << 0 << 1;
        QTest::newRow("clock 0x60/7") << 7 << 0 << "0 60 7" << "" << 1 << 0 << 1;
        QTest::newRow("clock error 0x60/8") << 7 << 0 << "0 60 8" << "" << 1 << 0 << 1;
        QTest::newRow("last correction 0x60/9") << 7 << 0 << "0 60 9" << "" << 1 << 0 << 1;
        // The extra text is split on spaces: "archive 2" appends archive index 2, and "events 1 5"
        // passes 1 and 5 as the event range.
        QTest::newRow("archive state 0x60/A") << 7 << 0 << "0 60 A" << "archive 2" << 1 << 0 << 1;
        QTest::newRow("archive events 0x60/C") << 7 << 0 << "0 60 C" << "events 1 5" << 1 << 0 << 5;
        QTest::newRow("restart 0x60/13") << 7 << 0 << "0 60 13" << "" << 1 << 0 << 1;
        // Version 0 lets device() pick any meter whose planned failure is a refusal.
        QTest::newRow("refusing device") << 0 << -1 << "1" << "" << 1 << -100 << 0;
        QTest::newRow("failing device") << 102 << 1 << "1" << "" << 1 << 100 << 0;
    }

    void directRequestsAreAnswered()
    {
        QFETCH(int, version);
        QFETCH(int, failure);
        QFETCH(QString, prefix);
        QFETCH(QString, extra);
        QFETCH(int, days);
        QFETCH(int, expected);
        QFETCH(int, minRows);
        const Device dev = device(version, failure);
        QVERIFY2(dev.idCount > 0, "no such device in the demo");
        // For version 0 rows the version is taken from the device found, so the command and its
        // adjustment match that device.
        version = dev.version;
        const qint64 cmd = commandId(version, prefix);
        QVERIFY(cmd > 0);
        const QString stored = m_db->scalar(QStringLiteral("SELECT COMMANDA FROM C_COMMANDER WHERE ID_COMMANDER = %1").arg(cmd)).toString();
        // the command as the direct data window sends it
        monitor::LiveCommand lc = monitor::AdjustCommand(stored, version, days);
        // The work time is now, except for archive events, which are asked for from one day back.
        QDateTime work = QDateTime::currentDateTime();
        if (extra.startsWith(QLatin1String("archive")))
            lc.text = monitor::appendArchiveIndex(lc.text, extra.section(QLatin1Char(' '), 1).toInt());
        if (extra.startsWith(QLatin1String("events"))) {
            lc.text = monitor::appendArchiveEvents(lc.text, extra.section(QLatin1Char(' '), 1, 1).toInt(),
                                                   extra.section(QLatin1Char(' '), 2, 2).toInt());
            work = work.addDays(-1);
        }
        const qint64 id = sendRequest(m_db->session(), dev.idPoint, dev.idCount, cmd, lc.text, work);
        // Right after the insert the request is waiting and untaken, state -1.
        QCOMPARE(requestState(m_db->session(), id), -1);

        QElapsedTimer clock;
        clock.start();
        qint64 state = -1;
        bool sawExecuting = false;
        // Each pass takes the waiting requests, reads the state, then finishes the due ones and
        // reads again. Reading between the two calls catches state -2 even when finish completes
        // the request in the same pass. It gives up after 5 s, pausing 100 ms between passes.
        while (clock.elapsed() < 5000) {
            const QDateTime now = QDateTime::currentDateTime();
            m_sim->takeDirectRequests(now);
            state = requestState(m_db->session(), id);
            sawExecuting = sawExecuting || state == -2;
            m_sim->finishDirectRequests(now);
            state = requestState(m_db->session(), id);
            if (!monitor::liveStatusWaiting(state))
                break;
            QTest::qWait(100);
        }
        QVERIFY2(!monitor::liveStatusWaiting(state), "no final state within 5 s");
        // The final code must not map to this fixed text from liveStatusText.
        QVERIFY(monitor::liveStatusText(state) != QStringLiteral("Неможливий код помилка!"));
        // A refusal ends in a state from -5 to -3, and the slot returns before requiring that the
        // request was ever seen executing.
        if (expected == -100) {
            QVERIFY(state >= -5 && state <= -3);
            return;
        }
        // Every other outcome must have passed through the executing state, -2.
        QVERIFY(sawExecuting);
        if (expected == 100) {
            // A failing device may end with any error code from 1 to 27.
            QVERIFY(state >= 1 && state <= 27);
            return;
        }
        QCOMPARE(state, qint64(expected));
        // Only code 0 carries an answer to decode; code 10, for example, ends the row here.
        if (expected != 0)
            return;
        const QString answer = requestAnswer(m_db->session(), id);
        DbNames names(m_db->session());
        // Decoding uses the demo's address tables, so controller values are named as the window
        // would name them.
        const monitor::LiveAnswer decoded = monitor::ParseLiveAnswer(answer, QDateTime::currentDateTime(), &names);
        QVERIFY2(decoded.ok(), qPrintable(decoded.error + QStringLiteral(" in ") + answer));
        QVERIFY2(decoded.rows.size() >= minRows, qPrintable(QString::number(decoded.rows.size()) + QStringLiteral(": ") + answer));
        // No row may carry the decoder's no-data text, compared by its first four characters.
        for (const monitor::LiveRow &r : decoded.rows)
            QVERIFY2(!r.parameter.startsWith(monitor::noDataText().left(4)), qPrintable(answer));
        // The first telemetry row of the controller must contain two spaces followed by "(".
        if (version == 7 && prefix == QLatin1String("0 10 1"))
            QVERIFY2(decoded.rows.first().parameter.contains(QStringLiteral("  (")), qPrintable(decoded.rows.first().parameter));
        if (prefix == QLatin1String("3")) {
            QCOMPARE(lc.days, 50);   // the window limits the journal to 50 days
            // A journal answer starts with "ACTION=".
            QVERIFY(answer.startsWith(QLatin1String("ACTION=")));
        }
        // An answer never exceeds 4000 characters, the limit answersStayInTheColumn checks for
        // plainAnswerFitting.
        QVERIFY(answer.size() <= 4000);
    }

    void withdrawnRequestStaysDeleted()
    {
        const Device dev = device(5);
        // Current values, "1 CUR", asked of a well-behaved version 5 meter.
        const qint64 id = sendRequest(m_db->session(), dev.idPoint, dev.idCount, commandId(5, "1"), QStringLiteral("1 CUR"));
        const QDateTime now = QDateTime::currentDateTime();
        // Exactly one request is taken, and it is marked executing, -2.
        QCOMPARE(m_sim->takeDirectRequests(now), 1);
        QCOMPARE(requestState(m_db->session(), id), -2);
        // the operator selects another node: the client deletes its row
        m_db->exec(QStringLiteral("DELETE FROM C_LIVE_RAW WHERE ID_LIVE_RAW = %1").arg(id));
        m_db->session().commit();
        const qint64 lost = m_sim->stats().requestsLost;
        // Five seconds later the row has been deleted. Finishing counts one lost request and must
        // not write the row back.
        m_sim->finishDirectRequests(now.addSecs(5));
        QCOMPARE(m_sim->stats().requestsLost, lost + 1);
        QCOMPARE(count(*m_db, QStringLiteral("SELECT COUNT(*) FROM C_LIVE_RAW WHERE ID_LIVE_RAW = %1").arg(id)), 0);
        // a request for a point without a polling point is nobody's
        const qint64 orphan = m_db->scalar("SELECT MIN(ID_POINT) FROM C_POINTS WHERE ID_QUESTION_POINT IS NULL").toLongLong();
        const qint64 nobody = sendRequest(m_db->session(), orphan, dev.idCount, commandId(5, "1"), QStringLiteral("1 CUR"));
        // A request for such a point is not taken: it stays at -1 and its ID_SRV_PPD is set to -1.
        m_sim->takeDirectRequests(now);
        QCOMPARE(requestState(m_db->session(), nobody), -1);
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT ID_SRV_PPD FROM C_LIVE_RAW WHERE ID_LIVE_RAW = %1").arg(nobody)).toInt(), -1);
    }

    // A command added to a version is answered with the parameters its
    // formulas name; a command of another version is not known to the device.
    void newCommandOfVersionAnswered()
    {
        const Device dev = device(5);
        // Command 900 of version 5 with two formulas, N_ID 1 for "P" and N_ID 2 for "A+". It is
        // committed before the requests so the simulator can find it.
        m_db->exec("INSERT INTO C_COMMANDER (ID_COMMANDER, NAME, COMMANDA, ID_COUNT_TYPE) VALUES (900, 'Мощность', '5 PWR', 5)");
        m_db->exec("INSERT INTO C_COM_FORMULA (IDCOMMAND, PARMETER, FORMULA_COUNT, N_ID, ID_COUNT_TYPE) VALUES (900, 'P', 'D[0..3]', 1, 5)");
        m_db->exec("INSERT INTO C_COM_FORMULA (IDCOMMAND, PARMETER, FORMULA_COUNT, N_ID, ID_COUNT_TYPE) VALUES (900, 'A+', 'D[4..7]', 2, 5)");
        m_db->session().commit();
        const qint64 ok = sendRequest(m_db->session(), dev.idPoint, dev.idCount, 900, QStringLiteral("5 PWR"));
        // A version 102 command sent to the version 5 meter.
        const qint64 foreign = sendRequest(m_db->session(), dev.idPoint, dev.idCount, commandId(102, "1"), QStringLiteral("1 CUR"));
        const QDateTime now = QDateTime::currentDateTime();
        // Both requests are taken together, and both are finished when it is five seconds later.
        QCOMPARE(m_sim->takeDirectRequests(now), 2);
        QCOMPARE(m_sim->finishDirectRequests(now.addSecs(5)), 2);
        QCOMPARE(requestState(m_db->session(), ok), 0);
        // The command of another version ends with code 10 and carries no answer.
        QCOMPARE(requestState(m_db->session(), foreign), 10);
        // No name source is passed, since this plain answer names its parameters itself.
        const monitor::LiveAnswer decoded = monitor::ParseLiveAnswer(requestAnswer(m_db->session(), ok), now, nullptr);
        QVERIFY2(decoded.ok(), qPrintable(decoded.error));
        // The answer has one row per formula, in N_ID order: "P", then "A+".
        QCOMPARE(decoded.rows.size(), 2);
        QCOMPARE(decoded.rows.at(0).parameter, QStringLiteral("P"));
        QCOMPARE(decoded.rows.at(1).parameter, QStringLiteral("A+"));
    }


    // Exchanges leave their results; an hourly value entered by hand stays,
    // also when the client asks for the days to be read again.
    void resultsOfExchanges()
    {
        const QDateTime now = QDateTime::currentDateTime();
        // the first meter link of server 1 with an energy parameter
        db::Query q(&m_db->session());
        // The lowest link at substation "000" that has parameter 1, with its TMA and point.
        q.setSql(QStringLiteral("SELECT P.TMA, L.ID_POINT FROM C_POINTS_PARAMETERS P, C_POINTS_COUNTS L, C_POINTS T "
                                "WHERE P.ID_PC = L.ID_PC AND L.ID_POINT = T.ID_POINT AND P.ID_PARAMETERS = 1 "
                                "AND T.CP = '000' ORDER BY L.ID_PC"));
        q.execute();
        const QString tma = q.fieldAsString(0);
        const qint64 point = q.fieldAsInteger(1);
        // The query is closed here because the same object is reused below for the journal rows.
        q.close();
        // The hand-entered hour is yesterday at 10:00.
        const QDateTime hand(now.date().addDays(-1), QTime(10, 0));
        // the hourly data window's save
        m_db->exec(QStringLiteral("DELETE FROM C_HOUR_RAW WHERE TMA='%1' AND PAR_DATE_TIME=TO_DATE('%2','DD.MM.YYYY HH24:MI:SS')")
                       .arg(tma, hand.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))));
        // F_HAND '1' marks the row as entered by hand; that flag is what the checks below must
        // find unchanged.
        m_db->exec(QStringLiteral("INSERT INTO C_HOUR_RAW (TMA,PAR_VALUE,FACTOR,PAR_DATE_TIME, F_HAND, OPERATOR_TABNUM) "
                                  "VALUES ('%1', 12345.5, 1, TO_DATE('%2','DD.MM.YYYY HH24:MI:SS'), '1', 1)")
                       .arg(tma, hand.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))));
        m_db->session().commit();

        // The number of links, taken before polling, shows that 120 exchanges cover only part of
        // them.
        const int links = m_sim->deviceLinkCount();
        // Exactly 120 exchanges are run, and the call returns that count.
        QCOMPARE(m_sim->pollDevices(now, 120), 120);
        QCOMPARE(m_sim->stats().errors, 0);
        // The status table must now hold 120 rows, one per exchange so far.
        QCOMPARE(count(*m_db, "SELECT COUNT(*) FROM C_POINTS_STAT"), 120);
        // Most exchanges end with quality 0, but at least one ends with an error code from 1 to
        // 27.
        QVERIFY(count(*m_db, "SELECT COUNT(*) FROM C_POINTS_STAT WHERE QUALITY = 0") > 90);
        QVERIFY(count(*m_db, "SELECT COUNT(*) FROM C_POINTS_STAT WHERE QUALITY BETWEEN 1 AND 27") > 0);
        QVERIFY(count(*m_db, "SELECT COUNT(*) FROM C_POINTS_COUNTS WHERE PAR_DATE_TIME_C IS NOT NULL") > 90);
        // Polled hours are written without F_HAND, which keeps them apart from the hand row.
        QVERIFY(count(*m_db, "SELECT COUNT(*) FROM C_HOUR_RAW WHERE F_HAND IS NULL") > 1000);
        QVERIFY(count(*m_db, "SELECT COUNT(*) FROM HOUR_REP") > 1000);
        QVERIFY(m_sim->stats().archiveRows > 1000);
        QVERIFY(links > 120);

        // Gives count/max value/max flag for the hand hour; "1/12345.5/1" means one row, still
        // holding the hand value and the hand flag.
        auto handRows = [&] {
            return m_db->scalar(QStringLiteral("SELECT COUNT(*) || '/' || MAX(PAR_VALUE) || '/' || MAX(F_HAND) FROM C_HOUR_RAW "
                                               "WHERE TMA = '%1' AND PAR_DATE_TIME = TO_DATE('%2','DD.MM.YYYY HH24:MI:SS')")
                                    .arg(tma, hand.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))))
                .toString();
        };
        QCOMPARE(handRows(), QStringLiteral("1/12345.5/1"));
        // The link must have at least 20 hourly rows after its first exchange.
        const qint64 rows = count(*m_db, QStringLiteral("SELECT COUNT(*) FROM C_HOUR_RAW WHERE TMA = '%1'").arg(tma));
        QVERIFY(rows >= 20);

        // "Дочитать данные": PAR_DATE_TIME moved back two days, then polled again
        m_db->exec(QStringLiteral("UPDATE C_POINTS_PARAMETERS SET PAR_DATE_TIME=TRUNC(SYSDATE)-2\n"
                                  " WHERE ID_PC IN (SELECT ID_PC FROM C_POINTS_COUNTS WHERE ID_POINT=%1)").arg(point));
        m_db->session().commit();
        // A new simulator loads the configuration again, so it sees the moved PAR_DATE_TIME.
        sim::PollingSimulator again(m_db->session(), options());
        again.loadConfiguration();
        // Only three exchanges are run this time.
        again.pollDevices(now, 3);
        // The hand row must survive reading the days again, with the same value and flag.
        QCOMPARE(handRows(), QStringLiteral("1/12345.5/1"));
        // one value per hour, and the hours of the day before yesterday are there now
        QCOMPARE(count(*m_db, QStringLiteral("SELECT COUNT(*) FROM (SELECT PAR_DATE_TIME FROM C_HOUR_RAW WHERE TMA = '%1' "
                                             "GROUP BY PAR_DATE_TIME HAVING COUNT(*) > 1)").arg(tma)),
                 0);
        // At least 20 more rows than before, from the extra day that was read.
        QVERIFY(count(*m_db, QStringLiteral("SELECT COUNT(*) FROM C_HOUR_RAW WHERE TMA = '%1'").arg(tma)) >= rows + 20);

        // journals: known and unknown event codes, as the journal window shows them
        q.setSql(QStringLiteral("SELECT R.PAR_DATE_TIME, R.PAR_VALUE FROM C_HOUR_RAW R, C_POINTS_PARAMETERS P "
                                "WHERE R.TMA = P.TMA AND P.ID_PARAMETERS = 9"));
        q.execute();
        int known = 0, unknown = 0;
        // Each row is decoded with the device event table. A row counts as unknown when its
        // description is empty and its event text starts with '('.
        const monitor::EventLookup lookup = monitor::deviceEventLookup();
        for (; !q.eof(); q.next()) {
            const auto row = monitor::decodeJournalRow(q.fieldAsDate(0), q.fieldAsFloat(1), false, lookup);
            QVERIFY(row);
            (row->description.isEmpty() && row->event.startsWith(QLatin1Char('(')) ? unknown : known) += 1;
        }
        // Both kinds of event codes must be present.
        QVERIFY2(known > 0, "no known journal events");
        QVERIFY2(unknown > 0, "no unknown journal events");

        // current values in MAIN
        QVERIFY(count(*m_db, "SELECT COUNT(*) FROM MAIN WHERE HARD_DATE_TIME IS NOT NULL") > 200);
    }

    // After the exchanges above: the polling points' link-state signals and
    // the controller cells bound to the meters polled so far have values.
    void linkStatesAndBoundCells()
    {
        // Controller cells must have received updates during the earlier exchanges.
        QVERIFY(m_sim->cellUpdates() > 0);
        // At least one signal bound to a controller cell through HARD_TMA and
        // C_HARD_COUNTS_COMMANDER has both a value and a time.
        QVERIFY(count(*m_db, "SELECT COUNT(*) FROM MAIN, HARD_TMA, C_HARD_COUNTS_COMMANDER "
                             "WHERE MAIN.TMA = HARD_TMA.TMA AND HARD_TMA.H_TMA = C_HARD_COUNTS_COMMANDER.H_TMA "
                             "AND MAIN.HARD_DATE_TIME IS NOT NULL AND MAIN.SOFT_VAL IS NOT NULL") >= 1);
        // At least one polling point's link-state signal holds 1 and has a time.
        QVERIFY(count(*m_db, "SELECT COUNT(*) FROM MAIN, C_QUESTION_POINT WHERE MAIN.TMA = C_QUESTION_POINT.TMA "
                             "AND MAIN.SOFT_VAL = 1 AND MAIN.HARD_DATE_TIME IS NOT NULL") >= 1);
    }


    void telemechanicsAndArchiveTables()
    {
        const QDateTime now = QDateTime::currentDateTime();
        // Two refreshes, one minute apart, each updating more than 200 of up to 400 signals, with
        // no errors.
        QVERIFY(m_sim->refreshTelemechanics(now, 400) > 200);
        QVERIFY(m_sim->refreshTelemechanics(now.addSecs(60), 400) > 200);
        QCOMPARE(m_sim->stats().errors, 0);
        // every class the server evaluates got a value
        for (const char *c : {"0", "1", "3", "4", "6", "7", "8", "9"})
            QVERIFY2(count(*m_db, QStringLiteral("SELECT COUNT(*) FROM MAIN WHERE TMA LIKE '%1%' AND HARD_DATE_TIME IS NOT NULL")
                                     .arg(QLatin1String(c)))
                         > 0,
                     c);
        // No balance formula may carry an error.
        QCOMPARE(count(*m_db, "SELECT COUNT(*) FROM BAL_FORM WHERE ERROR_ IS NOT NULL"), 0);

        // one archive table per day, numbered in date order; a new day gets a new table
        const qint64 tables = count(*m_db, "SELECT COUNT(*) FROM BASES");
        // One table per backfilled day plus today's: with backfillDays 1 that is 2.
        QCOMPARE(tables, qint64(options().backfillDays + 1));
        // Passing false only looks the table up; today's must exist and hold rows.
        const QString today = m_sim->archiveTable(now.date(), false);
        QVERIFY(!today.isEmpty());
        QVERIFY(count(*m_db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(today)) > 0);
        // Passing true creates tomorrow's table; the commit then keeps what that call wrote.
        const QString tomorrow = m_sim->archiveTable(now.date().addDays(1), true);
        m_db->session().commit();
        // Table names compare as text in date order, so tomorrow's name is greater than today's.
        QVERIFY(tomorrow > today);
        QCOMPARE(count(*m_db, "SELECT COUNT(*) FROM BASES"), tables + 1);
        // Asking for tomorrow again without creating returns the table that was just made.
        QCOMPARE(m_sim->archiveTable(now.date().addDays(1), false), tomorrow);
        // the retrospective query of the hand input window finds the rows
        QVERIFY(count(*m_db, QStringLiteral("SELECT COUNT(*) FROM BASES WHERE DATE_BEG <= SYSDATE AND DATE_END > SYSDATE")) == 1);
    }

    // A batch of exchanges with several links whose statement fails: after
    // a conflict the batch runs again at once; after another error the
    // links of the batch keep their hours where they were and are read at
    // their next exchange. An hour entered by hand stays either way, and no
    // hour is written twice.
    void failedBatchOfExchanges_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("runAgain");
        // Codes 60 and 8177 are conflicts that make the batch run again at once; 1653 is not.
        QTest::newRow("deadlock") << 60 << true;
        QTest::newRow("serialization failure") << 8177 << true;
        QTest::newRow("other error") << 1653 << false;
    }
    void failedBatchOfExchanges()
    {
        QFETCH(int, code);
        QFETCH(bool, runAgain);
        const QDateTime now = QDateTime::currentDateTime();
        // the first links of server 1, in the order the server polls them
        QList<qint64> links;
        {
            db::Query q(&m_db->session());
            q.setSql(QStringLiteral("SELECT DISTINCT L.ID_PC FROM C_POINTS_COUNTS L, C_POINTS T, C_QP_PORT Q, C_PORT P "
                                    "WHERE L.ID_POINT = T.ID_POINT AND T.ID_QUESTION_POINT = Q.ID_QUESTION_POINT "
                                    "AND Q.ID_PORT = P.ID_PORT AND P.ID_SRV_PPD = 1 ORDER BY L.ID_PC"));
            // At most the first 12 links of server 1, in ID_PC order.
            for (q.execute(); !q.eof() && links.size() < 12; q.next())
                links << q.fieldAsInteger(0);
        }
        QStringList ids;
        for (qint64 id : std::as_const(links))
            ids << QString::number(id);
        // An SQL list such as "(101,102,103)", reused in every statement below.
        const QString inLinks = QStringLiteral("(") + ids.join(QLatin1Char(',')) + QStringLiteral(")");
        // A subquery giving every TMA of these links' parameters.
        const QString tmas = QStringLiteral("(SELECT TMA FROM C_POINTS_PARAMETERS WHERE ID_PC IN %1)").arg(inLinks);
        // never read: no hours, no statement
        m_db->exec(QStringLiteral("DELETE FROM C_HOUR_RAW WHERE TMA IN %1").arg(tmas));
        m_db->exec(QStringLiteral("DELETE FROM HOUR_REP WHERE TMA IN %1").arg(tmas));
        m_db->exec(QStringLiteral("UPDATE C_POINTS_PARAMETERS SET PAR_DATE_TIME = NULL WHERE ID_PC IN %1").arg(inLinks));
        m_db->exec(QStringLiteral("DELETE FROM C_POINTS_STAT WHERE ID_PC IN %1").arg(inLinks));
        // an hour of the first meter's energy entered by hand
        const qint64 handLink = m_db->scalar(QStringLiteral("SELECT MIN(ID_PC) FROM C_POINTS_PARAMETERS WHERE ID_PC IN %1 "
                                                            "AND ID_PARAMETERS = 1").arg(inLinks))
                                    .toLongLong();
        const QString handTma = m_db->scalar(QStringLiteral("SELECT MIN(TMA) FROM C_POINTS_PARAMETERS WHERE ID_PC = %1 "
                                                            "AND ID_PARAMETERS = 1").arg(handLink))
                                    .toString();
        QVERIFY(!handTma.isEmpty());
        // Two hours before the start of the current hour: at 14:37, for example, it is 12:00
        // today.
        const QDateTime handHour = QDateTime(now.date(), QTime(now.time().hour(), 0)).addSecs(-2 * 3600);
        const QString handAt = QStringLiteral("TO_DATE('%1','DD.MM.YYYY HH24:MI:SS')")
                                   .arg(handHour.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
        m_db->exec(QStringLiteral("INSERT INTO C_HOUR_RAW (TMA,PAR_VALUE,FACTOR,PAR_DATE_TIME,F_HAND,OPERATOR_TABNUM) "
                                  "VALUES ('%1', 777.5, 1, %2, '1', 1)").arg(handTma, handAt));
        m_db->session().commit();

        sim::Options o = options();
        // Limits this large keep all the links in a single batch.
        o.batchRows = 1000000;   // the links in one batch
        o.batchMs = 1000000;
        // Counts a link's raw-writing parameters whose PAR_DATE_TIME is still null, that is, never
        // read.
        auto unread = [&](qint64 link) {
            return count(*m_db, QStringLiteral("SELECT COUNT(*) FROM C_POINTS_PARAMETERS WHERE ID_PC = %1 "
                                               "AND F_WRITE_RAW = 'T' AND PAR_DATE_TIME IS NULL").arg(link));
        };
        // The hand hour must still be one row with 777.5 and flag 1, and neither hour table may
        // hold any TMA and hour twice.
        auto checkRows = [&] {
            QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) || '/' || MAX(PAR_VALUE) || '/' || MAX(F_HAND) FROM C_HOUR_RAW "
                                                 "WHERE TMA = '%1' AND PAR_DATE_TIME = %2").arg(handTma, handAt))
                         .toString(),
                     QStringLiteral("1/777.5/1"));
            for (const char *table : {"C_HOUR_RAW", "HOUR_REP"})
                QCOMPARE(count(*m_db, QStringLiteral("SELECT COUNT(*) FROM (SELECT TMA, PAR_DATE_TIME FROM %1 WHERE TMA IN %2 "
                                                     "GROUP BY TMA, PAR_DATE_TIME HAVING COUNT(*) > 1)").arg(QLatin1String(table), tmas)),
                         0);
        };

        sim::PollingSimulator server(m_db->session(), o);
        server.loadConfiguration();
        // the exchange of a link at a time: -1 none, else its result code
        auto exchange = [&](qint64 link, const QDateTime &at) {
            const QVariant v = m_db->scalar(QStringLiteral("SELECT MAX(QUALITY) FROM C_POINTS_STAT WHERE ID_PC = %1 "
                                                           "AND PAR_DATE_TIME = TO_DATE('%2','DD.MM.YYYY HH24:MI:SS')")
                                                .arg(link)
                                                .arg(at.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))));
            return v.isNull() || v.toString().isEmpty() ? -1 : v.toInt();
        };
        // a statement of a later link of the batch fails
        db::testing::failWriteStatement(m_db->session(), 700,
                                        db::DbError(QStringLiteral("ORA-%1: refused").arg(code), {}, code));
        // Every link still counts as polled, whether its writes were kept or rolled back.
        QCOMPARE(server.pollDevices(now, int(links.size())), int(links.size()));
        // The failure must actually have fired, and it is cleared before the checks that follow.
        QVERIFY(db::testing::failureFired(m_db->session()));
        db::testing::clearFailure(m_db->session());
        // A conflict gives one retry and no error; any other code gives no retry and one error.
        QCOMPARE(server.stats().conflictsRetried, runAgain ? 1 : 0);
        QCOMPARE(server.stats().errors, runAgain ? 0 : 1);
        checkRows();
        int left = 0;   // links of the batch rolled back
        for (qint64 link : std::as_const(links)) {
            const int result = exchange(link, now);
            // A link with no status row at this time had its batch rolled back, so all of its
            // raw-writing parameters must still be unread.
            if (result < 0) {
                ++left;
                QCOMPARE(unread(link), count(*m_db, QStringLiteral("SELECT COUNT(*) FROM C_POINTS_PARAMETERS WHERE ID_PC = %1 "
                                                                   "AND F_WRITE_RAW = 'T'").arg(link)));   // where it was
            } else if (result == 0) {
                // A link whose exchange ended with 0 has no unread parameters left.
                QCOMPARE(unread(link), 0);
            }
        }
        // After a retry every link of the batch has its exchange.
        if (runAgain) {
            QCOMPARE(left, 0);
            return;
        }
        // the failing exchange and those before it in the batch; the links after it were polled
        QVERIFY2(left >= 2 && left < links.size(), qPrintable(QString::number(left)));
        // The hand link is among the rolled-back ones, and its only hour row is still the
        // hand-entered one.
        QCOMPARE(exchange(handLink, now), -1);
        QCOMPARE(count(*m_db, QStringLiteral("SELECT COUNT(*) FROM C_HOUR_RAW WHERE TMA IN (SELECT TMA FROM C_POINTS_PARAMETERS "
                                             "WHERE ID_PC = %1)").arg(handLink)),
                 1);
        // their next exchange reads them
        sim::PollingSimulator next(m_db->session(), o);
        next.loadConfiguration();
        // One second later, so the new status rows can be told apart from those written at now.
        const QDateTime later = now.addSecs(1);
        QCOMPARE(next.pollDevices(later, int(links.size())), int(links.size()));
        QCOMPARE(next.stats().errors, 0);
        int readNow = 0;
        for (qint64 link : std::as_const(links)) {
            // readNow counts links read at this exchange that had no exchange at now, which shows
            // the rolled-back links are caught up.
            if (exchange(link, later) == 0) {
                QCOMPARE(unread(link), 0);
                readNow += exchange(link, now) < 0;
            }
        }
        QVERIFY(readNow > 0);
        checkRows();
    }

    // The server in its own thread with its timers, a client session writing
    // on the same file: no lost write and no "database is locked" on either side.
    void clientAndServerTogether()
    {
        // Guards serverLog, which the runner thread appends to while the test thread reads it at
        // the end.
        QMutex mutex;
        QStringList serverLog;
        sim::RunnerOptions ro;
        // The runner opens its own connection: through the logon string when the backend is
        // PostgreSQL, otherwise through the database file.
        ro.databaseFile = testserver::postgres() ? m_db->logonDatabase() : m_db->fileName();
        ro.simulator = options();
        // A short step budget and short timers, so the server writes often during the test.
        ro.simulator.stepBudgetMs = 150;
        ro.intervalMs = 300;
        ro.livenessMs = 2000;
        ro.requestsMs = 100;
        ro.notificationsMs = 500;
        // Starts at -1, so if the thread never reaches the point where it stores the error count,
        // the final comparison with 0 fails.
        std::atomic<qint64> serverErrors{-1};
        // The runner lives entirely in the new thread. Its events are processed in 50 ms slices
        // until interruption is requested, and the error count is read before the runner stops.
        QThread *thread = QThread::create([&] {
            sim::Runner runner(ro, [&](const QString &l) {
                QMutexLocker lock(&mutex);
                serverLog << l;
            });
            runner.start();
            QEventLoop loop;
            QObject::connect(QThread::currentThread(), &QThread::finished, &loop, &QEventLoop::quit);
            while (!QThread::currentThread()->isInterruptionRequested())
                loop.processEvents(QEventLoop::AllEvents, 50);
            serverErrors = runner.simulator()->stats().errors;
            runner.stop();
        });
        thread->start();

        db::Session &s = m_db->session();
        // Duration in seconds from ZOLV_SIM_SECONDS when it is positive, otherwise 20.
        const int seconds = qEnvironmentVariableIntValue("ZOLV_SIM_SECONDS") > 0
                                ? qEnvironmentVariableIntValue("ZOLV_SIM_SECONDS") : 20;
        const Device dev = device(5);
        const qint64 cmd = commandId(5, "1");
        // The hand values and journal rows use the lowest TMA with parameter 2.
        const QString tma = m_db->scalar("SELECT MIN(TMA) FROM C_POINTS_PARAMETERS WHERE ID_PARAMETERS = 2").toString();
        QElapsedTimer clock;
        clock.start();
        int actions = 0, hands = 0, answered = 0, notifications = 0;
        double worstAge = 0;
        QStringList clientErrors;
        // Journal rows already present with action -10, so only this run's rows are counted at the
        // end.
        const qint64 actionsBefore = count(*m_db, "SELECT COUNT(*) FROM ACTION WHERE PAR_ACTION = -10");
        // -1 means no direct request is out.
        qint64 pending = -1;
        QElapsedTimer pendingSince;
        // Each pass writes a journal row, commits, and drives the request. The first 24 passes
        // also write a hand value, and every tenth pass a notification.
        while (clock.elapsed() < seconds * 1000) {
            try {
                // journal row of an operator action (AddAction)
                db::Query a(&s);
                // The insert uses bound variables, each declared with its type before it is set.
                a.setSql(QStringLiteral("INSERT INTO ACTION (TMA,PAR_VALUE,PAR_ACTION,PAR_COLOR,TABNUM,PAR_DATE_TIME)\n"
                                        "VALUES (:TMA__,:VAL__,:ACT__,:COLOR__,:TABNUM__,:DT__)"));
                a.declareVariable(QStringLiteral("TMA__"), db::VarType::String);
                for (const char *v : {"VAL__", "ACT__", "COLOR__", "TABNUM__"})
                    a.declareVariable(QLatin1String(v), db::VarType::Integer);
                a.declareVariable(QStringLiteral("DT__"), db::VarType::Date);
                a.setVariable(QStringLiteral("TMA__"), tma);
                a.setVariable(QStringLiteral("VAL__"), actions);
                a.setVariable(QStringLiteral("ACT__"), -10);
                a.setVariable(QStringLiteral("COLOR__"), 0);
                a.setVariable(QStringLiteral("TABNUM__"), 1);
                a.setVariable(QStringLiteral("DT__"), QDateTime::currentDateTime());
                a.execute();
                s.commit();
                ++actions;
                // a hand-entered hourly value, yesterday at a new hour each time
                if (hands < 24) {
                    const QDateTime at(QDate::currentDate().addDays(-1), QTime(hands, 0));
                    const QString when = at.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
                    m_db->exec(QStringLiteral("DELETE FROM C_HOUR_RAW WHERE TMA='%1' AND PAR_DATE_TIME=TO_DATE('%2','DD.MM.YYYY HH24:MI:SS')").arg(tma, when));
                    m_db->exec(QStringLiteral("INSERT INTO C_HOUR_RAW (TMA,PAR_VALUE,FACTOR,PAR_DATE_TIME, F_HAND, OPERATOR_TABNUM) "
                                              "VALUES ('%1', %2, 1, TO_DATE('%3','DD.MM.YYYY HH24:MI:SS'), '1', 1)")
                                   .arg(tma).arg(1000 + hands).arg(when));
                    s.commit();
                    ++hands;
                }
                // A notification after every tenth journal row.
                if (actions % 10 == 0) {
                    m_db->exec("UPDATE ON_LINE SET RETURN_=RETURN_||',REFR'");
                    s.commit();
                    ++notifications;
                }
                // one direct request at a time, as the window does
                if (pending < 0) {
                    pending = sendRequest(s, dev.idPoint, dev.idCount, cmd, QStringLiteral("1 CUR"));
                    pendingSince.start();
                } else {
                    const qint64 st = requestState(s, pending);
                    if (!monitor::liveStatusWaiting(st)) {
                        QCOMPARE(st, qint64(0));
                        QVERIFY(monitor::ParseLiveAnswer(requestAnswer(s, pending), QDateTime::currentDateTime()).ok());
                        QVERIFY2(pendingSince.elapsed() < 5000, qPrintable(QString::number(pendingSince.elapsed())));
                        m_db->exec(QStringLiteral("DELETE FROM C_LIVE_RAW WHERE ID_LIVE_RAW = %1").arg(pending));
                        s.commit();
                        ++answered;
                        pending = -1;
                    } else {
                        QVERIFY2(pendingSince.elapsed() < 5000, "a direct request waited more than 5 s");
                    }
                }
                if (clock.elapsed() > 3000)   // the runner stamps at its start
                    worstAge = qMax(worstAge, livenessAge(s));
            } catch (const db::DbError &e) {
                clientErrors << e.message;
                try {
                    s.rollback();
                } catch (...) {
                }
            }
            // Waiting for 50 ms also processes events in the test thread.
            QTest::qWait(50);
        }
        // Interruption ends the thread's loop; the thread gets up to 30 s to stop its runner, and
        // is then deleted here because QThread::create gives it no parent.
        thread->requestInterruption();
        thread->quit();
        QVERIFY(thread->wait(30000));
        delete thread;

        // Any error on either side fails the test, as does a server log line that mentions
        // "locked" or "busy".
        QVERIFY2(clientErrors.isEmpty(), qPrintable(clientErrors.join(QLatin1Char('\n'))));
        QCOMPARE(serverErrors.load(), qint64(0));
        for (const QString &l : std::as_const(serverLog))
            QVERIFY2(!l.contains(QLatin1String("locked")) && !l.contains(QLatin1String("busy")), qPrintable(l));
        // The liveness stamp may never be more than 10 s old during the run.
        QVERIFY2(worstAge <= 10, qPrintable(QString::number(worstAge)));
        // no lost write
        QCOMPARE(count(*m_db, "SELECT COUNT(*) FROM ACTION WHERE PAR_ACTION = -10") - actionsBefore, qint64(actions));
        // Each hand value written must be there.
        QCOMPARE(count(*m_db, QStringLiteral("SELECT COUNT(*) FROM C_HOUR_RAW WHERE TMA = '%1' AND F_HAND = '1' "
                                             "AND PAR_VALUE >= 1000 AND PAR_VALUE < 1024").arg(tma)),
                 qint64(hands));
        // At least one answered request per three seconds: 6 for the default 20 s.
        QVERIFY(answered >= seconds / 3);
        QVERIFY(notifications > 0);
        // every notification was taken by the server (the last may still wait)
        QVERIFY(m_db->scalar("SELECT NVL(LENGTH(RETURN_), 0) FROM ON_LINE WHERE GATE_ID = '1'").toInt() <= 10);
        // The runner's exchanges must have added status rows beyond 120.
        QVERIFY(count(*m_db, "SELECT COUNT(*) FROM C_POINTS_STAT") > 120);
        qInfo("%d s: %d journal rows, %d hand values, %d requests answered, %d notifications, worst liveness age %.1f s",
              seconds, actions, hands, answered, notifications, worstAge);
    }

    // The polling program stops within three seconds of SIGTERM, whether the
    // signal comes while it starts or in the middle of a long backfill
    // (45 days of hours for every device parameter and every telemechanics
    // signal).
    void programStopsPromptly_data()
    {
        // The line awaited in the program's output before the delay and the signal.
        QTest::addColumn<QString>("after");   // the log line awaited before the signal
        QTest::addColumn<int>("delayMs");
        QTest::newRow("while starting") << "starting" << 0;
        QTest::newRow("during the backfill") << "running" << 1500;
    }
    void programStopsPromptly()
    {
        QFETCH(QString, after);
        QFETCH(int, delayMs);
        // The program is named in ZOLV_POLL_PROGRAM; without it the test is skipped.
        const QString program = qEnvironmentVariable("ZOLV_POLL_PROGRAM");
        if (program.isEmpty())
            QSKIP("ZOLV_POLL_PROGRAM does not name the polling program");
        // For the backfill row, every parameter is made unread, so the program reads 45 days back.
        if (delayMs > 0) {
            // the devices polled by the tests before read again from 45 days back
            m_db->exec(QStringLiteral("UPDATE C_POINTS_PARAMETERS SET PAR_DATE_TIME = NULL"));
            m_db->session().commit();
        }
        QProcess p;
        // Both output channels are merged, so log lines are found whichever one they come on.
        p.setProcessChannelMode(QProcess::MergedChannels);
        // A test ended by a signal runs no destructor: the program goes with it.
        p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        // The program gets the same database as the test, 45 days of backfill and an interval of
        // 1000 ms.
        p.start(program, {testserver::postgres() ? m_db->logonDatabase() : m_db->fileName(), QStringLiteral("--backfill-days"),
                          QStringLiteral("45"), QStringLiteral("--interval-ms"), QStringLiteral("1000")});
        QVERIFY(p.waitForStarted(30000));
        QByteArray output;
        QElapsedTimer waiting;
        waiting.start();
        // Reads output until the awaited line appears, 120 s pass, or the program stops.
        while (!output.contains(after.toLatin1()) && waiting.elapsed() < 120000 && p.state() == QProcess::Running) {
            p.waitForReadyRead(200);
            output += p.readAll();
        }
        QVERIFY2(output.contains(after.toLatin1()), output.constData());
        QTest::qWait(delayMs);
        output += p.readAll();
        // The backfill must still be running when the signal is sent; otherwise the test would not
        // check a stop in the middle of it.
        QVERIFY2(!output.contains("backfill complete"), "the backfill was over before the signal");
        QElapsedTimer stopping;
        stopping.start();
        ::kill(pid_t(p.processId()), SIGTERM);
        // The program has three seconds to end.
        const bool ended = p.waitForFinished(3000);
        const qint64 ms = stopping.elapsed();
        output += p.readAll();
        // When the program did not end in time it is killed and the test then fails below, so no
        // program is left running.
        if (!ended) {
            p.kill();
            p.waitForFinished(10000);
        }
        QVERIFY2(ended, qPrintable(QStringLiteral("still running %1 ms after SIGTERM:\n").arg(ms) + QString::fromUtf8(output.right(2000))));
        // A normal exit with code 0, having logged "stopping".
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(output.contains("stopping"), output.right(2000).constData());
        qInfo("stopped %lld ms after SIGTERM", ms);
    }

    // Pure parts: the day counts the window puts into commands, the plain
    // answer's size limit, the planned failures.
    void dayCounts_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("maxDays");
        QTest::addColumn<int>("expected");
        // Each row: stored command, device version, days requested, the maximum days allowed and
        // the day count expected in the command sent. "journal limited" asks for 70 days and
        // expects 50; "no count" expects 1.
        QTest::newRow("before ~") << "2 LP 30~" << 5 << 10 << 2047 << 10;
        QTest::newRow("appended, no ~") << "2 LP 60" << 23 << 12 << 2047 << 12;
        QTest::newRow("appended after ~") << "2 LP 30~" << 24 << 3 << 2047 << 3;
        QTest::newRow("journal limited") << "3 EVT~" << 102 << 70 << 50 << 50;
        QTest::newRow("no count") << "3 EVT" << 23 << 5 << 50 << 1;
    }
    void dayCounts()
    {
        QFETCH(QString, stored);
        QFETCH(int, version);
        QFETCH(int, days);
        QFETCH(int, maxDays);
        QFETCH(int, expected);
        // The command is adjusted as the window adjusts it, then read back with the simulator's
        // own day counter.
        const monitor::LiveCommand lc = monitor::AdjustCommand(stored, version, days);
        QCOMPARE(sim::commandDayCount(lc.text, maxDays), expected);
    }

    void answersStayInTheColumn()
    {
        QList<sim::PlainItem> items;
        // A fixed time, so the answer's size is the same on every run.
        const QDateTime t(QDate(2023, 3, 15), QTime(12, 0));
        // 1000 hourly items, far more than fit in 4000 characters.
        for (int i = 0; i < 1000; ++i)
            items << sim::PlainItem{QStringLiteral("A+"), t.addSecs(i * 3600), QString::number(i)};
        // The fitted answer fills more than 3900 of the 4000 characters without passing the limit,
        // and ends with the last item, 999.
        const QString a = sim::plainAnswerFitting(items, 4000);
        QVERIFY(a.size() <= 4000 && a.size() > 3900);
        QVERIFY(a.endsWith(QLatin1String(" 999~")));
        // A single plain item decodes to one row whose time text is the decoder's own formatting
        // of t.
        const monitor::LiveAnswer d = monitor::ParseLiveAnswer(sim::plainAnswer({{QStringLiteral("U"), t, QStringLiteral("220")}}), t);
        QCOMPARE(d.rows.size(), 1);
        QCOMPARE(d.rows.first().time, monitor::dateTimeText(t));
        // controller answer of the telemetry frame in the decoder's own example
        QCOMPARE(sim::controllerAnswer(3, {sim::telemetryFrame(0, 1, {10, -20}, {})}),
                 QStringLiteral("#3#00 10 01 0A 00 14 08 00 00 00 00 00 00 00 00 00 00 00 00~"));
    }

    void cleanupTestCase()
    {
        // The simulator was given the database's session, so it is released before the database.
        m_sim.reset();
        m_db.reset();
    }
};

// QTEST_MAIN supplies main() and runs the private slots in declaration order, the order the shared
// state above relies on.
QTEST_MAIN(TstSim)
#include "tst_sim.moc"
