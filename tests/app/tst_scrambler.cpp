// Password scrambling of vexu.ini and USER_PSW.PWD.

#include "app/scrambler.h"
#include "platform/ini/cp1251.h"

#include <QtTest/QTest>

// Qt Test fixture where each *_data slot fills a table of rows, and QTest runs the slot of the
// same name without the suffix once per row.
class TestScrambler : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scramble_data();
    void scramble();
    void roundTripEveryLastCharacter();
    void specialWord_data();
    void specialWord();
    void hexToInt_data();
    void hexToInt();
    void conversionErrors_data();
    void conversionErrors();
};

void TestScrambler::scramble_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("scrambled");
    QTest::newRow("empty") << QString() << QString();
    // seed = code of 'A' as four digits, then the one scrambled byte:
    // state = 0x41 * 0x08088405 + 1 = 0x0A298546 (mod 2^32), top byte 0x0A, 0x41 ^ 0x0A = 0x4B.
    QTest::newRow("one char") << QStringLiteral("A") << QStringLiteral("00414B");
    // Cyrillic letters are scrambled as their Windows-1251 bytes ('ь' = 0xFC).
    QTest::newRow("cyrillic seed") << QStringLiteral("пароль") << QString();
}

void TestScrambler::scramble()
{
    QFETCH(QString, password);
    QFETCH(QString, scrambled);
    const QString s = ScramblePassword(password);
    // Four seed digits plus two hex digits per character: "A" gives 4 + 2 * 1 = 6 characters,
    // which matches "00414B".
    QCOMPARE(s.size(), password.isEmpty() ? 0 : 4 + 2 * password.size());
    // Rows with an empty expected value check only length, case and round trip.
    if (!scrambled.isEmpty())
        QCOMPARE(s, scrambled);
    // The seed is the code of the last character, so "пароль" ending in 'ь' (0xFC) starts with
    // "00FC".
    if (password == QStringLiteral("пароль"))
        QCOMPARE(s.left(4), QStringLiteral("00FC"));
    // Output must use only upper-case hex digits.
    QCOMPARE(s, s.toUpper());
    if (!password.isEmpty())
        QCOMPARE(DescramblePassword(s), password);
}

void TestScrambler::roundTripEveryLastCharacter()
{
    // Every character of the code page (byte 0 to 255) as the last one,
    // after a prefix of mixed Latin and Cyrillic letters.
    for (int b = 0; b < 256; ++b) {
        // Decoding byte b gives the character whose Windows-1251 code is b, so the seed digits
        // must spell b.
        const QString last = ini::decodeCp1251(QByteArray(1, char(b)));
        const QString p = QStringLiteral("Ab1Жя") + last;
        const QString s = ScramblePassword(p);
        // For b = 0xFC, arg with width 4 in base 16 padded with '0' gives "00fc", and toUpper
        // makes "00FC".
        QCOMPARE(s.left(4), QStringLiteral("%1").arg(b, 4, 16, QLatin1Char('0')).toUpper());
        QCOMPARE(DescramblePassword(s), p);
    }
}

void TestScrambler::specialWord_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("lower") << QStringLiteral("bluegrape");
    QTest::newRow("mixed") << QStringLiteral("BlueGrape");
    QTest::newRow("upper") << QStringLiteral("BLUEGRAPE");
}

void TestScrambler::specialWord()
{
    QFETCH(QString, text);
    // Every letter case of this word descrambles to the same upper-case text.
    QCOMPARE(DescramblePassword(text), QStringLiteral("BLUEGRAPE"));
}

void TestScrambler::hexToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("value");
    QTest::newRow("zero") << QStringLiteral("0000") << 0u;
    QTest::newRow("upper") << QStringLiteral("00FC") << 0xFCu;
    // Lower-case digits and fewer than four digits are both accepted.
    QTest::newRow("lower") << QStringLiteral("ab") << 0xABu;
    // Eight digits fill the whole 32-bit result.
    QTest::newRow("eight digits") << QStringLiteral("DeadBeef") << 0xDEADBEEFu;
}

void TestScrambler::hexToInt()
{
    QFETCH(QString, text);
    QFETCH(quint32, value);
    QCOMPARE(HexToInt(text), value);
}

void TestScrambler::conversionErrors_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    // %1 receives the exact text that failed to convert.
    const QString pattern = QStringLiteral("Ошибка в ходе преобразования шестнадцатеричного числа %1 в целое число.");
    QTest::newRow("empty") << QString() << pattern.arg(QString());
    // An invalid seed is reported as the four characters of the seed alone.
    QTest::newRow("bad seed") << QStringLiteral("12G4AB") << pattern.arg(QStringLiteral("12G4"));
    // Text shorter than four characters is reported whole.
    QTest::newRow("short seed") << QStringLiteral("xy") << pattern.arg(QStringLiteral("xy"));
    // The seed is valid here, so the failing two-digit pair is the one reported.
    QTest::newRow("bad pair") << QStringLiteral("0041Z1") << pattern.arg(QStringLiteral("Z1"));
    // A leading space fails the four-character seed.
    QTest::newRow("blank") << QStringLiteral(" 041") << pattern.arg(QStringLiteral(" 041"));
}

void TestScrambler::conversionErrors()
{
    QFETCH(QString, password);
    QFETCH(QString, message);
    try {
        DescramblePassword(password);
        // Reached only if descrambling returned without throwing.
        QFAIL("no conversion error");
    } catch (const EConvertError &e) {
        QCOMPARE(e.message, message);
    }
}

QTEST_MAIN(TestScrambler)
#include "tst_scrambler.moc"
