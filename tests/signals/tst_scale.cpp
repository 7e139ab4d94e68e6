/*
 * Unit tests for the helpers behind a signal's scale and date fields. They cover number text
 * normalising and formatting, and deriving price and offset when either the range fields or the
 * price and offset fields are left. They also cover converting a non-update interval typed as days
 * plus hh:mm:ss to and from its stored date, and checking operation counts, dates and service
 * life. The helpers are free functions that take text and return text, optionals or small result
 * structs. Each *_data table feeds the slot of the same name one row at a time.
 */
#include "signals/scale.h"

#include <QtTest/QTest>

using namespace sig;

class TestScale : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void normalise_data();
    void normalise();
    void floatText_data();
    void floatText();
    void loaded();
    void scaleLeft_data();
    void scaleLeft();
    void priceLeft();
    void interval_data();
    void interval();
    void intervalStorage();
    void counters_data();
    void counters();
    void dates();
    void serviceLife_data();
    void serviceLife();
    void serviceLifeRoundTrip();
};

void TestScale::normalise_data()
{
    // A decimal comma becomes a point. Anything that is not a single finite number becomes "0".
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("comma") << QStringLiteral("1,5") << QStringLiteral("1.5");
    QTest::newRow("number") << QStringLiteral("-2.25") << QStringLiteral("-2.25");
    // Exponent form is kept as typed, not expanded.
    QTest::newRow("exponent") << QStringLiteral("1E3") << QStringLiteral("1E3");
    QTest::newRow("text") << QStringLiteral("abc") << QStringLiteral("0");
    QTest::newRow("two commas") << QStringLiteral("1,2,3") << QStringLiteral("0");
    QTest::newRow("empty") << QString() << QStringLiteral("0");
    // Text that parses to infinity is refused like plain text.
    QTest::newRow("infinite") << QStringLiteral("inf") << QStringLiteral("0");
}

void TestScale::normalise()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(normaliseNumberText(in), out);
}

void TestScale::floatText_data()
{
    QTest::addColumn<double>("v");
    QTest::addColumn<QString>("text");
    // Zero is printed without a point, 1/3 keeps fifteen significant digits, and very large or
    // small magnitudes switch to an upper-case E exponent.
    QTest::newRow("zero") << 0.0 << QStringLiteral("0");
    QTest::newRow("fraction") << 0.1 << QStringLiteral("0.1");
    QTest::newRow("third") << 1.0 / 3 << QStringLiteral("0.333333333333333");
    QTest::newRow("large") << 1e20 << QStringLiteral("1E20");
    QTest::newRow("small") << -1.5e-7 << QStringLiteral("-1.5E-7");
}

void TestScale::floatText()
{
    QFETCH(double, v);
    QFETCH(QString, text);
    QCOMPARE(defaultFloatText(v), text);
}

void TestScale::loaded()
{
    QString price, offset;
    // Physical span 100 over quantum span 4000 gives a price of 100/4000 = 0.025. With both
    // minimums at zero the offset is 0.
    loadedPriceOffset(SignalClass::Measured, 0, 4000, 0, 100, &price, &offset);
    QCOMPARE(price, QStringLiteral("0.025"));
    QCOMPARE(offset, QStringLiteral("0"));
    // price = (50 - -50) / (4000 - 800) = 100/3200 = 0.03125, and offset = pmin - qmin * price =
    // -50 - 800 * 0.03125 = -75.
    loadedPriceOffset(SignalClass::Measured, 800, 4000, -50, 50, &price, &offset);
    QCOMPARE(price, QStringLiteral("0.03125"));
    QCOMPARE(offset, QStringLiteral("-75"));
    // a zero quantum span fails silently into "0"
    loadedPriceOffset(SignalClass::Measured, 5, 5, 0, 100, &price, &offset);
    QCOMPARE(price, QStringLiteral("0"));
    QCOMPARE(offset, QStringLiteral("0"));
    // For a counter the price stays "0" even though the span is valid.
    loadedPriceOffset(SignalClass::Counter, 0, 4000, 0, 100, &price, &offset);
    QCOMPARE(price, QStringLiteral("0"));
}

