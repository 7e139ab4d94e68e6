// Command texts and answer decoding of direct requests.
#include "monitor/liveraw.h"
#include "monitor/resultcodes.h"

#include <QtCore/QHash>
#include <QtTest/QTest>

#include <ctime>

using namespace monitor;

// Tests the direct-request helpers. These build command texts (day counts inserted as hex, archive
// options), turn hex text into bytes, decode device times in several layouts, and parse answers
// into LiveRow time/parameter/value rows. Answers are either plain "name=time value~" lists or
// controller answers that open with "#n#" followed by tilde-separated hex frames. Every parse uses
// the fixed kNow, so rows stamped with the request time compare as exact strings through describe.
// initTestCase sets a zone with daylight saving before any test runs. The metatype declaration
// lets a list of LiveRow be a data-table column.
Q_DECLARE_METATYPE(monitor::LiveRow)

namespace {

using Rows = QList<LiveRow>;

// A fixed request time keeps stamped rows stable. The strings below are that time in the four
// formats the parser uses: full date-time, and the controller forms with day:month:two-digit-year
// and dotted time to minutes, seconds or milliseconds (16 ms prints as 016).
const QDateTime kNow(QDate(2024, 1, 2), QTime(13, 14, 15, 16));
const QString kNowDateTime = QStringLiteral("02.01.2024 13:14:15");
const QString kNowMinutes = QStringLiteral("02:01:24 13.14");
const QString kNowSeconds = QStringLiteral("02:01:24 13.14.15");
const QString kNowMillis = QStringLiteral("02:01:24 13.14.15.016");

// Builds an expected row in the order time, parameter, value.
LiveRow row(const QString &t, const QString &p, const QString &v)
{
    return LiveRow{t, p, v};
}

// The row expected when a controller frame is too short to decode: empty time and value, and text
// ending with a dot.
LiveRow noData()
{
    return LiveRow{QString(), QStringLiteral("ДАНІ ВІДСУТНІ."), QString()};
}

// Signal names of a small installation; records every lookup.
class FakeNames : public ILiveSignalNames {
public:
    // Lookup tables for hard signals and telecontrol names. asked records every pattern with an H:
    // or U: prefix, so tests can count and inspect queries.
    QHash<QString, QString> hard;
    QHash<QString, QString> tu;
    QStringList asked;
    // Unknown patterns give nullopt. The parser then leaves the parameter without a name suffix,
    // as the second row in signalNames shows.
    std::optional<QString> hardSignalName(const QString &pattern) override
    {
        asked << QStringLiteral("H:") + pattern;
        if (hard.contains(pattern))
            return hard.value(pattern);
        return std::nullopt;
    }
    std::optional<QString> telecontrolName(const QString &pattern) override
    {
        asked << QStringLiteral("U:") + pattern;
        if (tu.contains(pattern))
            return tu.value(pattern);
        return std::nullopt;
    }
};

// Flattens rows into one string, so a mismatch prints every row at once.
QString describe(const Rows &rows)
{
    QStringList out;
    for (const LiveRow &r : rows)
        out << QStringLiteral("[%1|%2|%3]").arg(r.time, r.parameter, r.value);
    return out.join(QLatin1Char('\n'));
}

} // namespace

class TstLiveRaw : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void insertDays_data();
    void insertDays();
    void adjustCommand_data();
    void adjustCommand();
    void archiveChoice();
    void hexToBytes_data();
    void hexToBytes();
    void deviceTime_data();
    void deviceTime();
    void plainAnswer_data();
    void plainAnswer();
    void controllerAnswer_data();
    void controllerAnswer();
    void controllerSettings();
    void signalNames();
    void statements();
};

void TstLiveRaw::initTestCase()
{
    // A zone with daylight saving time: 31 March 2024 02:00..03:00 UTC does
    // not exist locally, device times there must still show as sent.
    qputenv("TZ", "Europe/Kiev");
    // tzset makes the C library reread TZ after qputenv, so local-time conversions in the parser
    // use the new zone.
    tzset();
}

void TstLiveRaw::insertDays_data()
{
    QTest::addColumn<qint64>("days");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("result");
    // Days go in as upper-case hex with a leading blank, before the last tilde: 10 becomes " A".
    // With no tilde the text goes in front, so "2 01" becomes " A2 01".
    QTest::newRow("before last tilde") << qint64(10) << QStringLiteral("2 01~02~05") << QStringLiteral("2 01~02 A~05");
    QTest::newRow("no tilde: in front") << qint64(10) << QStringLiteral("2 01") << QStringLiteral(" A2 01");
    QTest::newRow("tilde at end") << qint64(255) << QStringLiteral("2 01~") << QStringLiteral("2 01 FF~");
    // Days are masked with 2047: 2048 & 2047 = 0 gives " 0", and 2047 stays 7FF.
    QTest::newRow("masked by 2047") << qint64(2048) << QStringLiteral("2~") << QStringLiteral("2 0~");
    QTest::newRow("2047") << qint64(2047) << QStringLiteral("2~") << QStringLiteral("2 7FF~");
}

