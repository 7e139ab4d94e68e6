/*
 * Tests the parameter strings stored for polling ports. These cover token helpers that cut text at
 * a separator or read a leading hex number, the choice of editor by port type, and the serial,
 * TCP/IP and modem settings that parse a '~'-separated string into fields and build it back.
 * Data-driven slots take one row at a time, with col<T> reading extra columns without QFETCH.
 * Round-trip tests build a string, parse it into a fresh object and require the same fields and
 * text. Parse tests start from a used object to show which fields a short or failed parse leaves
 * alone.
 */
#include "comm/portparams.h"

#include <QtTest/QTest>

using namespace comm;

namespace {

// The value of a column of the current test row.
template <typename T>
T col(const char *name)
{
    // QTest::qData returns the current row's column as an untyped pointer for the given type id,
    // so T must be the exact type the column was added with.
    return *static_cast<T *>(QTest::qData(name, qMetaTypeId<T>()));
}

// A dialog that was used before: parsing must only touch what it reads.
TcpPortSettings usedTcpDialog()
{
    TcpPortSettings t;
    t.readTimeout = 500;
    t.host = QStringLiteral("10.1.1.1");
    t.port = 999;
    t.mainLocal = QStringLiteral("10.2.2.2");
    t.reserveLocal = QStringLiteral("10.3.3.3");
    return t;
}

} // namespace

