// Decoding of device event journals.
#include "monitor/eventjournal.h"

#include <QtTest/QTest>

using namespace monitor;

namespace {

// One row of the event table; the same code may appear in several rows.
struct Entry {
    qint64 code;
    QString event;
    QString detail;
};

// A few entries of the device event table, in table order.
const QList<Entry> kTable{
    {10752, QStringLiteral("Измерение Старт"), QString()},
    {11008, QStringLiteral("Конец измерений"), QString()},
    {11008, QStringLiteral("Измерение Стоп"), QString()},
    {11776, QStringLiteral("Конец сохранения текущих данных"), QStringLiteral("24 часовое сохранение")},
    {12800, QStringLiteral("Удачная коммуникация"), QStringLiteral("Другой обмен")},
    {12801, QStringLiteral("Удачная коммуникация"), QStringLiteral("Утилита обмена")},
};

// Scans kTable in order and stops at the first match, so a repeated code gives its first event. On
// no match it writes nothing to event or detail and returns false.
bool lookup(qint64 code, QString *event, QString *detail)
{
    for (const Entry &e : kTable)
        if (e.code == code) {
            *event = e.event;
            *detail = e.detail;
            return true;
        }
    return false;
}

} // namespace

class TstEventJournal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rows_data();
    void rows();
    void texts();
    void deviceTable();
};

// Unknown codes are shown as upper-case hex in parentheses, with no description.
void TstEventJournal::rows_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("exclude");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("description");
    QTest::newRow("known") << 12801.0 << true << true << QStringLiteral("Удачная коммуникация")
                           << QStringLiteral("Утилита обмена");
    // 11008 appears twice in kTable, and the first row's event is used.
    QTest::newRow("first entry wins") << 11008.0 << false << true << QStringLiteral("Конец измерений") << QString();
    QTest::newRow("unknown 0x1234") << double(0x1234) << false << true << QStringLiteral("(1234)") << QString();
    // Short codes are padded to four hex digits, so 10 gives "(000A)".
    QTest::newRow("unknown small") << 10.0 << false << true << QStringLiteral("(000A)") << QString();
    // Longer codes keep all their digits, five here.
    QTest::newRow("unknown wide") << double(0x12345) << false << true << QStringLiteral("(12345)") << QString();
    // -1 is shown as its 32-bit two's complement.
    QTest::newRow("negative") << -1.0 << false << true << QStringLiteral("(FFFFFFFF)") << QString();
    // The value is first rounded to a code, so 12800.4 becomes 12800.
    QTest::newRow("float value rounded") << 12800.4 << false << true << QStringLiteral("Удачная коммуникация")
                                         << QStringLiteral("Другой обмен");
    // With exclude set, 0x3200 (12800) and 0x2E00 (11776) yield no row, while the neighbouring
    // 0x3201 is still shown.
    QTest::newRow("0x3200 hidden") << double(0x3200) << true << false << QString() << QString();
    QTest::newRow("0x2E00 hidden") << double(0x2E00) << true << false << QString() << QString();
    QTest::newRow("0x3200 shown without filter") << double(0x3200) << false << true
                                                 << QStringLiteral("Удачная коммуникация")
                                                 << QStringLiteral("Другой обмен");
    QTest::newRow("0x3201 stays") << double(0x3201) << true << true << QStringLiteral("Удачная коммуникация")
                                  << QStringLiteral("Утилита обмена");
}

void TstEventJournal::rows()
{
    QFETCH(double, value);
    QFETCH(bool, exclude);
    QFETCH(bool, shown);
    QFETCH(QString, event);
    QFETCH(QString, description);
    const QDateTime when(QDate(2024, 4, 1), QTime(23, 59, 59));
    // A hidden row comes back as std::nullopt. A shown row carries its time as dd.MM.yyyy
    // hh:mm:ss.
    const std::optional<JournalRow> row = decodeJournalRow(when, value, exclude, lookup);
    QCOMPARE(row.has_value(), shown);
    if (row) {
        QCOMPARE(row->time, QStringLiteral("01.04.2024 23:59:59"));
        QCOMPARE(row->event, event);
        QCOMPARE(row->description, description);
    }
}

void TstEventJournal::texts()
{
    QCOMPARE(journalCaption(QStringLiteral("ТП-1")), QStringLiteral("Журнал. ТП-1"));
    // The title has two spaces between name and date and ends with a space.
    QCOMPARE(journalTitle(QStringLiteral("ТП-1"), QStringLiteral("01 Апреля 2024г.")),
             QStringLiteral("Журнал событий. ТП-1  01 Апреля 2024г. "));
    // The subtitle separates time and executor with seven spaces and ends with a carriage return.
    QCOMPARE(journalPrintSubtitle(QDateTime(QDate(2024, 4, 1), QTime(8, 0)), QStringLiteral("Иванов")),
             QStringLiteral("01.04.2024 08:00:00       Исполнитель: Иванов\r"));
    QVERIFY(journalSql().contains(QStringLiteral("AND C_HOUR_RAW.PAR_DATE_TIME < :END_DATE_ + 1\n")));
    // A NaN value gives code 0.
    QCOMPARE(journalCode(std::nan("")), 0);
}

void TstEventJournal::deviceTable()
{
    // deviceEventLookup gives the built-in device table, which decodeJournalRow takes in place of
    // the local lookup.
    const EventLookup table = deviceEventLookup();
    const QDateTime when(QDate(2024, 4, 1), QTime(0, 0));
    // 0x2B00 is 11008, which the built-in table also maps to "Конец измерений".
    std::optional<JournalRow> row = decodeJournalRow(when, double(0x2B00), false, table);
    QVERIFY(row);
    QCOMPARE(row->event, QStringLiteral("Конец измерений"));
    // A code given in decimal is decoded the same way, and 5914 has both an event and a detail.
    row = decodeJournalRow(when, 5914, false, table);
    QCOMPARE(row->event, QStringLiteral("Проявление не фатальной ошибки"));
    QCOMPARE(row->description, QStringLiteral("Реверс тока фаза 1"));
    row = decodeJournalRow(when, double(0x1234), false, table);
    QCOMPARE(row->event, QStringLiteral("(1234)"));
    QCOMPARE(row->description, QString());
    // The exclude rule gives the same result with the built-in table as with kTable.
    QVERIFY(!decodeJournalRow(when, double(0x3200), true, table));
    QCOMPARE(decodeJournalRow(when, double(0x3201), true, table)->description, QStringLiteral("Утилита обмена"));
}

QTEST_MAIN(TstEventJournal)
#include "tst_eventjournal.moc"