void TstLiveRaw::insertDays()
{
    QFETCH(qint64, days);
    QFETCH(QString, command);
    QFETCH(QString, result);
    QCOMPARE(InsertDays(days, command), result);
}

void TstLiveRaw::adjustCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("type");
    QTest::addColumn<qint64>("days");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("sentDays");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("dialog");
    const int none = int(ArchiveDialog::None);
    // Commands starting with 2: types 5 and 102 put the day count before the tilde, types 23 and
    // 24 append two blanks and the hex at the end, and other types leave the text alone.
    QTest::newRow("2, type 5") << QStringLiteral("2 01 02~05") << 5 << qint64(10) << QStringLiteral("2 01 02 A~05")
                               << qint64(10) << false << none;
    QTest::newRow("2, type 102") << QStringLiteral("2 3~") << 102 << qint64(16) << QStringLiteral("2 3 10~")
                                 << qint64(16) << false << none;
    QTest::newRow("2, type 23: two blanks") << QStringLiteral("2 01") << 23 << qint64(255)
                                            << QStringLiteral("2 01  FF") << qint64(255) << false << none;
    QTest::newRow("2, type 24") << QStringLiteral("2~1") << 24 << qint64(1) << QStringLiteral("2~1  1") << qint64(1)
                                << false << none;
    QTest::newRow("2, other type") << QStringLiteral("2 01~x") << 8 << qint64(10) << QStringLiteral("2 01~x")
                                   << qint64(10) << false << none;
    // Commands starting with 3 and type 102 cap 70 days at 50 (hex 32) and set daysChanged. Type 5
    // at 50 sends 50 without a change flag, and type 23 is left untouched.
    QTest::newRow("3, type 102, 70 -> 50") << QStringLiteral("3 01~x") << 102 << qint64(70)
                                           << QStringLiteral("3 01 32~x") << qint64(50) << true << none;
    QTest::newRow("3, type 5, 50 kept") << QStringLiteral("3 01~x") << 5 << qint64(50) << QStringLiteral("3 01 32~x")
                                        << qint64(50) << false << none;
    QTest::newRow("3, type 23 untouched") << QStringLiteral("3 01~x") << 23 << qint64(70) << QStringLiteral("3 01~x")
                                          << qint64(70) << false << none;
    QTest::newRow("1, type 5 untouched") << QStringLiteral("1 01~x") << 5 << qint64(7) << QStringLiteral("1 01~x")
                                         << qint64(7) << false << none;
    // An empty command stays empty, and the days pass through.
    QTest::newRow("empty") << QString() << 5 << qint64(7) << QString() << qint64(7) << false << none;
    // Only type 7 looks at the numbers after the first: 60 0A asks for the archive dialog, and 60
    // 0C in either case asks for archive plus date. Other numbers, a missing third number or type
    // 8 ask for no dialog.
    QTest::newRow("7: 60 0A archive") << QStringLiteral("1 60 0A") << 7 << qint64(1) << QStringLiteral("1 60 0A")
                                      << qint64(1) << false << int(ArchiveDialog::Archive);
    QTest::newRow("7: 60 0c archive+date") << QStringLiteral("1 60 0c") << 7 << qint64(1) << QStringLiteral("1 60 0c")
                                           << qint64(1) << false << int(ArchiveDialog::ArchiveAndDate);
    QTest::newRow("7: 60 0B") << QStringLiteral("1 60 0B") << 7 << qint64(1) << QStringLiteral("1 60 0B") << qint64(1)
                              << false << none;
    QTest::newRow("7: 61 0A") << QStringLiteral("1 61 0A") << 7 << qint64(1) << QStringLiteral("1 61 0A") << qint64(1)
                              << false << none;
    QTest::newRow("7: two numbers only") << QStringLiteral("1 60") << 7 << qint64(1) << QStringLiteral("1 60")
                                         << qint64(1) << false << none;
    QTest::newRow("8: 60 0A ignored") << QStringLiteral("1 60 0A") << 8 << qint64(1) << QStringLiteral("1 60 0A")
                                      << qint64(1) << false << none;
}

void TstLiveRaw::adjustCommand()
{
    QFETCH(QString, command);
    QFETCH(int, type);
    QFETCH(qint64, days);
    QFETCH(QString, text);
    QFETCH(qint64, sentDays);
    QFETCH(bool, changed);
    QFETCH(int, dialog);
    const LiveCommand c = AdjustCommand(command, type, days);
    QCOMPARE(c.text, text);
    QCOMPARE(c.days, sentDays);
    QCOMPARE(c.daysChanged, changed);
    QCOMPARE(int(c.dialog), dialog);
}

void TstLiveRaw::archiveChoice()
{
    // The archive index is appended with fixed trailing fields. The events helper appends its
    // first number as is and its second as two-digit upper-case hex: 10 gives 0A, 255 gives FF.
    QCOMPARE(appendArchiveIndex(QStringLiteral("1 60 0A"), 3), QStringLiteral("1 60 0A 3 0 20"));
    QCOMPARE(appendArchiveEvents(QStringLiteral("1 60 0C"), 2, 10), QStringLiteral("1 60 0C 2 0A"));
    QCOMPARE(appendArchiveEvents(QStringLiteral("1 60 0C"), 0, 255), QStringLiteral("1 60 0C 0 FF"));
    // The result keeps the date of the first argument and the time of day of the second.
    QCOMPARE(archiveFirstEventTime(QDateTime(QDate(2024, 5, 6), QTime(11, 0)), QDateTime(QDate(1899, 12, 30), QTime(7, 30))),
             QDateTime(QDate(2024, 5, 6), QTime(7, 30)));
}

