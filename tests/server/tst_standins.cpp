// The stored-routine stand-ins: their effects, their call records, and
// GET_NEXT_ID's refusal of names that are not ours.

#include "platform/db/db.h"
#include "server/routines.h"
#include "support/testdb.h"

#include <QtTest/QTest>

#include <cmath>

namespace {

// Fixed midnight that every test timestamp is built from, so expected strings such as "01:00" or
// the recorded date arguments do not depend on when the tests run.
const QDateTime kDay(QDate(2023, 3, 15), QTime(0, 0));

// Offsets kDay by a time of day; at(10, 37, 42) is 36000 + 2220 + 42 = 38262 seconds past
// midnight. No range check is made, so an hour of 24 or more lands on a following day.
QDateTime at(int hour, int minute = 0, int second = 0)
{
    return kDay.addSecs(hour * 3600 + minute * 60 + second);
}

// HOUR_REP of one signal as "hh:mm=value" items.
QString hours(TestDb &tdb, const QString &tma)
{
    db::Query q(&tdb.session());
    q.setSql(QStringLiteral("SELECT PAR_DATE_TIME, PAR_VALUE FROM HOUR_REP WHERE TMA = :T ORDER BY PAR_DATE_TIME"));
    q.declareVariable(QStringLiteral("T"), db::VarType::String);
    q.setVariable(QStringLiteral("T"), tma);
    q.execute();
    QStringList items;
    // Rows come back in time order because of the ORDER BY, and QString::number drops a zero
    // fraction, so a stored 20.0 reads "20"; a signal with no rows yields an empty string.
    for (; !q.eof(); q.next())
        items << q.fieldAsDate(0).toString(QStringLiteral("hh:mm")) + QLatin1Char('=')
                     + QString::number(q.fieldAsFloat(1));
    return items.join(QLatin1Char(' '));
}

void putHour(TestDb &tdb, const QString &tma, const QDateTime &when, double value)
{
    db::Query q(&tdb.session());
    q.setSql(QStringLiteral("INSERT INTO HOUR_REP (TMA, PAR_DATE_TIME, PAR_VALUE, QUALITY, F_HAND) "
                            "VALUES (:T, :D, :V, 0, 0)"));
    q.declareVariable(QStringLiteral("T"), db::VarType::String);
    q.declareVariable(QStringLiteral("D"), db::VarType::Date);
    q.declareVariable(QStringLiteral("V"), db::VarType::Float);
    q.setVariable(QStringLiteral("T"), tma);
    q.setVariable(QStringLiteral("D"), when);
    q.setVariable(QStringLiteral("V"), value);
    q.execute();
}

// Swaps the process-wide hour delta for the guard's lifetime and restores it in the destructor,
// which also runs when a failed QCOMPARE returns early, so later tests still start from the
// default.
struct HourDeltaGuard {
    explicit HourDeltaGuard(double days) : saved(server::hourDelta()) { server::setHourDelta(days); }
    ~HourDeltaGuard() { server::setHourDelta(saved); }
    double saved;
};

} // namespace

// Each slot opens its own TestDb, so rows and call records from one test are not seen by the next;
// the hour delta lives outside the database, hence HourDeltaGuard.
class TstStandIns : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyRoutineIsRegistered();
    void nextIdCreatesTheRow();
    void nextIdRefusesForeignNames_data();
    void nextIdRefusesForeignNames();
    void hourDelta();
    void truncMin_data();
    void truncMin();
    void truncMinInsideSelect();
    void qualityText_data();
    void qualityText();
    void callRecords_data();
    void callRecords();
    void sessionTagging();
    void refreshTmaIsRecorded();
    void handInputToHour();
    void integralAndAverage();
    void balanceByHour();
    void accountBalansFollowsDependencies();
    void countOneBalans();
};

