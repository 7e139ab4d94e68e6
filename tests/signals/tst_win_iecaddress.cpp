// The address window on the demo installation: composing an address for a
// device of each protocol through the window's fields, "Установить" and its
// completeness rule, decoding an address back into the same fields,
// telecontrol qualifiers, wrong lengths, and the panel's "..." buttons.

#include "signals/address.h"
#include "signals/win_iecaddress.h"
#include "signals/win_tmaprop.h"
#include "support/demodb.h"

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

using namespace sig;

// Fails the current test at once, with the fixture's own error text, when the demo database could
// not be opened.
#define REQUIRE_DEMO(f) QVERIFY2((f).ok(), qPrintable((f).error()))

namespace {

// Returns the "png" folder under the working directory and creates it first if it is absent, so
// each screenshot save has a place to land.
QString pngDir()
{
    const QString dir = QDir::current().filePath(QStringLiteral("png"));
    QDir().mkpath(dir);
    return dir;
}

} // namespace

class TestWinIecAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void composeAndDecode_data();
    void composeAndDecode();
    void telecontrolQualifier();
    void lengthsAndNoDevice();
    void panelButtons();
};

void TestWinIecAddress::composeAndDecode_data()
{
    // realType is the C_COUNTS real type used to pick a device, and png is the suffix of the
    // screenshot file.
    QTest::addColumn<int>("realType");
    QTest::addColumn<QString>("png");
    QTest::newRow("IEC 60870-5-101") << 101 << "iec";
    QTest::newRow("MODBUS") << 3 << "modbus";
    QTest::newRow("controller") << 7 << "controller";
}

