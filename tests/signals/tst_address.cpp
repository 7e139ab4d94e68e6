/*
 * Tests the helpers that turn a device's signal address string into editable fields and back. The
 * usual path is prepareAddress for a blank or length-checked string, decodeAddress into
 * AddressFields, edits to those fields, then encodeAddress or regenerateAddress to rebuild the
 * string and addressForField to derive the field text. The protocol comes from the device's real
 * type, and the IEC and controller type lists supply numbered text entries. The decimal/hex twin
 * converters and the key filters cover the paired numeric inputs.
 */
#include "signals/address.h"

#include <QtTest/QTest>

using namespace sig;

class TestAddress : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void protocols();
    void typeLists();
    void prepare_data();
    void prepare();
    void iecInput();
    void encode_data();
    void encode();
    void roundTrip_data();
    void roundTrip();
    void decodeGarbage();
    void regenerate();
    void twins_data();
    void twins();
    void keys();
};

void TestAddress::protocols()
{
    // Real types 101 and 1011 both map to IEC, 3 to Modbus and 7 to the controller; 5 has no
    // address protocol.
    QCOMPARE(protocolForRealType(101), AddressProtocol::Iec);
    QCOMPARE(protocolForRealType(1011), AddressProtocol::Iec);
    QCOMPARE(protocolForRealType(3), AddressProtocol::Modbus);
    QCOMPARE(protocolForRealType(7), AddressProtocol::Controller);
    QCOMPARE(protocolForRealType(5), AddressProtocol::None);
}

void TestAddress::typeLists()
{
    // The 47 entries split into 10 command types and 37 others, as the two filtered lists below
    // show.
    QCOMPARE(iecTypeEntries().size(), 47);
    const TypeEntry &first = iecTypeEntries().first();
    QCOMPARE(first.number, 1);
    // Entry text begins with the number in parentheses padded to a fixed width: "(11)" is followed
    // by two spaces to make a six-character prefix.
    QCOMPARE(first.text, QStringLiteral("(1)   M_SP_NA_1 \"") + QStringLiteral("Одноэлементная информация") + QStringLiteral("\""));
    QCOMPARE(iecTypeEntries().at(10).text.left(6), QStringLiteral("(11)  "));
    // Index 21 holds type 30, and that entry ends with a semicolon after its closing quote.
    QVERIFY(iecTypeEntries().at(21).text.endsWith(QLatin1String("\";")));   // type 30
    QCOMPARE(iecTypeEntries().at(21).number, 30);
    // Numbers past the decimal range are written in "($..)" hex form, 0xA7 as "($A7)".
    QCOMPARE(iecTypeEntries().last().number, 0xA7);
    QVERIFY(iecTypeEntries().last().text.startsWith(QStringLiteral("($A7) RTU ")));
    const QList<TypeEntry> commands = iecTypeList(true);
    QCOMPARE(commands.size(), 10);
    for (const TypeEntry &e : commands)
        QVERIFY(isIecCommandType(e.number));
    QCOMPARE(iecTypeList(false).size(), 37);
    // typeEntryNumber reads the parenthesised number, hex after '$': "$C0" gives 192; text with no
    // number gives -1.
    QCOMPARE(typeEntryNumber(QStringLiteral("($C0)   Телеуправление")), 192);
    QCOMPARE(typeEntryNumber(QStringLiteral("no number")), -1);
    QCOMPARE(controllerTypeEntries().size(), 4);
}

void TestAddress::prepare_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("telecontrol");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("message");
    // Empty input becomes a template of 19 zeros; empty telecontrol becomes '3' followed by 20
    // zeros.
    QTest::newRow("empty input") << QString() << false << QStringLiteral("0000000000000000000") << false;
    QTest::newRow("empty telecontrol") << QString() << true << QStringLiteral("300000000000000000000") << false;
    QTest::newRow("input kept") << QStringLiteral("1201234501000100000") << false
                                << QStringLiteral("1201234501000100000") << false;
    // An accepted telecontrol address gets '3' put in front; an accepted input address is kept as
    // given.
    QTest::newRow("telecontrol 24") << QStringLiteral("012345070000000101020304") << true
                                    << QStringLiteral("3012345070000000101020304") << false;
    // A wrong length returns the blank template for that kind together with the byte-count
    // message.
    QTest::newRow("telecontrol 19 refused") << QStringLiteral("0123450700000001010") << true
                                            << QStringLiteral("300000000000000000000") << true;
    QTest::newRow("input 20 refused") << QStringLiteral("01234507000000010101") << false
                                      << QStringLiteral("0000000000000000000") << true;
}

void TestAddress::prepare()
{
    QFETCH(QString, address);
    QFETCH(bool, telecontrol);
    QFETCH(QString, text);
    QFETCH(bool, message);
    const PreparedAddress p = prepareAddress(address, telecontrol);
    QCOMPARE(p.text, text);
    // An accepted address carries an empty message.
    QCOMPARE(p.message, message ? QStringLiteral("Неверное количество байт в адресе!") : QString());
}

