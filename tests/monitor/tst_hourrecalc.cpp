// The hourly statement recalculation plan and the archive statements.
#include "monitor/hourrecalc.h"
#include "platform/db/db.h"
#include "platform/ui/prompt.h"

#include <QtCore/QHash>
#include <QtTest/QTest>

using namespace monitor;

namespace {

// Start of the recalculated period, which ts prints as 05 10:00:00.
const QDateTime kStart(QDate(2024, 3, 5), QTime(10, 0));
// Server time handed to RecalculateHourBalances. It is the end of each routine's period unless the
// entry is flagged.
const QDateTime kServerTime(QDate(2024, 3, 5), QTime(14, 0));

// Prints only the day of the month and the time, which is enough to tell apart the start, the
// server time and the flagged end in the recorded calls.
QString ts(const QDateTime &t)
{
    return t.toString(QStringLiteral("dd HH:mm:ss"));
}

// A small balance configuration; records every stored routine call.
class RecordingCalls : public IRecalcCalls {
public:
    // No value stands for a missing interval row, in which case GetHourDelta keeps one hour.
    std::optional<double> delta;
    // Server clock returned by serverTime. It is weighed against the passed server time to choose
    // the end for flagged balances.
    QDateTime now = QDateTime(QDate(2024, 3, 5), QTime(14, 30));
    // Missing keys return the text EMPTY, the same marker buildList stores for a code without a
    // signal. This map also answers findBalanceIntegral for balance codes.
    QHash<QString, QString> integralOf;     // source -> integral signal (also for balances)
    QHash<QString, QString> averageOf;      // source -> average signal
    // Maps a code to the balances it belongs to, each with a priority.
    QHash<QString, QList<BalanceRef>> memberOf;
    // Missing keys return 0. A non-zero result from a balance routine is shown to the user as an
    // error value.
    QHash<QString, qint64> results;          // routine:first argument -> result
    // A B:code entry makes dependentBalances throw, with dependentBalancesSql as its statement; a
    // routine:code entry makes that routine throw.
    QStringList failing;                     // routine:first argument raising an error
    // Holds each routine call as name(arguments), in call order.
    QStringList calls;
    // Each lookup carries an I:, A:, BI: or B: prefix, so the test can count how often a code is
    // read.
    QStringList lookups;