void TstLiveRaw::hexToBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("bytes");
    // Blanks are skipped even inside a pair. An odd last digit is dropped, and empty text succeeds
    // with no bytes.
    QTest::newRow("pairs with blanks") << QStringLiteral("0a 1B  ff") << true << QByteArray("\x0a\x1b\xff", 3);
    QTest::newRow("blank inside a pair") << QStringLiteral("0 a") << true << QByteArray("\x0a", 1);
    QTest::newRow("odd last ignored") << QStringLiteral("01F") << true << QByteArray("\x01", 1);
    QTest::newRow("empty") << QString() << true << QByteArray();
    // Parsing stops at the first non-hex pair and keeps the bytes already read. The error text is
    // set exactly when the call fails.
    QTest::newRow("not hex") << QStringLiteral("01 0G 02") << false << QByteArray("\x01", 1);
    QTest::newRow("cyrillic") << QStringLiteral("0А") << false << QByteArray();
}

void TstLiveRaw::hexToBytes()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QByteArray, bytes);
    AByte out;
    QString error;
    QCOMPARE(HexToBytes(text, out, &error), ok);
    QCOMPARE(out, bytes);
    QCOMPARE(error.isEmpty(), ok);
}

void TstLiveRaw::deviceTime_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("layout");
    QTest::addColumn<QDateTime>("expected");   // invalid = refused
    // offset is where the time starts within the buffer, and fromHex ignores blanks. In layout 1
    // the milliseconds are accepted up to 995, and 1000 is refused.
    QTest::newRow("layout 1") << QByteArray::fromHex("FF640504030E021714") << 1 << 1
                              << QDateTime(QDate(2023, 3, 15), QTime(3, 4, 5, 500));
    QTest::newRow("layout 1, 995 ms") << QByteArray::fromHex("C700000000000014") << 0 << 1
                                      << QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0, 995));
    QTest::newRow("layout 1, 1000 ms") << QByteArray::fromHex("C800000000000014") << 0 << 1 << QDateTime();
    // Month and day are checked against the calendar, leap years included, so the 29th of February
    // passes only in a leap year.
    QTest::newRow("layout 1, month 13") << QByteArray::fromHex("00000000000C0014") << 0 << 1 << QDateTime();
    QTest::newRow("layout 1, 30 february") << QByteArray::fromHex("00000000 1D01 1814") << 0 << 1 << QDateTime();
    QTest::newRow("layout 1, 29 february 2024") << QByteArray::fromHex("00000000 1C01 1814") << 0 << 1
                                                << QDateTime(QDate(2024, 2, 29), QTime(0, 0));
    // Fewer bytes than the layout needs, an offset past the end, a negative offset or an unknown
    // layout number all make the decode fail.
    QTest::newRow("layout 1, short") << QByteArray::fromHex("00000000000000") << 0 << 1 << QDateTime();
    // The two layout 2 rows differ only in the year byte and land in different centuries.
    QTest::newRow("layout 2, bit 7") << QByteArray::fromHex("000102030405 97") << 0 << 2
                                     << QDateTime(QDate(2023, 6, 5), QTime(3, 2, 1));
    QTest::newRow("layout 2, 1999") << QByteArray::fromHex("000102030405 63") << 0 << 2
                                    << QDateTime(QDate(1999, 6, 5), QTime(3, 2, 1));
    QTest::newRow("layout 2, hour 24") << QByteArray::fromHex("00010218040563") << 0 << 2 << QDateTime();
    QTest::newRow("layout 22") << QByteArray::fromHex("AA 0A141716 0B 7B") << 1 << 22
                               << QDateTime(QDate(2023, 12, 23), QTime(23, 20, 10));
    // Seconds 60 are refused in layout 22, like hour 24 in layout 2.
    QTest::newRow("layout 22, seconds 60") << QByteArray::fromHex("3C0000000000") << 0 << 22 << QDateTime();
    QTest::newRow("layout 22, past the end") << QByteArray::fromHex("000000000000") << 1 << 22 << QDateTime();
    QTest::newRow("unknown layout") << QByteArray::fromHex("0000000000000000") << 0 << 3 << QDateTime();
    QTest::newRow("negative offset") << QByteArray::fromHex("0000000000000000") << -1 << 1 << QDateTime();
}

void TstLiveRaw::deviceTime()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, offset);
    QFETCH(int, layout);
    QFETCH(QDateTime, expected);
    QDateTime out;
    // The return value must be true exactly when a valid time is expected. out is compared only on
    // success.
    QCOMPARE(DecodeDeviceTime(bytes, offset, layout, &out), expected.isValid());
    if (expected.isValid())
        QCOMPARE(out, expected);
}