void TestAddress::iecInput()
{
    // new input address; IEC device 74565, service 2, type 13, ASDU 1, object 100
    const PreparedAddress p = prepareAddress(QString(), false);
    // Decoding the blank template gives the fields to edit; the TMA text is passed for the
    // controller's input type.
    AddressFields f = decodeAddress(p.text, false, QStringLiteral("11001000"));
    f.service = 2;
    f.device = 74565;
    f.iec.type = 13;
    f.iec.asdu = 1;
    f.iec.objectAddress = 100;
    // The result keeps the template's leading '0', then service 2, device 74565 as hex 12345, type
    // 13 as 0D, ASDU 1 as 0001 and object 100 as 000064.
    const QString s = regenerateAddress(p.text, AddressProtocol::Iec, f, false, false).value();
    QCOMPARE(s, QStringLiteral("0") + QStringLiteral("2") + QStringLiteral("12345") + QStringLiteral("0D")
                    + QStringLiteral("0001") + QStringLiteral("000064"));
    QCOMPARE(s.size(), InputAddressLength);
    // For an input address addressForField returns the string unchanged.
    QCOMPARE(addressForField(s, false), s);
}

void TestAddress::encode_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<bool>("telecontrol");
    QTest::addColumn<bool>("relay");
    QTest::addColumn<QString>("expected");

    // Every row encodes the same field set built below, so only the protocol and the two flags
    // change the output.
    QTest::newRow("iec select long pulse") << int(AddressProtocol::Iec) << true << false
                                           << QStringLiteral("3F0ABCD2D00010000FF88");
    QTest::newRow("modbus input") << int(AddressProtocol::Modbus) << false << false
                                  << QStringLiteral("0F0ABCD001234050A24");
    QTest::newRow("modbus telecontrol") << int(AddressProtocol::Modbus) << true << false
                                        << QStringLiteral("3F0ABCD001234050A2401");
    QTest::newRow("controller input") << int(AddressProtocol::Controller) << false << false
                                      << QStringLiteral("0F0ABCD02012C000B0C");
    QTest::newRow("controller telecontrol") << int(AddressProtocol::Controller) << true << false
                                            << QStringLiteral("3F0ABCD02012C000B0C00");
    // With relay set, the controller string also carries the control point and the two
    // intermediate points.
    QTest::newRow("controller relay two points") << int(AddressProtocol::Controller) << true << true
                                                 << QStringLiteral("3F0ABCD02012C230B0C2A0102");
}

void TestAddress::encode()
{
    QFETCH(int, protocol);
    QFETCH(bool, telecontrol);
    QFETCH(bool, relay);
    QFETCH(QString, expected);
    AddressFields f;
    // The kind becomes the first character of the string.
    f.kind = telecontrol ? QLatin1Char('3') : QLatin1Char('0');
    f.service = 0x1F;                 // only the low 4 bits survive
    f.device = 0xF0ABCD;              // 20 bits
    f.iec = {45, 0x10001, 0xFF, 1, 2};    // S/E "Выбор", QU "Длинный импульс" -> 88
    f.modbus = {0x1234, 5, 10, 2, 20, 1};  // data length 20 is stored as 4
    f.controller.type = 2;
    f.controller.pulseTime = 300;
    f.controller.channel = 11;
    f.controller.group = 12;
    f.controller.intermediateCount = 2;
    f.controller.direction = 3;
    f.controller.controlPointAddress = 42;
    f.controller.intermediate1 = 1;
    f.controller.intermediate2 = 2;
    // Service 0x1F keeps its low digit F and device 0xF0ABCD keeps its low 20 bits 0ABCD, so every
    // expected string starts with the kind, F, then 0ABCD.
    const QString s = encodeAddress(AddressProtocol(protocol), f, telecontrol, relay);
    QCOMPARE(s, expected);
    // For telecontrol the field text is the string without its leading kind character.
    if (telecontrol)
        QCOMPARE(addressForField(s, true), expected.mid(1));
}

void TestAddress::roundTrip_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<bool>("telecontrol");
    QTest::addColumn<bool>("relay");
    QTest::addColumn<QString>("address");
    // Each string must survive decode then encode character for character, so a field the decoder
    // drops or limits shows up as a mismatch.
    QTest::newRow("iec input") << int(AddressProtocol::Iec) << false << false << QStringLiteral("0312345240FFFABCDEF");
    QTest::newRow("iec command") << int(AddressProtocol::Iec) << true << false << QStringLiteral("33123452D000100012380");
    QTest::newRow("iec command qu") << int(AddressProtocol::Iec) << true << false << QStringLiteral("33123452D00010001238C");
    QTest::newRow("modbus") << int(AddressProtocol::Modbus) << false << false << QStringLiteral("0A000070000FF01FEFF");
    QTest::newRow("modbus tc") << int(AddressProtocol::Modbus) << true << false << QStringLiteral("3A000070000FF01FEFF01");
    QTest::newRow("controller") << int(AddressProtocol::Controller) << false << false << QStringLiteral("1000001020000003F3F");
    // The three relay rows differ in the intermediate-point count 0, 1 and 2, and each point adds
    // two characters.
    QTest::newRow("relay none") << int(AddressProtocol::Controller) << true << true << QStringLiteral("3000001C001F4013F0104");
    QTest::newRow("relay one") << int(AddressProtocol::Controller) << true << true << QStringLiteral("3000001C001F4113F01043F");
    QTest::newRow("relay two") << int(AddressProtocol::Controller) << true << true << QStringLiteral("3000001C001F4213F0104010A");
}

