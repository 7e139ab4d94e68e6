/*
 * Checks the builders and checks for meter-to-command bindings without any database: each test
 * calls a builder and compares the SQL text it produces, whole or line by line, together with its
 * named bind values. The data-driven tests run one row per tree level kind 0 to 3, and they expect
 * the level to choose the extra join, the filter line and the single bind. The remaining tests
 * cover the character checks for typed fields, validation of a whole binding, the messages for
 * duplicate addresses, and the insert, update and delete statements for one binding.
 */
#include "comm/bindingrules.h"

#include <QtTest/QTest>

using namespace comm;

class TestBindingRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadBindings_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("fromLine");
        QTest::addColumn<QStringList>("tail");
        QTest::addColumn<QString>("bindName");
        // The two FROM lines differ only in the spacing before NAME_DIVISION; the organisation row
        // expects the single space and the others the double space, and the comparison is
        // character-exact.
        const QString from2 = QStringLiteral(
            "FROM C_HARD_COUNTS_COMMANDER, C_COUNTS, C_POINTS_COUNTS, C_POINTS, NAME_CP, C_COMMANDER,  NAME_DIVISION");
        const QString from1 = QStringLiteral(
            "FROM C_HARD_COUNTS_COMMANDER, C_COUNTS, C_POINTS_COUNTS, C_POINTS, NAME_CP, C_COMMANDER, NAME_DIVISION");
        // Every kind's tail begins with this commander join; the filtered kinds then add their own
        // lines after it.
        const QString last = QStringLiteral("AND C_HARD_COUNTS_COMMANDER.ID_COMMANDER = C_COMMANDER.ID_COMMANDER");
        // The root row has no filter line and no bind, which the empty bindName marks.
        QTest::newRow("root") << 0 << from2 << QStringList{last} << "";
        // The organisation tail has two extra lines: the name filter, then the join from division
        // to substation.
        QTest::newRow("organisation") << 1 << from1
                                      << QStringList{last, "AND NAME_DIVISION.NAME LIKE :SEL_DIVISION",
                                                     "AND NAME_DIVISION.DIVISION = NAME_CP.DIVISION"}
                                      << "SEL_DIVISION";
        QTest::newRow("substation") << 2 << from2 << QStringList{last, "AND NAME_CP.NAME LIKE :SEL_CP"} << "SEL_CP";
        QTest::newRow("point") << 3 << from2 << QStringList{last, "AND C_POINTS.ID_POINT = :SEL_POINT"}
                               << "SEL_POINT";
    }
    void loadBindings()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, tail);
        QFETCH(QString, bindName);
        const Statement st = LoadBindings(kind, QStringLiteral("ПС Южная"), 31);
        const QStringList lines = st.text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 9 + 1 + 5 + tail.size() - 1);
        QCOMPARE(lines.first(), QStringLiteral("SELECT DISTINCT"));
        QCOMPARE(lines.at(2), QStringLiteral("  NAME_CP.NAME || '->' || C_COUNTS.NAME NAME_COUNT,"));
        QCOMPARE(lines.at(8), QStringLiteral("  C_HARD_COUNTS_COMMANDER.COMPLEXITY"));
        QTEST(lines.at(9), "fromLine");
        QCOMPARE(lines.at(10), QStringLiteral("WHERE C_HARD_COUNTS_COMMANDER.ID_COUNT = C_COUNTS.ID_COUNT"));
        // The tail is compared as a list, so both its order and its length must match.
        QCOMPARE(lines.mid(14), tail);
        if (bindName.isEmpty()) {
            QVERIFY(st.binds.isEmpty());
        } else {
            QCOMPARE(st.binds.size(), 1);
            QCOMPARE(st.binds.first().name, bindName);
            // Only the point level binds the numeric id 31; the organisation and substation levels
            // bind the name, which their LIKE filters use.
            QCOMPARE(st.bind(bindName), kind == 3 ? QVariant(31) : QVariant(QStringLiteral("ПС Южная")));
        }
    }

    // Root and point use the same three tables, and point only adds an id equality. Organisation
    // joins through NAME_CP to NAME_DIVISION, and substation stops at NAME_CP.
    void meterList_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("root") << 0
                              << "SELECT * FROM C_COUNTS, C_POINTS_COUNTS, C_POINTS\n"
                                 "WHERE C_COUNTS.ID_COUNT = C_POINTS_COUNTS.ID_COUNT\n"
                                 "AND C_POINTS_COUNTS.ID_POINT = C_POINTS.ID_POINT\n"
                                 "ORDER BY C_COUNTS.NAME";
        QTest::newRow("organisation") << 1
                                      << "SELECT * FROM C_COUNTS, C_POINTS_COUNTS, C_POINTS, NAME_CP, NAME_DIVISION\n"
                                         "WHERE C_COUNTS.ID_COUNT = C_POINTS_COUNTS.ID_COUNT\n"
                                         "AND C_POINTS_COUNTS.ID_POINT = C_POINTS.ID_POINT\n"
                                         "AND C_POINTS.CP = NAME_CP.CP\n"
                                         "AND NAME_CP.DIVISION = NAME_DIVISION.DIVISION\n"
                                         "AND NAME_DIVISION.NAME LIKE :SEL_DIVISION\n"
                                         "ORDER BY C_COUNTS.NAME";
        QTest::newRow("substation") << 2
                                    << "SELECT * FROM C_COUNTS, C_POINTS_COUNTS, C_POINTS, NAME_CP\n"
                                       "WHERE C_COUNTS.ID_COUNT = C_POINTS_COUNTS.ID_COUNT\n"
                                       "AND C_POINTS_COUNTS.ID_POINT = C_POINTS.ID_POINT\n"
                                       "AND C_POINTS.CP = NAME_CP.CP\n"
                                       "AND NAME_CP.NAME LIKE :SEL_CP\n"
                                       "ORDER BY C_COUNTS.NAME";
        QTest::newRow("point") << 3
                               << "SELECT * FROM C_COUNTS, C_POINTS_COUNTS, C_POINTS\n"
                                  "WHERE C_COUNTS.ID_COUNT = C_POINTS_COUNTS.ID_COUNT\n"
                                  "AND C_POINTS_COUNTS.ID_POINT = C_POINTS.ID_POINT\n"
                                  "AND C_POINTS.ID_POINT = :SEL_POINT\n"
                                  "ORDER BY C_COUNTS.NAME";
    }
    void meterList()
    {
        QFETCH(int, kind);
        // The name "x" and id 5 go to every kind, and only the text is compared here.
        // commandListStatement does not depend on the kind, so each row also checks its lowercase
        // text and its bind.
        QTEST(meterListStatement(kind, QStringLiteral("x"), 5).text, "text");
        QCOMPARE(commandListStatement(104).text,
                 QStringLiteral("select * from c_commander\nwhere id_count_type = :sel_count_type"));
        QCOMPARE(commandListStatement(104).bind("sel_count_type"), QVariant(104));
    }

    void typingChecks()
    {
        // Addresses accept the empty string and hexadecimal digits in either case, and reject any
        // other letter and any space. Intervals accept plain digits only, with no sign and no
        // decimal point.
        QVERIFY(isAddressText(QStringLiteral("0123456789ABCDEFabcdef")));
        QVERIFY(isAddressText(QString()));
        QVERIFY(!isAddressText(QStringLiteral("12G")));
        QVERIFY(!isAddressText(QStringLiteral("12 3")));
        QVERIFY(isIntervalText(QStringLiteral("3600")));
        QVERIFY(!isIntervalText(QStringLiteral("-60")));
        QVERIFY(!isIntervalText(QStringLiteral("6.0")));
        // The interval list offered in the dialog has nine entries and starts at "60".
        QCOMPARE(bindingIntervalItems().first(), QStringLiteral("60"));
        QCOMPARE(bindingIntervalItems().size(), 9);
    }

    // A binding is valid only with a meter and a command chosen, an address of 8 to 10 hexadecimal
    // characters in any case, and a non-empty interval that is not too large. It also needs a date
    // that is both valid and not the value the "date 0" row uses.
    void validateBinding_data()
    {
        QTest::addColumn<bool>("meter");
        QTest::addColumn<bool>("command");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<bool>("valid");
        const QDateTime day(QDate(2024, 5, 1), QTime(0, 0));
        QTest::newRow("complete") << true << true << "0A0B0C0D" << "60" << day << true;
        QTest::newRow("ten characters") << true << true << "0a0b0c0d0e" << "21600" << day << true;
        QTest::newRow("seven characters") << true << true << "0A0B0C0" << "60" << day << false;
        QTest::newRow("eleven characters") << true << true << "0A0B0C0D0E0" << "60" << day << false;
        QTest::newRow("not hexadecimal") << true << true << "0A0B0C0G" << "60" << day << false;
        QTest::newRow("no meter") << false << true << "0A0B0C0D" << "60" << day << false;
        QTest::newRow("no command") << true << false << "0A0B0C0D" << "60" << day << false;
        QTest::newRow("empty interval") << true << true << "0A0B0C0D" << "" << day << false;
        // The eleven-digit interval passes the digit-only check in typingChecks but still fails
        // here, so the validation bounds the value as well as the characters.
        QTest::newRow("huge interval") << true << true << "0A0B0C0D" << "99999999999" << day << false;
        QTest::newRow("date 0") << true << true << "0A0B0C0D" << "60"
                                << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << false;
        QTest::newRow("no date") << true << true << "0A0B0C0D" << "60" << QDateTime() << false;
    }
    void validateBinding()
    {
        QFETCH(bool, meter);
        QFETCH(bool, command);
        QFETCH(QString, address);
        QFETCH(QString, interval);
        QFETCH(QDateTime, date);
        // The braces fill the fields in order: meter chosen, command chosen, address text,
        // interval text, date.
        QTEST(ValidateBinding({meter, command, address, interval, date}), "valid");
    }

    void uniqueness()
    {
        // Three rows share 0A000001 and two share 0A000002, so the expected messages are three
        // pairs plus one pair; n rows with the same address give n(n-1)/2 messages.
        const QList<QPair<QString, QString>> rows{{"A", "0A000001"}, {"B", "0A000001"}, {"C", "0A000002"},
                                                  {"D", "0A000001"}, {"E", "0A000002"}};
        const QStringList messages = CheckAddressUniqueness(rows);
        // Each pair is reported once, ordered by its first row and then its second, and the
        // finishing message always comes last.
        QCOMPARE(messages,
                 (QStringList{"Найдены одинаковые адреса: 0A000001 : \"A\" и \"B\"",
                              "Найдены одинаковые адреса: 0A000001 : \"A\" и \"D\"",
                              "Найдены одинаковые адреса: 0A000001 : \"B\" и \"D\"",
                              "Найдены одинаковые адреса: 0A000002 : \"C\" и \"E\"", "Проверка завершена"}));
        // With no rows, the finishing message is the only output.
        QCOMPARE(CheckAddressUniqueness({}), QStringList{kMsgCheckFinished});
    }

    void saveAndDelete()
    {
        // The field order follows the bind checks below: meter id, commander id, interval,
        // complexity, address, then date.
        const TComData oldRow{3, 17, 60, 0, QStringLiteral("0A000001"), QDateTime(QDate(2024, 1, 1), QTime(0, 0))};
        const TComData newRow{4, 18, 3600, 1, QStringLiteral("0A000002"), QDateTime(QDate(2024, 2, 1), QTime(0, 0))};

        // With no old row the save is an INSERT of all six columns, and the fourth bind, the date,
        // carries the Date type.
        const Statement ins = SaveBinding(newRow, nullptr);
        QCOMPARE(ins.text, QStringLiteral("INSERT INTO C_HARD_COUNTS_COMMANDER (ID_COUNT, ID_COMMANDER, H_TMA, "
                                          "PAR_DATE_TIME, INTERVALSEC, COMPLEXITY)\nVALUES (:S_ID_COUNT, "
                                          ":S_ID_COMMANDER, :S_H_TMA, :S_PAR_DATE_TIME, :S_INTERVALSEC, "
                                          ":S_COMPLEXITY)"));
        QCOMPARE(ins.binds.size(), 6);
        QCOMPARE(ins.bind("S_H_TMA"), QVariant(QStringLiteral("0A000002")));
        QCOMPARE(ins.bind("S_INTERVALSEC"), QVariant(3600));
        QCOMPARE(ins.binds.at(3).type, db::VarType::Date);

        // With an old row the save is an UPDATE: the S_ binds carry the new values and the NS_
        // binds carry the old ones, and the WHERE clause matches all six old columns, hence 12
        // binds.
        const Statement upd = SaveBinding(newRow, &oldRow);
        QVERIFY(upd.text.startsWith(QStringLiteral("UPDATE C_HARD_COUNTS_COMMANDER SET ID_COUNT = :S_ID_COUNT, ")));
        QVERIFY(upd.text.endsWith(QStringLiteral("\nWHERE ID_COUNT = :NS_ID_COUNT AND ID_COMMANDER = :NS_ID_COMMANDER "
                                                 "AND H_TMA = :NS_H_TMA AND PAR_DATE_TIME = :NS_PAR_DATE_TIME AND "
                                                 "INTERVALSEC = :NS_INTERVALSEC AND COMPLEXITY = :NS_COMPLEXITY")));
        QCOMPARE(upd.binds.size(), 12);
        QCOMPARE(upd.bind("S_ID_COUNT"), QVariant(4));
        QCOMPARE(upd.bind("NS_ID_COUNT"), QVariant(3));
        QCOMPARE(upd.bind("NS_PAR_DATE_TIME"), QVariant(oldRow.parDateTime));

        // An address with pattern characters deletes only its own row.
        const Statement del = deleteBindingStatement({3, 17, 60, 0, QStringLiteral("0A_%"), QDateTime()});
        QCOMPARE(del.text, QStringLiteral("DELETE FROM C_HARD_COUNTS_COMMANDER WHERE\nID_COUNT = :S_ID_COUNT\n"
                                          "AND ID_COMMANDER = :S_ID_COMMANDER\nAND H_TMA = :S_H_TMA"));
        QVERIFY(!del.text.contains(QStringLiteral("LIKE")));
        QCOMPARE(del.bind("S_H_TMA"), QVariant(QStringLiteral("0A_%")));
    }
};

QTEST_MAIN(TestBindingRules)
#include "tst_bindingrules.moc"