void TestScale::scaleLeft_data()
{
    QTest::addColumn<int>("cls");
    QTest::addColumn<QStringList>("in");     // qmin, qmax, pmin, pmax, price, offset
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<QString>("message");
    // Class 1 recomputes price and offset from the four range fields and ignores the price and
    // offset typed in. Here 10/1000 = 0.01 and the offset is 0 - 0 * 0.01 = 0.
    QTest::newRow("class 1") << 1 << QStringList{"0", "1000", "0", "10", "x", "y"}
                             << QStringList{"0", "1000", "0", "10", "0.01", "0"} << QString();
    // "1,5" becomes 1.5 and "zz" becomes 0, so the span is 0 - 1.5 = -1.5. That gives price
    // -1.5/1000 = -0.0015 and offset 1.5 - 0 * price = 1.5.
    QTest::newRow("commas and text") << 1 << QStringList{"0", "1000", "1,5", "zz", "x", "y"}
                                     << QStringList{"0", "1000", "1.5", "0", "-0.0015", "1.5"} << QString();
    // Equal quantum bounds with a nonzero physical span are refused. Every field stays as typed,
    // the message is set and focusBack is true.
    QTest::newRow("zero quantum span") << 1 << QStringList{"7", "7", "0", "10", "x", "y"}
                                       << QStringList{"7", "7", "0", "10", "x", "y"} << QStringLiteral("В квантовой шкале MIN значение не может равняться MAX.! ");
    // When the physical span is also zero, the fields stay as typed and no message is given.
    QTest::newRow("both spans zero silent") << 1 << QStringList{"7", "7", "3", "3", "x", "y"}
                                            << QStringList{"7", "7", "3", "3", "x", "y"} << QString();
    // Class 2 normalises "0,25" to 0.25 and ends with price 0.25 and offset 0, not the class-1
    // ratio.
    QTest::newRow("class 2") << 2 << QStringList{"1", "9999", "0,25", "2", "x", "y"}
                             << QStringList{"1", "9999", "0.25", "2", "0.25", "0"} << QString();
    // A class with no scale rule comes back exactly as given, with no message.
    QTest::newRow("class 4 untouched") << 4 << QStringList{"1", "2", "3", "4", "x", "y"}
                                       << QStringList{"1", "2", "3", "4", "x", "y"} << QString();
}

void TestScale::scaleLeft()
{
    QFETCH(int, cls);
    QFETCH(QStringList, in);
    QFETCH(QStringList, out);
    QFETCH(QString, message);
    // The inputs go in the order quantum min, quantum max, physical min, physical max, price,
    // offset.
    const ScaleUpdate u = scaleFieldLeft(SignalClass(cls), {in[0], in[1], in[2], in[3], in[4], in[5]});
    QCOMPARE((QStringList{u.texts.quantumMin, u.texts.quantumMax, u.texts.physicalMin, u.texts.physicalMax,
                          u.texts.price, u.texts.offset}),
             out);
    QCOMPARE(u.message, message);
    // focusBack is expected exactly when a message is returned.
    QCOMPARE(u.focusBack, !message.isEmpty());
}

void TestScale::priceLeft()
{
    // Leaving price or offset works the other way round: pmin = qmin * price + offset = 0 * 0.01 +
    // 5 = 5, and pmax = 1000 * 0.01 + 5 = 15.
    ScaleUpdate u = priceOffsetLeft(SignalClass::Measured, {"0", "1000", "a", "b", "0,01", "5"});
    QCOMPARE(u.texts.physicalMin, QStringLiteral("5"));
    QCOMPARE(u.texts.physicalMax, QStringLiteral("15"));
    QCOMPARE(u.texts.price, QStringLiteral("0.01"));
    // For a counter, physical min takes the price 0.5, physical max is 0 and the offset is forced
    // to 0, whatever was typed.
    u = priceOffsetLeft(SignalClass::Counter, {"0", "1000", "a", "b", "0.5", "q"});
    QCOMPARE(u.texts.physicalMin, QStringLiteral("0.5"));
    QCOMPARE(u.texts.physicalMax, QStringLiteral("0"));
    QCOMPARE(u.texts.offset, QStringLiteral("0"));
}

