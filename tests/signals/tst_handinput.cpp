/*
 * Checks the hand-input helpers: rounding of start times, the journal entries for a mode change,
 * and planHandApply. planHandApply turns an old mode, a new mode and the form fields into an
 * ordered list of SQL steps with their bind values plus journal entries. When a field is invalid,
 * it instead returns a message, the field to focus, and no steps.
 */
#include "signals/handinput.h"

#include <QtTest/QTest>

using namespace sig;

namespace {

// Statement texts with the bind values of :TMA, for comparison.
QStringList describe(const HandApplyPlan &plan)
{
    // Each step becomes one string: "[count] " for a count step, "[if 1] " for a step that runs
    // only when that count is one, then the statement lines joined by '|', then each bind as
    // {name=value}.
    QStringList out;
    for (const HandStep &s : plan.steps) {
        QString line = s.kind == HandStep::CountAlter ? QStringLiteral("[count] ") : QString();
        if (s.onlyIfCountAlterIsOne)
            line += QStringLiteral("[if 1] ");
        line += s.lines.join(QLatin1Char('|'));
        for (const HandBind &b : s.binds)
            line += QStringLiteral(" {") + b.name + QLatin1Char('=') + b.value.toString() + QLatin1Char('}');
        out << line;
    }
    return out;
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows for the slot of the same
// name without the suffix.
class TestHandInput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startTime_data();
    void startTime();
    void historyStartRounding();
    void journal_data();
    void journal();
    void plan_data();
    void plan();
    void validation_data();
    void validation();
    void enabling();
};

// handStartTime rounds the time up to the next multiple of the interval on that day: with one
// hour, 10:20 becomes 11:00, and with half an hour it becomes 10:30. Up to 0.8 s past a boundary
// stays on that boundary. A result past the end of the day becomes 23:59:59, and a zero interval
// acts like one hour.
void TestHandInput::startTime_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<double>("interval");
    QTest::addColumn<QDateTime>("start");
    const QDate d(2024, 5, 6);
    // Intervals are fractions of a day, so 1/24 is one hour.
    const double hour = 1.0 / 24;
    QTest::newRow("10:20") << QTime(10, 20) << hour << QDateTime(d, QTime(11, 0));
    QTest::newRow("23:30") << QTime(23, 30) << hour << QDateTime(d, QTime(23, 59, 59));
    QTest::newRow("exact hour") << QTime(11, 0) << hour << QDateTime(d, QTime(11, 0));
    QTest::newRow("within 0.8 s") << QTime(11, 0, 0, 800) << hour << QDateTime(d, QTime(11, 0));
    QTest::newRow("after 0.8 s") << QTime(11, 0, 0, 801) << hour << QDateTime(d, QTime(12, 0));
    QTest::newRow("midnight") << QTime(0, 0) << hour << QDateTime(d, QTime(0, 0));
    QTest::newRow("23:00 limit") << QTime(23, 0, 0, 800) << hour << QDateTime(d, QTime(23, 0));
    QTest::newRow("half hour") << QTime(10, 20) << hour / 2 << QDateTime(d, QTime(10, 30));
    QTest::newRow("no interval") << QTime(10, 20) << 0.0 << QDateTime(d, QTime(11, 0));
}

void TestHandInput::startTime()
{
    QFETCH(QTime, time);
    QFETCH(double, interval);
    QFETCH(QDateTime, start);
    QCOMPARE(handStartTime(QDate(2024, 5, 6), time, interval), start);
}

// historyStart rounds up to the next 24-second step: 10:00:01 becomes 10:00:24, while half a
// second past 10:00 stays at 10:00.
void TestHandInput::historyStartRounding()
{
    const QDate d(2024, 5, 6);
    QCOMPARE(historyStart(QDateTime(d, QTime(10, 0, 0, 500))), QDateTime(d, QTime(10, 0)));
    QCOMPARE(historyStart(QDateTime(d, QTime(10, 0, 1))), QDateTime(d, QTime(10, 0, 24)));
    QCOMPARE(historyStart(QDateTime(d, QTime(0, 0))), QDateTime(d, QTime(0, 0)));
}

// Modes are 0 off, 1 constant, 2 graph and 4 alternative. Leaving a non-off mode journals that
// mode's code with colour 0, and entering one journals the new code with colour 1. The codes are
// -10 constant, -14 graph and -15 alternative, and re-entering the same mode writes both entries.
void TestHandInput::journal_data()
{
    QTest::addColumn<int>("oldMode");
    QTest::addColumn<int>("newMode");
    QTest::addColumn<QList<int>>("entries");   // code, colour pairs
    QTest::newRow("off from constant") << 1 << 0 << QList<int>{-10, 0};
    QTest::newRow("on by graph") << 0 << 2 << QList<int>{-14, 1};
    QTest::newRow("alternative to constant") << 4 << 1 << QList<int>{-15, 0, -10, 1};
    QTest::newRow("constant again") << 1 << 1 << QList<int>{-10, 0, -10, 1};
    QTest::newRow("off to off") << 0 << 0 << QList<int>{};
}