void TstLiveRaw::plainAnswer_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<bool>("ok");
    // The time field counts days, with the fraction as time of day: .5 is 12:00, .25 is 06:00 and
    // a whole number is midnight.
    const QString noon = QStringLiteral("15.03.2023 12:00:00");
    QTest::newRow("two items") << QStringLiteral("U=45000.5 220~I=45000.5 5~")
                               << Rows{row(noon, QStringLiteral("U"), QStringLiteral("220")),
                                       row(noon, QStringLiteral("I"), QStringLiteral("5"))}
                               << true;
    QTest::newRow("comma as decimal mark") << QStringLiteral("P=45000,25 1,5~")
                                           << Rows{row(QStringLiteral("15.03.2023 06:00:00"), QStringLiteral("P"),
                                                       QStringLiteral("1,5"))}
                                           << true;
    // The value is everything after the first blank, kept as received, trailing blank included.
    QTest::newRow("value kept as received") << QStringLiteral("E=45000 12 kWh ~")
                                            << Rows{row(QStringLiteral("15.03.2023 00:00:00"), QStringLiteral("E"),
                                                        QStringLiteral("12 kWh "))}
                                            << true;
    // 0.1458333 of a day is 03:30, inside the hour skipped by daylight saving. It must still show
    // as sent, not shifted.
    QTest::newRow("inside the spring-forward gap") << QStringLiteral("E=45382.1458333333 1~")
                                                   << Rows{row(QStringLiteral("31.03.2024 03:30:00"), QStringLiteral("E"),
                                                               QStringLiteral("1"))}
                                                   << true;
    // An item with an empty time is skipped. An item without a blank gives no row, and text after
    // the last tilde is ignored. None of these make the answer fail.
    QTest::newRow("empty time skipped") << QStringLiteral("A= 1~B=45000.5 2~")
                                        << Rows{row(noon, QStringLiteral("B"), QStringLiteral("2"))} << true;
    QTest::newRow("no blank: no time") << QStringLiteral("A=45000~") << Rows{} << true;
    QTest::newRow("text after last tilde ignored") << QStringLiteral("B=45000.5 2~C=45000.5 3")
                                                   << Rows{row(noon, QStringLiteral("B"), QStringLiteral("2"))}
                                                   << true;
    QTest::newRow("empty answer") << QString() << Rows{} << true;
    // A time that is not a number stops parsing and makes ok false. The rows before it are kept,
    // and D is never read.
    QTest::newRow("time not a number keeps earlier rows")
        << QStringLiteral("B=45000.5 2~C=yesterday 3~D=45000.5 4~")
        << Rows{row(noon, QStringLiteral("B"), QStringLiteral("2"))} << false;
    // Times out of range and NaN are refused in the same way.
    QTest::newRow("time out of range") << QStringLiteral("B=1e9 2~") << Rows{} << false;
    QTest::newRow("time nan") << QStringLiteral("B=nan 2~") << Rows{} << false;
}

void TstLiveRaw::plainAnswer()
{
    QFETCH(QString, text);
    QFETCH(Rows, rows);
    QFETCH(bool, ok);
    const LiveAnswer a = ParseLiveAnswer(text, kNow);
    // Answers without a leading '#' are never treated as controller answers.
    QVERIFY(!a.controller);
    QCOMPARE(describe(a.rows), describe(rows));
    QCOMPARE(a.ok(), ok);
}