void TestScale::interval_data()
{
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("time");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("message");
    // Days give whole days and the time gives a fraction of one day. For example 2 days plus
    // 1:30:15 (5415 s) is 2 + 5415/86400 days. The check multiplies back by 86400 and rounds.
    QTest::newRow("days and time") << QStringLiteral("02") << QStringLiteral("01:30:15") << (2 * 86400 + 5415) << false;
    QTest::newRow("blank days") << QStringLiteral("  ") << QStringLiteral("00:10:00") << 600 << false;
    // A blank part of either field counts as zero.
    QTest::newRow("blank time") << QStringLiteral("03") << QStringLiteral("  :  :  ") << 3 * 86400 << false;
    // An impossible time sets the message and keeps only the days, so "01" with 25:00:00 gives
    // exactly 86400 s.
    QTest::newRow("impossible time") << QStringLiteral("01") << QStringLiteral("25:00:00") << 86400 << true;
    QTest::newRow("impossible minutes") << QStringLiteral("00") << QStringLiteral("10:61:00") << 0 << true;
}

void TestScale::interval()
{
    QFETCH(QString, days);
    QFETCH(QString, time);
    QFETCH(int, seconds);
    QFETCH(bool, message);
    const IntervalInput r = nonUpdateInterval(days, time);
    QCOMPARE(qRound64(r.days * 86400), qint64(seconds));
    QCOMPARE(r.message, message ? QStringLiteral("Неверное Время Необновления ТМА !") : QString());
}

void TestScale::intervalStorage()
{
    // A zero interval is stored as no value. 1.5 days is stored as the base date plus 1.5 days,
    // which is 02.01.2000 12:00.
    QVERIFY(!realIntervalToStore(0).has_value());
    QCOMPARE(realIntervalToStore(1.5).value(), QDateTime(QDate(2000, 1, 2), QTime(12, 0)));
    // NULL and 01.01.2000 both show a zero interval
    for (const std::optional<QDateTime> &stored : {std::optional<QDateTime>(), std::optional<QDateTime>(intervalBase())}) {
        const IntervalDisplay d = intervalDisplay(intervalFromStored(stored));
        QCOMPARE(d.days, QStringLiteral("00"));
        QCOMPARE(d.time, QStringLiteral("00:00:00"));
    }
    // 04.01.2000 07:08:09 lies 3 days 7:08:09 after the base.
    const IntervalDisplay d = intervalDisplay(intervalFromStored(QDateTime(QDate(2000, 1, 4), QTime(7, 8, 9))));
    QCOMPARE(d.days, QStringLiteral("03"));
    QCOMPARE(d.time, QStringLiteral("07:08:09"));
    // typed, stored and shown again
    const double typed = nonUpdateInterval(QStringLiteral("12"), QStringLiteral("23:59:59")).days;
    const IntervalDisplay back = intervalDisplay(intervalFromStored(realIntervalToStore(typed)));
    QCOMPARE(back.days, QStringLiteral("12"));
    QCOMPARE(back.time, QStringLiteral("23:59:59"));
}

void TestScale::counters_data()
{
    QTest::addColumn<QString>("max");
    QTest::addColumn<QString>("count");
    QTest::addColumn<bool>("red");
    // Only a count strictly above a positive integer maximum is red. In these rows a zero, empty
    // or non-integer maximum marks nothing.
    QTest::newRow("over") << QStringLiteral("100") << QStringLiteral("101") << true;
    QTest::newRow("equal") << QStringLiteral("100") << QStringLiteral("100") << false;
    QTest::newRow("max zero") << QStringLiteral("0") << QStringLiteral("5") << false;
    QTest::newRow("max empty") << QString() << QStringLiteral("5") << false;
    QTest::newRow("max not integer") << QStringLiteral("1.5") << QStringLiteral("5") << false;
}