    std::optional<double> hourDelta() override { return delta; }
    std::optional<QDateTime> serverTime() override { return now; }
    QString findIntegralSignal(const QString &s) override
    {
        lookups << QStringLiteral("I:") + s;
        return integralOf.value(s, QStringLiteral("EMPTY"));
    }
    QString findAverageSignal(const QString &s) override
    {
        lookups << QStringLiteral("A:") + s;
        return averageOf.value(s, QStringLiteral("EMPTY"));
    }
    QString findBalanceIntegral(const QString &s) override
    {
        lookups << QStringLiteral("BI:") + s;
        return integralOf.value(s, QStringLiteral("EMPTY"));
    }
    QList<BalanceRef> dependentBalances(const QString &s) override
    {
        lookups << QStringLiteral("B:") + s;
        if (failing.contains(QStringLiteral("B:") + s))
            throw db::DbError(QStringLiteral("ORA-00942"), dependentBalancesSql());
        return memberOf.value(s);
    }
    // Logs the call first, then throws if the call is listed as failing, otherwise returns the
    // scripted result. Because of this order, failed calls are counted too.
    qint64 record(const QString &routine, const QString &key, const QString &text)
    {
        calls << routine + QLatin1Char('(') + text + QLatin1Char(')');
        if (failing.contains(routine + QLatin1Char(':') + key))
            throw db::DbError(QStringLiteral("ORA-06550"), routine);
        return results.value(routine + QLatin1Char(':') + key, 0);
    }
    // The flag is printed as true or false so the recorded text shows it.
    qint64 countIntegralToHour(const QString &source, const QString &integral, qint64 tab, qint64 code,
                               const QDateTime &start, const QDateTime &end, bool flag) override
    {
        return record(QStringLiteral("COUNT_INTEGRAL_TO_HOUR"), source,
                      QStringList{source, integral, QString::number(tab), QString::number(code), ts(start), ts(end),
                                  flag ? QStringLiteral("true") : QStringLiteral("false")}
                          .join(QLatin1Char(',')));
    }
    qint64 averageToHour(const QString &average, qint64 tab, qint64 code, const QDateTime &start,
                         const QDateTime &end) override
    {
        return record(QStringLiteral("AVERAGE_TO_HOUR"), average,
                      QStringList{average, QString::number(tab), QString::number(code), ts(start), ts(end)}.join(
                          QLatin1Char(',')));
    }
    qint64 countBalansToHour(const QString &balance, qint64 tab, qint64 code, const QDateTime &start,
                             const QDateTime &end) override
    {
        return record(QStringLiteral("COUNT_BALANS_TO_HOUR"), balance,
                      QStringList{balance, QString::number(tab), QString::number(code), ts(start), ts(end)}.join(
                          QLatin1Char(',')));
    }
    // Returns nothing; the recorded call and a scripted failure are all it yields.
    void accountBalans(const QString &tma, qint64 code, const QDateTime &start, const QDateTime &serverTime,
                       qint64 tab) override
    {
        record(QStringLiteral("AUTO_HOUR.ACCOUNT_BALANS"), tma,
               QStringList{tma, QString::number(code), ts(start), ts(serverTime), QString::number(tab)}.join(
                   QLatin1Char(',')));
    }
};

// Lists entries as code/priority/flag, e.g. T1/-1/0 for the source itself.
QStringList codesOf(const QList<TPriorBalans> &list)
{
    QStringList out;
    for (const TPriorBalans &e : list)
        out << QStringLiteral("%1/%2/%3").arg(e.code).arg(e.priority).arg(e.flag);
    return out;
}

// Collects only the main texts of the prompts shown, in order; details are checked separately.
QStringList promptTexts(const ui::ScriptedPrompts &p)
{
    QStringList out;
    for (const ui::Prompt &s : p.shown)
        out << s.text;
    return out;
}

} // namespace

class TstHourRecalc : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pathByInterval_data();
    void pathByInterval();
    void nestedBalancesInPriorityOrder();
    void integralAndAverageSignals();
    void cyclesAndCase();
    void failuresGoOn();
    void flaggedEnd_data();
    void flaggedEnd();
    void hourDelta();
    void periodSteps();
    void archiveStatements();
    void archiveTableChoice();
};

// The interval is given in seconds. 3599 to 3601 s count as one hour and recalculate balance by
// balance on the client. Outside that one-second margin (3598.9 s, 3601.1 s or 30 minutes) the
// server procedure recalculates instead.
void TstHourRecalc::pathByInterval_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("server");
    QTest::newRow("one hour") << 3600.0 << false;
    QTest::newRow("3599 s") << 3599.0 << false;
    QTest::newRow("3601 s") << 3601.0 << false;
    QTest::newRow("3598.9 s") << 3598.9 << true;
    QTest::newRow("3601.1 s") << 3601.1 << true;
    QTest::newRow("30 minutes") << 1800.0 << true;
}

void TstHourRecalc::pathByInterval()
{
    QFETCH(double, seconds);
    QFETCH(bool, server);
    RecordingCalls calls;
    calls.memberOf.insert(QStringLiteral("T1"), {{QStringLiteral("8001"), 1}});
    ui::ScriptedPrompts prompts;
    ui::PromptGuard guard(&prompts);
    HourRecalc recalc(calls, 77);
    // The interval is held as a fraction of a day, so 3600 s becomes 1/24.
    recalc.setStatementInterval(seconds / 86400.0);
    QCOMPARE(recalc.serverRecalculates(), server);
    recalc.RecalculateHourBalances(QStringLiteral("T1"), HandInputRecalcCode, kStart, kServerTime);
    // The server path makes one ACCOUNT_BALANS call for the source, with the server time and then
    // the tab number last. The client path calls COUNT_BALANS_TO_HOUR for the dependent balance
    // 8001. HandInputRecalcCode prints as 512.
    if (server)
        QCOMPARE(calls.calls, QStringList{QStringLiteral("AUTO_HOUR.ACCOUNT_BALANS(T1,512,05 10:00:00,05 14:00:00,77)")});
    else
        QCOMPARE(calls.calls, QStringList{QStringLiteral("COUNT_BALANS_TO_HOUR(8001,77,512,05 10:00:00,05 14:00:00)")});
    // Neither path shows a prompt when every call returns 0.
    QVERIFY(prompts.shown.isEmpty());
}