void TstStandIns::everyRoutineIsRegistered()
{
    server::registerStandIns();
    server::registerStandIns();   // idempotent
    // Every advertised name has to resolve through db::hasRoutine, and the fixed count of 13 after
    // two registrations shows a repeat call does not grow the name list.
    for (const QString &name : server::standInNames())
        QVERIFY2(db::hasRoutine(name), qPrintable(name));
    QCOMPARE(server::standInNames().size(), 13);
}

void TstStandIns::nextIdCreatesTheRow()
{
    TestDb tdb;
    QVERIFY2(tdb.isValid(), qPrintable(tdb.errorString()));
    db::Package pkg(&tdb.session());
    // On an empty C_LIVE_RAW the first id is 1, and the function inserts that row itself, which
    // the count on the next line checks.
    QCOMPARE(pkg.callIntegerFunction(QStringLiteral("GET_NEXT_ID"),
                                     {QStringLiteral("C_LIVE_RAW"), QStringLiteral("ID_LIVE_RAW")}), 1);
    QCOMPARE(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM C_LIVE_RAW WHERE ID_LIVE_RAW = 1")).toInt(), 1);
    // The caller only updates the row it was given.
    tdb.exec(QStringLiteral("UPDATE C_LIVE_RAW SET ERROR_ = -1 WHERE ID_LIVE_RAW = 1"));
    // With ids 1 and 41 present the next id is 42, so the result is one past the largest existing
    // id rather than a running counter; lower-case table and column names are accepted too,
    // leaving three rows: 1, 41 and 42.
    tdb.exec(QStringLiteral("INSERT INTO C_LIVE_RAW (ID_LIVE_RAW) VALUES (41)"));
    QCOMPARE(pkg.callIntegerFunction(QStringLiteral("get_next_id"),
                                     {QStringLiteral("c_live_raw"), QStringLiteral("id_live_raw")}), 42);
    QCOMPARE(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM C_LIVE_RAW")).toInt(), 3);

    // Arguments are recorded exactly as passed, letter case included, in call order; the record
    // with ID 1 is the first call and must carry a valid CALL_TIME.
    const auto calls = server::recordedCalls(tdb.session(), QStringLiteral("GET_NEXT_ID"));
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.at(0), (QStringList{QStringLiteral("C_LIVE_RAW"), QStringLiteral("ID_LIVE_RAW")}));
    QCOMPARE(calls.at(1), (QStringList{QStringLiteral("c_live_raw"), QStringLiteral("id_live_raw")}));
    QVERIFY(tdb.scalar(QStringLiteral("SELECT CALL_TIME FROM STANDIN_CALLS WHERE ID = 1")).toDateTime().isValid());
}

void TstStandIns::nextIdRefusesForeignNames_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    // Each row is a name pair GET_NEXT_ID must reject: names absent from the schema, a column the
    // table does not own, empty names, names carrying extra SQL text, quoting or a schema prefix,
    // a view and a computed column.
    QTest::newRow("unknown table") << "NO_SUCH_TABLE" << "ID";
    QTest::newRow("unknown column") << "C_LIVE_RAW" << "ID_POINT";
    QTest::newRow("column of another table") << "C_LIVE_RAW" << "TMA";
    QTest::newRow("empty names") << "" << "";
    QTest::newRow("statement in the table name") << "C_LIVE_RAW; DROP TABLE MAIN" << "ID_LIVE_RAW";
    QTest::newRow("comment in the table name") << "C_LIVE_RAW --" << "ID_LIVE_RAW";
    QTest::newRow("sub-select in the column") << "C_LIVE_RAW" << "ID_LIVE_RAW) SELECT 1 FROM MAIN --";
    QTest::newRow("quoted name") << "\"C_LIVE_RAW\"" << "ID_LIVE_RAW";
    QTest::newRow("qualified name") << "main.C_LIVE_RAW" << "ID_LIVE_RAW";
    QTest::newRow("a view") << "C_TMA_POINT" << "ID";
    QTest::newRow("computed column") << "C_COUNT_ALL_PARAMETERS" << "SHORT_NAME";
}