void TestAddress::roundTrip()
{
    QFETCH(int, protocol);
    QFETCH(bool, telecontrol);
    QFETCH(bool, relay);
    QFETCH(QString, address);
    // the controller's input type comes from the TMA's first character
    const AddressFields f = decodeAddress(address, telecontrol, QStringLiteral("11001000"));
    QCOMPARE(encodeAddress(AddressProtocol(protocol), f, telecontrol, relay), address);
}

void TestAddress::decodeGarbage()
{
    // Text that is not hex decodes to zeros and IEC type -1, while the kind is still taken from
    // the first character.
    const AddressFields f = decodeAddress(QStringLiteral("3xyz"), true, QString());
    QCOMPARE(f.kind, QLatin1Char('3'));
    QCOMPARE(f.service, 0);
    QCOMPARE(f.device, 0u);
    QCOMPARE(f.iec.type, -1);
    // Values past the editors' ranges come back limited: count 2, direction 3, first intermediate
    // point 63.
    const AddressFields g = decodeAddress(QStringLiteral("3000001C001F4FF13F0104FFFF"), true, QString());
    QCOMPARE(g.controller.intermediateCount, 2);   // spin box range 0..2
    QCOMPARE(g.controller.direction, 3);
    QCOMPARE(g.controller.intermediate1, 63);
    // The TMA's first character sets the controller type: '0' gives 1, '2' gives 3 and '8' gives
    // -1.
    const AddressFields h = decodeAddress(QStringLiteral("0+1 -----"), false, QStringLiteral("01"));
    QCOMPARE(h.service, 0);
    QCOMPARE(h.controller.type, 1);
    QCOMPARE(decodeAddress(QString(), false, QStringLiteral("2")).controller.type, 3);
    QCOMPARE(decodeAddress(QString(), false, QStringLiteral("8")).controller.type, -1);
}

void TestAddress::regenerate()
{
    AddressFields f;
    f.device = 1;
    // without a device page the string stays as it was
    QVERIFY(!regenerateAddress(QStringLiteral("0000000000000000000"), AddressProtocol::None, f, false, false));
    // an empty result field is left alone
    QVERIFY(!regenerateAddress(QString(), AddressProtocol::Iec, f, false, false));
    // the first character of the result is kept
    QCOMPARE(regenerateAddress(QStringLiteral("1000000000000000000"), AddressProtocol::Iec, f, false, false).value(),
             QStringLiteral("1000001000000000000"));
}

void TestAddress::twins_data()
{
    QTest::addColumn<bool>("fromHex");
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("twin");
    // Decimal input mirrors into upper-case hex.
    QTest::newRow("dec") << false << QStringLiteral("255") << QStringLiteral("255") << QStringLiteral("FF");
    // Empty input stays empty on both sides.
    QTest::newRow("dec empty") << false << QString() << QString() << QString();
    // Text that does not parse resets both sides to "0"; in hex a minus sign is refused the same
    // way.
    QTest::newRow("dec bad") << false << QStringLiteral("12a") << QStringLiteral("0") << QStringLiteral("0");
    // FFFFFF converts to 16777215.
    QTest::newRow("hex") << true << QStringLiteral("FFFFFF") << QStringLiteral("FFFFFF") << QStringLiteral("16777215");
    QTest::newRow("hex bad") << true << QStringLiteral("G1") << QStringLiteral("0") << QStringLiteral("0");
    QTest::newRow("hex sign") << true << QStringLiteral("-1") << QStringLiteral("0") << QStringLiteral("0");
}

void TestAddress::twins()
{
    QFETCH(bool, fromHex);
    QFETCH(QString, in);
    QFETCH(QString, source);
    QFETCH(QString, twin);
    const TwinUpdate u = fromHex ? twinFromHex(in) : twinFromDecimal(in);
    QCOMPARE(u.source, source);
    QCOMPARE(u.twin, twin);
}

void TestAddress::keys()
{
    QVERIFY(decimalKeyAccepted(QLatin1Char('7')));
    // Backspace is let through along with the digits.
    QVERIFY(decimalKeyAccepted(QLatin1Char('\b')));
    QVERIFY(!decimalKeyAccepted(QLatin1Char('A')));
    // Hex keys come back upper-cased; a non-hex key gives an empty optional.
    QCOMPARE(hexKeyAccepted(QLatin1Char('c')).value(), QLatin1Char('C'));
    QCOMPARE(hexKeyAccepted(QLatin1Char('F')).value(), QLatin1Char('F'));
    QVERIFY(!hexKeyAccepted(QLatin1Char('g')).has_value());
    // Ten twin limit entries are expected.
    QCOMPARE(twinLimits().size(), 10);
}

QTEST_MAIN(TestAddress)
#include "tst_address.moc"
