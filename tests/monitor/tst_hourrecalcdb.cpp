// The recalculation and the history reads on the embedded database with
// the stored-routine stand-ins.
#include "app/oraclebase.h"
#include "monitor/hourrecalc.h"
#include "platform/ui/prompt.h"
#include "schema/schema.h"
#include "server/routines.h"
#include "support/allornothing.h"
#include "support/testdb.h"

#include <QtTest/QTest>

using namespace monitor;

class TstHourRecalcDb : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void recalculationCalls();
    void serverProcedure();
    void retrospectiveAcrossTables();
    void hourStatement();
    void routinesThroughTheWrappers();
};

void TstHourRecalcDb::initTestCase()
{
    server::registerStandIns();
}

void TstHourRecalcDb::recalculationCalls()
{
    TestDb db;
    // A database that failed to open aborts the test here with its error text, instead of failing
    // later on an unrelated comparison.
    QVERIFY2(db.isValid(), qPrintable(db.errorString()));
    // T1 -> integral I1; T1 member of 8001 (priority 5), 8001 member of 8002 (priority 3)
    db.exec(QStringLiteral("INSERT INTO INTEGRAL_TMA (TMA, I_TMA) VALUES ('I1', 'T1')"));
    // Signal T1 sits under balance 8001, and 8001 sits under 8002. The checks below expect 8002
    // (PRIOR_ 3) to be recalculated before 8001 (PRIOR_ 5).
    db.exec(QStringLiteral("INSERT INTO BAL_FORM (BAL_CODE, PRIOR_) VALUES ('8001', 5)"));
    db.exec(QStringLiteral("INSERT INTO BAL_FORM (BAL_CODE, PRIOR_) VALUES ('8002', 3)"));
    db.exec(QStringLiteral("INSERT INTO BALANS (BAL_CODE, TMA) VALUES ('8001', 'T1')"));
    db.exec(QStringLiteral("INSERT INTO BALANS (BAL_CODE, TMA) VALUES ('8002', '8001')"));
    // A2 averages balance 8002, so one AVERAGE_TO_HOUR call with A2 is expected once the chain is
    // walked.
    db.exec(QStringLiteral("INSERT INTO AVERAGE_TMA (TMA, A_TMA) VALUES ('A2', '8002')"));

    ui::ScriptedPrompts prompts;
    // The guard diverts prompts to the scripted recorder for this scope only, so tests can assert
    // that nothing was shown.
    ui::PromptGuard guard(&prompts);
    SessionRecalcCalls calls(&db.session());
    // The 42 reappears verbatim as an argument in the recorded calls, third for
    // COUNT_INTEGRAL_TO_HOUR and last for ACCOUNT_BALANS.
    HourRecalc recalc(calls, 42);
    recalc.GetHourDelta();
    QVERIFY(!recalc.serverRecalculates());
    const QDateTime start(QDate(2024, 3, 5), QTime(10, 0));
    // the value is from the past: the server clock is on a later day
    const QDateTime serverTime(QDate(2020, 1, 2), QTime(14, 0));
    // The recorded call shows HandInputRecalcCode as 512. The server time is passed through
    // unchanged even though it is earlier than the start.
    recalc.RecalculateHourBalances(QStringLiteral("T1"), HandInputRecalcCode, start, serverTime);

    // Arguments come back as strings in call order: signal, integral signal, 42, code, start,
    // server time and a false flag. Exactly one call is expected.
    QCOMPARE(server::recordedCalls(db.session(), QStringLiteral("COUNT_INTEGRAL_TO_HOUR")),
             (QList<QStringList>{{QStringLiteral("T1"), QStringLiteral("I1"), QStringLiteral("42"),
                                  QStringLiteral("512"), QStringLiteral("2024-03-05 10:00:00"),
                                  QStringLiteral("2020-01-02 14:00:00"), QStringLiteral("false")}}));
    const QList<QStringList> balances = server::recordedCalls(db.session(), QStringLiteral("COUNT_BALANS_TO_HOUR"));
    QCOMPARE(balances.size(), 2);
    QCOMPARE(balances.at(0).first(), QStringLiteral("8002"));
    QCOMPARE(balances.at(1).first(), QStringLiteral("8001"));
    // The fifth argument of each balance call is the server time, not the start.
    QCOMPARE(balances.at(0).at(4), QStringLiteral("2020-01-02 14:00:00"));
    const QList<QStringList> averages = server::recordedCalls(db.session(), QStringLiteral("AVERAGE_TO_HOUR"));
    QCOMPARE(averages.size(), 1);
    QCOMPARE(averages.at(0).first(), QStringLiteral("A2"));
    // Client-side mode must not touch the server procedure.
    QVERIFY(server::recordedCalls(db.session(), QStringLiteral("AUTO_HOUR.ACCOUNT_BALANS")).isEmpty());
}