void TstStandIns::nextIdRefusesForeignNames()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    TestDb tdb;
    QVERIFY2(tdb.isValid(), qPrintable(tdb.errorString()));
    db::Package pkg(&tdb.session());
    // Every rejected pair must raise db::DbError rather than return an error number.
    QVERIFY_THROWS_EXCEPTION(db::DbError,
                             pkg.callIntegerFunction(QStringLiteral("GET_NEXT_ID"), {table, column}));
    // An empty C_LIVE_RAW afterwards shows the refusal happened before any insert, and the MAIN
    // count below only succeeds if that table still exists.
    QCOMPARE(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM C_LIVE_RAW")).toInt(), 0);
    QCOMPARE(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM MAIN")).toInt(), 0);   // still there
}

void TstStandIns::hourDelta()
{
    TestDb tdb;
    QVERIFY2(tdb.isValid(), qPrintable(tdb.errorString()));
    // The default delta is one hour as a fraction of a day, 1/24; the query reads it through SQL,
    // so this also checks GETHOURDELTA is callable from a SELECT.
    QCOMPARE(tdb.scalar(QStringLiteral("SELECT GETHOURDELTA DT FROM DUAL ")).toDouble(), 1.0 / 24);
    {
        // Inside this block the guard makes the delta half an hour, 1/48; leaving the block
        // restores 1/24 before the call records are counted.
        HourDeltaGuard half(1.0 / 48);
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT GETHOURDELTA DT FROM DUAL ")).toDouble(), 1.0 / 48);
    }
    // Each evaluation of GETHOURDELTA inside a SELECT leaves one record, so the two queries give
    // exactly two.
    QCOMPARE(server::recordedCalls(tdb.session(), QStringLiteral("GETHOURDELTA")).size(), 2);
}

void TstStandIns::truncMin_data()
{
    QTest::addColumn<QDateTime>("in");
    QTest::addColumn<int>("step");
    QTest::addColumn<QDateTime>("out");
    // Step 0 returns the timestamp unchanged, seconds included.
    QTest::newRow("every sample") << at(10, 37, 42) << 0 << at(10, 37, 42);
    QTest::newRow("one minute") << at(10, 37, 42) << 1 << at(10, 37);
    QTest::newRow("five minutes") << at(10, 37, 42) << 5 << at(10, 35);
    // 10:44:59 is 644 whole minutes past midnight; the largest multiple of 15 not above it is 630,
    // which is 10:30.
    QTest::newRow("fifteen minutes") << at(10, 44, 59) << 15 << at(10, 30);
    QTest::newRow("an hour") << at(10, 59, 59) << 60 << at(10);
    // Steps count from midnight, not from the hour: 01:05 is 65 minutes, the largest multiple of 7
    // not above it is 63, giving 01:03.
    QTest::newRow("steps counted from midnight") << at(1, 5) << 7 << at(1, 3);
    QTest::newRow("start of a step") << at(10, 30) << 30 << at(10, 30);
    // A negative step is treated like step 0 and leaves the timestamp as it was.
    QTest::newRow("negative step") << at(10, 37, 42) << -5 << at(10, 37, 42);
}

void TstStandIns::truncMin()
{
    QFETCH(QDateTime, in);
    QFETCH(int, step);
    QFETCH(QDateTime, out);
    QCOMPARE(server::truncMin(in, step), out);
}

void TstStandIns::truncMinInsideSelect()
{
    TestDb tdb;
    QVERIFY2(tdb.isValid(), qPrintable(tdb.errorString()));
    db::Query ins(&tdb.session());
    // Quality 144 is 0x90, the value the qualityText table maps to "КС", so the SQL and C++ paths
    // must agree.
    ins.setSql(QStringLiteral("INSERT INTO BASE_01 (TMA, PAR_DATE_TIME, PAR_VALUE, QUALITY) VALUES ('10000001', :D, 3, 144)"));
    ins.declareVariable(QStringLiteral("D"), db::VarType::Date);
    ins.setVariable(QStringLiteral("D"), at(10, 44, 59));
    ins.execute();
    db::Query q(&tdb.session());
    q.setSql(QStringLiteral("SELECT TRUNC_MIN(B1.PAR_DATE_TIME,15) PAR_DATE_TIME, GETSTRQUALITY(B1.QUALITY) QUALITY,\n"
                            "TRUNC_MIN(B1.PAR_DATE_TIME,0) RAW_TIME FROM BASE_01 B1"));
    q.execute();
    QVERIFY(!q.eof());
    QCOMPARE(q.fieldAsDate(0), at(10, 30));
    QCOMPARE(q.fieldAsString(1), QString::fromUtf8("КС"));
    QCOMPARE(q.fieldAsDate(2), at(10, 44, 59));
}

void TstStandIns::qualityText_data()
{
    QTest::addColumn<qint64>("quality");
    QTest::addColumn<QString>("text");
    // Quality 0 yields an empty text, not a placeholder letter.
    QTest::newRow("reliable") << qint64(0) << QString();
    QTest::newRow("not updated") << qint64(0x1) << QString::fromUtf8("Н");
    QTest::newRow("out of limits") << qint64(0x2) << QString::fromUtf8("Ф");
    // 0x90 sets two bits, 0x80 and 0x10, and yields two letters.
    QTest::newRow("control point and channel") << qint64(0x90) << QString::fromUtf8("КС");
    QTest::newRow("hardware") << qint64(0x20) << QString::fromUtf8("С");
    QTest::newRow("exchange program") << qint64(0x40) << QString::fromUtf8("П");
    // With all low eight bits set the letters appear in the fixed order Н, Ф, К, С, П.
    QTest::newRow("everything") << qint64(0xFF) << QString::fromUtf8("НФКСП");
    // A bit above the low byte also yields К on its own, so more than one bit can produce the same
    // letter.
    QTest::newRow("from the control point") << qint64(0x400000) << QString::fromUtf8("К");
}

void TstStandIns::qualityText()
{
    QFETCH(qint64, quality);
    QFETCH(QString, text);
    QCOMPARE(server::qualityText(quality), text);
}

void TstStandIns::callRecords_data()
{
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("recordedAs");
    QTest::addColumn<QString>("argsText");
    // Arguments are joined with '|' in call order; date-times are written as yyyy-MM-dd hh:mm:ss
    // and a bool as "false".
    QTest::newRow("dates and a flag")
        << QString() << "COUNT_INTEGRAL_TO_HOUR"
        << QVariantList{QStringLiteral("10000001"), QStringLiteral("60000001"), 17, 512, at(1), at(2, 0, 5), false}
        << "COUNT_INTEGRAL_TO_HOUR" << "10000001|60000001|17|512|2023-03-15 01:00:00|2023-03-15 02:00:05|false";
    // Whole floating values are written without a fraction, so 17.0 and 512.0 record as "17" and
    // "512".
    QTest::newRow("numbers passed as floating point")
        << QString() << "AVERAGE_TO_HOUR" << QVariantList{QStringLiteral("70000001"), 17.0, 512.0, at(1), at(2)}
        << "AVERAGE_TO_HOUR" << "70000001|17|512|2023-03-15 01:00:00|2023-03-15 02:00:00";
    // A null QVariant records as the text NULL.
    QTest::newRow("a NULL argument")
        << QString() << "REFRESH_TMA" << QVariantList{QVariant()} << "REFRESH_TMA" << "NULL";
    // A call through a package records as PACKAGE.ROUTINE, with both names in the case they were
    // passed.
    QTest::newRow("a package procedure")
        << "AUTO_HOUR" << "ACCOUNT_BALANS" << QVariantList{QStringLiteral("10000001"), 512, at(1), at(3), 17}
        << "AUTO_HOUR.ACCOUNT_BALANS" << "10000001|512|2023-03-15 01:00:00|2023-03-15 03:00:00|17";
    QTest::newRow("client info before login")
        << "DBMS_Application_Info" << "set_client_info" << QVariantList{QStringLiteral("0")}
        << "DBMS_Application_Info.set_client_info" << "0";
}

void TstStandIns::callRecords()
{
    QFETCH(QString, package);
    QFETCH(QString, routine);
    QFETCH(QVariantList, args);
    QFETCH(QString, recordedAs);
    QFETCH(QString, argsText);
    TestDb tdb;
    QVERIFY2(tdb.isValid(), qPrintable(tdb.errorString()));
    db::Package pkg(&tdb.session());
    // With an empty packageName the record carries the bare routine name, as the first three data
    // rows expect.
    pkg.packageName = package;
    pkg.callProcedure(routine, args);
    // A fresh TestDb starts with an empty STANDIN_CALLS, so these single-value SELECTs read this
    // call's own record; the count afterwards confirms there is just one.
    QCOMPARE(tdb.scalar(QStringLiteral("SELECT ROUTINE FROM STANDIN_CALLS")).toString(), recordedAs);
    QCOMPARE(tdb.scalar(QStringLiteral("SELECT ARGS FROM STANDIN_CALLS")).toString(), argsText);
    QCOMPARE(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM STANDIN_CALLS")).toInt(), 1);
}

void TstStandIns::sessionTagging()
{
    TestDb tdb;
    QVERIFY2(tdb.isValid(), qPrintable(tdb.errorString()));
    db::Package pkg(&tdb.session());
    pkg.packageName = QStringLiteral("DBMS_Application_Info");
    // The module text is non-Latin, to show it is recorded unchanged alongside the second
    // argument.
    pkg.callProcedure(QStringLiteral("set_module"), {QStringLiteral("Настройка устройств"), QStringLiteral("10.1.2.5")});
    pkg.callProcedure(QStringLiteral("set_client_info"), {QStringLiteral("17")});
    QCOMPARE(server::recordedCalls(tdb.session(), QStringLiteral("DBMS_Application_Info.set_module")),
             (QList<QStringList>{{QStringLiteral("Настройка устройств"), QStringLiteral("10.1.2.5")}}));
    // Lookup by name ignores case: the record made as DBMS_Application_Info.set_client_info is
    // found under dbms_application_info.SET_CLIENT_INFO.
    QCOMPARE(server::recordedCalls(tdb.session(), QStringLiteral("dbms_application_info.SET_CLIENT_INFO")),
             (QList<QStringList>{{QStringLiteral("17")}}));
}

void TstStandIns::refreshTmaIsRecorded()
{
    TestDb tdb;
    QVERIFY2(tdb.isValid(), qPrintable(tdb.errorString()));
    db::Package pkg(&tdb.session());
    // REFRESH_TMA has no table effect checked here; the call record is what the test looks at.
    pkg.callProcedure(QStringLiteral("REFRESH_TMA"), {QStringLiteral("10000001")});
    QCOMPARE(server::recordedCalls(tdb.session(), QStringLiteral("REFRESH_TMA")),
             (QList<QStringList>{{QStringLiteral("10000001")}}));
}

void TstStandIns::handInputToHour()
{
    TestDb tdb;
    QVERIFY2(tdb.isValid(), qPrintable(tdb.errorString()));
    // The signal is marked hand-entered with SOFT_VAL 5, the constant that gets written into each
    // hour.
    tdb.exec(QStringLiteral("INSERT INTO MAIN (TMA, NAME, SOFT_VAL, F_HAND) VALUES ('10000001', 'P', 5, 1)"));
    db::Package pkg(&tdb.session());
    // The test uses the wall clock: starting three hours back, the hours covered are the start's
    // hour plus the three after it, e.g. 11:20 to 14:20 spans 11, 12, 13 and 14, hence the count
    // of 4.
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime start = now.addSecs(-3 * 3600);
    // The integers are passed as plain ints and come back in the record as decimal text; a return
    // of 0 means the hours were written.
    QCOMPARE(pkg.callIntegerFunction(QStringLiteral("HAND_INPUT_TO_HOUR"),
                                     {QStringLiteral("10000001"), 17, 1, 512, start}), 0);
    // Every hour from the start's hour to the current one holds the constant.
    QCOMPARE(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HOUR_REP WHERE TMA = '10000001' AND PAR_VALUE = 5 "
                                       "AND F_HAND = 1 AND OPERATOR_TABNUM = 17")).toInt(), 4);
    const auto calls = server::recordedCalls(tdb.session(), QStringLiteral("HAND_INPUT_TO_HOUR"));
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().mid(0, 4), (QStringList{QStringLiteral("10000001"), QStringLiteral("17"),
                                                   QStringLiteral("1"), QStringLiteral("512")}));
    // The start is recorded to the second in the same format as other date-time arguments.
    QCOMPARE(calls.first().at(4), start.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));

    // Taking it off again marks the values as no longer hand-entered.
    QCOMPARE(pkg.callIntegerFunction(QStringLiteral("HAND_INPUT_TO_HOUR"),
                                     {QStringLiteral("10000001"), 18, 0, 512, start}), 0);
    // Calling again with flag 0 and operator 18 rewrites the same four hours with F_HAND 0.
    QCOMPARE(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HOUR_REP WHERE F_HAND = 0 AND OPERATOR_TABNUM = 18")).toInt(), 4);
    // An unknown signal is an error number, not a failure.
    QCOMPARE(pkg.callIntegerFunction(QStringLiteral("HAND_INPUT_TO_HOUR"),
                                     {QStringLiteral("99999999"), 17, 1, 512, start}), 1);
}