void TstHourRecalc::nestedBalancesInPriorityOrder()
{
    // T1 is a member of 8001, which is a member of 8002 with a lower priority
    RecordingCalls calls;
    calls.memberOf.insert(QStringLiteral("T1"), {{QStringLiteral("8001"), 5}});
    calls.memberOf.insert(QStringLiteral("8001"), {{QStringLiteral("8002"), 3}});
    ui::ScriptedPrompts prompts;
    ui::PromptGuard guard(&prompts);
    HourRecalc recalc(calls, 77);
    // The list starts with the source at priority -1, then orders balances by ascending priority.
    // So 8002 (priority 3), found through 8001, comes before 8001 (priority 5).
    QCOMPARE(codesOf(recalc.buildList(QStringLiteral("T1"))),
             (QStringList{QStringLiteral("T1/-1/0"), QStringLiteral("8002/3/0"), QStringLiteral("8001/5/0")}));
    calls.calls.clear();
    // Recalculation follows the list order and skips the source, which has no signal and gets no
    // balance routine here.
    recalc.RecalculateHourBalances(QStringLiteral("T1"), 512, kStart, kServerTime);
    QCOMPARE(calls.calls, (QStringList{QStringLiteral("COUNT_BALANS_TO_HOUR(8002,77,512,05 10:00:00,05 14:00:00)"),
                                       QStringLiteral("COUNT_BALANS_TO_HOUR(8001,77,512,05 10:00:00,05 14:00:00)")}));
}

void TstHourRecalc::integralAndAverageSignals()
{
    // T1 has an integral I1 (member of 8003) and an average A1 (member of
    // 8004); balance 7001 does not start with "8" but has both kinds.
    RecordingCalls calls;
    calls.now = QDateTime(QDate(2024, 3, 6), QTime(0, 10));   // the next day on the server
    calls.integralOf.insert(QStringLiteral("T1"), QStringLiteral("I1"));
    calls.averageOf.insert(QStringLiteral("T1"), QStringLiteral("A1"));
    calls.memberOf.insert(QStringLiteral("T1"), {{QStringLiteral("7001"), 2}});
    calls.memberOf.insert(QStringLiteral("I1"), {{QStringLiteral("8003"), 1}});
    calls.memberOf.insert(QStringLiteral("A1"), {{QStringLiteral("8004"), 9}});
    calls.integralOf.insert(QStringLiteral("7001"), QStringLiteral("I7"));
    calls.averageOf.insert(QStringLiteral("7001"), QStringLiteral("A7"));
    calls.memberOf.insert(QStringLiteral("I7"), {{QStringLiteral("8005"), 4}});
    // A result of 3 from 8004 produces the one prompt, Значение ошибки = 3; the zero results show
    // nothing.
    calls.results.insert(QStringLiteral("COUNT_BALANS_TO_HOUR:8004"), 3);
    ui::ScriptedPrompts prompts;
    ui::PromptGuard guard(&prompts);
    HourRecalc recalc(calls, 77);

    const QList<TPriorBalans> list = recalc.buildList(QStringLiteral("T1"));
    // Flag 1 marks balances reached through an integral signal (8003 via I1, 8005 via I7), while
    // 8004, reached through the average A1, keeps flag 0. Priorities order the list whatever the
    // depth: 8003/1, 7001/2, 8005/4, 8004/9.
    QCOMPARE(codesOf(list), (QStringList{QStringLiteral("T1/-1/0"), QStringLiteral("8003/1/1"),
                                         QStringLiteral("7001/2/0"), QStringLiteral("8005/4/1"),
                                         QStringLiteral("8004/9/0")}));
    // 7001 carries its own integral and average signals, while 8003, which has none, holds EMPTY.
    QCOMPARE(list.at(2).integral, QStringLiteral("I7"));
    QCOMPARE(list.at(2).average, QStringLiteral("A7"));
    QCOMPARE(list.at(1).integral, QStringLiteral("EMPTY"));

    calls.calls.clear();
    recalc.RecalculateHourBalances(QStringLiteral("T1"), 512, kStart, kServerTime);
    // Flagged balances end at flaggedEnd. The server clock is on the next day, so the end is the
    // last second of the 5th instead of 14:00.
    const QString endFlagged = QStringLiteral("05 23:59:59");
    // Each entry runs its integral routine, then its average routine, then its balance routine.
    // 7001 and T1 get no balance call, while every code here that starts with 8 gets one.
    QCOMPARE(calls.calls,
             (QStringList{
                 QStringLiteral("COUNT_INTEGRAL_TO_HOUR(T1,I1,77,512,05 10:00:00,05 14:00:00,false)"),
                 QStringLiteral("AVERAGE_TO_HOUR(A1,77,512,05 10:00:00,05 14:00:00)"),
                 QStringLiteral("COUNT_BALANS_TO_HOUR(8003,77,512,05 10:00:00,") + endFlagged + QLatin1Char(')'),
                 QStringLiteral("COUNT_INTEGRAL_TO_HOUR(7001,I7,77,512,05 10:00:00,05 14:00:00,false)"),
                 QStringLiteral("AVERAGE_TO_HOUR(A7,77,512,05 10:00:00,05 14:00:00)"),
                 QStringLiteral("COUNT_BALANS_TO_HOUR(8005,77,512,05 10:00:00,") + endFlagged + QLatin1Char(')'),
                 QStringLiteral("COUNT_BALANS_TO_HOUR(8004,77,512,05 10:00:00,05 14:00:00)"),
             }));
    QCOMPARE(promptTexts(prompts), QStringList{QStringLiteral("Значение ошибки = 3")});
}