void TstHourRecalcDb::serverProcedure()
{
    TestDb db;
    QVERIFY2(db.isValid(), qPrintable(db.errorString()));
    const double saved = server::hourDelta();
    server::setHourDelta(1.0 / 48);
    ui::ScriptedPrompts prompts;
    ui::PromptGuard guard(&prompts);
    SessionRecalcCalls calls(&db.session());
    HourRecalc recalc(calls, 42);
    recalc.GetHourDelta();
    server::setHourDelta(saved);
    // A delta of 1/48 switches the recalculation to the server, unlike the default used in
    // recalculationCalls.
    QVERIFY(recalc.serverRecalculates());
    const QDateTime start(QDate(2024, 3, 5), QTime(10, 0));
    recalc.RecalculateHourBalances(QStringLiteral("T1"), 512, start, start.addSecs(3600));
    const QList<QStringList> calls2 = server::recordedCalls(db.session(), QStringLiteral("AUTO_HOUR.ACCOUNT_BALANS"));
    // In server mode exactly one procedure call records signal, code, start, end and 42, with no
    // per-balance calls.
    QCOMPARE(calls2.size(), 1);
    QCOMPARE(calls2.at(0), (QStringList{QStringLiteral("T1"), QStringLiteral("512"), QStringLiteral("2024-03-05 10:00:00"),
                                        QStringLiteral("2024-03-05 11:00:00"), QStringLiteral("42")}));
    QVERIFY(prompts.shown.isEmpty());
}

void TstHourRecalcDb::retrospectiveAcrossTables()
{
    TestDb db;
    QVERIFY2(db.isValid(), qPrintable(db.errorString()));
    // Creates the archive tables that the sample inserts below write into (BASE_01 and BASE_02).
    for (const QString &sql : schema::archiveTableStatements(2))
        db.exec(sql);
    // The two BASES periods meet at midnight and the query window straddles that point, so both
    // archive tables have to be read.
    db.exec(QStringLiteral("INSERT INTO BASES VALUES (1, TO_DATE('2024-01-01','YYYY-MM-DD'), TO_DATE('2024-02-01','YYYY-MM-DD'))"));
    db.exec(QStringLiteral("INSERT INTO BASES VALUES (2, TO_DATE('2024-02-01','YYYY-MM-DD'), TO_DATE('2024-03-01','YYYY-MM-DD'))"));
    // Inserts one sample of signal 20000001 as time, value and quality into the given archive
    // table.
    auto sample = [&](const QString &table, const QString &when, double value, int quality) {
        db.exec(QStringLiteral("INSERT INTO %1 VALUES ('20000001', TO_DATE('%2','YYYY-MM-DD HH24:MI:SS'), %3, %4)")
                    .arg(table, when).arg(value).arg(quality));
    };
    sample(QStringLiteral("BASE_01"), QStringLiteral("2024-01-31 23:50:10"), 1, 0);
    sample(QStringLiteral("BASE_01"), QStringLiteral("2024-01-31 23:58:00"), 2, 0);   // latest of its 10 minutes
    sample(QStringLiteral("BASE_02"), QStringLiteral("2024-02-01 00:03:00"), 3, 0);
    sample(QStringLiteral("BASE_02"), QStringLiteral("2024-02-01 00:05:00"), 4, 0);
    // This sample falls in the same bucket as the first two. Retagging it to another signal checks
    // that the read filters by signal.
    sample(QStringLiteral("BASE_01"), QStringLiteral("2024-01-31 23:55:00"), 9, 0);   // other signal below
    db.exec(QStringLiteral("UPDATE BASE_01 SET TMA='20000002' WHERE PAR_VALUE=9"));

    ui::ScriptedPrompts prompts;
    ui::PromptGuard guard(&prompts);
    const QDateTime start(QDate(2024, 1, 31), QTime(23, 0));
    const QDateTime end(QDate(2024, 2, 1), QTime(1, 0));
    // The end time comes before the start. The expected rows are 10-minute buckets: 23:50:10 and
    // 23:58 go into 23:50, and the later value 2 wins; 00:03 and 00:05 go into 00:00, and value 4
    // wins.
    const QList<HistoryRow> rows = readRetrospective(&db.session(), PeriodStepMinutes(5), QStringLiteral("20000001"),
                                                     end, start);
    // On failure, the first prompt's text is shown to say why the read complained.
    QVERIFY2(prompts.shown.isEmpty(), qPrintable(prompts.shown.isEmpty() ? QString() : prompts.shown.first().text));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).time, QDateTime(QDate(2024, 1, 31), QTime(23, 50)));
    QCOMPARE(rows.at(0).value.toDouble(), 2.0);
    QCOMPARE(rows.at(1).time, QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
    QCOMPARE(rows.at(1).value.toDouble(), 4.0);

    // step "all": every sample, table by table
    QCOMPARE(readRetrospective(&db.session(), PeriodStepMinutes(0), QStringLiteral("20000001"), end, start).size(), 4);

    // a listed table that does not exist is reported and the next one read
    db.exec(QStringLiteral("INSERT INTO BASES VALUES (3, TO_DATE('2024-01-15','YYYY-MM-DD'), TO_DATE('2024-02-15','YYYY-MM-DD'))"));
    const QList<HistoryRow> again = readRetrospective(&db.session(), 10, QStringLiteral("20000001"), end, start);
    QCOMPARE(prompts.shown.size(), 1);
    QCOMPARE(again.size(), 2);
}