void TstStandIns::integralAndAverage()
{
    TestDb tdb;
    QVERIFY2(tdb.isValid(), qPrintable(tdb.errorString()));
    // Hourly inputs of 10, 20 and 40 at 01:00, 02:00 and 03:00 feed both computations below.
    putHour(tdb, QStringLiteral("10000001"), at(1), 10);
    putHour(tdb, QStringLiteral("10000001"), at(2), 20);
    putHour(tdb, QStringLiteral("10000001"), at(3), 40);
    // Signal 70000001 averages 10000001 over a depth of 2 hours.
    tdb.exec(QStringLiteral("INSERT INTO AVERAGE_TMA (TMA, A_TMA, DEPTH) VALUES ('70000001', '10000001', 2)"));
    db::Package pkg(&tdb.session());
    // At the default delta of 1/24 an hour's integral equals its value, and only the requested
    // 02:00 to 03:00 range is written, so 60000001 gets 20 and 40.
    QCOMPARE(pkg.callIntegerFunction(QStringLiteral("COUNT_INTEGRAL_TO_HOUR"),
                                     {QStringLiteral("10000001"), QStringLiteral("60000001"), 17, 512,
                                      at(2), at(3), false}), 0);
    QCOMPARE(hours(tdb, QStringLiteral("60000001")), QStringLiteral("02:00=20 03:00=40"));
    // Each hour averages up to DEPTH values ending at that hour: 01:00 has only 10, 02:00 is (10 +
    // 20) / 2 = 15, 03:00 is (20 + 40) / 2 = 30.
    QCOMPARE(pkg.callIntegerFunction(QStringLiteral("AVERAGE_TO_HOUR"),
                                     {QStringLiteral("70000001"), 17, 512, at(1), at(3)}), 0);
    QCOMPARE(hours(tdb, QStringLiteral("70000001")), QStringLiteral("01:00=10 02:00=15 03:00=30"));
    // Recomputing replaces the values instead of adding rows.
    QCOMPARE(pkg.callIntegerFunction(QStringLiteral("AVERAGE_TO_HOUR"),
                                     {QStringLiteral("70000001"), 17, 512, at(1), at(3)}), 0);
    QCOMPARE(hours(tdb, QStringLiteral("70000001")), QStringLiteral("01:00=10 02:00=15 03:00=30"));
    // A signal with no AVERAGE_TMA row returns error 1 rather than throwing.
    QCOMPARE(pkg.callIntegerFunction(QStringLiteral("AVERAGE_TO_HOUR"),
                                     {QStringLiteral("70000009"), 17, 512, at(1), at(3)}), 1);
    // All three calls, the failing one included, are recorded.
    QCOMPARE(server::recordedCalls(tdb.session(), QStringLiteral("AVERAGE_TO_HOUR")).size(), 3);
    // The trailing bool argument is recorded as the text "false".
    QCOMPARE(server::recordedCalls(tdb.session(), QStringLiteral("COUNT_INTEGRAL_TO_HOUR")).first().last(),
             QStringLiteral("false"));

    // With a half-hour statement an integral is half the interval's value.
    HourDeltaGuard half(1.0 / 48);
    // At a delta of 1/48 the 01:00 value of 10 integrates to 10 × (1/48) / (1/24) = 5; ending at
    // 01:59 keeps 02:00 out of the range.
    QCOMPARE(pkg.callIntegerFunction(QStringLiteral("COUNT_INTEGRAL_TO_HOUR"),
                                     {QStringLiteral("10000001"), QStringLiteral("60000002"), 17, 512,
                                      at(1), at(1, 59), false}), 0);
    QCOMPARE(hours(tdb, QStringLiteral("60000002")), QStringLiteral("01:00=5"));
}

