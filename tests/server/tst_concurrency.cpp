// One database server shared the way a site shares it: two polling servers
// (the polling program, two processes) and two client sessions writing on
// the demo installation at the same time for ZOLV_CONCURRENCY_SECONDS
// (default 300, at most 3600; the servers listen on a local socket only).
//
// Each client save changes two counters of signals the servers also write,
// in a random order, and adds a journal row, all in one transaction, so the
// sessions deadlock now and then; a deadlock or serialization failure rolls
// the save back and the client runs it again. Clients also enter hand
// values, notify the servers and send direct requests, one at a time,
// alternately to each server.
//
// Checked at the end: no save reported as done is missing (counter sums,
// journal rows and hand values are exact), no conflict was left unhandled
// (every one on the clients ran again and succeeded, the servers logged
// each as run again and met no other error), every direct request got its
// answer, and both servers stopped on SIGTERM.
//
// Needs a real server: runs on PostgreSQL (the .pg variant, CTest label
// "concurrency"); skipped on SQLite, whose single writer has no such races.

#include "demo/demo.h"
#include "monitor/liveraw.h"
#include "monitor/resultcodes.h"
#include "platform/db/db.h"
#include "server/sim/answers.h"
#include "support/directrequest.h"
#include "support/testdb.h"
#include "support/testserver.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtTest/QTest>

#include <atomic>
#include <csignal>
#include <memory>
#include <thread>

#include <sys/prctl.h>

namespace {

struct Device {
    qint64 idCount = 0;
    qint64 idPoint = 0;
    qint64 idCommander = 0;
};

// What one client did and saw.
struct ClientResult {
    qint64 saves = 0;            // committed: two counters and a journal row
    qint64 conflicts = 0;        // deadlocks and serialization failures met, each run again
    qint64 unhandled = 0;        // saves given up after their runs again
    qint64 hands = 0;            // hand values committed
    qint64 notifications = 0;
    qint64 requests = 0;
    qint64 answered = 0;
    qint64 unanswered = 0;       // no final state within the limit
    qint64 worstRequestMs = 0;
    QHash<QString, qint64> increments;   // counter signal -> increments committed
    QStringList errors;
};

constexpr int kRequestLimitMs = 20000;

// QtTest's watchdog ends a test function after five minutes; this one may
// run an hour and more.
[[maybe_unused]] const bool g_watchdogSet = [] {
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "4500000");
    return true;
}();

class Client {
public:
    Client(int number, const QString &database, const QStringList &counters, const QString &handTma,
           const QList<Device> &devices, std::atomic<bool> &stop)
        : m_number(number), m_database(database), m_counters(counters), m_handTma(handTma), m_devices(devices), m_stop(stop)
    {
    }

    ClientResult run()
    {
        try {
            db::Session s;
            db::setLogonTarget(s, m_database);
            s.logOn();
            loop(s);
            s.logOff();
        } catch (const db::DbError &e) {
            m_r.errors << e.message;
        }
        return m_r;
    }

private:
    // One transaction, run again after a deadlock or a serialization failure.
    template <typename F> bool save(db::Session &s, F &&work)
    {
        for (int attempt = 1; attempt <= 20; ++attempt) {
            try {
                work();
                s.commit();
                return true;
            } catch (const db::DbError &e) {
                try {
                    s.rollback();
                } catch (const db::DbError &) {
                }
                if (e.code == 60 || e.code == 8177) {
                    ++m_r.conflicts;
                    continue;
                }
                m_r.errors << e.message;
                return false;
            }
        }
        ++m_r.unhandled;
        return false;
    }

    void exec(db::Session &s, const QString &sql, const QList<QPair<QString, QVariant>> &binds)
    {
        db::Query q(&s);
        q.setSql(sql);
        for (const auto &b : binds) {
            q.declareVariable(b.first, b.second.typeId() == QMetaType::QString ? db::VarType::String
                                       : b.second.typeId() == QMetaType::QDateTime ? db::VarType::Date
                                                                                   : db::VarType::Integer);
            q.setVariable(b.first, b.second);
        }
        q.execute();
    }