void TestScale::counters()
{
    QFETCH(QString, max);
    QFETCH(QString, count);
    QFETCH(bool, red);
    QCOMPARE(operationCountExceeded(max, count), red);
}

void TestScale::dates()
{
    // A complete date needs a two-digit day and month and a four-digit year. The blank mask is
    // incomplete.
    QVERIFY(isCompleteDateText(QStringLiteral("01.02.2004")));
    QVERIFY(!isCompleteDateText(QStringLiteral("1.2.2004")));
    QVERIFY(!isCompleteDateText(QStringLiteral("  .  .    ")));
    QCOMPARE(installationDateMessage(QStringLiteral("31.02.2004")), QStringLiteral("Неверная Дата Установки Датчика !"));
    // 29.02.2004 is a leap day and passes, while 31.02 does not. The blank mask gives no message.
    QCOMPARE(installationDateMessage(QStringLiteral("29.02.2004")), QString());
    QCOMPARE(installationDateMessage(QStringLiteral("  .  .    ")), QString());
    QCOMPARE(verificationDateMessage(QStringLiteral("32.01.2004")), QStringLiteral("Неверная Дата Поверки Датчика !"));
    // The result is true only when the first date is strictly earlier than the second. Equal dates
    // are not overdue.
    QVERIFY(verificationOverdue(QDate(2024, 1, 1), QDate(2024, 1, 2)));
    QVERIFY(!verificationOverdue(QDate(2024, 1, 2), QDate(2024, 1, 2)));
}

void TestScale::serviceLife_data()
{
    QTest::addColumn<QString>("life");
    QTest::addColumn<QDate>("verification");
    const QDate inst(2010, 3, 15);
    // Service life is DD.MM.YY and is added to the installation date 15.03.2010.
    QTest::newRow("nothing") << QStringLiteral("00.00.00") << inst;
    // Five years are counted as the days from 01.01.2001 to 01.01.2006, which is 5 * 365 + 1 =
    // 1826 because of the 2004 leap day. They are not counted as calendar years.
    QTest::newRow("five years") << QStringLiteral("00.00.05") << inst.addDays(QDate(2001, 1, 1).daysTo(QDate(2006, 1, 1)));
    QTest::newRow("ten days") << QStringLiteral("10.00.00") << inst.addDays(10);
    // One month counts as 31 days.
    QTest::newRow("one month") << QStringLiteral("00.01.00") << inst.addDays(31);
    // The remaining rows give no date: day 30 with month 01, month 12, non-digits and year 99.
    QTest::newRow("day beyond month") << QStringLiteral("30.01.00") << QDate();
    QTest::newRow("month 13") << QStringLiteral("00.12.00") << QDate();
    QTest::newRow("not numbers") << QStringLiteral("aa.bb.cc") << QDate();
    QTest::newRow("year out of two digits") << QStringLiteral("00.00.99") << QDate();
}

void TestScale::serviceLife()
{
    QFETCH(QString, life);
    QFETCH(QDate, verification);
    // An empty optional is compared as an invalid QDate, which matches the refused rows.
    QCOMPARE(verificationFromServiceLife(QDate(2010, 3, 15), life).value_or(QDate()), verification);
}

void TestScale::serviceLifeRoundTrip()
{
    const QDate inst(2012, 7, 31);
    // Each span must give a service-life text that converts back to exactly the same verification
    // date. 20000 days reaches far into the year field.
    for (int days : {0, 1, 30, 59, 365, 366, 1000, 3652, 20000}) {
        const QDate ver = inst.addDays(days);
        const std::optional<QString> life = serviceLifeFromDates(inst, ver);
        QVERIFY2(life.has_value(), qPrintable(QString::number(days)));
        QCOMPARE(verificationFromServiceLife(inst, *life).value_or(QDate()), ver);
    }
    // A verification date before installation has no service life.
    QVERIFY(!serviceLifeFromDates(inst, inst.addDays(-1)).has_value());
}

QTEST_MAIN(TestScale)
#include "tst_scale.moc"