void TstStandIns::balanceByHour()
{
    TestDb tdb;
    QVERIFY2(tdb.isValid(), qPrintable(tdb.errorString()));
    // The formula reads hourly values by signal number after '@': at 01:00 it gives 1 + 3 × 2 = 7.
    tdb.exec(QStringLiteral("INSERT INTO BAL_FORM (BAL_CODE, FORMULA, PRIOR_) VALUES ('80000001', '@10000001+@10000002*2', 1)"));
    putHour(tdb, QStringLiteral("10000001"), at(1), 1);
    putHour(tdb, QStringLiteral("10000002"), at(1), 3);
    putHour(tdb, QStringLiteral("10000001"), at(2), 2);   // no second operand at 02:00
    db::Package pkg(&tdb.session());
    // Only 01:00 has every operand, so the balance gets one row even though 00:00 to 03:00 spans
    // four hours.
    QCOMPARE(pkg.callIntegerFunction(QStringLiteral("COUNT_BALANS_TO_HOUR"),
                                     {QStringLiteral("80000001"), 17, 512, at(0), at(3)}), 0);
    QCOMPARE(hours(tdb, QStringLiteral("80000001")), QStringLiteral("01:00=7"));
    // An unknown balance code returns 1.
    QCOMPARE(pkg.callIntegerFunction(QStringLiteral("COUNT_BALANS_TO_HOUR"),
                                     {QStringLiteral("80000009"), 17, 512, at(0), at(3)}), 1);
    // A start after the end returns 2.
    QCOMPARE(pkg.callIntegerFunction(QStringLiteral("COUNT_BALANS_TO_HOUR"),
                                     {QStringLiteral("80000001"), 17, 512, at(3), at(0)}), 2);
}