    void loop(db::Session &s)
    {
        QRandomGenerator random(quint32(m_number * 7919));
        qint64 pending = -1;
        QElapsedTimer pendingSince;
        int requestServer = 0;
        const QDateTime handBase(QDate::currentDate().addDays(-200), QTime(0, 0));
        for (qint64 round = 1;; ++round) {
            const bool stopping = m_stop.load();
            if (stopping && pending < 0)
                break;
            if (!stopping) {
                // two counters in a random order and a journal row
                const int a = random.bounded(int(m_counters.size()));
                int b = random.bounded(int(m_counters.size()) - 1);
                if (b >= a)
                    ++b;
                if (save(s, [&] {
                        for (int i : {a, b})
                            exec(s, QStringLiteral("UPDATE MAIN SET COUNT_ON_OFF = NVL(COUNT_ON_OFF, 0) + 1 WHERE TMA = :TMA"),
                                 {{QStringLiteral("TMA"), m_counters.at(i)}});
                        exec(s,
                             QStringLiteral("INSERT INTO ACTION (TMA,PAR_VALUE,PAR_ACTION,PAR_COLOR,TABNUM,PAR_DATE_TIME)\n"
                                            "VALUES (:TMA__,:VAL__,:ACT__,0,1,SYSDATE)"),
                             {{QStringLiteral("TMA__"), m_counters.at(a)}, {QStringLiteral("VAL__"), round},
                              {QStringLiteral("ACT__"), -20 - m_number}});
                    })) {
                    ++m_r.saves;
                    ++m_r.increments[m_counters.at(a)];
                    ++m_r.increments[m_counters.at(b)];
                }
                if (round % 3 == 0
                    && save(s, [&] {
                           exec(s,
                                QStringLiteral("INSERT INTO C_HOUR_RAW (TMA,PAR_VALUE,FACTOR,PAR_DATE_TIME,F_HAND,OPERATOR_TABNUM)\n"
                                               "VALUES (:TMA, :V, 1, :DT, '1', 1)"),
                                {{QStringLiteral("TMA"), m_handTma}, {QStringLiteral("V"), 500000 + m_r.hands},
                                 {QStringLiteral("DT"), handBase.addSecs(3600 * m_r.hands)}});
                       }))
                    ++m_r.hands;
                if (round % 250 == 0
                    && save(s, [&] { exec(s, QStringLiteral("UPDATE ON_LINE SET RETURN_=RETURN_||',REFR'"), {}); }))
                    ++m_r.notifications;
            }
            // one direct request at a time, as the window sends them
            if (pending < 0 && !stopping) {
                const Device &d = m_devices.at(requestServer++ % m_devices.size());
                if (save(s, [&] { pending = directrequest::send(s, d.idPoint, d.idCount, d.idCommander, QStringLiteral("1 CUR")); })) {
                    pendingSince.start();
                    ++m_r.requests;
                } else {
                    pending = -1;
                }
            } else if (pending >= 0) {
                try {
                    const qint64 state = directrequest::state(s, pending);
                    const qint64 ms = pendingSince.elapsed();
                    if (!monitor::liveStatusWaiting(state)) {
                        if (state != 0)
                            m_r.errors << QStringLiteral("request %1 ended with %2").arg(pending).arg(state);
                        else if (!monitor::ParseLiveAnswer(directrequest::answer(s, pending), QDateTime::currentDateTime()).ok())
                            m_r.errors << QStringLiteral("request %1: the answer does not decode").arg(pending);
                        ++m_r.answered;
                        m_r.worstRequestMs = qMax(m_r.worstRequestMs, ms);
                        const qint64 done = pending;
                        save(s, [&] { exec(s, QStringLiteral("DELETE FROM C_LIVE_RAW WHERE ID_LIVE_RAW = :ID"), {{QStringLiteral("ID"), done}}); });
                        pending = -1;
                    } else if (ms > kRequestLimitMs) {
                        ++m_r.unanswered;
                        m_r.errors << QStringLiteral("request %1 still in state %2 after %3 ms").arg(pending).arg(state).arg(ms);
                        pending = -1;
                    }
                    s.commit();
                } catch (const db::DbError &e) {
                    m_r.errors << e.message;
                    pending = -1;
                }
            }
            QThread::msleep(20);
        }
    }

    int m_number;
    QString m_database;
    QStringList m_counters;
    QString m_handTma;
    QList<Device> m_devices;
    std::atomic<bool> &m_stop;
    ClientResult m_r;
};

} // namespace