// Codes are matched case-insensitively, so 8a01 and 8A01 are one balance, and so are 8b02 and
// 8B02. Back-references to T1 and between the two balances add nothing. Each balance keeps the
// spelling and priority it was first found with, so priority 1 rather than 7.
void TstHourRecalc::cyclesAndCase()
{
    RecordingCalls calls;
    calls.memberOf.insert(QStringLiteral("T1"), {{QStringLiteral("8a01"), 1}, {QStringLiteral("8B02"), 1}});
    calls.memberOf.insert(QStringLiteral("8a01"), {{QStringLiteral("8b02"), 7}, {QStringLiteral("T1"), 0}});
    calls.memberOf.insert(QStringLiteral("8B02"), {{QStringLiteral("8A01"), 7}});
    ui::ScriptedPrompts prompts;
    ui::PromptGuard guard(&prompts);
    HourRecalc recalc(calls, 1);
    QCOMPARE(codesOf(recalc.buildList(QStringLiteral("T1"))),
             (QStringList{QStringLiteral("T1/-1/0"), QStringLiteral("8a01/1/0"), QStringLiteral("8B02/1/0")}));
    // each code is looked up once, as its balances are read once
    QCOMPARE(calls.lookups.count(QStringLiteral("B:8a01")), 1);
    // The balance integral of 8a01 is also read only once.
    QCOMPARE(calls.lookups.count(QStringLiteral("BI:8a01")), 1);
}