void TestWinIecAddress::composeAndDecode()
{
    QFETCH(int, realType);
    QFETCH(QString, png);
    DemoDb f;
    REQUIRE_DEMO(f);
    // Takes the lowest device id of the given real type that has at least one row in
    // C_POINTS_COUNTS, so the chosen device is linked to points.
    const qint64 device = f.scalar(QStringLiteral("SELECT MIN(C.ID_COUNT) FROM C_COUNTS C, C_POINTS_COUNTS L "
                                                  "WHERE L.ID_COUNT = C.ID_COUNT AND C.ID_COUNT_REAL_TYPE = %1")
                                       .arg(realType))
                              .toLongLong();
    QVERIFY(device > 0);
    const QString tma = f.scalar("SELECT MIN(TMA) FROM MAIN WHERE TMA LIKE '1%'").toString();
    TfIECAddress w;
    w.resize(980, 600);
    w.setCaptionLine(QStringLiteral("Ток.  ПС.  Ток фазы A."));
    // An empty, non-telecontrol address starts as 19 zeros, and Установить stays disabled until
    // the address is complete.
    w.PrepareAddress(QString(), false, tma);
    QCOMPARE(w.resultText(), QStringLiteral("0000000000000000000"));
    QVERIFY(!w.BSet->isEnabled());
    QVERIFY(w.selectDevice(device));
    w.EdService->setText("2");

    AddressFields expected;
    expected.service = 2;
    expected.device = quint32(device);
    // The expected protocol comes from the real type alone, and the window must show the tab for
    // the same protocol.
    AddressProtocol protocol = protocolForRealType(realType);
    QCOMPARE(w.visibleProtocol(), protocol);
    switch (protocol) {
    case AddressProtocol::Iec:
        QVERIFY(!w.pcProtocols->isTabVisible(w.pcProtocols->indexOf(w.tsModbus)));
        w.CBIecType->setCurrentIndex(w.CBIecType->findData(13));
        w.Asdu.dec->setText("1");
        w.Ioa.dec->clear();
        // The decimal and hex fields of a pair follow each other both ways, so clearing one
        // empties the other.
        QCOMPARE(w.Ioa.hex->text(), QString());
        QVERIFY(!w.BSet->isEnabled()); // the object address is empty
        w.Ioa.hex->setText("64");
        // Hex "64" is 6·16+4 = 100 in decimal.
        QCOMPARE(w.Ioa.dec->text(), QStringLiteral("100"));
        expected.iec.type = 13;
        expected.iec.asdu = 1;
        expected.iec.objectAddress = 100;
        break;
    case AddressProtocol::Modbus:
        w.Register.dec->setText("40001");
        // 40001 decimal is 0x9C41.
        QCOMPARE(w.Register.hex->text(), QStringLiteral("9C41"));
        w.TimeOffset.dec->setText("4");
        w.DataOffset.dec->setText("10");
        w.TimeLength.dec->setText("6");
        w.DataLength.hex->clear();
        QVERIFY(!w.BSet->isEnabled());   // the data length is empty
        w.DataLength.dec->setText("20"); // only its low four bits survive
        expected.modbus = ModbusFields{40001, 4, 10, 6, 20, 0};
        break;
    case AddressProtocol::Controller:
        QVERIFY(w.CBTarvelType->isEnabled());
        QCOMPARE(w.CBTarvelType->currentData().toInt(), 2); // from the TMA's class
        w.Channel.dec->clear();
        QVERIFY(!w.BSet->isEnabled()); // the channel is empty
        w.Channel.dec->setText("5");
        w.Group.hex->setText("1a");
        // Hex input is shown in upper case, and 0x1A is the 26 expected in the group field.
        QCOMPARE(w.Group.hex->text(), QStringLiteral("1A"));
        expected.controller.type = 2;
        expected.controller.channel = 5;
        expected.controller.group = 26;
        break;
    case AddressProtocol::None:
        QFAIL("no protocol");
    }
    // encodeAddress is the reference, and the window's live text must match it exactly once every
    // required field is filled.
    const QString text = encodeAddress(protocol, expected, false);
    QCOMPARE(w.resultText(), text);
    QVERIFY(w.BSet->isEnabled());
    if (protocol == AddressProtocol::Iec)
        QCOMPARE(text, QStringLiteral("02%1").arg(device, 5, 16, QLatin1Char('0')).toUpper() + "0D0001000064");
    if (protocol == AddressProtocol::Modbus)
        QCOMPARE(text.right(2), QStringLiteral("64"));
    w.show();
    QVERIFY(w.grab().save(QDir(pngDir()).filePath("address_" + png + ".png")));
    w.BSet->click();
    // Установить accepts the dialog, and Result() then returns the composed text.
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(w.Result(), text);

    // decoding the address fills the same fields back
    TfIECAddress back;
    // A second window decodes the text it was given and fills the same fields, with the same TMA
    // and telecontrol flag.
    back.PrepareAddress(text, false, tma);
    QCOMPARE(back.visibleProtocol(), protocol);
    QCOMPARE(back.EdService->text(), QStringLiteral("2"));
    QCOMPARE(back.resultText(), text);
    // Decoding alone does not enable Установить, even though the loaded address is complete.
    QVERIFY(!back.BSet->isEnabled());
    switch (protocol) {
    case AddressProtocol::Iec:
        QCOMPARE(back.CBIecType->currentData().toInt(), 13);
        QCOMPARE(back.Ioa.dec->text(), QStringLiteral("100"));
        QCOMPARE(back.Asdu.dec->text(), QStringLiteral("1"));
        break;
    case AddressProtocol::Modbus:
        QCOMPARE(back.Register.dec->text(), QStringLiteral("40001"));
        QCOMPARE(back.DataOffset.dec->text(), QStringLiteral("10"));
        // Only the low four bits of 20 (binary 10100) are kept, which is binary 0100, so the
        // length decodes as 4.
        QCOMPARE(back.DataLength.dec->text(), QStringLiteral("4"));
        break;
    default:
        QCOMPARE(back.Channel.dec->text(), QStringLiteral("5"));
        QCOMPARE(back.Group.dec->text(), QStringLiteral("26"));
        break;
    }
    // No message box may appear anywhere along the compose and decode path.
    QVERIFY(f.prompts.shown.isEmpty());
}

void TestWinIecAddress::telecontrolQualifier()
{
    DemoDb f;
    REQUIRE_DEMO(f);
    const qint64 device = f.scalar("SELECT MIN(C.ID_COUNT) FROM C_COUNTS C, C_POINTS_COUNTS L "
                                   "WHERE L.ID_COUNT = C.ID_COUNT AND C.ID_COUNT_REAL_TYPE = 101")
                              .toLongLong();
    // Uses the lowest TMA starting with '0' as the signal.
    const QString tma = f.scalar("SELECT MIN(TMA) FROM MAIN WHERE TMA LIKE '0%'").toString();
    TfIECAddress w;
    w.PrepareAddress(QString(), true, tma);
    // A telecontrol address is "3" followed by 20 zeros, 21 characters in all, where the plain
    // form has 19.
    QCOMPARE(w.resultText(), QStringLiteral("300000000000000000000"));
    // The qualifier group is shown for telecontrol addresses.
    QVERIFY(!w.GBSE->isHidden());
    // only command types are offered
    for (int i = 0; i < w.CBIecType->count(); ++i)
        QVERIFY(isIecCommandType(w.CBIecType->itemData(i).toInt()));
    QVERIFY(w.selectDevice(device));
    w.EdService->setText("1");
    w.CBIecType->setCurrentIndex(w.CBIecType->findData(45));
    w.Asdu.dec->setText("3");
    w.Ioa.dec->setText("7");
    w.RGSE->button(1)->click(); // "Выбор"
    w.RGQU->button(2)->click(); // "Длинный импульс"
    // The two qualifier choices change the tail of the string, and the length stays 21.
    QVERIFY(w.resultText().endsWith("88"));
    QCOMPARE(w.resultText().size(), 21);
    QVERIFY(w.BSet->isEnabled());
    w.BSet->click();
    // Result() drops the leading '3' that resultText() shows.
    QCOMPARE(w.Result(), w.resultText().mid(1));
    // and back, given without its '3'
    TfIECAddress back;
    // Decoding the shortened result must bring back both qualifier choices and the full
    // 21-character text.
    back.PrepareAddress(w.Result(), true, tma);
    QCOMPARE(back.RGSE->checkedId(), 1);
    QCOMPARE(back.RGQU->checkedId(), 2);
    QCOMPARE(back.resultText(), w.resultText());
}

