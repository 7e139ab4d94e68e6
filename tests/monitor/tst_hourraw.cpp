// Hand correction of hourly values: statements, typed value, target time.
#include "monitor/hourraw.h"

#include <QtCore/QStringList>
#include <QtTest/QTest>

using namespace monitor;

class TstHourRaw : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statementLayout();
    void handValue_data();
    void handValue();
    void targetTime();
};

// The statement texts are pinned by the length of each line: energyKindsSql has seven lines,
// hourValueTargetSql nine and the insert two. Any changed column, condition or indentation
// therefore shows up as a width mismatch.
void TstHourRaw::statementLayout()
{
    QList<int> widths;
    for (const QString &line : energyKindsSql().split(QLatin1Char('\n')))
        widths << int(line.size());
    QCOMPARE(widths, (QList<int>{70, 70, 70, 70, 71, 68, 70}));
    // The F_WRITE_RAW filter must sit on its own line, after a tab and two blanks.
    QVERIFY(energyKindsSql().contains(QStringLiteral("\n\t  AND C_POINTS_PARAMETERS.F_WRITE_RAW='T'")));

    widths.clear();
    for (const QString &line : hourValueTargetSql().split(QLatin1Char('\n')))
        widths << int(line.size());
    QCOMPARE(widths, (QList<int>{97, 77, 77, 77, 77, 77, 77, 77, 77}));
    QCOMPARE(hourValueInsertSql().split(QLatin1Char('\n')).size(), 2);
}

// Only finite numbers with a point decimal are accepted; surrounding blanks are dropped and
// exponents are allowed. A comma, empty text, letters, inf, nan and 1e999 (which overflows a
// double) are all refused.
void TstHourRaw::handValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("decimal point") << QStringLiteral("12.5") << true << 12.5;
    QTest::newRow("negative") << QStringLiteral("-0.25") << true << -0.25;
    QTest::newRow("blanks around") << QStringLiteral(" 7 ") << true << 7.0;
    QTest::newRow("exponent") << QStringLiteral("1e3") << true << 1000.0;
    QTest::newRow("comma refused") << QStringLiteral("12,5") << false << 0.0;
    QTest::newRow("empty") << QString() << false << 0.0;
    QTest::newRow("text") << QStringLiteral("abc") << false << 0.0;
    QTest::newRow("inf") << QStringLiteral("inf") << false << 0.0;
    QTest::newRow("nan") << QStringLiteral("nan") << false << 0.0;
    QTest::newRow("overflow") << QStringLiteral("1e999") << false << 0.0;
}

void TstHourRaw::handValue()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    QString error;
    const std::optional<double> v = parseHandValue(text, &error);
    QCOMPARE(v.has_value(), ok);
    // An error text is set exactly when no value is returned.
    QCOMPARE(error.isEmpty(), ok);
    if (ok)
        QCOMPARE(*v, value);
}

// The date and time are joined as given, with no rounding, and 23:59:59 stays on the same day.
void TstHourRaw::targetTime()
{
    QCOMPARE(handValueTime(QDate(2024, 2, 3), QTime(13, 0)), QDateTime(QDate(2024, 2, 3), QTime(13, 0)));
    QCOMPARE(intervalPoint(QDate(2024, 2, 3), QTime(23, 59, 59)), QDateTime(QDate(2024, 2, 3), QTime(23, 59, 59)));
}

QTEST_MAIN(TstHourRaw)
#include "tst_hourraw.moc"
