// Result codes, request states and the state window's range and labels.
#include "monitor/devicestate.h"
#include "monitor/resultcodes.h"

#include <QtTest/QTest>

using namespace monitor;

// Checks monitor's text, status, range and SQL-building helpers as plain functions, with no
// database or window.
class TstDeviceState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void resultTexts_data();
    void resultTexts();
    void liveStatus_data();
    void liveStatus();
    void liveness_data();
    void liveness();
    void dateLabel_data();
    void dateLabel();
    void rangeStepping();
    void historyStatement();
};

void TstDeviceState::resultTexts_data()
{
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QString>("ukrainian");
    QTest::addColumn<QString>("russian");
    QTest::addColumn<QString>("stateColumn");
    // Known codes are padded with spaces to 42 characters in the state column. "Успішно." has 8
    // characters, so 34 spaces follow.
    QTest::newRow("0") << qint64(0) << QStringLiteral("Успішно.") << QStringLiteral("Успешно.")
                       << QStringLiteral("Успішно.") + QString(34, QLatin1Char(' '));
    // Here 31 characters of text plus 11 spaces make 42.
    QTest::newRow("13") << qint64(13) << QStringLiteral("Відсутній зв^зок з сервером БД.")
                        << QStringLiteral("Отсутствует связь с сервером БД.")
                        << QStringLiteral("Відсутній зв^зок з сервером БД.") + QString(11, QLatin1Char(' '));
    // This text has 41 characters, so a single space pads it, and its letters are compared exactly
    // as given.
    QTest::newRow("22 mixed letters") << qint64(22) << QStringLiteral("Перевищення тайм-ауту t0(30 cек) IEC 104.")
                                      << QStringLiteral("Превышение тайм-ауту t0(30 cек) IEC-104.")
                                      << QStringLiteral("Перевищення тайм-ауту t0(30 cек) IEC 104. ");
    // Here 22 characters plus 20 spaces make 42.
    QTest::newRow("27 last") << qint64(27) << QStringLiteral("Невідомий код помилки.")
                             << QStringLiteral("Неизвестный код ошибки.")
                             << QStringLiteral("Невідомий код помилки.") + QString(20, QLatin1Char(' '));
    // Codes outside the table have no texts, and the state column shows the bare number without
    // padding.
    QTest::newRow("28 outside") << qint64(28) << QString() << QString() << QStringLiteral("28");
    QTest::newRow("-1 outside") << qint64(-1) << QString() << QString() << QStringLiteral("-1");
}

void TstDeviceState::resultTexts()
{
    QFETCH(qint64, code);
    QFETCH(QString, ukrainian);
    QFETCH(QString, russian);
    QFETCH(QString, stateColumn);
    QCOMPARE(resultTextUkrainian(code), ukrainian);
    QCOMPARE(resultTextRussian(code), russian);
    QCOMPARE(stateQualityText(code), stateColumn);
    // The 42-character width is checked only for codes that isResultCode accepts, since the
    // numbers in the outside rows are shorter.
    if (isResultCode(code))
        QCOMPARE(stateQualityText(code).size(), 42);
}

void TstDeviceState::liveStatus_data()
{
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("waiting");
    QTest::addColumn<int>("icon");
    // Among these rows only -1 and -2 mean the request is still waiting, and each has its own
    // icon. Codes -3 to -6 are failures of the request itself.
    QTest::newRow("-1") << qint64(-1) << QStringLiteral("Поиск сервера обмена.") << true << int(LiveIcon::Waiting);
    QTest::newRow("-2") << qint64(-2) << QStringLiteral("Команда на обработке.") << true << int(LiveIcon::InProgress);
    QTest::newRow("-3") << qint64(-3) << QStringLiteral("Отказ (Переполнение очереди).") << false
                        << int(LiveIcon::Failure);
    QTest::newRow("-4") << qint64(-4) << QStringLiteral("Отсутствует процесс обработки задания.") << false
                        << int(LiveIcon::Failure);
    QTest::newRow("-5") << qint64(-5) << QStringLiteral("Превышен интервал ожидания в очереди.") << false
                        << int(LiveIcon::Failure);
    QTest::newRow("-6") << qint64(-6) << QStringLiteral("Прервано пользователем.") << false << int(LiveIcon::Failure);
    // Codes with no text, such as -7 and 31, share one fallback text and the failure icon.
    QTest::newRow("-7") << qint64(-7) << QStringLiteral("Неможливий код помилка!") << false << int(LiveIcon::Failure);
    // Zero is the only success here. Positive codes such as 27 show the same Russian text that
    // resultTextRussian gives.
    QTest::newRow("0") << qint64(0) << QStringLiteral("Успешно.") << false << int(LiveIcon::Success);
    QTest::newRow("4") << qint64(4) << QStringLiteral("Устройство не отвечает.") << false << int(LiveIcon::Failure);
    QTest::newRow("27") << qint64(27) << QStringLiteral("Неизвестный код ошибки.") << false << int(LiveIcon::Failure);
    QTest::newRow("31") << qint64(31) << QStringLiteral("Неможливий код помилка!") << false << int(LiveIcon::Failure);
}