void TstHourRecalcDb::hourStatement()
{
    TestDb db;
    QVERIFY2(db.isValid(), qPrintable(db.errorString()));
    db.exec(QStringLiteral("INSERT INTO USER_PSW (TABNUM, NAME, ALLNAME) VALUES (7, 'op', 'Оператор Петров')"));
    // USER_PSW has TABNUM 7, and ALLNAME is expected as operatorName for this row. The fifth
    // value, 1, is expected to give the first handKind text.
    db.exec(QStringLiteral("INSERT INTO HOUR_REP VALUES ('20000001', TO_DATE('2024-03-05 10:00:00','YYYY-MM-DD HH24:MI:SS'), 5.5, 0, 1, 7)"));
    // A fifth value of 0 and a NULL operator give a one-blank kind and a two-blank operator name,
    // not empty strings.
    db.exec(QStringLiteral("INSERT INTO HOUR_REP VALUES ('20000001', TO_DATE('2024-03-05 11:00:00','YYYY-MM-DD HH24:MI:SS'), 6, 0, 0, NULL)"));
    // A fifth value of 3 is expected to give the unknown-kind text.
    db.exec(QStringLiteral("INSERT INTO HOUR_REP VALUES ('20000001', TO_DATE('2024-03-05 12:00:00','YYYY-MM-DD HH24:MI:SS'), 7, 0, 3, NULL)"));
    ui::ScriptedPrompts prompts;
    ui::PromptGuard guard(&prompts);
    // The end time is passed before the start again. The rows come back in ascending hour order.
    const QList<HistoryRow> rows =
        readHourStatement(&db.session(), QStringLiteral("20000001"), QDateTime(QDate(2024, 3, 5), QTime(12, 0)),
                          QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    QVERIFY2(prompts.shown.isEmpty(), qPrintable(prompts.shown.isEmpty() ? QString() : prompts.shown.first().text));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).handKind, QStringLiteral("По константе"));
    QCOMPARE(rows.at(0).operatorName, QStringLiteral("Оператор Петров"));
    QCOMPARE(rows.at(1).handKind, QStringLiteral(" "));
    QCOMPARE(rows.at(1).operatorName, QStringLiteral("  "));
    QCOMPARE(rows.at(2).handKind, QStringLiteral("Не известно"));
}

// The client's calls go through the package wrapper: mirrored to the
// reserve, skipped in read-only operation; a quote in a signal is bound.
void TstHourRecalcDb::routinesThroughTheWrappers()
{
    MirroredDb f;
    // MirroredDb has two sessions, so a failed setup reports its own error text.
    QVERIFY2(f.ok(), qPrintable(f.error()));
    // The doubled quote stores signal T'1. findIntegralSignal must bind the signal as a value for
    // the lookup below to find I1.
    f.exec(QStringLiteral("INSERT INTO INTEGRAL_TMA (TMA, I_TMA) VALUES ('I1', 'T''1')"));
    ui::ScriptedPrompts prompts;
    ui::PromptGuard guard(&prompts);
    // The wrapper calls take no session. Their effects are checked on both the main and the
    // reserve session after the commit.
    NoteRecalcCalls calls;
    QCOMPARE(calls.findIntegralSignal(QStringLiteral("T'1")), QStringLiteral("I1"));
    const QDateTime start(QDate(2024, 3, 5), QTime(10, 0));
    calls.accountBalans(QStringLiteral("T'1"), 512, start, start.addSecs(3600), 42);
    calls.countBalansToHour(QStringLiteral("8001"), 42, 512, start, start.addSecs(3600));
    FOracleBase->Commit();
    // Each recorded routine must appear exactly once on both sessions, which shows the call was
    // mirrored.
    for (db::Session *s : {&f.mainSession(), &f.reserveSession()}) {
        QCOMPARE(server::recordedCalls(*s, QStringLiteral("AUTO_HOUR.ACCOUNT_BALANS")).size(), 1);
        QCOMPARE(server::recordedCalls(*s, QStringLiteral("COUNT_BALANS_TO_HOUR")).size(), 1);
    }
    // With WriteEnabled false, both wrappers skip the routine, and countBalansToHour reports -1.
    // The flag is global, so it is reset before the checks that follow.
    WriteEnabled = false;
    calls.accountBalans(QStringLiteral("T1"), 512, start, start, 42);
    QCOMPARE(calls.countBalansToHour(QStringLiteral("8001"), 42, 512, start, start), -1);
    WriteEnabled = true;
    QCOMPARE(server::recordedCalls(f.mainSession(), QStringLiteral("AUTO_HOUR.ACCOUNT_BALANS")).size(), 1);
    QCOMPARE(server::recordedCalls(f.mainSession(), QStringLiteral("COUNT_BALANS_TO_HOUR")).size(), 1);
    QVERIFY(prompts.shown.isEmpty());
}

// QTEST_MAIN supplies main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TstHourRecalcDb)
#include "tst_hourrecalcdb.moc"
