// Codes proposed for new organisations and substations, the shortest code
// accepted, the device event names and the calendar's period rules: logic
// without a database.

#include "structure/calendar.h"
#include "structure/eventnames.h"
#include "structure/keyrules.h"

#include <QtTest/QTest>

using namespace structure;

// Data-driven tests: each *_data slot fills a table of named rows, and the slot of the same name
// without the suffix runs once per row, reading its values with QFETCH.
class TestKeyRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void proposeCode_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("expected");   // empty: nothing proposed
        // With no codes taken, the lowest value, zero, is proposed, written with three digits.
        QTest::newRow("empty table") << QStringList{} << "000";
        // The gap at 002 is filled before anything above 003, and "A12" is skipped rather than
        // read as a number.
        QTest::newRow("gap with non-numeric code") << QStringList{"000", "001", "003", "A12"} << "002";
        QTest::newRow("000-002 used") << QStringList{"000", "001", "002"} << "003";
        QTest::newRow("A1 blocks nothing") << QStringList{"A1", "000"} << "001";
        // Codes are compared by numeric value, so "0", "1" and "02" take 0, 1 and 2, and the next
        // free value 3 comes back padded as "003".
        QTest::newRow("unpadded codes count by value") << QStringList{"0", "1", "02"} << "003";
        // -1 and 1000 lie outside 0..999, so they block nothing; only 000 is taken and 001 is
        // proposed.
        QTest::newRow("negative and large ignored") << QStringList{"-1", "1000", "000"} << "001";
        QTest::newRow("7 is written 007") << QStringList{"000", "001", "002", "003", "004", "005", "006", "008"} << "007";
        // Builds every code from 000 to 999; arg(i, 3, 10, '0') pads 7 to "007". With all of them
        // used, nothing can be proposed.
        QStringList all;
        for (int i = 0; i < 1000; ++i)
            all << QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        QTest::newRow("all used") << all << QString();
    }
    void proposeCode()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, expected);
        const std::optional<QString> got = structure::proposeCode(codes);
        if (expected.isEmpty())
            QVERIFY(!got.has_value());
        else
            QCOMPARE(got.value_or(QStringLiteral("<none>")), expected);
    }

    void codeLength_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("one digit") << "1" << false;
        QTest::newRow("two digits") << "12" << false;
        // " 12 " is four characters long but is still rejected, so the blanks do not count toward
        // the length that is accepted.
        QTest::newRow("two digits in blanks") << " 12 " << false;
        QTest::newRow("three digits") << "012" << true;
        QTest::newRow("empty") << "" << false;
    }
    void codeLength()
    {
        QFETCH(QString, code);
        QFETCH(bool, accepted);
        QCOMPARE(codeLongEnough(code), accepted);
    }

    void eventTable()
    {
        // The table holds 152 entries, and code 11008 appears in exactly two of them.
        QCOMPARE(int(deviceEventNames().size()), 152);
        int dup = 0;
        for (const DeviceEventName &e : deviceEventNames())
            dup += e.code == 11008;
        QCOMPARE(dup, 2);
    }

    void eventName_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("detail");
        // For the duplicated 11008 the lookup takes the first matching entry, and the detail is
        // set to empty.
        QTest::newRow("11008 first entry wins") << 11008 << QString::fromUtf8("Конец измерений") << QString();
        QTest::newRow("with detail") << 5914 << QString::fromUtf8("Проявление не фатальной ошибки")
                                     << QString::fromUtf8("Реверс тока фаза 1");
        QTest::newRow("programming entry") << 9978 << QString::fromUtf8("Программирование CM x")
                                           << QString::fromUtf8("Параметры текущего состояния IO линии");
        // An unknown code becomes its own decimal text as the event name, and the detail keeps the
        // value it had before the call.
        QTest::newRow("unknown keeps detail") << 4242 << "4242" << "previous";
    }
    void eventName()
    {
        QFETCH(int, code);
        QFETCH(QString, event);
        QFETCH(QString, detail);
        // Both outputs start out non-empty, so each row shows which of them EventName overwrites
        // and which it leaves alone.
        QString e = QStringLiteral("x");
        QString d = QStringLiteral("previous");
        EventName(code, e, d);
        QCOMPARE(e, event);
        QCOMPARE(d, detail);
    }

    void loadProfileStatus()
    {
        QCOMPARE(LoadProfileStatusName(64), QString::fromUtf8("Исчезновение питания"));
        QCOMPARE(LoadProfileStatusName(32), QString::fromUtf8("Установка часов"));
        // Status 0 gives an empty name; an unlisted status such as 5 comes back as its number
        // written as text.
        QCOMPARE(LoadProfileStatusName(0), QString());
        QCOMPARE(LoadProfileStatusName(5), QStringLiteral("5"));
    }

    void calendarPeriod_data()
    {
        QTest::addColumn<int>("firstDay");    // pressed with "Начальная дата"
        QTest::addColumn<int>("secondDay");   // pressed with "Конечная дата"; 0: not pressed
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("label");
        // Pressing start on day 10 and end on day 5 gives a start after the end; apply swaps them,
        // so the period runs from the 5th to the 10th.
        QTest::newRow("start after end swaps") << 10 << 5 << QDate(2004, 2, 5) << QDate(2004, 2, 10)
                                               << QString::fromUtf8("С 05 Февраля 2004г. по 10 Февраля 2004г.");
        QTest::newRow("in order") << 3 << 7 << QDate(2004, 2, 3) << QDate(2004, 2, 7)
                                  << QString::fromUtf8("С 03 Февраля 2004г. по 07 Февраля 2004г.");
        // With neither button pressed, apply uses the selected day for both ends, and the label
        // shows a single date with no "С ... по" range.
        QTest::newRow("apply without buttons") << 0 << 0 << QDate(2004, 2, 12) << QDate(2004, 2, 12)
                                               << QString::fromUtf8("12 Февраля 2004г.");
    }
    void calendarPeriod()
    {
        QFETCH(int, firstDay);
        QFETCH(int, secondDay);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QString, label);
        // Opened on the period's end, as the period picker does.
        TCalendarState s;
        // Both ends start on 28 February, so every expected date below comes from the button
        // presses or from apply.
        s.start = QDate(2004, 2, 28);
        s.end = QDate(2004, 2, 28);
        s.activate();
        if (firstDay) {
            s.selected = QDate(2004, 2, firstDay);
            s.pressStart();
        }
        if (secondDay) {
            s.selected = QDate(2004, 2, secondDay);
            s.pressEnd();
        }
        // A day is selected only when no button was pressed; it becomes the one-day period that
        // apply sets.
        if (!firstDay && !secondDay)
            s.selected = QDate(2004, 2, 12);
        s.apply();
        QCOMPARE(s.start, start);
        QCOMPARE(s.end, end);
        QCOMPARE(s.labelText(), label);
    }

    void calendarShiftLabel()
    {
        TCalendarState s;
        s.shiftMode = true;
        // In shift mode the label puts the shift name before the date instead of a range.
        s.start = s.end = QDate(2004, 12, 1);
        s.shift = Shift::Second;
        QCOMPARE(s.labelText(), QString::fromUtf8("Вторая Смена 01 Декабря 2004г."));
    }
};

QTEST_MAIN(TestKeyRules)
#include "tst_keyrules.moc"