void TestHandInput::journal()
{
    QFETCH(int, oldMode);
    QFETCH(int, newMode);
    QFETCH(QList<int>, entries);
    QList<int> got;
    for (const HandJournalEntry &e : handJournal(oldMode, newMode)) {
        got << e.code << e.colour;
        // Every journal entry carries the value 1.0.
        QCOMPARE(e.value, 1.0);
    }
    QCOMPARE(got, entries);
}

// Builds the expected plan for all 16 pairs of modes. Leaving graph deletes the graph row. Leaving
// alternative counts the HAND_ALTER rows with the same source, resets the source flag only if that
// count is one, and then deletes the row. Entering graph deletes and inserts, and entering
// alternative deletes, inserts and flags the source. The last step always updates MAIN.
void TestHandInput::plan_data()
{
    QTest::addColumn<int>("oldMode");
    QTest::addColumn<int>("newMode");
    QTest::addColumn<QStringList>("steps");

    // Every step binds the edited signal as TMA except the one that flags the source, which binds
    // the source address instead.
    const QString T = QStringLiteral(" {TMA=81001000}");
    const QString delGraph = QStringLiteral(" DELETE HAND_GRAPH_TMA WHERE TMA = :TMA") + T;
    const QString count = QStringLiteral("[count] ") + QStringLiteral(" SELECT COUNT(*) COUNTALTER FROM HAND_ALTER") + QLatin1Char('|')
                          + QStringLiteral(" WHERE TMA_FROM=(SELECT TMA_FROM FROM HAND_ALTER") + QLatin1Char('|') + QStringLiteral("                 WHERE  TMA_TO = :TMA)") + T;
    const QString resetSource = QStringLiteral("[if 1] ") + QStringLiteral(" UPDATE MAIN SET F_ALTER='F' ") + QLatin1Char('|')
                                + QStringLiteral(" WHERE TMA=(SELECT TMA_FROM FROM HAND_ALTER") + QLatin1Char('|') + QStringLiteral("            WHERE  TMA_TO = :TMA)") + T;
    const QString delAlter = QStringLiteral(" DELETE HAND_ALTER WHERE TMA_TO = :TMA") + T;
    const QString insGraph = QStringLiteral("INSERT INTO HAND_GRAPH_TMA(TMA,ID) ") + QLatin1Char('|') + QStringLiteral(" VALUES(:TMA,:ID)") + T + QStringLiteral(" {ID=7}");
    const QString insAlter = QStringLiteral("INSERT INTO HAND_ALTER(TMA_TO,TMA_FROM, SIGNAL) ") + QLatin1Char('|')
                             + QStringLiteral(" VALUES(:TMA,:SRC,:SIGN) ") + T + QStringLiteral(" {SRC=11001005} {SIGN=-}");
    const QString setSource = QStringLiteral(" UPDATE MAIN SET F_ALTER='T' ") + QLatin1Char('|') + QStringLiteral(" WHERE TMA=:TMA")
                              + QStringLiteral(" {TMA=11001005}");
    auto update = [&](int m) -> QString {
        QString s = QStringLiteral(" UPDATE MAIN SET F_HAND=") + QString::number(m) + QLatin1Char('|') + QStringLiteral(" ,ACT_TIME=SYSDATE");
        // Only the constant mode also writes SOFT_VAL and HARD_DATE_TIME; the other modes update
        // just F_HAND and ACT_TIME.
        if (m == 1)
            s += QLatin1Char('|') + QStringLiteral(" ,SOFT_VAL=:VAL") + QLatin1Char('|') + QStringLiteral(" ,HARD_DATE_TIME=SYSDATE");
        return s + QLatin1Char('|') + QStringLiteral(" WHERE TMA=:TMA") + T + (m == 1 ? QStringLiteral(" {VAL=-12.5}") : QString());
    };

    const int modes[] = {0, 1, 2, 4};
    for (int o : modes)
        for (int m : modes) {
            QStringList steps;
            if (o == 2)
                steps << delGraph;
            // For 4 to 4, the row is deleted once on leaving and again on entering; the expected
            // list keeps both.
            if (o == 4)
                steps << count << resetSource << delAlter;
            if (m == 2)
                steps << delGraph << insGraph;
            if (m == 4)
                steps << delAlter << insAlter << setSource;
            steps << update(m);
            QTest::addRow("%d to %d", o, m) << o << m << steps;
        }
}