// A failing lookup or routine shows its prompt, and the recalculation goes on. Here the balance
// lookup for I1, the integral routine for T1 and balance 8001 all fail, yet 8002 is still called.
// The three recorded calls are COUNT_INTEGRAL_TO_HOUR for T1 and the two balance routines; T1 has
// no average, so there is no AVERAGE_TO_HOUR.
void TstHourRecalc::failuresGoOn()
{
    RecordingCalls calls;
    calls.integralOf.insert(QStringLiteral("T1"), QStringLiteral("I1"));
    calls.memberOf.insert(QStringLiteral("T1"), {{QStringLiteral("8001"), 1}, {QStringLiteral("8002"), 2}});
    calls.failing << QStringLiteral("B:I1") << QStringLiteral("COUNT_INTEGRAL_TO_HOUR:T1")
                  << QStringLiteral("COUNT_BALANS_TO_HOUR:8001");
    ui::ScriptedPrompts prompts;
    ui::PromptGuard guard(&prompts);
    HourRecalc recalc(calls, 77);
    recalc.RecalculateHourBalances(QStringLiteral("T1"), 512, kStart, kServerTime);
    QCOMPARE(calls.calls.size(), 3);
    QVERIFY(calls.calls.at(2).startsWith(QStringLiteral("COUNT_BALANS_TO_HOUR(8002")));
    // A database error while building the list shows the error text, while routine failures show
    // fixed messages.
    QCOMPARE(promptTexts(prompts), (QStringList{QStringLiteral("ORA-00942"),
                                                QStringLiteral("Ошибка при вычислении интеграла в часовой ведомости"),
                                                QStringLiteral("Ошибка при пересчёте баланса в часовой ведомости")}));
    // The failing statement goes into the prompt details.
    QCOMPARE(prompts.shown.at(0).details, dependentBalancesSql());

    // the server procedure failing
    RecordingCalls server;
    server.failing << QStringLiteral("AUTO_HOUR.ACCOUNT_BALANS:T1");
    ui::ScriptedPrompts prompts2;
    ui::PromptGuard guard2(&prompts2);
    HourRecalc viaServer(server, 77);
    // 1/48 of a day is 30 minutes, so this recalculation goes through the server procedure, and
    // its failure gets the balance message.
    viaServer.setStatementInterval(1.0 / 48);
    viaServer.RecalculateHourBalances(QStringLiteral("T1"), 512, kStart, kServerTime);
    QCOMPARE(promptTexts(prompts2), QStringList{QStringLiteral("Ошибка при пересчёте баланса в часовой ведомости")});
}

// The flagged end is the server clock now, except when now falls on a later day than serverTime;
// then it is 23:59:59 of serverTime's day. A now earlier than serverTime, or a serverTime at
// midnight of now's own day, keeps now.
void TstHourRecalc::flaggedEnd_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("serverTime");
    QTest::addColumn<QDateTime>("end");
    const QDateTime st(QDate(2024, 3, 5), QTime(14, 0));
    QTest::newRow("same day: now") << QDateTime(QDate(2024, 3, 5), QTime(15, 0)) << st
                                   << QDateTime(QDate(2024, 3, 5), QTime(15, 0));
    QTest::newRow("next day: end of that day") << QDateTime(QDate(2024, 3, 6), QTime(0, 0, 1)) << st
                                               << QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59));
    QTest::newRow("midnight of the day itself") << QDateTime(QDate(2024, 3, 6), QTime(1, 0))
                                                << QDateTime(QDate(2024, 3, 6), QTime(0, 0))
                                                << QDateTime(QDate(2024, 3, 6), QTime(1, 0));
    QTest::newRow("value in the future") << QDateTime(QDate(2024, 3, 5), QTime(9, 0)) << st
                                         << QDateTime(QDate(2024, 3, 5), QTime(9, 0));
}

void TstHourRecalc::flaggedEnd()
{
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, serverTime);
    QFETCH(QDateTime, end);
    QCOMPARE(HourRecalc::flaggedEnd(now, serverTime), end);
}

void TstHourRecalc::hourDelta()
{
    RecordingCalls calls;
    HourRecalc recalc(calls, 1);
    // Before any lookup the interval is one hour, which is 1/24 of a day.
    QCOMPARE(recalc.statementInterval(), 1.0 / 24);
    recalc.GetHourDelta();                       // no row keeps one hour
    QCOMPARE(recalc.statementInterval(), 1.0 / 24);
    calls.delta = 1.0 / 48;
    recalc.GetHourDelta();
    // 1/48 differs from one hour by more than a second, so the server recalculates.
    QCOMPARE(recalc.statementInterval(), 1.0 / 48);
    QVERIFY(recalc.serverRecalculates());
    // GetServerTime passes the server clock through unchanged.
    QCOMPARE(recalc.GetServerTime(), calls.now);
}