class TstConcurrency : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestDb> m_db;

    qint64 count(const QString &sql) { return m_db->scalar(sql).toLongLong(); }

    // A device of the server that answers and its current-values command.
    Device device(int server)
    {
        db::Query q(&m_db->session());
        q.setSql(QStringLiteral("SELECT C_COUNTS.ID_COUNT, C_POINTS.ID_POINT FROM C_COUNTS, C_POINTS_COUNTS, C_POINTS, "
                                "C_QP_PORT, C_PORT WHERE C_COUNTS.ID_COUNT = C_POINTS_COUNTS.ID_COUNT "
                                "AND C_POINTS_COUNTS.ID_POINT = C_POINTS.ID_POINT "
                                "AND C_POINTS.ID_QUESTION_POINT = C_QP_PORT.ID_QUESTION_POINT "
                                "AND C_QP_PORT.ID_PORT = C_PORT.ID_PORT AND C_PORT.ID_SRV_PPD = %1 "
                                "AND C_COUNTS.ID_COUNT_TYPE = 5 ORDER BY C_COUNTS.ID_COUNT")
                     .arg(server));
        q.execute();
        for (; !q.eof(); q.next()) {
            if (sim::plannedLiveFailure(q.fieldAsInteger(0)) == 0) {
                Device d{q.fieldAsInteger(0), q.fieldAsInteger(1), 0};
                d.idCommander = m_db->scalar("SELECT MIN(ID_COMMANDER) FROM C_COMMANDER WHERE ID_COUNT_TYPE = 5 "
                                             "AND COMMANDA LIKE '1%'")
                                    .toLongLong();
                return d;
            }
        }
        return {};
    }

    // Parameters of the first polled device of a server: the servers write
    // their values, the clients their counters.
    QStringList polledSignals(int server, int n)
    {
        db::Query q(&m_db->session());
        q.setSql(QStringLiteral("SELECT C_POINTS_PARAMETERS.TMA FROM C_POINTS_PARAMETERS, C_POINTS_COUNTS, C_POINTS, C_QP_PORT, C_PORT "
                                "WHERE C_POINTS_PARAMETERS.ID_PC = C_POINTS_COUNTS.ID_PC "
                                "AND C_POINTS_COUNTS.ID_POINT = C_POINTS.ID_POINT "
                                "AND C_POINTS.ID_QUESTION_POINT = C_QP_PORT.ID_QUESTION_POINT "
                                "AND C_QP_PORT.ID_PORT = C_PORT.ID_PORT AND C_PORT.ID_SRV_PPD = %1 "
                                "AND C_POINTS_PARAMETERS.TMA IS NOT NULL "
                                "ORDER BY C_POINTS_COUNTS.ID_PC, C_POINTS_PARAMETERS.ID_PARAMETERS")
                     .arg(server));
        q.execute();
        QStringList out;
        for (; !q.eof() && out.size() < n; q.next())
            if (!out.contains(q.fieldAsString(0)))
                out << q.fieldAsString(0);
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!testserver::postgres())
            QSKIP("concurrent sessions on one server need a real database server (the PostgreSQL run)");
        if (qEnvironmentVariableIsEmpty("ZOLV_POLL_PROGRAM"))
            QSKIP("ZOLV_POLL_PROGRAM does not name the polling program");
        m_db = std::make_unique<TestDb>();
        QVERIFY2(m_db->isValid(), qPrintable(m_db->errorString()));
        demo::buildDemo(m_db->session(), {});
        m_db->session().commit();
    }

    void twoServersTwoClients()
    {
        const int seconds = qBound(10, qEnvironmentVariableIsSet("ZOLV_CONCURRENCY_SECONDS")
                                           ? qEnvironmentVariableIntValue("ZOLV_CONCURRENCY_SECONDS") : 300, 3600);
        const QStringList counters = polledSignals(1, 3) + polledSignals(2, 2);
        QCOMPARE(counters.size(), 5);
        const QStringList hands = polledSignals(1, 8).mid(6);
        QCOMPARE(hands.size(), 2);
        const QList<Device> devices{device(1), device(2)};
        QVERIFY(devices[0].idCount > 0 && devices[1].idCount > 0 && devices[0].idCommander > 0);
        QHash<QString, qint64> before;
        for (const QString &tma : counters)
            before.insert(tma, count(QStringLiteral("SELECT NVL(COUNT_ON_OFF, 0) FROM MAIN WHERE TMA = '%1'").arg(tma)));
        m_db->session().commit();

        // the two servers, as a site runs them: server 1 stamps the liveness
        QTemporaryDir logs;
        QList<std::shared_ptr<QProcess>> servers;
        for (int n : {1, 2}) {
            auto p = std::make_shared<QProcess>();
            // A test ended by a signal runs no destructor: the servers go with it.
            p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
            p->setStandardOutputFile(QDir(logs.path()).filePath(QStringLiteral("poll-%1.log").arg(n)));
            p->setStandardErrorFile(QDir(logs.path()).filePath(QStringLiteral("poll-%1.err").arg(n)));
            QStringList args{m_db->logonDatabase(), QStringLiteral("--server-number"), QString::number(n)};
            if (n == 2)
                args << QStringLiteral("--no-liveness");
            p->start(qEnvironmentVariable("ZOLV_POLL_PROGRAM"), args);
            QVERIFY(p->waitForStarted(30000));
            servers << p;
        }

        // the clients start at once: requests sent while the servers start
        // and backfill are answered too
        std::atomic<bool> stop{false};
        ClientResult results[2];
        std::thread threads[2];
        for (int c = 0; c < 2; ++c)
            threads[c] = std::thread([&, c] {
                Client client(c + 1, m_db->logonDatabase(), counters, hands.at(c), devices, stop);
                results[c] = client.run();
            });
        QElapsedTimer clock;
        clock.start();
        double worstAge = 0;
        while (clock.elapsed() < seconds * 1000LL) {
            QTest::qWait(1000);
            if (clock.elapsed() > 15000) {
                const double age = m_db->scalar("SELECT (SYSDATE-LAST_TIME)*24*3600 FROM C_ON_LINE").toDouble();
                worstAge = qMax(worstAge, age);
                m_db->session().commit();
            }
            for (const auto &p : std::as_const(servers))
                QVERIFY2(p->state() == QProcess::Running, "a polling server ended by itself");
        }
        stop = true;
        for (std::thread &t : threads)
            t.join();
        QTest::qWait(2000);   // the last notification is taken

        QElapsedTimer stopping;
        stopping.start();
        for (const auto &p : std::as_const(servers))
            ::kill(pid_t(p->processId()), SIGTERM);
        for (const auto &p : std::as_const(servers)) {
            const bool ended = p->waitForFinished(10000);
            if (!ended) {
                p->kill();
                p->waitForFinished(10000);
            }
            QVERIFY2(ended, "a polling server did not stop within 10 s of SIGTERM");
            QCOMPARE(p->exitCode(), 0);
        }
        const qint64 stopMs = stopping.elapsed();

        // the clients: nothing failed, every conflict ran again
        ClientResult all;
        for (const ClientResult &r : results) {
            QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.mid(0, 10).join(QLatin1Char('\n'))));
            all.saves += r.saves;
            all.conflicts += r.conflicts;
            all.unhandled += r.unhandled;
            all.hands += r.hands;
            all.notifications += r.notifications;
            all.requests += r.requests;
            all.answered += r.answered;
            all.unanswered += r.unanswered;
            all.worstRequestMs = qMax(all.worstRequestMs, r.worstRequestMs);
        }
        QCOMPARE(all.unhandled, qint64(0));
        QCOMPARE(all.unanswered, qint64(0));
        QCOMPARE(all.answered, all.requests);
        QVERIFY(all.saves > 0 && all.requests > 0);

        // no lost write: every committed save, hand value and counter step is there
        qint64 lost = 0;
        for (const QString &tma : counters) {
            const qint64 expected = before.value(tma) + results[0].increments.value(tma) + results[1].increments.value(tma);
            const qint64 stored = count(QStringLiteral("SELECT NVL(COUNT_ON_OFF, 0) FROM MAIN WHERE TMA = '%1'").arg(tma));
            lost += qAbs(expected - stored);
            QCOMPARE(stored, expected);
        }
        for (int c = 0; c < 2; ++c) {
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ACTION WHERE PAR_ACTION = %1").arg(-21 - c)), results[c].saves);
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM C_HOUR_RAW WHERE TMA = '%1' AND F_HAND = '1' AND PAR_VALUE >= 500000")
                               .arg(hands.at(c))),
                     results[c].hands);
        }
        QVERIFY(count("SELECT NVL(LENGTH(RETURN_), 0) FROM ON_LINE WHERE GATE_ID = '1'") <= 10);

        // the servers: each conflict logged as run again, no other error
        qint64 serverConflicts = 0;
        for (int n : {1, 2}) {
            QFile f(QDir(logs.path()).filePath(QStringLiteral("poll-%1.log").arg(n)));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QString stats;
            for (const QString &l : lines) {
                if (l.contains(QLatin1String("ORA-"))) {
                    QVERIFY2(l.contains(QLatin1String("run again")), qPrintable(l));
                    ++serverConflicts;
                }
                if (l.contains(QLatin1String("stats:")))
                    stats = l;
            }
            QVERIFY2(stats.contains(QLatin1String(" 0 error(s)")), qPrintable(QStringLiteral("server %1: ").arg(n) + stats));
            qInfo("server %d: %s", n, qPrintable(stats.section(QLatin1String("stats: "), 1)));
        }
        QVERIFY2(worstAge <= 30, qPrintable(QString::number(worstAge)));
        qInfo("%d s, two servers, two clients: %lld saves committed (%lld conflicts run again on the clients, %lld on the "
              "servers, %lld left unhandled), %lld lost writes, %lld hand values, %lld notifications, %lld/%lld direct "
              "requests answered (slowest %lld ms), worst liveness age %.1f s, servers stopped %lld ms after SIGTERM",
              seconds, all.saves, all.conflicts, serverConflicts, all.unhandled, lost, all.hands, all.notifications,
              all.answered, all.requests, all.worstRequestMs, worstAge, stopMs);
    }

    void cleanupTestCase() { m_db.reset(); }
};

QTEST_MAIN(TstConcurrency)
#include "tst_concurrency.moc"
