/*
 * Unit tests for reading a signal's TMA code. They cover the class given by its leading characters
 * and kind number, the shape check, the panel pages each class shows and the hand-input right
 * required. They also cover the text listing quality flags and the search for the lowest free code
 * under a prefix. Each case passes a code string to a free function and compares the answer.
 */
#include "signals/signalclass.h"

#include <QtTest/QTest>

using namespace sig;

class TestSignalClass : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void classes_data();
    void classes();
    void wellFormed_data();
    void wellFormed();
    void layout();
    void handRights_data();
    void handRights();
    void quality_data();
    void quality();
    void normalSerial_data();
    void normalSerial();
    void wideSerial();
};

void TestSignalClass::classes_data()
{
    QTest::addColumn<QString>("tma");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("cls");
    // The kind takes part as well as the first character: kind 500 gives Transformer even though
    // the code starts with 1.
    QTest::newRow("discrete") << QStringLiteral("01001000") << 1 << int(SignalClass::Discrete);
    QTest::newRow("calculated") << QStringLiteral("81001000") << 80 << int(SignalClass::Calculated);
    QTest::newRow("transformer whatever digit") << QStringLiteral("11001000") << 500 << int(SignalClass::Transformer);
    QTest::newRow("state") << QStringLiteral("9A001000") << 906 << int(SignalClass::State);
    // An empty code or a non-digit first character gives Unknown.
    QTest::newRow("empty") << QString() << 1 << int(SignalClass::Unknown);
    QTest::newRow("letter") << QStringLiteral("X1001000") << 1 << int(SignalClass::Unknown);
}

void TestSignalClass::classes()
{
    QFETCH(QString, tma);
    QFETCH(int, kind);
    QFETCH(int, cls);
    QCOMPARE(int(classOfSignal(tma, kind)), cls);
}

void TestSignalClass::wellFormed_data()
{
    QTest::addColumn<QString>("tma");
    QTest::addColumn<bool>("ok");
    // A well-formed code has exactly eight characters, all decimal digits. The one exception is a
    // hex letter in second place when the first character is 9.
    QTest::newRow("digits") << QStringLiteral("12001005") << true;
    QTest::newRow("state hex second") << QStringLiteral("9F001005") << true;
    QTest::newRow("hex second not state") << QStringLiteral("8F001005") << false;
    QTest::newRow("hex elsewhere") << QStringLiteral("9000A005") << false;
    QTest::newRow("short") << QStringLiteral("1200100") << false;
    QTest::newRow("long") << QStringLiteral("120010050") << false;
}

void TestSignalClass::wellFormed()
{
    QFETCH(QString, tma);
    QFETCH(bool, ok);
    QCOMPARE(isWellFormedTma(tma), ok);
}

void TestSignalClass::layout()
{
    const PanelLayout calc = panelLayout(SignalClass::Calculated);
    // A calculated signal shows the formula and hardware pages and the hand-input button, but no
    // metrology page.
    QVERIFY(calc.formulaPage && !calc.metrologyPage && calc.hardwarePage && calc.handInputButton);
    const PanelLayout plain = panelLayout(SignalClass::Plain);
    QVERIFY(!plain.hardwarePage && !plain.handInputButton && !plain.archiveAndReactions && !plain.scaleArea);
    const PanelLayout trans = panelLayout(SignalClass::Transformer);
    QVERIFY(trans.transformerPage && !trans.hardwarePage && !trans.handInputButton && !trans.archiveAndReactions);
    QVERIFY(panelLayout(SignalClass::Averaged).averagingDepth);
    QVERIFY(panelLayout(SignalClass::Discrete).normalScheme);
    QVERIFY(!panelLayout(SignalClass::Measured).normalScheme);
    // In these rows the archive flags are editable for a code starting with 4, but not 3 or 5.
    QVERIFY(archiveFlagsEditable(QStringLiteral("41000000")));
    QVERIFY(!archiveFlagsEditable(QStringLiteral("31000000")));
    QVERIFY(!archiveFlagsEditable(QStringLiteral("51000000")));
    // The control point link page needs both kind 910 and a code starting with 9.
    QVERIFY(controlPointLinkPage(QStringLiteral("910"), QStringLiteral("91000000")));
    QVERIFY(!controlPointLinkPage(QStringLiteral("910"), QStringLiteral("81000000")));
    QVERIFY(!controlPointLinkPage(QStringLiteral("906"), QStringLiteral("91000000")));
}