void TstLiveRaw::controllerAnswer_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<bool>("ok");

    // Builds an expected telemetry row for group g and item j, with the value followed by a
    // reliability of 0.
    auto tb = [](int g, int j, const QString &v) {
        return row(kNowDateTime, QStringLiteral("Група №%1. ТB №%2").arg(g).arg(j),
                   v + QStringLiteral("   Достовірність = ") + QStringLiteral("0"));
    };
    Rows measured{tb(1, 1, QStringLiteral("10")), tb(1, 2, QStringLiteral("-20"))};
    for (int j = 3; j <= 8; ++j)
        measured << tb(1, j, QStringLiteral("0"));
    // One measured-value frame gives eight items of its group. A final tilde is optional for the
    // last frame.
    QTest::newRow("0x10 measured values") << QStringLiteral("#3#0010010A00140800000000000000000000000000~")
                                          << measured << true;
    QTest::newRow("0x10 missing final tilde") << QStringLiteral("#3#0010010A00140800000000000000000000000000")
                                              << measured << true;

    Rows q;
    q << row(kNowDateTime, QStringLiteral("Група №1. ТB №1"), QStringLiteral("-2047   Достовірність = 15"));
    for (int j = 2; j <= 8; ++j)
        q << row(kNowDateTime, QStringLiteral("Група №1. ТB №%1").arg(j), QStringLiteral("-0   Достовірність = 1"));
    // Fields with high bits set come out as negative values, including "-0", with a nonzero
    // reliability.
    QTest::newRow("0x10 high byte fields") << QStringLiteral("#3#001001FFFF"
                                                             "0018001800180018001800180018~")
                                           << q << true;
    // A frame too short for its function gives the no-data row, and ok stays true.
    QTest::newRow("0x10 short frame") << QStringLiteral("#3#0010010A0014~") << Rows{noData()} << true;

    const QString on = QStringLiteral("ВКЛЮЧЕНО");
    const QString off = QStringLiteral("Відключено");
    Rows ts;
    for (int j = 1; j <= 8; ++j)
        ts << row(kNowDateTime, QStringLiteral("Група №2. ТС №%1").arg(j), (j == 1 || j == 3) ? on : off);
    // Blanks between hex bytes are allowed inside a frame. A telesignal frame gives the eight
    // states of one group.
    QTest::newRow("0x90 telesignals") << QStringLiteral("#1#00 90 02 05 00~") << ts << true;
    QTest::newRow("0x90 short") << QStringLiteral("#1#009002~") << Rows{noData()} << true;

    Rows all;
    for (int g = 1; g <= 2; ++g)
        for (int j = 1; j <= 8; ++j)
            all << row(kNowDateTime, QStringLiteral("ТС №%1/%2").arg(g).arg(j),
                       ((g == 1 && j == 1) || (g == 2 && j == 8)) ? on : off);
    // Each state is named by group and item as "ТС №g/j". Announcing more groups than the bytes
    // carry gives the no-data row, and zero groups give no rows.
    QTest::newRow("0xF0 all groups") << QStringLiteral("#1#00F002 01 80~") << all << true;
    QTest::newRow("0xF0 fewer group bytes than announced") << QStringLiteral("#1#00F00301~") << Rows{noData()}
                                                           << true;
    QTest::newRow("0xF0 no groups") << QStringLiteral("#1#00F000~") << Rows{} << true;

    // An unknown function code gives no row. An empty frame, no frame at all or a lone byte each
    // give the no-data row, all with ok true.
    QTest::newRow("unknown code: no row") << QStringLiteral("#1#005501~") << Rows{} << true;
    QTest::newRow("empty frame") << QStringLiteral("#1#~") << Rows{noData()} << true;
    QTest::newRow("no frames") << QStringLiteral("#1#") << Rows{noData()} << true;
    QTest::newRow("one byte") << QStringLiteral("#1#00~") << Rows{noData()} << true;

    // service function 0x60
    const Rows sync{row(kNowMinutes, QStringLiteral("Синхронізація КП"), QStringLiteral("Успішно."))};
    QTest::newRow("sub 3") << QStringLiteral("#1#00 60 03 00 00~") << sync << true;
    QTest::newRow("sub 3 short") << QStringLiteral("#1#00 60 03 00~") << Rows{noData()} << true;
    // Unlike the other sub-functions, a short settings frame gives no row at all, not the no-data
    // row.
    QTest::newRow("sub 5 short: nothing") << QStringLiteral("#1#00 60 05 00 00 00 00 00 00 00 00 00 00~") << Rows{}
                                          << true;
    QTest::newRow("sub 6") << QStringLiteral("#1#00 60 06 414243C0C1 000000000000 000000000000~")
                           << Rows{row(kNowMinutes, QStringLiteral("Реквізити РПО "),
                                       QStringLiteral("ABC") + QString::fromUtf16(u"\u0410\u0411"))}
                           << true;
    QTest::newRow("sub 6 short") << QStringLiteral("#1#00 60 06 414243C0C1 000000000000 0000000000~")
                                 << Rows{noData()} << true;
    const QString deviceNow = QStringLiteral("15:03:23 03.04.05.500");
    // This frame carries the same time bytes as the layout-1 device-time row, so the device time
    // prints in the controller format. The row is stamped with kNow to seconds.
    QTest::newRow("sub 7") << QStringLiteral("#1#00 60 07 00 64 05 04 03 0E 02 17 14~")
                           << Rows{row(kNowSeconds, QStringLiteral("Поточний час КП"), deviceNow)} << true;
    QTest::newRow("sub 7 short") << QStringLiteral("#1#00 60 07 00 64 05 04 03 0E 02 17~") << Rows{noData()} << true;
    // An invalid device time in the second frame stops parsing: the first sync row is kept, the
    // third frame is never read, and ok is false.
    QTest::newRow("sub 7 invalid date keeps earlier rows")
        << QStringLiteral("#1#00 60 03 00 00~00 60 07 00 64 05 04 03 0E 0C 17 14~00 60 03 00 00~") << sync << false;
    QTest::newRow("sub 8") << QStringLiteral("#1#00 60 08 00 00 07 06 05 04 03 02 00~")
                           << Rows{row(kNowMinutes, QStringLiteral("Похибка ходу годинника КП"),
                                       QStringLiteral("02:03:04 05.06.007"))}
                           << true;
    QTest::newRow("sub 8 short") << QStringLiteral("#1#00 60 08 00 00 07 06 05 04 03 02~") << Rows{noData()} << true;
    // Sub-function 9 stamps its row to milliseconds, while sub-function 7 stamps to seconds.
    QTest::newRow("sub 9") << QStringLiteral("#1#00 60 09 00 64 05 04 03 0E 02 17 14 00~")
                           << Rows{row(kNowMillis, QStringLiteral("Час останньої корекціїї КП"), deviceNow)} << true;
    QTest::newRow("sub 9 short") << QStringLiteral("#1#00 60 09 00 64 05 04 03 0E 02 17 14~") << Rows{noData()}
                                 << true;
    QTest::newRow("sub 10 not assigned") << QStringLiteral("#1#00 60 0A 01 05 00~")
                                         << Rows{row(kNowSeconds, QStringLiteral("Стан архіву - Події ТК."),
                                                     QStringLiteral("Не назначений."))}
                                         << true;
    QTest::newRow("sub 10 assigned") << QStringLiteral("#1#00 60 0A 05 05 03~")
                                     << Rows{row(kNowSeconds, QStringLiteral("Стан архіву - Зрізи ТВІ."),
                                                 QStringLiteral("Визначений."))}
                                     << true;
    QTest::newRow("sub 10 range") << QStringLiteral("#1#00 60 0A 04 07 0A 01 02 03 04 05 7B 0A 14 17 1D 0B 7B~")
                                  << Rows{row(kNowSeconds,
                                              QStringLiteral("Стан архіву - Зрізи ТВ. Діапазон [ 05:06:23 03.02.01 - "
                                                             "30:12:23 23.20.10 ]"),
                                              QStringLiteral("Усього подій = 7  Максимум = 10"))}
                                  << true;
    QTest::newRow("sub 10 short") << QStringLiteral("#1#00 60 0A 04 07~") << Rows{noData()} << true;
    // The restart rows use a stamp with minutes and milliseconds but no seconds. The value text
    // tells a cold restart from a hot one.
    QTest::newRow("sub 19 cold") << QStringLiteral("#1#00 60 13 AA~")
                                 << Rows{row(QStringLiteral("02:01:24 13.14.016"), QStringLiteral("Рестарт віддаленої КП."),
                                             QStringLiteral("Повний (холодний)."))}
                                 << true;
    QTest::newRow("sub 19 hot") << QStringLiteral("#1#00 60 13 01~")
                                << Rows{row(QStringLiteral("02:01:24 13.14.016"), QStringLiteral("Рестарт віддаленої КП."),
                                            QStringLiteral("Простий (гарячий)."))}
                                << true;
    QTest::newRow("sub 19 short") << QStringLiteral("#1#00 60 13~") << Rows{noData()} << true;
    // An unknown sub-function gives no row. Function 0x60 without a sub-function byte gives the
    // no-data row.
    QTest::newRow("unknown sub: no row") << QStringLiteral("#1#00 60 7F 00 00 00~") << Rows{} << true;
    QTest::newRow("0x60 without sub") << QStringLiteral("#1#00 60~") << Rows{noData()} << true;

    // archive events (sub-function 12): time in bytes 6..12, checksum last
    const QString evTime = QStringLiteral("20:05:24 10.15.30.000");
    // Event rows are stamped with the event's own time from the frame, not with kNow.
    QTest::newRow("event TS on") << QStringLiteral("#1#00 60 0C 00 00 8B 00 1E 0F 0A 13 04 98 FF~")
                                 << Rows{row(evTime, QStringLiteral("ТС №12"), QStringLiteral("ВКЛЮЧЕННЯ"))} << true;
    QTest::newRow("event TU failed off") << QStringLiteral("#1#00 60 0C 01 00 4A 00 1E 0F 0A 13 04 98 FF~")
                                         << Rows{row(evTime, QStringLiteral("ТУ №2/3"),
                                                     QStringLiteral("Неуспішне Відключення"))}
                                         << true;
    QTest::newRow("event TU ok on") << QStringLiteral("#1#00 60 0C 01 00 80 00 1E 0F 0A 13 04 98 FF~")
                                    << Rows{row(evTime, QStringLiteral("ТУ №1/1"), QStringLiteral("Успішне ВКЛЮЧЕННЯ"))}
                                    << true;
    QTest::newRow("event start") << QStringLiteral("#1#00 60 0C 02 00 80 00 1E 0F 0A 13 04 98 FF~")
                                 << Rows{row(evTime, QStringLiteral("Старт пристрою"), QString())} << true;
    QTest::newRow("event restart") << QStringLiteral("#1#00 60 0C 02 00 00 00 1E 0F 0A 13 04 98 FF~")
                                   << Rows{row(evTime, QStringLiteral("Рестарт пристрою"), QString())} << true;
    QTest::newRow("event diagnostics 1 on") << QStringLiteral("#1#00 60 0C 03 00 81 00 1E 0F 0A 13 04 98 FF~")
                                            << Rows{row(evTime, QStringLiteral("Відхилення від еталону масштабу АЦП"),
                                                        QStringLiteral("ПОЗА ДОПУСКОМ"))}
                                            << true;
    QTest::newRow("event diagnostics 0 off") << QStringLiteral("#1#00 60 0C 03 00 00 00 1E 0F 0A 13 04 98 FF~")
                                             << Rows{row(evTime, QStringLiteral("Відхилення від еталону нуля АЦП"),
                                                         QStringLiteral("В допуску"))}
                                             << true;
    QTest::newRow("event diagnostics 2 on") << QStringLiteral("#1#00 60 0C 03 00 82 00 1E 0F 0A 13 04 98 FF~")
                                            << Rows{row(evTime, QStringLiteral("Регістр вибору об\"єктів модулю МВТС-М"),
                                                        QStringLiteral("НЕСПРАВНІСТЬ"))}
                                            << true;
    QTest::newRow("event diagnostics 6 off") << QStringLiteral("#1#00 60 0C 03 00 06 00 1E 0F 0A 13 04 98 FF~")
                                             << Rows{row(evTime, QStringLiteral("Модуль МВІС"),
                                                         QStringLiteral("Відновлений"))}
                                             << true;
    QTest::newRow("event unknown kind") << QStringLiteral("#1#00 60 0C 09 00 00 00 1E 0F 0A 13 04 98 FF~")
                                        << Rows{row(evTime, QStringLiteral("<НЕВИЗНАЧЕНО>"), QStringLiteral("NVL"))}
                                        << true;
    // An event time inside the skipped daylight-saving hour prints as sent.
    QTest::newRow("event inside the spring-forward gap")
        << QStringLiteral("#1#00 60 0C 02 00 80 00 00 1E 03 1E 02 98 FF~")
        << Rows{row(QStringLiteral("31:03:24 03.30.00.000"), QStringLiteral("Старт пристрою"), QString())} << true;
    // An event frame without data gives a row whose text has no final dot, so it differs from
    // noData().
    QTest::newRow("event without data")
        << QStringLiteral("#1#00 60 0C 00 00 8B 00 1E 0F 0A 13 00 00 FF~")
        << Rows{row(QString(), QStringLiteral("ДАНІ ВІДСУТНІ"), QString())} << true;
    QTest::newRow("event frame too short") << QStringLiteral("#1#00 60 0C 00~")
                                           << Rows{row(QString(), QStringLiteral("ДАНІ ВІДСУТНІ"), QString())} << true;
    // An invalid event time gives no row and makes the answer fail.
    QTest::newRow("event invalid time") << QStringLiteral("#1#00 60 0C 00 00 8B 00 3C 0F 0A 13 04 98 FF~") << Rows{}
                                        << false;

    // malformed answers
    QTest::newRow("not hex") << QStringLiteral("#1#00 9G~") << Rows{} << false;
    QTest::newRow("second frame not hex keeps the first")
        << QStringLiteral("#1#00 60 03 00 00~zz~") << sync << false;
    QTest::newRow("controller not a number") << QStringLiteral("#x#00 60 03 00 00~") << Rows{} << false;
    QTest::newRow("controller without end") << QStringLiteral("#12") << Rows{} << false;
    QTest::newRow("lone hash") << QStringLiteral("#") << Rows{} << false;
}