void TestHandInput::plan()
{
    QFETCH(int, oldMode);
    QFETCH(int, newMode);
    QFETCH(QStringList, steps);
    HandApplyInput in;
    in.tma = QStringLiteral("81001000");
    in.oldMode = oldMode;
    in.newMode = newMode;
    // The constant text carries surrounding blanks that must be ignored. The replacement entry
    // yields source 11001005 and sign '-', and its trailing name text is not used in any bind.
    in.constantText = QStringLiteral(" -12.5 ");
    in.graphId = 7;
    in.replacementEntry = QStringLiteral(" 11001005 =- ПС-1 Ток");
    const HandApplyPlan p = planHandApply(in);
    QVERIFY(p.ok);
    QCOMPARE(describe(p), steps);
    // The plan's journal must match handJournal for the same pair of modes in size.
    QCOMPARE(p.journal.size(), handJournal(oldMode, newMode).size());
    // the signals are bound as text, the graph id and the constant as numbers
    for (const HandStep &s : p.steps)
        for (const HandBind &b : s.binds)
            QCOMPARE(b.type, b.name == QLatin1String("ID")    ? db::VarType::Integer
                             : b.name == QLatin1String("VAL") ? db::VarType::Float
                                                              : db::VarType::String);
    // The parsed constant and the replacement source and sign are also exposed on the plan.
    if (newMode == HandConstant)
        QCOMPARE(p.constant, -12.5);
    if (newMode == HandAlternative) {
        QCOMPARE(p.source, QStringLiteral("11001005"));
        QCOMPARE(p.sign, QStringLiteral("-"));
    }
}

// A constant must be a plain finite number with a point; an exponent is allowed. Commas, extra SQL
// text, empty input and infinity are refused with the constant field focused. Graph mode needs a
// graph id. Alternative mode needs an entry with an eight-digit code and a '+' or '-' sign.
void TestHandInput::validation_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("constant");
    QTest::addColumn<bool>("graph");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focus");
    const QString constMsg = QStringLiteral("Значение константы введено неправильно в поле справа");
    QTest::newRow("constant text") << 1 << QStringLiteral("abc") << true << QString() << constMsg << int(HandApplyPlan::ConstantField);
    QTest::newRow("constant comma") << 1 << QStringLiteral("1,5") << true << QString() << constMsg << int(HandApplyPlan::ConstantField);
    QTest::newRow("constant injection") << 1 << QStringLiteral("1, F_ALTER='T'") << true << QString() << constMsg
                                        << int(HandApplyPlan::ConstantField);
    QTest::newRow("constant empty") << 1 << QString() << true << QString() << constMsg << int(HandApplyPlan::ConstantField);
    QTest::newRow("constant infinite") << 1 << QStringLiteral("1e999") << true << QString() << constMsg
                                       << int(HandApplyPlan::ConstantField);
    QTest::newRow("constant exponent") << 1 << QStringLiteral("1.5E3") << true << QString() << QString() << 0;
    QTest::newRow("no graph") << 2 << QString() << false << QString() << QStringLiteral("Выберите сначала нужный график !")
                              << int(HandApplyPlan::GraphList);
    const QString altMsg = QStringLiteral("Выберите сначала альтернативную замену");
    QTest::newRow("no entry") << 4 << QString() << true << QString() << altMsg << int(HandApplyPlan::ReplacementList);
    QTest::newRow("short code") << 4 << QString() << true << QStringLiteral("12=+ x") << altMsg << int(HandApplyPlan::ReplacementList);
    QTest::newRow("bad sign") << 4 << QString() << true << QStringLiteral("11001005=* x") << altMsg
                              << int(HandApplyPlan::ReplacementList);
    QTest::newRow("off needs nothing") << 0 << QString() << false << QString() << QString() << 0;
}

void TestHandInput::validation()
{
    QFETCH(int, mode);
    QFETCH(QString, constant);
    QFETCH(bool, graph);
    QFETCH(QString, entry);
    QFETCH(QString, message);
    QFETCH(int, focus);
    HandApplyInput in;
    in.tma = QStringLiteral("11001000");
    // The old mode is alternative in every row, so a successful plan always includes leaving
    // steps.
    in.oldMode = HandAlternative;
    in.newMode = mode;
    in.constantText = constant;
    if (graph)
        in.graphId = 3;
    in.replacementEntry = entry;
    const HandApplyPlan p = planHandApply(in);
    QCOMPARE(p.ok, message.isEmpty());
    QCOMPARE(p.message, message);
    QCOMPARE(int(p.focus), focus);
    // A refused plan must carry neither steps nor journal entries, so nothing can be half applied.
    if (!p.ok)
        QVERIFY(p.steps.isEmpty() && p.journal.isEmpty());
}

// Off forces the start to now and disables the other fields. Constant enables the start, date and
// time, and constant fields, but not the graph. For graph mode, a false second argument disables
// the date and time field. Choice index 3 maps to alternative and 0 maps to off.
void TestHandInput::enabling()
{
    HandEnabling e = handEnabling(HandOff, true);
    QVERIFY(e.forceFromNow && !e.fromEnabled && !e.dateTimeEnabled && !e.constantEnabled);
    e = handEnabling(HandConstant, true);
    QVERIFY(!e.forceFromNow && e.fromEnabled && e.dateTimeEnabled && e.constantEnabled && !e.graphEnabled);
    e = handEnabling(HandGraph, false);
    QVERIFY(e.fromEnabled && !e.dateTimeEnabled && e.graphEnabled);
    QCOMPARE(handModeForChoice(3), int(HandAlternative));
    QCOMPARE(handModeForChoice(0), int(HandOff));
}

QTEST_MAIN(TestHandInput)
#include "tst_handinput.moc"