void TestSignalClass::handRights_data()
{
    QTest::addColumn<QString>("tma");
    QTest::addColumn<int>("right");   // -1: never
    QTest::addColumn<bool>("offered");
    // By first character: 0 and 9 need right 11, 1, 5 and 8 need right 10, and 3 needs none. Hand
    // input is offered for all of them except 5.
    QTest::newRow("0") << QStringLiteral("01000000") << 11 << true;
    QTest::newRow("1") << QStringLiteral("11000000") << 10 << true;
    QTest::newRow("3") << QStringLiteral("31000000") << -1 << true;
    QTest::newRow("5") << QStringLiteral("51000000") << 10 << false;
    QTest::newRow("8") << QStringLiteral("81000000") << 10 << true;
    QTest::newRow("9") << QStringLiteral("91000000") << 11 << true;
}

void TestSignalClass::handRights()
{
    QFETCH(QString, tma);
    QFETCH(int, right);
    QFETCH(bool, offered);
    QCOMPARE(handInputRight(tma).value_or(-1), right);
    QCOMPARE(handInputOffered(tma), offered);
    // The predicate stands for the user's rights. The result follows the code's required right
    // alone, not handInputOffered: code 5 still passes with right 10, and code 3 is refused by
    // both predicates.
    QCOMPARE(mayApplyHandInput(tma, [](int r) { return r == 10; }), right == 10);
    QCOMPARE(mayApplyHandInput(tma, [](int r) { return r == 11; }), right == 11);
}

void TestSignalClass::quality_data()
{
    QTest::addColumn<quint32>("quality");
    QTest::addColumn<QString>("text");
    const QString head = QStringLiteral("Не достоверно:");
    // Zero quality gives an empty text. Otherwise the text starts with the header and each
    // recognised reason follows after "\n\r". The 0x200010 row shows one reason appended to the
    // previous line instead.
    QTest::newRow("reliable") << quint32(0) << QString();
    QTest::newRow("0x90") << quint32(0x90)
                          << head + QStringLiteral("\n\r") + QStringLiteral("Нет связи с КП") + QStringLiteral("\n\r")
                                 + QStringLiteral("Нет канала связи");
    QTest::newRow("0x200010") << quint32(0x200010)
                              << head + QStringLiteral("\n\r") + QStringLiteral("Нет связи с КП") + QStringLiteral(" Ручной ввод от КП.");
    QTest::newRow("overflow on own line")
        << quint32(0x10001) << head + QStringLiteral("\n\r") + QStringLiteral("Необновление") + QStringLiteral("\n\r")
                                   + QStringLiteral("Переполнение от КП.");
    // Unrecognised bits add nothing, so only the header remains.
    QTest::newRow("unknown bits ignored") << quint32(0x1000000) << head;
}

void TestSignalClass::quality()
{
    QFETCH(quint32, quality);
    QFETCH(QString, text);
    QCOMPARE(qualityText(quality), text);
}

void TestSignalClass::normalSerial_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("result");
    // A code is the prefix plus a three-digit serial. The lowest serial not already used is
    // returned, starting at 000.
    QTest::newRow("empty") << QStringList() << QStringLiteral("12001000");
    QTest::newRow("000 and 001") << QStringList{QStringLiteral("12001000"), QStringLiteral("12001001")}
                                 << QStringLiteral("12001002");
    QTest::newRow("lowest free") << QStringList{QStringLiteral("12001001")} << QStringLiteral("12001000");
    // Existing codes whose serial is not a number, or whose prefix differs, occupy no serial.
    QTest::newRow("not a number blocks nothing")
        << QStringList{QStringLiteral("1200100A"), QStringLiteral("12001X00")} << QStringLiteral("12001000");
    QTest::newRow("other prefix") << QStringList{QStringLiteral("12002000")} << QStringLiteral("12001000");
}

void TestSignalClass::normalSerial()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, result);
    QCOMPARE(lowestFreeNormalTma(QStringLiteral("12001"), existing).value_or(QString()), result);
}

void TestSignalClass::wideSerial()
{
    QStringList all;
    for (int i = 0; i < 1000; ++i)
        all << QStringLiteral("12001%1").arg(i, 3, 10, QLatin1Char('0'));
    QVERIFY(!lowestFreeNormalTma(QStringLiteral("12001"), all).has_value());
    // The wide search takes a two-character prefix and a six-digit serial, and finds the gap at
    // 000001.
    QCOMPARE(lowestFreeWideTma(QStringLiteral("12"), {QStringLiteral("12000000"), QStringLiteral("12000002")}).value(),
             QStringLiteral("12000001"));
}

QTEST_MAIN(TestSignalClass)
#include "tst_signalclass.moc"