void TstLiveRaw::controllerAnswer()
{
    QFETCH(QString, text);
    QFETCH(Rows, rows);
    QFETCH(bool, ok);
    const LiveAnswer a = ParseLiveAnswer(text, kNow);
    QVERIFY(a.controller);
    // The raw answer text is kept verbatim next to the decoded rows.
    QCOMPARE(a.rawText, text);
    QCOMPARE(describe(a.rows), describe(rows));
    QCOMPARE(a.ok(), ok);
}

void TstLiveRaw::controllerSettings()
{
    const LiveAnswer a = ParseLiveAnswer(QStringLiteral("#1#00 60 05 01 07 04 80 03 02 05 61 10 3F 00~"), kNow);
    QVERIFY(a.ok());
    // A settings frame gives ten rows in a fixed order, all stamped with kNow to minutes.
    const Rows expected{
        row(kNowMinutes, QStringLiteral("Тип контролеру КП"), QStringLiteral("КТМС-М")),
        row(kNowMinutes, QStringLiteral("Швидкість обміну по каналові"), QStringLiteral("7 = 1200 Бод")),
        row(kNowMinutes, QStringLiteral("Довжина \"лідера\" посилок "), QStringLiteral("20 млс. ")),
        row(kNowMinutes, QStringLiteral("Тип РК або радіостанції"),
            QStringLiteral("адаптер К1-232/К1-485 - зовнішній (радіо-) модем -ASCII")),
        row(kNowMinutes, QStringLiteral("Час перемикання РК "), QStringLiteral("3 сек. ")),
        row(kNowMinutes, QStringLiteral("Довжина часу сталої фільтру деренчання контактів датчиків ТС"),
            QStringLiteral("2 циклів обміну КТМС-КУКП ")),
        row(kNowMinutes, QStringLiteral("Час утримання команди ТелеКерування "),
            QStringLiteral("5 циклів обміну КТМС-КУКП ")),
        row(kNowMinutes, QStringLiteral("Конфігурація УКПМ"), QStringLiteral("МВТУ-2 ,МВТС-2 ,КУКП-2 або КУКП-3")),
        row(kNowMinutes, QStringLiteral("Корекція дільника таймеру"), QStringLiteral("Мінус 15 одиниць ")),
        row(kNowMinutes, QStringLiteral("Наявність архівів"),
            QStringLiteral("ТС-так, ТК-так, Рестарти-так, Діагностики-так, ТВ-так, ТВІ-так")),
    };
    QCOMPARE(describe(a.rows), describe(expected));

    // The second frame checks the alternate texts chosen for other byte values, row by row.
    const LiveAnswer z = ParseLiveAnswer(QStringLiteral("#1#00 60 05 00 00 00 00 00 00 00 00 0F 00 00~"), kNow);
    QCOMPARE(z.rows.size(), 10);
    QCOMPARE(z.rows.at(0).value, QStringLiteral("КТМС"));
    QCOMPARE(z.rows.at(1).value, QStringLiteral("0 = 50 Бод"));
    QCOMPARE(z.rows.at(3).value, QStringLiteral("Відсутній"));
    QCOMPARE(z.rows.at(7).value, QStringLiteral("МВТУ ,МВТС ,КУКП або КУКП-М"));
    QCOMPARE(z.rows.at(8).value, QStringLiteral("Плюс 15 одиниць"));
    QCOMPARE(z.rows.at(9).value, QStringLiteral("ТС-ні, ТК-ні, Рестарти-ні, Діагностика-ні, ТВ-ні, ТВІ-ні"));
}