void TstStandIns::accountBalansFollowsDependencies()
{
    TestDb tdb;
    QVERIFY2(tdb.isValid(), qPrintable(tdb.errorString()));
    // 10000001 -> balance 80000001 -> balance 80000002 (lower priority first);
    // 80000002 is integrated into 60000001.
    tdb.exec(QStringLiteral("INSERT INTO BAL_FORM (BAL_CODE, FORMULA, PRIOR_) VALUES ('80000002', '@80000001*10', 5)"));
    tdb.exec(QStringLiteral("INSERT INTO BAL_FORM (BAL_CODE, FORMULA, PRIOR_) VALUES ('80000001', '@10000001+1', 2)"));
    // BALANS rows link each balance to the signal it reads, so a change to 10000001 has to reach
    // 80000001 and from there 80000002.
    tdb.exec(QStringLiteral("INSERT INTO BALANS (BAL_CODE, TMA, NUM) VALUES ('80000001', '10000001', 0)"));
    tdb.exec(QStringLiteral("INSERT INTO BALANS (BAL_CODE, TMA, NUM) VALUES ('80000002', '80000001', 0)"));
    tdb.exec(QStringLiteral("INSERT INTO INTEGRAL_TMA (TMA, I_TMA) VALUES ('60000001', '80000002')"));
    putHour(tdb, QStringLiteral("10000001"), at(1), 4);
    db::Package pkg(&tdb.session());
    pkg.packageName = QStringLiteral("AUTO_HOUR");
    // From the input 4: 80000001 = 4 + 1 = 5, 80000002 = 5 × 10 = 50, and its integral into
    // 60000001 at the default delta is also 50.
    pkg.callProcedure(QStringLiteral("ACCOUNT_BALANS"), {QStringLiteral("10000001"), 512, at(1), at(2), 17});
    QCOMPARE(hours(tdb, QStringLiteral("80000001")), QStringLiteral("01:00=5"));
    QCOMPARE(hours(tdb, QStringLiteral("80000002")), QStringLiteral("01:00=50"));
    QCOMPARE(hours(tdb, QStringLiteral("60000001")), QStringLiteral("01:00=50"));
    QCOMPARE(server::recordedCalls(tdb.session(), QStringLiteral("AUTO_HOUR.ACCOUNT_BALANS")).size(), 1);
    // Inner recomputations are the server's own work, not calls.
    QVERIFY(server::recordedCalls(tdb.session(), QStringLiteral("COUNT_BALANS_TO_HOUR")).isEmpty());
}

