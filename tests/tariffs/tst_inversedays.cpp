/*
 * Tests InverseDays directly: adding dates to its three lists with duplicates refused across
 * lists, removing and clearing, loading stored rows and names, and the statements a save produces.
 * The save plan is checked statement by statement. It deletes C_NAME_DAY, inserts one name per
 * list and deletes C_INVERSIONDAY. It then inserts one bound row per date, sorted within each
 * list.
 */
#include "tariffs/inversedays.h"

#include <QtTest/QTest>

using namespace tariffs;

class TestInverseDays : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addDate_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("result");
        // Already there: 2024-01-01 in list 0, 2024-03-08 in list 1.
        QTest::newRow("new date") << 0 << QDate(2024, 5, 1) << int(InverseDays::AddResult::Added);
        QTest::newRow("twice in one list") << 0 << QDate(2024, 1, 1) << int(InverseDays::AddResult::Exists);
        // A date already in list 1 is refused for list 2, so a day belongs to at most one list.
        QTest::newRow("in another list") << 2 << QDate(2024, 3, 8) << int(InverseDays::AddResult::Exists);
        // Duplicates are compared by full date, so 2025-01-01 is new even though 2024-01-01 is in
        // list 0.
        QTest::newRow("same day other year") << 1 << QDate(2025, 1, 1) << int(InverseDays::AddResult::Added);
        // Only lists 0 to 2 exist, so list 3 is refused.
        QTest::newRow("no such list") << 3 << QDate(2024, 5, 2) << int(InverseDays::AddResult::Invalid);
        QTest::newRow("invalid date") << 1 << QDate() << int(InverseDays::AddResult::Invalid);
    }
    void addDate()
    {
        QFETCH(int, list);
        QFETCH(QDate, date);
        QFETCH(int, result);
        InverseDays d;
        QCOMPARE(d.addDate(0, QDate(2024, 1, 1)), InverseDays::AddResult::Added);
        QCOMPARE(d.addDate(1, QDate(2024, 3, 8)), InverseDays::AddResult::Added);
        // The total over all three lists must grow by exactly one on Added and stay the same
        // otherwise. For example, Exists for 2024-03-08 keeps the total at 2.
        const int before = int(d.dates(0).size() + d.dates(1).size() + d.dates(2).size());
        QCOMPARE(int(d.addDate(list, date)), result);
        const int after = int(d.dates(0).size() + d.dates(1).size() + d.dates(2).size());
        QCOMPARE(after - before, result == int(InverseDays::AddResult::Added) ? 1 : 0);
        if (result == int(InverseDays::AddResult::Added))
            QCOMPARE(d.dates(list).last(), date);
    }

    void removeAndClear()
    {
        InverseDays d;
        d.addDate(1, QDate(2024, 1, 2));
        d.addDate(1, QDate(2024, 1, 3));
        // Index 2 is past the two dates, and list 5 does not exist. Both calls fail, and list 1
        // keeps both dates until the next call.
        QVERIFY(!d.removeAt(1, 2));
        QVERIFY(!d.removeAt(5, 0));
        QVERIFY(d.removeAt(1, 0));
        QCOMPARE(d.dates(1), QList<QDate>{QDate(2024, 1, 3)});
        QCOMPARE(d.addDate(0, QDate(2024, 1, 2)), InverseDays::AddResult::Added);   // free again
        d.clearList(1);
        QVERIFY(d.dates(1).isEmpty());
        QCOMPARE(d.dates(0).size(), 1);
    }

    void loadKeepsNames()
    {
        InverseDays d;
        // The default names are checked first, so the later check shows loadName replacing only
        // list 1's name.
        QCOMPARE(d.name(0), QStringLiteral("Инверсные дни "));
        QCOMPARE(d.name(1), QStringLiteral("Другой день 3"));
        QCOMPARE(d.name(2), QStringLiteral("Другой день 3"));
        d.addDate(2, QDate(2020, 2, 2));
        d.clear();
        QVERIFY(d.dates(2).isEmpty());
        d.loadDate(0, QDate(2024, 1, 1));
        d.loadDate(2, QDate(2024, 1, 7));
        d.loadDate(3, QDate(2024, 1, 8));   // other kinds are ignored
        d.loadName(1, QStringLiteral("Праздник"));
        // An out-of-range name index must leave list 1's loaded name intact.
        d.loadName(5, QStringLiteral("x"));
        QCOMPARE(d.dates(0).size(), 1);
        QCOMPARE(d.dates(2).size(), 1);
        QCOMPARE(d.name(1), QStringLiteral("Праздник"));
        QVERIFY(d.dates(3).isEmpty());
    }

    void saveSortsAndBinds()
    {
        InverseDays d;
        d.setName(0, QStringLiteral("Инверсные 'дни'"));
        d.addDate(0, QDate(2024, 12, 31));
        d.addDate(0, QDate(2024, 1, 1));
        d.addDate(0, QDate(2023, 6, 15));
        d.addDate(2, QDate(2024, 3, 8));
        const QList<Statement> plan = d.saveStatements();
        // The plan has one delete and three name inserts, then one delete and four date inserts: 1
        // + 3 + 1 + 4 = 9.
        QCOMPARE(plan.size(), 1 + 3 + 1 + 4);
        QCOMPARE(plan[0].text, QStringLiteral("DELETE FROM C_NAME_DAY"));
        QCOMPARE(plan[1].text, QStringLiteral("INSERT INTO C_NAME_DAY(ID,NAME) VALUES(0,:NAME)"));
        // The apostrophe travels as a bound value rather than inside the statement text.
        QCOMPARE(plan[1].bind("NAME"), QVariant(QStringLiteral("Инверсные 'дни'")));
        // plan[3] is list 2's name insert, the last of ids 0, 1 and 2.
        QCOMPARE(plan[3].text, QStringLiteral("INSERT INTO C_NAME_DAY(ID,NAME) VALUES(2,:NAME)"));
        QCOMPARE(plan[4].text, QStringLiteral("DELETE FROM C_INVERSIONDAY"));
        // Dates are sorted within list 0 (2023-06-15, 2024-01-01, 2024-12-31), but the lists keep
        // their own order, so list 2's 2024-03-08 comes last.
        const QList<QDate> expected{QDate(2023, 6, 15), QDate(2024, 1, 1), QDate(2024, 12, 31), QDate(2024, 3, 8)};
        const QList<int> kinds{0, 0, 0, 2};
        for (int i = 0; i < 4; ++i) {
            const Statement &st = plan[5 + i];
            QCOMPARE(st.text, QStringLiteral("INSERT INTO C_INVERSIONDAY(KINDDAY, NDAY) VALUES(:KDAY, :NDAY)"));
            QCOMPARE(st.bind("KDAY"), QVariant(kinds[i]));
            // NDAY is bound as a midnight date-time with the Date type, at bind index 1 after
            // KDAY.
            QCOMPARE(st.bind("NDAY").toDateTime(), QDateTime(expected[i], QTime(0, 0)));
            QCOMPARE(st.binds.at(1).type, db::VarType::Date);
        }
        // the window's list is sorted too
        QCOMPARE(d.dates(0).first(), QDate(2023, 6, 15));
    }

    void saveEmptyLists()
    {
        InverseDays d;
        const QList<Statement> plan = d.saveStatements();
        // With no dates, the plan is just two deletes and three name inserts, 5 statements in all.
        QCOMPARE(plan.size(), 5);
        QCOMPARE(plan.last().text, QStringLiteral("DELETE FROM C_INVERSIONDAY"));
        // plan[2] is list 1's name insert, carrying its default name.
        QCOMPARE(plan[2].bind("NAME"), QVariant(QStringLiteral("Другой день 3")));
    }
};

QTEST_MAIN(TestInverseDays)
#include "tst_inversedays.moc"