class TestPortParams : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ExtractToken returns the text before the first separator and leaves the source holding what
    // follows that separator. With no separator, an empty source or an empty separator, it returns
    // an empty token and leaves the source unchanged.
    void extractToken_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("rest");
        QTest::newRow("first field") << "3~9600~8" << "~" << "3" << "9600~8";
        QTest::newRow("empty field") << "~9600" << "~" << "" << "9600";
        QTest::newRow("last separator") << "1~" << "~" << "1" << "";
        // Only the first separator is consumed, so the second '~' stays at the front of the rest.
        QTest::newRow("doubled separator") << "a~~b" << "~" << "a" << "~b";
        QTest::newRow("no separator keeps source") << "9600" << "~" << "" << "9600";
        QTest::newRow("empty source") << "" << "~" << "" << "";
        QTest::newRow("longer separator") << "ab::cd::e" << "::" << "ab" << "cd::e";
        QTest::newRow("empty separator") << "a~b" << "" << "" << "a~b";
        QTest::newRow("cyrillic text") << "Порт 1~x" << "~" << "Порт 1" << "x";
        QTest::newRow("blank separator") << "78 OK" << " " << "78" << "OK";
    }
    void extractToken()
    {
        QFETCH(QString, source);
        QFETCH(QString, separator);
        QString s = source;
        // The source is copied first because the call shortens it in place.
        QCOMPARE(ExtractToken(s, separator), col<QString>("token"));
        QTEST(s, "rest");
    }

    // The rows show ExtractHexNumber cutting a token at the first blank and reading the trimmed
    // token as hex. The token and that one blank are removed even when the token is no number and
    // -1 is returned. Without any blank, nothing is cut.
    void extractHexNumber_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("rest");
        // 78 hex is 120, the default time-out that appears in the modem strings.
        QTest::newRow("connect time-out") << "78 CONNECT" << 120 << "CONNECT";
        QTest::newRow("sent command") << "0 ATH$" << 0 << "ATH$";
        QTest::newRow("lower case") << "1f x" << 31 << "x";
        QTest::newRow("upper case") << "FFFF x" << 65535 << "x";
        QTest::newRow("leading zeros") << "0078 x" << 120 << "x";
        QTest::newRow("only the first blank goes") << "78  OK" << 120 << " OK";
        QTest::newRow("text keeps its blanks") << "0 at d$" << 0 << "at d$";
        // A tab is not the separator, so it stays in the token and is trimmed away before reading.
        QTest::newRow("tab trimmed") << "\t78 OK" << 120 << "OK";
        // A leading blank ends an empty token at once, giving -1 and leaving the rest after that
        // blank.
        QTest::newRow("blank first: empty text") << " 78 OK" << -1 << "78 OK";
        QTest::newRow("not hex: source still cut") << "G1 x" << -1 << "x";
        QTest::newRow("sign is not hex") << "-1 x" << -1 << "x";
        QTest::newRow("prefix is not hex") << "0x10 x" << -1 << "x";
        QTest::newRow("largest") << "7FFFFFFF x" << 2147483647 << "x";
        // 80000000 hex is 2^31, one past the int range, so it is refused like a non-number.
        QTest::newRow("overflow") << "80000000 x" << -1 << "x";
        QTest::newRow("no blank: unchanged") << "78" << -1 << "78";
        QTest::newRow("empty") << "" << -1 << "";
        QTest::newRow("blank only") << " " << -1 << "";
    }
    void extractHexNumber()
    {
        QFETCH(QString, source);
        QString s = source;
        QCOMPARE(ExtractHexNumber(s), col<int>("number"));
        QTEST(s, "rest");
    }

    // Types 1 and 2 get the serial editor, types 4, 6 and 7 the TCP editor, and the other types
    // tested get none. Of the TCP types only 4 demands a host, and of those checked only type 2
    // runs a modem dialogue.
    void portEditors()
    {
        QCOMPARE(editorForPortType(0), PortEditor::None);
        QCOMPARE(editorForPortType(1), PortEditor::Serial);
        QCOMPARE(editorForPortType(2), PortEditor::Serial);
        QCOMPARE(editorForPortType(3), PortEditor::None);
        QCOMPARE(editorForPortType(4), PortEditor::Tcp);
        QCOMPARE(editorForPortType(5), PortEditor::None);
        QCOMPARE(editorForPortType(6), PortEditor::Tcp);
        QCOMPARE(editorForPortType(7), PortEditor::Tcp);
        QCOMPARE(editorForPortType(8), PortEditor::None);
        QVERIFY(hostRequiredForPortType(4));
        QVERIFY(!hostRequiredForPortType(6) && !hostRequiredForPortType(7));
        QVERIFY(portTypeHasModemDialogue(2));
        QVERIFY(!portTypeHasModemDialogue(1) && !portTypeHasModemDialogue(4));
    }

    // ------------------------------------------------------------ serial
    void serialParse_data()
    {
        // A serial string has seven '~' fields: port, baud rate, data bits, parity letter, stop
        // bits, software handshake and hardware handshake. A field that is missing, not a number
        // or out of range takes its parse default from 1~9600~8~N~2~0~0.
        QTest::addColumn<QString>("param");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("rate");       // -1: no option selected
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("parity");
        QTest::addColumn<int>("stop");
        QTest::addColumn<int>("sw");
        QTest::addColumn<int>("hw");
        QTest::addColumn<QString>("built");
        QTest::newRow("all fields") << "5~57600~7~O~2~1~1" << 5 << 57600 << 7 << "O" << 2 << 1 << 1
                                    << "5~57600~7~O~2~1~1";
        QTest::newRow("example") << "3~9600~8~N~0~0~0" << 3 << 9600 << 8 << "N" << 0 << 0 << 0
                                 << "3~9600~8~N~0~0~0";
        QTest::newRow("empty: defaults") << "" << 1 << 9600 << 8 << "N" << 2 << 0 << 0 << "1~9600~8~N~2~0~0";
        QTest::newRow("rate 56000") << "1~56000~8~E~0~0~0" << 1 << 56000 << 8 << "E" << 0 << 0 << 0
                                    << "1~56000~8~E~0~0~0";
        QTest::newRow("rate 115200") << "1~115200~8~M~1~0~0" << 1 << 115200 << 8 << "M" << 1 << 0 << 0
                                     << "1~115200~8~M~1~0~0";
        // 12345 is not in the rate table, so no rate is selected and the index is -1, yet building
        // writes 9600 in its place. Six data bits and parity S are kept.
        QTest::newRow("unknown rate selects none") << "2~12345~6~S~0~0~0" << 2 << -1 << 6 << "S" << 0 << 0 << 0
                                                   << "2~9600~6~S~0~0~0";
        QTest::newRow("not numbers: defaults") << "x~abc~y~Q~z~w~v" << 1 << 9600 << 8 << "N" << 2 << 0 << 0
                                               << "1~9600~8~N~2~0~0";
        QTest::newRow("empty fields") << "~~~~~~" << 1 << 9600 << 8 << "N" << 2 << 0 << 0 << "1~9600~8~N~2~0~0";
        QTest::newRow("parity: first letter") << "1~9600~8~Even~0~0~0" << 1 << 9600 << 8 << "E" << 0 << 0 << 0
                                              << "1~9600~8~E~0~0~0";
        // Parity comes from the field's first letter, which must be a capital from the parity
        // letters; a lower-case o falls back to N.
        QTest::newRow("parity: capital only") << "1~9600~8~o~0~0~0" << 1 << 9600 << 8 << "N" << 0 << 0 << 0
                                              << "1~9600~8~N~0~0~0";
        // Only the first character of the last field is read, so 12 becomes a hardware handshake
        // of 1.
        QTest::newRow("last field: first character") << "4~4800~5~N~0~1~12" << 4 << 4800 << 5 << "N" << 0 << 1
                                                     << 1 << "4~4800~5~N~0~1~1";
        QTest::newRow("trailing separator") << "5~57600~7~O~2~1~1~" << 5 << 57600 << 7 << "O" << 2 << 1 << 1
                                            << "5~57600~7~O~2~1~1";
        QTest::newRow("extra field ignored") << "5~57600~7~O~2~1~1~9" << 5 << 57600 << 7 << "O" << 2 << 1 << 1
                                             << "5~57600~7~O~2~1~1";
        // Without its separator a field is not read; the seventh field takes
        // the first character of whatever is left.
        QTest::newRow("six fields: last read as hw") << "5~57600~7~O~2~1" << 5 << 57600 << 7 << "O" << 2 << 0
                                                     << 1 << "5~57600~7~O~2~0~1";
        QTest::newRow("single field not read") << "5" << 1 << 9600 << 8 << "N" << 2 << 0 << 0
                                               << "1~9600~8~N~2~0~0";
        // With its separator the port 5 is read, and each field after it takes its default.
        QTest::newRow("single field with separator") << "5~" << 5 << 9600 << 8 << "N" << 2 << 0 << 0
                                                     << "5~9600~8~N~2~0~0";
        // The seventh field is empty, so the 1 after the extra separator is never reached and the
        // hardware handshake stays 0.
        QTest::newRow("empty hw with separator after") << "1~9600~8~N~0~0~~1" << 1 << 9600 << 8 << "N" << 0 << 0
                                                       << 0 << "1~9600~8~N~0~0~0";
        QTest::newRow("port 255") << "255~9600~8~N~0~0~0" << 255 << 9600 << 8 << "N" << 0 << 0 << 0
                                  << "255~9600~8~N~0~0~0";
        // Port numbers run from 1 to 255; both 0 and 256 fall back to 1.
        QTest::newRow("port 0 out of range") << "0~9600~8~N~0~0~0" << 1 << 9600 << 8 << "N" << 0 << 0 << 0
                                             << "1~9600~8~N~0~0~0";
        QTest::newRow("port 256 out of range") << "256~9600~8~N~0~0~0" << 1 << 9600 << 8 << "N" << 0 << 0 << 0
                                               << "1~9600~8~N~0~0~0";
        // Each value past its range falls back to its own default: 9 data bits to 8, stop 3 to 2,
        // and handshakes 2 and 5 to 0. Port 7 and rate 300 are kept.
        QTest::newRow("values out of range") << "7~300~9~N~3~2~5" << 7 << 300 << 8 << "N" << 2 << 0 << 0
                                             << "7~300~8~N~2~0~0";
        // Blanks make a number unreadable: ' 5' defaults the port to 1, and '9600 ' falls back to
        // the default rate, which is also 9600.
        QTest::newRow("blank in number") << " 5~9600 ~8~N~0~0~0" << 1 << 9600 << 8 << "N" << 0 << 0 << 0
                                         << "1~9600~8~N~0~0~0";
    }
    void serialParse()
    {
        QFETCH(QString, param);
        QFETCH(int, rate);
        SerialPortSettings s;
        s.ParsePortParam(param);
        QTEST(s.portNumber, "port");
        if (rate < 0)
            QCOMPARE(s.rateIndex, -1);
        else
            QCOMPARE(s.baudRate(), rate);
        // dataBitsIndex counts from 5 data bits, so index 3 means 8 bits.
        QTEST(s.dataBitsIndex + 5, "bits");
        // parityIndex indexes kParityLetters, and that letter is compared as a one-character
        // string.
        QCOMPARE(QString(QLatin1Char(kParityLetters[size_t(s.parityIndex)])), col<QString>("parity"));
        QTEST(s.stopBitsIndex, "stop");
        QTEST(s.swHandshakeIndex, "sw");
        QTEST(s.hwHandshakeIndex, "hw");
        QTEST(s.BuildPortParam(), "built");
    }

    void serialParseResetsEverything()
    {
        // A dialog left with other values opens a new string with its own
        // values or the defaults, never with what was left.
        SerialPortSettings s;
        s.ParsePortParam(QStringLiteral("9~300~5~S~1~1~1"));
        s.ParsePortParam(QString());
        QCOMPARE(s.BuildPortParam(), QStringLiteral("1~9600~8~N~2~0~0"));
    }

    // With no rate or parity selected, building falls back to 9600 and N. The other fields write
    // what a new object holds: 8 data bits and zeros.
    void serialBuildWithoutSelection()
    {
        SerialPortSettings s;
        s.portNumber = 12;
        s.rateIndex = -1;
        s.parityIndex = -1;
        QCOMPARE(s.BuildPortParam(), QStringLiteral("12~9600~8~N~0~0~0"));
    }

    // Tries every combination of seven port numbers of one to three digits, 13 rates, 4 data-bit,
    // 5 parity and 3 stop-bit choices, and 2 by 2 handshakes. Each is built, parsed into a new
    // object and rebuilt, and the 21840 cases must all keep both fields and text.
    void serialRoundTripEveryOption()
    {
        int checked = 0;
        for (int port : {1, 2, 9, 10, 99, 100, 255})
            for (int rate = 0; rate < int(kBaudRates.size()); ++rate)
                for (int bits = 0; bits < 4; ++bits)
                    for (int parity = 0; parity < 5; ++parity)
                        for (int stop = 0; stop < 3; ++stop)
                            for (int sw = 0; sw < 2; ++sw)
                                for (int hw = 0; hw < 2; ++hw) {
                                    SerialPortSettings a{port, rate, bits, parity, stop, sw, hw};
                                    const QString text = a.BuildPortParam();
                                    SerialPortSettings b;
                                    b.ParsePortParam(text);
                                    // QFAIL reports the string that failed, so one mismatch among
                                    // thousands can be identified.
                                    if (!(a == b))
                                        QFAIL(qPrintable(text));
                                    if (b.BuildPortParam() != text)
                                        QFAIL(qPrintable(text));
                                    ++checked;
                                }
        QCOMPARE(checked, 7 * 13 * 4 * 5 * 3 * 2 * 2);
    }

    // Rate captions may carry leading blanks, as '  56000' does with two. Trimmed, each caption
    // reads back as the rate at its index.
    void serialCaptions()
    {
        const QStringList rates = rateCaptions();
        QCOMPARE(rates.size(), int(kBaudRates.size()));
        for (int i = 0; i < rates.size(); ++i)
            QCOMPARE(rates.at(i).trimmed().toInt(), kBaudRates[size_t(i)]);
        QCOMPARE(rates.at(10), QStringLiteral("  56000"));
        QCOMPARE(rates.at(12), QStringLiteral("115200"));
        QCOMPARE(dataBitsCaptions().size(), 4);
        QCOMPARE(parityCaptions().size(), int(kParityLetters.size()));
        QCOMPARE(stopBitsCaptions().size(), 3);
    }

    void portList_data()
    {
        QTest::addColumn<QString>("valueName");
        QTest::addColumn<QString>("portName");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("label");
        QTest::newRow("one digit") << "\\Device\\Serial0" << "COM3" << "3=COM 3 : Serial0" << 3 << "COM 3 : Serial0";
        QTest::newRow("two digits") << "\\Device\\Serial1" << "COM12" << "12=COM12 : Serial1" << 12
                                    << "COM12 : Serial1";
        QTest::newRow("three digits") << "\\Device\\VCP0" << "COM123" << "123=COM123 : VCP0" << 123
                                      << "COM123 : VCP0";
        QTest::newRow("deeper path") << "\\Device\\USB\\Port1" << "COM4" << "4=COM 4 : USB\\Port1" << 4
                                     << "COM 4 : USB\\Port1";
        QTest::newRow("not a COM name") << "\\Device\\X" << "LPT" << "=COM   : X" << -1 << "COM   : X";
    }
    void portList()
    {
        QFETCH(QString, item);
        QCOMPARE(portListItem({col<QString>("valueName"), col<QString>("portName")}), item);
        // The number is read back from before the '=' and the label from after it.
        QTEST(portListItemNumber(item), "number");
        QTEST(portListItemLabel(item), "label");
    }

    // portListIndexOf finds the item whose leading number matches, or -1 when none does. Every
    // port the system reports must yield an item numbered 1 or more.
    void portListSelection()
    {
        const QStringList items{QStringLiteral("1=COM 1 : Serial0"), QStringLiteral("3=COM 3 : Serial1"),
                                QStringLiteral("12=COM12 : Serial2")};
        QCOMPARE(portListIndexOf(items, 3), 1);
        QCOMPARE(portListIndexOf(items, 12), 2);
        QCOMPARE(portListIndexOf(items, 2), -1);
        for (const SerialPortEntry &e : systemSerialPorts())
            QVERIFY(portListItemNumber(portListItem(e)) >= 1);
    }

    // ------------------------------------------------------------ TCP/IP
    void tcpParse_data()
    {
        // A TCP string is read as time-out~host~port, optionally followed by the main and reserve
        // local addresses. In the rows both time-out and port reach 80000; the time-out must be at
        // least 1, while port 0 is accepted.
        QTest::addColumn<QString>("param");
        QTest::addColumn<bool>("required");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("mainLocal");
        QTest::addColumn<QString>("reserveLocal");
        QTest::addColumn<bool>("valid");
        QTest::newRow("three fields") << "77~192.168.1.1~2404" << true << 77 << "192.168.1.1" << 2404 << "" << ""
                                      << true;
        QTest::newRow("five fields") << "100~10.0.0.1~502~10.0.0.2~10.0.0.3" << true << 100 << "10.0.0.1" << 502
                                     << "10.0.0.2" << "10.0.0.3" << true;
        // A lone fourth field sets the main local address, and the reserve is cleared from its
        // used value.
        QTest::newRow("four fields") << "5~10.0.0.1~502~10.0.0.2" << false << 5 << "10.0.0.1" << 502
                                     << "10.0.0.2" << "" << true;
        QTest::newRow("trailing separator") << "77~1.2.3.4~2404~" << true << 77 << "1.2.3.4" << 2404 << "" << ""
                                            << true;
        // An empty host is taken from the string either way; only validation rejects it, and only
        // when the port type requires a host.
        QTest::newRow("kind 4 empty host") << "77~~2404" << true << 77 << "" << 2404 << "" << "" << false;
        QTest::newRow("kind 6 empty host") << "77~~2404" << false << 77 << "" << 2404 << "" << "" << true;
        QTest::newRow("limits") << "80000~1.1.1.1~80000" << true << 80000 << "1.1.1.1" << 80000 << "" << ""
                                << true;
        QTest::newRow("port 0") << "1~1.1.1.1~0" << true << 1 << "1.1.1.1" << 0 << "" << "" << true;
        // From here parsing stops early: what follows keeps the old state.
        QTest::newRow("empty string") << "" << true << 500 << "10.1.1.1" << 999 << "10.2.2.2" << "10.3.3.3"
                                      << true;
        // A bad time-out stops the parse before anything is assigned, so every field keeps its
        // used value.
        QTest::newRow("time-out not a number") << "abc~1.2.3.4~5" << false << 500 << "10.1.1.1" << 999
                                               << "10.2.2.2" << "10.3.3.3" << true;
        QTest::newRow("time-out 0 out of range") << "0~1.2.3.4~5" << false << 500 << "10.1.1.1" << 999
                                                 << "10.2.2.2" << "10.3.3.3" << true;
        // Time-out and host are assigned before the bad port stops the parse. The port and both
        // local addresses keep their used values.
        QTest::newRow("port not a number") << "77~1.2.3.400~x~1.1.1.1" << false << 77 << "1.2.3.400" << 999
                                           << "10.2.2.2" << "10.3.3.3" << true;
        QTest::newRow("port out of range") << "77~1.2.3.4~80001~1.1.1.1" << false << 77 << "1.2.3.4" << 999
                                           << "10.2.2.2" << "10.3.3.3" << true;
        // Two fields give a time-out and a host, but with the port missing the parse stops after
        // the host.
        QTest::newRow("two fields") << "77~1.2.3.4" << false << 77 << "1.2.3.4" << 999 << "10.2.2.2"
                                    << "10.3.3.3" << true;
        // An invalid host does not stop the parse: it is stored, the rest is read, and only
        // validation reports it.
        QTest::newRow("invalid host kept") << "77~192.168.1.1000~2404" << false << 77 << "192.168.1.1000"
                                           << 2404 << "" << "" << false;
    }
    void tcpParse()
    {
        QFETCH(QString, param);
        QFETCH(bool, required);
        TcpPortSettings t = usedTcpDialog();
        t.ParseTcpParam(param, required);
        // hostRequired takes the second argument in every row, even where the parse stops at once.
        QCOMPARE(t.hostRequired, required);
        QTEST(t.readTimeout, "timeout");
        QTEST(t.host, "host");
        QTEST(t.port, "port");
        QTEST(t.mainLocal, "mainLocal");
        QTEST(t.reserveLocal, "reserveLocal");
        QTEST(t.ValidateTcpAddresses(), "valid");
    }

    // Building writes time-out~host~port and then the local addresses that count. One counts when
    // it has more than three characters after trimming, but it is written as typed.
    void tcpBuild_data()
    {
        QTest::addColumn<int>("timeout");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("mainLocal");
        QTest::addColumn<QString>("reserveLocal");
        QTest::addColumn<QString>("built");
        QTest::newRow("defaults") << 77 << "192.168.0.5" << 2404 << "" << "" << "77~192.168.0.5~2404";
        QTest::newRow("empty host") << 77 << "" << 2404 << "" << "" << "77~~2404";
        QTest::newRow("main") << 77 << "1.2.3.4" << 2404 << "10.0.0.1" << "" << "77~1.2.3.4~2404~10.0.0.1";
        QTest::newRow("both") << 7 << "1.2.3.4" << 1 << "10.0.0.1" << "10.0.0.2"
                              << "7~1.2.3.4~1~10.0.0.1~10.0.0.2";
        // A reserve address given alone lands in field 4, which parsing reads back as the main
        // address.
        QTest::newRow("reserve only moves to field 4") << 77 << "1.2.3.4" << 2404 << "" << "10.0.0.2"
                                                       << "77~1.2.3.4~2404~10.0.0.2";
        QTest::newRow("three characters not stored") << 77 << "1.2.3.4" << 2404 << "1.2" << "" << "77~1.2.3.4~2404";
        QTest::newRow("blanks do not count") << 77 << "1.2.3.4" << 2404 << "  1.2  " << "   "
                                             << "77~1.2.3.4~2404";
        QTest::newRow("stored as typed") << 77 << "1.2.3.4" << 2404 << " 1.2.3.4 " << ""
                                         << "77~1.2.3.4~2404~ 1.2.3.4 ";
        // The host is written untouched, blanks included.
        QTest::newRow("host as typed") << 77 << " 1.2.3.4" << 2404 << "" << "" << "77~ 1.2.3.4~2404";
    }
    void tcpBuild()
    {
        TcpPortSettings t;
        t.readTimeout = col<int>("timeout");
        t.host = col<QString>("host");
        t.port = col<int>("port");
        t.mainLocal = col<QString>("mainLocal");
        t.reserveLocal = col<QString>("reserveLocal");
        QTEST(t.BuildTcpParam(), "built");
    }

    // Each string, including an empty host and the 80000 limits, must rebuild exactly after
    // parsing with no host required.
    void tcpRoundTrip()
    {
        for (const QString &s : {QStringLiteral("77~192.168.0.5~2404"), QStringLiteral("1~~0"),
                                 QStringLiteral("80000~1.2.3.4~80000~10.0.0.1"),
                                 QStringLiteral("300~10.0.0.1~502~10.0.0.2~10.0.0.3")}) {
            TcpPortSettings t;
            t.ParseTcpParam(s, false);
            QCOMPARE(t.BuildTcpParam(), s);
        }
    }

    // An address passes when its first four dot-separated parts are each one to three digits;
    // values are not range-checked and anything past the fourth part is ignored. The host is
    // checked as it stands, while local addresses are trimmed first, and a blank one counts as
    // absent. An empty host fails only when required, and a '~' anywhere in an address fails it.
    void tcpValidate_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("required");
        QTest::addColumn<QString>("mainLocal");
        QTest::addColumn<QString>("reserveLocal");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "192.168.1.1" << true << "" << "" << true;
        QTest::newRow("four digits in a part") << "192.168.1.1000" << true << "" << "" << false;
        QTest::newRow("values above 255 pass") << "999.1.1.1" << true << "" << "" << true;
        QTest::newRow("three parts") << "1.2.3" << false << "" << "" << false;
        QTest::newRow("empty part") << "1..3.4" << false << "" << "" << false;
        QTest::newRow("fifth part not examined") << "1.2.3.4.x" << true << "" << "" << true;
        QTest::newRow("trailing dot") << "1.2.3.4." << true << "" << "" << true;
        QTest::newRow("letters") << "a.b.c.d" << false << "" << "" << false;
        QTest::newRow("host is not trimmed") << " 1.2.3.4" << false << "" << "" << false;
        // Two blanks are not an empty host, so the optional rule does not apply and the blanks
        // fail as an address.
        QTest::newRow("blank host is not empty") << "  " << false << "" << "" << false;
        QTest::newRow("required empty") << "" << true << "" << "" << false;
        QTest::newRow("optional empty") << "" << false << "" << "" << true;
        QTest::newRow("main trimmed") << "1.2.3.4" << true << " 10.0.0.1 " << "" << true;
        QTest::newRow("main blank only") << "1.2.3.4" << true << "   " << "" << true;
        QTest::newRow("main invalid") << "1.2.3.4" << true << "abc" << "" << false;
        QTest::newRow("reserve invalid") << "1.2.3.4" << true << "" << "1.2.3.4000" << false;
        QTest::newRow("optional host, main valid") << "" << false << "10.0.0.1" << "10.0.0.2" << true;
        QTest::newRow("required host missing, main valid") << "" << true << "10.0.0.1" << "" << false;
        // The '~' sits in the ignored fifth part, yet still fails the host.
        QTest::newRow("separator in host") << "1.2.3.4.5~6" << false << "" << "" << false;
        QTest::newRow("separator in main") << "1.2.3.4" << false << "1.2.3.4.~" << "" << false;
        QTest::newRow("separator in reserve") << "1.2.3.4" << false << "" << "1.2.3.4.~9" << false;
    }
    void tcpValidate()
    {
        TcpPortSettings t;
        t.host = col<QString>("host");
        t.hostRequired = col<bool>("required");
        t.mainLocal = col<QString>("mainLocal");
        t.reserveLocal = col<QString>("reserveLocal");
        QTEST(t.ValidateTcpAddresses(), "valid");
    }

    // ------------------------------------------------------------ modem
    void modemBuildDefaults()
    {
        // Modem settings are kept as two strings of 'hex time-out, blank, text' steps, each ending
        // in '~'. The first dials and waits for CONNECT; the second sends the escape and the
        // hang-up with their answers. Sent commands get time-out 0, the dial and hang-up commands
        // end in $, and the default answer time-out 78 is 120.
        ModemSettings m;
        m.dialString = QStringLiteral("atd5551234");
        const auto [p1, p2] = m.BuildModemParams();
        QCOMPARE(p2, QStringLiteral("0 +++~78 OK~0 ATH$~78 OK~"));
        QVERIFY(p1.endsWith(QStringLiteral("$~78 CONNECT~")));
        QCOMPARE(p1, QStringLiteral("0 atd5551234$~78 CONNECT~"));
    }

    // Time-outs are written as upper-case hex followed by one blank; a negative value is written
    // as 0.
    void hexTimeouts_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "0 ";
        QTest::newRow("120") << 120 << "78 ";
        QTest::newRow("255") << 255 << "FF ";
        QTest::newRow("4096") << 4096 << "1000 ";
        QTest::newRow("negative") << -5 << "0 ";
    }
    void hexTimeouts() { QTEST(hexTimeout(col<int>("value")), "text"); }

    // Steps are read in order: dial, connect answer, escape, first answer, hang-up and second
    // answer, with a time-out before each answer. A closing $ is stripped from dial and hang-up
    // but not required. Parsing stops at the first step it cannot read, so that step and all later
    // ones keep their old values; an empty p1 or p2 changes nothing.
    void modemParse_data()
    {
        QTest::addColumn<QString>("p1");
        QTest::addColumn<QString>("p2");
        QTest::addColumn<QStringList>("texts");   // dial, connect, escape, answer1, hang-up, answer2
        QTest::addColumn<QList<int>>("timeouts"); // connect, 1, 2
        const QStringList old{"OLD1", "OLD2", "OLD3", "OLD4", "OLD5", "OLD6"};
        const QList<int> oldT{1, 2, 3};
        QTest::newRow("defaults") << "0 atd5551234$~78 CONNECT~" << "0 +++~78 OK~0 ATH$~78 OK~"
                                  << QStringList{"atd5551234", "CONNECT", "+++", "OK", "ATH", "OK"}
                                  << QList<int>{120, 120, 120};
        // Here 1e hex is 30, A is 10 and FFFF is 65535.
        QTest::newRow("other values") << "0 ATDP 8 044 1$~1e CONNECT 9600~" << "0 +++~A OK~0 ATH0$~FFFF NO CARRIER~"
                                      << QStringList{"ATDP 8 044 1", "CONNECT 9600", "+++", "OK", "ATH0",
                                                     "NO CARRIER"}
                                      << QList<int>{30, 10, 65535};
        // Empty texts still form steps, so '0 $' reads as an empty dial string and '0 ' as an
        // empty answer with time-out 0.
        QTest::newRow("empty texts") << "0 $~0 ~" << "0 ~0 ~0 $~0 ~" << QStringList{"", "", "", "", "", ""}
                                     << QList<int>{0, 0, 0};
        // Dial and hang-up texts without $ are read whole, so ATDT and ATH come back unchanged.
        QTest::newRow("command without its mark keeps its text") << "0 ATDT~78 CONNECT~" << "0 +++~78 OK~0 ATH~78 OK~"
                                                                  << QStringList{"ATDT", "CONNECT", "+++", "OK",
                                                                                 "ATH", "OK"}
                                                                  << QList<int>{120, 120, 120};
        QTest::newRow("first empty: nothing") << "" << "0 +++~78 OK~0 ATH$~78 OK~" << old << oldT;
        QTest::newRow("second empty: nothing") << "0 atd$~78 CONNECT~" << "" << old << oldT;
        // Without its closing '~' the connect step is not read, and the parse stops there, taking
        // nothing from p2 either.
        QTest::newRow("last separator missing in p1")
            << "0 atd1$~78 CONNECT" << "0 +++~78 OK~0 ATH$~78 OK~"
            << QStringList{"atd1", "OLD2", "OLD3", "OLD4", "OLD5", "OLD6"} << oldT;
        // ZZ is no hex number, so the first answer and everything after it keep their old values.
        QTest::newRow("bad time-out stops") << "0 atd1$~78 CONNECT~" << "0 +++~ZZ OK~0 ATH$~78 OK~"
                                            << QStringList{"atd1", "CONNECT", "+++", "OLD4", "OLD5", "OLD6"}
                                            << QList<int>{120, 2, 3};
        // 'ATH$' has no time-out and blank before it, so the hang-up step fails; the steps before
        // it are kept.
        QTest::newRow("step without blank stops") << "0 atd1$~78 CONNECT~" << "0 +++~78 OK~ATH$~78 OK~"
                                                  << QStringList{"atd1", "CONNECT", "+++", "OK", "OLD5", "OLD6"}
                                                  << QList<int>{120, 120, 3};
        // The last step lacks its '~', so 3C (60) never reaches timeout2, which stays 3.
        QTest::newRow("last separator missing in p2")
            << "0 atd1$~78 CONNECT~" << "0 +++~78 OK~0 ATH$~3C OK"
            << QStringList{"atd1", "CONNECT", "+++", "OK", "ATH", "OLD6"} << QList<int>{120, 120, 3};
        QTest::newRow("no separators at all") << "garbage" << "more garbage" << old << oldT;
    }
    void modemParse()
    {
        // Every field starts at an OLD text or at 1, 2 or 3, so any field a failed parse does not
        // reach shows up unchanged.
        ModemSettings m;
        m.dialString = QStringLiteral("OLD1");
        m.connectAnswer = QStringLiteral("OLD2");
        m.escapeString = QStringLiteral("OLD3");
        m.answer1 = QStringLiteral("OLD4");
        m.hangupString = QStringLiteral("OLD5");
        m.answer2 = QStringLiteral("OLD6");
        m.connectTimeout = 1;
        m.timeout1 = 2;
        m.timeout2 = 3;
        m.ParseModemParams(col<QString>("p1"), col<QString>("p2"));
        QCOMPARE((QStringList{m.dialString, m.connectAnswer, m.escapeString, m.answer1, m.hangupString,
                              m.answer2}),
                 col<QStringList>("texts"));
        QCOMPARE((QList<int>{m.connectTimeout, m.timeout1, m.timeout2}), col<QList<int>>("timeouts"));
    }

    void modemRoundTrip()
    {
        // The cases cover blanks at either end, which survive because only the blank after a
        // time-out is removed. They also cover empty texts, a hang-up and answer of just $, which
        // must come back as $ so parsing removes one closing mark only, and the largest int
        // time-out.
        const QList<ModemSettings> cases{
            ModemSettings{},
            ModemSettings{"ATDT 8 (044) 123-45-67", "CONNECT 9600/RLP", 0, "+++", "OK", 1, "ATH0", "", 255},
            ModemSettings{" atd ", " A ", 65535, "", " ", 16, "$", "$", 0x7FFFFFFF},
        };
        for (const ModemSettings &a : cases) {
            const auto [p1, p2] = a.BuildModemParams();
            ModemSettings b;
            // The parsing object starts with another dial string, so a dial field that is skipped
            // would show.
            b.dialString = QStringLiteral("x");
            b.ParseModemParams(p1, p2);
            QVERIFY2(a == b, qPrintable(p1 + QLatin1Char('|') + p2));
            QVERIFY(a.textsValid());
        }
    }

    void modemSeparatorRefused()
    {
        ModemSettings m;
        QVERIFY(m.textsValid());
        // A '~' inside any text would split the stored string into extra steps, and textsValid
        // refuses it.
        m.answer2 = QStringLiteral("O~K");
        QVERIFY(!m.textsValid());
    }
};

QTEST_MAIN(TestPortParams)
#include "tst_portparams.moc"