void TstStandIns::countOneBalans()
{
    TestDb tdb;
    QVERIFY2(tdb.isValid(), qPrintable(tdb.errorString()));
    // COUNT_ONE_BALANS evaluates on MAIN.SOFT_VAL, the current values, not on HOUR_REP.
    tdb.exec(QStringLiteral("INSERT INTO MAIN (TMA, SOFT_VAL) VALUES ('10000001', 2.5)"));
    tdb.exec(QStringLiteral("INSERT INTO MAIN (TMA, SOFT_VAL) VALUES ('10000002', 4)"));
    tdb.exec(QStringLiteral("INSERT INTO MAIN (TMA, SOFT_VAL) VALUES ('10000003', 0)"));
    tdb.exec(QStringLiteral("INSERT INTO BAL_FORM (BAL_CODE, FORMULA) VALUES ('80000001', '(@10000001+@10000002)*2')"));
    tdb.exec(QStringLiteral("INSERT INTO BAL_FORM (BAL_CODE, FORMULA) VALUES ('80000002', '@10000001/@10000003')"));
    tdb.exec(QStringLiteral("INSERT INTO BAL_FORM (BAL_CODE, FORMULA) VALUES ('80000003', '@10000009+1')"));
    db::Package pkg(&tdb.session());
    // (2.5 + 4) × 2 = 13.
    QCOMPARE(pkg.callFunction(QStringLiteral("COUNT_ONE_BALANS"), {QStringLiteral("80000001")}).toDouble(), 13.0);
    // Dividing by the zero value of 10000003 raises DbError.
    QVERIFY_THROWS_EXCEPTION(db::DbError, pkg.callFunction(QStringLiteral("COUNT_ONE_BALANS"), {QStringLiteral("80000002")}));
    // An operand signal with no MAIN row raises DbError.
    QVERIFY_THROWS_EXCEPTION(db::DbError, pkg.callFunction(QStringLiteral("COUNT_ONE_BALANS"), {QStringLiteral("80000003")}));
    // A balance code with no BAL_FORM row raises DbError.
    QVERIFY_THROWS_EXCEPTION(db::DbError, pkg.callFunction(QStringLiteral("COUNT_ONE_BALANS"), {QStringLiteral("89999999")}));
}

QTEST_MAIN(TstStandIns)
#include "tst_standins.moc"