void TstHourRecalc::periodSteps()
{
    // Indexes 0 to 9 map to these minutes; index 10 and -1 are out of range and give 0.
    const QList<int> expected{0, 1, 2, 3, 5, 10, 15, 20, 30, 60, 0};
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(PeriodStepMinutes(i), expected.at(i));
    QCOMPARE(PeriodStepMinutes(-1), 0);
}

void TstHourRecalc::archiveStatements()
{
    // Table numbers are padded to two digits, longer numbers are kept whole, and 2.6 rounds to 3.
    QCOMPARE(archiveTableName(1), QStringLiteral("BASE_01"));
    QCOMPARE(archiveTableName(12), QStringLiteral("BASE_12"));
    QCOMPARE(archiveTableName(123), QStringLiteral("BASE_123"));
    QCOMPARE(archiveTableName(2.6), QStringLiteral("BASE_03"));
    QCOMPARE(archiveTableName(0), QStringLiteral("BASE_00"));

    // Step 0 goes into both TRUNC_MIN calls. The archive table appears as the :TABLE placeholder
    // twice, and the signal is bound as :TMA.
    const QString all = retrospectiveSql(PeriodStepMinutes(0));
    // The blank before the line break is part of the pinned text.
    QVERIFY(all.startsWith(QStringLiteral("SELECT TRUNC_MIN(B1.PAR_DATE_TIME,0) \n")));
    QVERIFY(all.contains(QStringLiteral("  GROUP BY TRUNC_MIN(PAR_DATE_TIME,0)) B2\n")));
    QCOMPARE(all.split(QLatin1Char('\n')).size(), 8);
    QCOMPARE(all.count(QStringLiteral(":TABLE")), 2);
    QVERIFY(all.contains(QStringLiteral("WHERE B1.TMA=:TMA AND B1.PAR_DATE_TIME=B2.P_D_T\n")));

    // signals are bound, never put into the text
    for (const QString &sql : {findIntegralSql(), findAverageSql(), dependentBalancesSql(), hourStatementSql(), all})
        QVERIFY2(!sql.contains(u'\'') || sql == hourStatementSql(), qPrintable(sql));
    QCOMPARE(findAverageSql(), QStringLiteral(" SELECT TMA FROM AVERAGE_TMA \n WHERE A_TMA = :SIG"));
    // The sixth line of the hour statement binds the signal as :TMA.
    QCOMPARE(hourStatementSql().split(QLatin1Char('\n')).at(5), QStringLiteral("WHERE  TMA=:TMA AND"));
}

void TstHourRecalc::archiveTableChoice()
{
    const QDateTime d1(QDate(2024, 1, 1), QTime(0, 0));
    const QDateTime d2(QDate(2024, 2, 1), QTime(0, 0));
    const QDateTime d3(QDate(2024, 3, 1), QTime(0, 0));
    // bases is listed out of order, yet the result comes sorted by table number, with BASE_01
    // before BASE_02.
    const QList<ArchiveBase> bases{{2, d2, d3}, {1, d1, d2}, {3, d3, d3.addMonths(1)}};
    // a period across the first change of tables lists both, table by table
    QCOMPARE(archiveTables(bases, d2.addDays(-1), d2.addDays(1)),
             (QStringList{QStringLiteral("BASE_01"), QStringLiteral("BASE_02")}));
    // DATE_END > start: a period starting exactly at a table's end skips it
    QCOMPARE(archiveTables(bases, d2, d2.addDays(1)), QStringList{QStringLiteral("BASE_02")});
    // DATE_BEG <= end: a period ending exactly at a table's start takes it
    QCOMPARE(archiveTables(bases, d3.addDays(-1), d3), (QStringList{QStringLiteral("BASE_02"), QStringLiteral("BASE_03")}));
    // A period that starts after every table's end yields an empty list.
    QCOMPARE(archiveTables(bases, d3.addMonths(2), d3.addMonths(3)), QStringList{});
}

QTEST_MAIN(TstHourRecalc)
#include "tst_hourrecalc.moc"