void TstDeviceState::liveStatus()
{
    QFETCH(qint64, code);
    QFETCH(QString, text);
    QFETCH(bool, waiting);
    QFETCH(int, icon);
    QCOMPARE(liveStatusText(code), text);
    QCOMPARE(liveStatusWaiting(code), waiting);
    QCOMPARE(int(liveStatusIcon(code)), icon);
}

void TstDeviceState::liveness_data()
{
    QTest::addColumn<bool>("hasRow");
    QTest::addColumn<double>("delta");
    QTest::addColumn<QString>("label");
    const QString running = QStringLiteral("Программа обмена со счетчиками в работе.");
    // Without a row there is no label.
    QTest::newRow("no row") << false << 0.0 << QString();
    QTest::newRow("fresh") << true << 0.0 << running;
    // Up to 10 seconds, the boundary included, the exchange counts as running.
    QTest::newRow("exactly 10 s") << true << 10.0 << running;
    // Above 10 seconds, the label gives the last time as dd.MM.yyyy hh:mm:ss.
    QTest::newRow("10.5 s") << true << 10.5 << QStringLiteral("Обмен остановилcя 01.02.2024 03:04:05.");
    // A negative delta also counts as running.
    QTest::newRow("clock ahead") << true << -30.0 << running;
}

void TstDeviceState::liveness()
{
    QFETCH(bool, hasRow);
    QFETCH(double, delta);
    QFETCH(QString, label);
    const QDateTime last(QDate(2024, 2, 1), QTime(3, 4, 5));
    QCOMPARE(livenessLabel(hasRow ? std::optional<double>(delta) : std::nullopt, last), label);
    // The initial label names devices, while the running label above names counters.
    QCOMPARE(initialLivenessLabel(), QStringLiteral("Программа обмена с устройствами в работе."));
}

void TstDeviceState::dateLabel_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("label");
    // The month is in the genitive with a capital, the day has two digits, and the year is
    // followed by "г.".
    QTest::newRow("january") << QDate(2024, 1, 5) << QStringLiteral("На 05 Января 2024г.");
    QTest::newRow("march") << QDate(2023, 3, 15) << QStringLiteral("На 15 Марта 2023г.");
    QTest::newRow("december") << QDate(2021, 12, 31) << QStringLiteral("На 31 Декабря 2021г.");
}

void TstDeviceState::dateLabel()
{
    QFETCH(QDate, date);
    QFETCH(QString, label);
    QCOMPARE(stateDateLabel(date), label);
}

void TstDeviceState::rangeStepping()
{
    const QDate today(2024, 3, 10);
    StateRange range(today);
    // one day: the inner buttons do nothing
    QVERIFY(!range.startLater());
    QVERIFY(!range.endEarlier());
    QCOMPARE(range.start(), today);
    QCOMPARE(range.end(), today);
    // the whole end day up to 00:00:00 of the next day
    QCOMPARE(range.dateBegin(), QDateTime(today, QTime(0, 0)));
    QCOMPARE(range.dateEnd(), QDateTime(today.addDays(1), QTime(0, 0)));

    // outer buttons widen without limit, into the future too
    range.startEarlier();
    range.startEarlier();
    range.endLater();
    // After two steps back and one forward, the range runs from 8 to 11 March.
    QCOMPARE(range.start(), today.addDays(-2));
    QCOMPARE(range.end(), today.addDays(1));

    QVERIFY(range.startLater());
    QVERIFY(range.endEarlier());
    // Each inner step moves one day and returns true, here to 9 and 10 March.
    QCOMPARE(range.start(), today.addDays(-1));
    QCOMPARE(range.end(), today);
    // This step brings the start to 10 March, equal to the end, so the two inner steps that follow
    // both return false.
    QVERIFY(range.startLater());
    QVERIFY(!range.startLater());
    QVERIFY(!range.endEarlier());
    QCOMPARE(range.start(), today);
}

void TstDeviceState::historyStatement()
{
    const QString base = stateHistoryBaseSql();
    QVERIFY(base.startsWith(QStringLiteral(" SELECT NAME C_NAME, C_POINTS_STAT.*")));
    // The padding spaces after the parameter are part of the statement and are compared exactly.
    QVERIFY(base.contains(QStringLiteral("PAR_DATE_TIME<=:DATEEND        ")));
    // Without a point, the base is followed by CRLF and the order clause.
    QCOMPARE(stateHistorySql(std::nullopt), base + QStringLiteral("\r\n") + stateHistoryOrderSql());
    // A point id adds a line that compares ID_POINT with the id as a quoted string, followed by
    // ordering by time descending and then by ID_PC.
    QCOMPARE(stateHistorySql(42), base + QStringLiteral("\r\nAND C_POINTS_COUNTS.ID_POINT='42'\r\n")
                                      + QStringLiteral(" ORDER BY C_POINTS_STAT.PAR_DATE_TIME DESC, C_POINTS_COUNTS.ID_PC"));
    // Five parts after splitting means exactly four newline characters.
    QCOMPARE(stateLastExchangeSql().split(QLatin1Char('\n')).size(), 5);
}

QTEST_MAIN(TstDeviceState)
#include "tst_devicestate.moc"