void TstLiveRaw::signalNames()
{
    // The first number is written in five-digit upper-case hex (0x12345 gives 12345), and the last
    // two in two-digit hex (15 gives 0F, 8 gives 08).
    QCOMPARE(telemetryPattern(3, 1, 1), QStringLiteral("00003020000000101"));
    QCOMPARE(telesignalPattern(0x12345, 15, 8), QStringLiteral("12345010000000F08"));
    QCOMPARE(telecontrolPattern(1, 2, 3), QStringLiteral("00001C00000000203"));
    // A negative first number is not cut to five digits: -1 prints as FFFFFFFF, which makes the
    // pattern longer.
    QCOMPARE(telesignalPattern(-1, 255, 1), QStringLiteral("FFFFFFFF010000000FF01"));

    FakeNames names;
    names.hard.insert(QStringLiteral("00003020000000101"), QStringLiteral("Ua"));
    names.hard.insert(QStringLiteral("00001010000000204"), QStringLiteral("Q1"));
    names.tu.insert(QStringLiteral("00001C00000000203"), QStringLiteral("Q2 off"));

    // Every one of the eight items is looked up, with the item number in the last two pattern
    // digits (the eighth asks for ...108). Only item 1 matches, and its parameter gets "  (Ua)".
    LiveAnswer a = ParseLiveAnswer(QStringLiteral("#3#0010010A00140800000000000000000000000000~"), kNow, &names);
    QCOMPARE(a.rows.size(), 8);
    QCOMPARE(a.rows.at(0).parameter, QStringLiteral("Група №1. ТB №1  (Ua)"));
    QCOMPARE(a.rows.at(1).parameter, QStringLiteral("Група №1. ТB №2"));
    QCOMPARE(names.asked.size(), 8);
    QCOMPARE(names.asked.at(7), QStringLiteral("H:00003020000000108"));

    // Telesignal events are named through hard-signal lookups, and telecontrol events through
    // telecontrol lookups.
    a = ParseLiveAnswer(QStringLiteral("#1#00 60 0C 00 00 8B 00 1E 0F 0A 13 04 98 FF~"
                                       "00 60 0C 01 00 4A 00 1E 0F 0A 13 04 98 FF~"),
                        kNow, &names);
    QVERIFY(a.ok());
    QCOMPARE(a.rows.size(), 2);
    QCOMPARE(a.rows.at(0).parameter, QStringLiteral("ТС №12  (Q1)"));
    QCOMPARE(a.rows.at(1).parameter, QStringLiteral("ТУ №2/3  (Q2 off)"));

    // For LIKE, the hard pattern gets two '_' wildcards in front, and the telecontrol pattern gets
    // two in front and two behind.
    QCOMPARE(hardSignalNameSql(QStringLiteral("00003020000000101")),
             QStringLiteral("SELECT NAME FROM MAIN, HARD_TMA WHERE\nMAIN.TMA=HARD_TMA.TMA AND H_TMA LIKE "
                            "'__00003020000000101'"));
    QCOMPARE(telecontrolNameSql(QStringLiteral("00001C00000000203")),
             QStringLiteral("SELECT NAME FROM MAIN, TMA_TU WHERE\nMAIN.TMA=TMA_TU.TMA AND TU LIKE "
                            "'__00001C00000000203__'"));
}

void TstLiveRaw::statements()
{
    // The update text spans nine lines. It sets ERROR_ to -1 and binds the row through
    // :MY_ID_LIVE_RAW.
    const QStringList update = liveUpdateSql().split(QLatin1Char('\n'));
    QCOMPARE(update.size(), 9);
    QCOMPARE(update.at(3), QStringLiteral("ERROR_ = -1,"));
    QCOMPARE(update.at(8), QStringLiteral("WHERE ID_LIVE_RAW = :MY_ID_LIVE_RAW"));
    // SYSDATE arithmetic counts in days, so 10/(24*60) removes requests sent more than ten minutes
    // ago. The trailing blank is part of the expected text.
    QCOMPARE(livePurgeSql(), QStringLiteral("DELETE FROM C_LIVE_RAW WHERE SEND_DATE < SYSDATE-10/(24*60) "));
}

// QTEST_MAIN supplies main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TstLiveRaw)
#include "tst_liveraw.moc"