void TestWinIecAddress::lengthsAndNoDevice()
{
    DemoDb f;
    REQUIRE_DEMO(f);
    TfIECAddress w;
    // Telecontrol input is accepted at 24 characters, and resultText() gets the leading '3'.
    w.PrepareAddress(QString(24, QLatin1Char('1')), true, "01000000"); // 24 characters: accepted
    QVERIFY(f.prompts.shown.isEmpty());
    QCOMPARE(w.resultText(), "3" + QString(24, QLatin1Char('1')));
    // A 19-character telecontrol address is rejected with one message, and the window resets to
    // the empty 21-character form.
    w.PrepareAddress(QString(19, QLatin1Char('1')), true, "01000000"); // too short for telecontrol
    QCOMPARE(f.prompts.shown.size(), 1);
    QCOMPARE(f.prompts.shown.first().text, QStringLiteral("Неверное количество байт в адресе!"));
    QCOMPARE(w.resultText(), QStringLiteral("300000000000000000000"));
    // no device selected: changes leave the string alone
    w.PrepareAddress(QString(), false, "10000000");
    QVERIFY(!w.LbNoDevice->isHidden());
    w.EdService->setText("3");
    w.Asdu.dec->setText("12");
    QCOMPARE(w.resultText(), QStringLiteral("0000000000000000000"));
    QVERIFY(!w.BSet->isEnabled());
    // The field pairs still stay in step without a device, so decimal 12 still shows as hex "C".
    QCOMPARE(w.Asdu.hex->text(), QStringLiteral("C"));
}

void TestWinIecAddress::panelButtons()
{
    DemoDb f;
    REQUIRE_DEMO(f);
    const QString tma = f.scalar("SELECT MIN(TMA) FROM HARD_TMA").toString();
    // The stored hardware address of that TMA is what the panel should show and what the window
    // should receive.
    const QString hard = f.scalar("SELECT H_TMA FROM HARD_TMA WHERE TMA = '" + tma + "'").toString();
    TTMAProp p;
    p.LoadLookups();
    QVERIFY(p.LoadSignal(tma, 1));
    QCOMPARE(p.EdHardAddr->text(), hard);
    QVERIFY(p.BHardAddr->isEnabled());
    QString seen, caption;
    // The zero timer is queued before the click, so it fires while the click is still running and
    // can drive the open window through IECAddressWindow().
    QTimer::singleShot(0, [&] {
        TfIECAddress *w = IECAddressWindow();
        seen = w->resultText();
        caption = w->LbCaption->text();
        w->EdService->setText("5");
        w->BSet->click();
    });
    p.BHardAddr->click();
    QCOMPARE(seen, hard);
    // The caption ends with the signal's name followed by a period.
    QVERIFY(caption.endsWith(p.EdName->text() + "."));
    // The service occupies the first two characters, so service 5 puts '5' at index 1, and
    // everything from index 2 on is unchanged.
    QCOMPARE(p.EdHardAddr->text().mid(1, 1), QStringLiteral("5"));
    QCOMPARE(p.EdHardAddr->text().mid(2), hard.mid(2));
    // nothing is written by the window
    QCOMPARE(f.scalar("SELECT H_TMA FROM HARD_TMA WHERE TMA = '" + tma + "'").toString(), hard);
    // The window is reached through IECAddressWindow() and is deleted here so the test does not
    // leave it behind.
    delete IECAddressWindow();
}

QTEST_MAIN(TestWinIecAddress)
#include "tst_win_iecaddress.moc"
