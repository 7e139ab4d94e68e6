/*
 * Checks the command rules of the communication module against tables of expected values. The
 * rules covered are choosing a free command number, copying and pasting formula rows through a
 * buffer, the two-statement plan that deletes a command with its formulas, the tests that drop
 * blank rows, and converting profile times between text and stored fractions of a day. Each data
 * function feeds one row at a time to its test slot, which calls the rule and compares the result.
 * No database is touched: statements are checked only by their text and bound values.
 */
#include "comm/commandrules.h"

#include <QtTest/QTest>

using namespace comm;

namespace {

// Builds rows P1..P5 for command 10, with formula [i]*2, a value 0.5*i, N_ID i and the given
// version as the last field. The paste test reads N_ID and the version back from these positions.
QList<TFormula> fiveFormulas(int version)
{
    QList<TFormula> rows;
    for (int i = 1; i <= 5; ++i)
        rows.append({10, QStringLiteral("P%1").arg(i), QStringLiteral("[%1]*2").arg(i), 0.5 * i, i, version});
    return rows;
}

} // namespace

class TestCommandRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows expect this rule: after sorting, the first hole between consecutive positive ids is
    // used, and otherwise one past the largest. A hole before the smallest id is never filled, so
    // 2 3 4 gives 5 and 4 5 6 gives 7. With no positive id at all the answer is 1.
    void allocateCommandId_data()
    {
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<int>("next");
        QTest::newRow("empty table") << QList<int>{} << 1;
        QTest::newRow("1 2 3") << QList<int>{1, 2, 3} << 4;
        QTest::newRow("1 2 4") << QList<int>{1, 2, 4} << 3;
        QTest::newRow("2 3 4") << QList<int>{2, 3, 4} << 5;
        QTest::newRow("1 2 3 5") << QList<int>{1, 2, 3, 5} << 4;
        QTest::newRow("4 5 6") << QList<int>{4, 5, 6} << 7;
        QTest::newRow("any order") << QList<int>{5, 3, 1, 2} << 4;
        QTest::newRow("single") << QList<int>{7} << 8;
        // Zero is not a candidate and opens no hole, so 0 1 2 simply continues at 3.
        QTest::newRow("zero left out") << QList<int>{0, 1, 2} << 3;
        QTest::newRow("zero only") << QList<int>{0} << 1;
        // Zero still counts toward the row count: three ids whose largest is 3 pass the count test
        // and give 4, so the hole at 2 is left.
        QTest::newRow("zero counts as a row") << QList<int>{0, 1, 3} << 4;
        // Four rows with largest 5 fail the count test, so the hole search runs; the repeated 2
        // opens no hole, which gives 3.
        QTest::newRow("repeated left out") << QList<int>{1, 2, 2, 5} << 3;
        QTest::newRow("repeated, no gap") << QList<int>{1, 1, 2} << 3;
        // The count test comes first and counts repeated rows.
        QTest::newRow("largest equals count") << QList<int>{1, 3, 3} << 4;
        // A negative id opens no hole to fill with -1 or 0; the run 1 2 continues at 3.
        QTest::newRow("negative left out") << QList<int>{-2, 1, 2} << 3;
        // A single id of -5 leaves nothing positive, so numbering starts at 1.
        QTest::newRow("negative only") << QList<int>{-5} << 1;
        // Over all versions: version A holds 1, 2, 5; version B 3.
        QTest::newRow("versions together") << QList<int>{1, 2, 5, 3} << 4;
    }
    // Besides the expected value, the result must not already be in the list in any data row.
    void allocateCommandId()
    {
        QFETCH(QList<int>, ids);
        const int next = AllocateCommandId(ids);
        QTEST(next, "next");
        QVERIFY(!ids.contains(next));
    }

    // The buffer takes the rows from the current one to the end of the grid: row 2 of five leaves
    // 3. A current row at or past the end, or -1 for none, leaves the buffer empty.
    void copyFormulas_data()
    {
        QTest::addColumn<int>("currentRow");
        QTest::addColumn<int>("copied");
        QTest::newRow("first") << 0 << 5;
        QTest::newRow("third of five") << 2 << 3;
        QTest::newRow("last") << 4 << 1;
        QTest::newRow("after the last") << 5 << 0;
        QTest::newRow("no current row") << -1 << 0;
    }
    void copyFormulas()
    {
        QFETCH(int, currentRow);
        QFETCH(int, copied);
        const QList<TFormula> grid = fiveFormulas(3);
        FormulaBuffer buffer;
        // A first full copy fills the buffer with all five rows. An empty result from the second
        // copy therefore proves the old rows were cleared, not that the buffer stayed untouched.
        buffer.CopyFormulas(grid, 0);
        buffer.CopyFormulas(grid, currentRow);   // every copy replaces the buffer
        QCOMPARE(buffer.count(), copied);
        if (copied > 0) {
            // The copied block is a tail of the grid: it starts at the current row and ends with
            // the grid's last row.
            QCOMPARE(buffer.rows().first(), grid.at(currentRow));
            QCOMPARE(buffer.rows().last(), grid.last());
        }
    }

    // Pasting emits one INSERT per buffered row, bound to the target command id but keeping each
    // row's own version from the copy. Rows of version 3 pasted under command 42 therefore stay
    // version 3.
    void pasteKeepsCopiedVersion()
    {
        FormulaBuffer buffer;
        // An empty buffer pastes no statements at all.
        QVERIFY(buffer.PasteFormulas(99).isEmpty());
        // Copying from row 3 of five keeps P4 and P5, hence the two statements and the i + 4
        // offsets below.
        buffer.CopyFormulas(fiveFormulas(3), 3);      // version A = 3
        const QList<Statement> plan = buffer.PasteFormulas(42);   // a command of version B
        QCOMPARE(plan.size(), 2);
        for (int i = 0; i < plan.size(); ++i) {
            const Statement &st = plan.at(i);
            // Every statement shares one text; the rows differ only in their bound values.
            QCOMPARE(st.text, QStringLiteral("INSERT INTO C_COM_FORMULA ( IDCOMMAND, PARMETER, FORMULA_COUNT, N_ID, "
                                             "ID_COUNT_TYPE )\nVALUES(:IDCOMMAND_, :PARMETER_, :FORMULA_COUNT_, "
                                             ":N_ID_, :ID_COUNT_TYPE_)"));
            QCOMPARE(st.bind("IDCOMMAND_"), QVariant(42));
            QCOMPARE(st.bind("PARMETER_"), QVariant(QStringLiteral("P%1").arg(i + 4)));
            QCOMPARE(st.bind("FORMULA_COUNT_"), QVariant(QStringLiteral("[%1]*2").arg(i + 4)));
            QCOMPARE(st.bind("N_ID_"), QVariant(i + 4));
            QCOMPARE(st.bind("ID_COUNT_TYPE_"), QVariant(3));
            // Bind types are fixed by position: index 1 must be a string and index 3 an integer.
            QCOMPARE(st.binds.at(1).type, db::VarType::String);
            QCOMPARE(st.binds.at(3).type, db::VarType::Integer);
        }
    }

    // The plan first deletes the command's formula rows of the given version, then the command row
    // itself, both limited to that version. Here 17 is the command id and 5 the ID_COUNT_TYPE.
    void deleteCommandWithFormulas()
    {
        const QList<Statement> plan = DeleteCommandWithFormulas(17, 5);
        QCOMPARE(plan.size(), 2);
        QCOMPARE(plan[0].text, QStringLiteral("DELETE FROM C_COM_FORMULA\nWHERE ID_COUNT_TYPE = :ID_COUNT_TYPE_\n"
                                              "AND IDCOMMAND = :IDCOMMAND_"));
        QCOMPARE(plan[0].bind("ID_COUNT_TYPE_"), QVariant(5));
        QCOMPARE(plan[0].bind("IDCOMMAND_"), QVariant(17));
        QCOMPARE(plan[1].text, QStringLiteral("DELETE FROM C_COMMANDER\nWHERE ID_COMMANDER = :ID_COMMANDER_\n"
                                              "AND ID_COUNT_TYPE = :ID_COUNT_TYPE_"));
        QCOMPARE(plan[1].bind("ID_COMMANDER_"), QVariant(17));
        QCOMPARE(plan[1].bind("ID_COUNT_TYPE_"), QVariant(5));
    }

    // Rules for dropped rows: a profile or profile command with id 0 is dropped. A command or
    // formula is dropped only when both of its texts are empty. A telecontrol row is dropped when
    // its id is negative, even with texts, or when both of its texts are empty.
    void discardedRows()
    {
        QVERIFY(profileDiscarded(0));
        QVERIFY(!profileDiscarded(3));
        QVERIFY(profileCommandDiscarded(0));
        QVERIFY(!profileCommandDiscarded(1));
        QVERIFY(commandDiscarded(QString(), QString()));
        QVERIFY(!commandDiscarded(QStringLiteral("n"), QString()));
        QVERIFY(!commandDiscarded(QString(), QStringLiteral("c")));
        QVERIFY(formulaDiscarded(QString(), QString()));
        QVERIFY(!formulaDiscarded(QStringLiteral("P"), QString()));
        QVERIFY(!formulaDiscarded(QString(), QStringLiteral("[1]")));
        QVERIFY(telecontrolDiscarded(-1, QStringLiteral("n"), QStringLiteral("c")));
        QVERIFY(telecontrolDiscarded(5, QString(), QString()));
        QVERIFY(!telecontrolDiscarded(5, QStringLiteral("n"), QString()));
    }

    // Times are stored as a fraction of a day: 12:30:00 is 45000/86400 = 0.5 + 1/48. Midnight,
    // which would be 0, is stored as 1e-7 instead. Text that does not parse (hour 24, minute 60, a
    // blank mask, only two parts) also stores 1e-7.
    void profileTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("midnight stored as 1e-7") << "00:00:00" << true << 1e-7 << "00:00:00";
        QTest::newRow("one second") << "00:00:01" << true << 1.0 / 86400 << "00:00:01";
        QTest::newRow("half past twelve") << "12:30:00" << true << 0.5 + 1.0 / 48 << "12:30:00";
        QTest::newRow("last second") << "23:59:59" << true << 86399.0 / 86400 << "23:59:59";
        QTest::newRow("hour 24") << "24:00:00" << false << 1e-7 << "";
        QTest::newRow("minute 60") << "10:60:00" << false << 1e-7 << "";
        QTest::newRow("empty mask") << "  :  :  " << false << 1e-7 << "";
        QTest::newRow("two parts") << "10:00" << false << 1e-7 << "";
    }
    void profileTimes()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        const std::optional<double> parsed = parseProfileTime(text);
        QCOMPARE(parsed.has_value(), valid);
        // Even an invalid text yields a stored value, so the empty optional is turned into 1e-7
        // here.
        QCOMPARE(profileTimeToStore(parsed), stored);
        // Only parsed times are formatted back; 1e-7 formats as 00:00:00, so midnight survives the
        // round trip.
        if (valid)
            QCOMPARE(formatProfileTime(profileTimeToStore(parsed)), shown);
    }

    void profileTimeKeepsDatePart()
    {
        // a stored value with a date part is a time of day, not zero
        QCOMPARE(profileTimeToStore(45000.0), 45000.0);
        // Only the fraction counts when formatting: 0.25 of 86400 s is 21600 s, which is 06:00:00.
        QCOMPARE(formatProfileTime(45000.25), QStringLiteral("06:00:00"));
        // No parsed time stores the same constant the table expects for midnight and for every
        // invalid text.
        QCOMPARE(profileTimeToStore(std::nullopt), kZeroProfileTime);
    }
};

QTEST_MAIN(TestCommandRules)
#include "tst_commandrules.moc"
