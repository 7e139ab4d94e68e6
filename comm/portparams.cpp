/*
 * Reads and builds the "~"-separated parameter strings of serial, TCP/IP and modem ports, and
 * supplies the option captions and the serial port list the port dialogs show. ExtractToken is the
 * shared tokenizer: each Parse method peels fields one by one off a working copy and checks them
 * with readField or ExtractHexNumber. Each Build method writes the same fields back in the same
 * order. On a bad or missing field, parsing falls back to a default or keeps the struct's earlier
 * state, as each struct documents.
 */
#include "comm/portparams.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <climits>

namespace comm {

namespace {

// The field separator of every stored string.
const QString kSep = QStringLiteral("~");

// Trims the way the stored strings were always trimmed: every character up
// to the blank (control characters included) goes at both ends.
QString trimLow(const QString &s)
{
    // Example: "\t A1 \n" becomes "A1", because tab, blank and newline are all at or below 0x20.
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

// The digit value 0..15, or -1 for any character that is not a hex digit.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// A decimal field with its value range; out of range counts as not a number.
bool readField(const QString &text, int lo, int hi, int *value)
{
    bool ok = false;
    // The range is inclusive; on failure *value is left untouched, so callers substitute their own
    // default.
    const int v = parseDecimal(text, &ok);
    if (!ok || v < lo || v > hi)
        return false;
    *value = v;
    return true;
}

} // namespace

QString ExtractToken(QString &source, const QString &separator)
{
    if (separator.isEmpty())
        return {};
    const qsizetype pos = source.indexOf(separator);
    if (pos < 0)
        return {};
    QString token = source.left(pos);
    // Example: source "3~9600" with "~" gives token "3" and leaves source "9600".
    source.remove(0, pos + separator.size());
    return token;
}

int ExtractHexNumber(QString &source)
{
    // Example: "1E CONNECT" gives 30 (1*16+14) and leaves source "CONNECT".
    const qsizetype pos = source.indexOf(QLatin1Char(' '));
    if (pos < 0)
        return -1;
    const QString text = trimLow(source.left(pos));
    source.remove(0, pos + 1);
    if (text.isEmpty())
        return -1;
    qint64 value = 0;
    for (QChar c : text) {
        const int d = hexValue(c);
        if (d < 0)
            return -1;
        value = value * 16 + d;
        // The value is tested after every digit and held in 64 bits, so it cannot wrap before the
        // test.
        if (value > INT_MAX)
            return -1;
    }
    return int(value);
}

int parseDecimal(const QString &text, bool *ok)
{
    *ok = false;
    // A lone sign or empty text reaches the return at the length check with ok still false.
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i >= text.size())
        return 0;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < '0' || u > '9')
            return 0;
        value = value * 10 + (u - '0');
        // The bound is INT_MAX+1 so that "-2147483648" survives the loop; the positive
        // "2147483648" also survives it and is rejected after the sign is applied.
        if (value > qint64(INT_MAX) + 1)
            return 0;
    }
    if (negative)
        value = -value;
    // Example: "-2147483648" yields INT_MIN with ok true; "2147483648" fails here.
    if (value > INT_MAX || value < INT_MIN)
        return 0;
    *ok = true;
    return int(value);
}

PortEditor editorForPortType(int idPortType)
{
    // Kinds 1 and 2 get the serial editor, kinds 4, 6 and 7 the TCP/IP editor, and any other kind
    // none.
    switch (idPortType) {
    case 1:
    case 2:
        return PortEditor::Serial;
    case 4:
    case 6:
    case 7:
        return PortEditor::Tcp;
    default:
        return PortEditor::None;
    }
}

bool hostRequiredForPortType(int idPortType) { return idPortType == 4; }
bool portTypeHasModemDialogue(int idPortType) { return idPortType == 2; }

// ---------------------------------------------------------------- serial

QStringList rateCaptions()
{
    // Index for index the same order as kBaudRates, so rateIndex picks both the caption and the
    // rate.
    return {QStringLiteral("      110"), QStringLiteral("      300"), QStringLiteral("      600"),
            QStringLiteral("    1200"),  QStringLiteral("    2400"),  QStringLiteral("    4800"),
            QStringLiteral("    9600"),  QStringLiteral("  14400"),   QStringLiteral("  19200"),
            QStringLiteral("  38400"),   QStringLiteral("  56000"),   QStringLiteral("  57600"),
            QStringLiteral("115200")};
}

QStringList dataBitsCaptions()
{
    return {QStringLiteral("5 BITS"), QStringLiteral("6 BITS"), QStringLiteral("7 BITS"),
            QStringLiteral("8 BITS")};
}

QStringList parityCaptions()
{
    // Same order as kParityLetters, so parityIndex selects both.
    return {QStringLiteral("Нет       (None)"), QStringLiteral("Нечет   (Odd)"),
            QStringLiteral("Чет       (Even)"), QStringLiteral("Маркер(Mark)"),
            QStringLiteral("Пробел(Space)")};
}

QStringList stopBitsCaptions()
{
    // The option index is the stored stop-bits value 0..2.
    return {QStringLiteral("1 BIT"), QStringLiteral("1 H BIT"), QStringLiteral("2 BITS")};
}

QStringList hwHandshakeCaptions() { return {QStringLiteral("None"), QStringLiteral("RTS/CTS")}; }
QStringList swHandshakeCaptions() { return {QStringLiteral("None"), QStringLiteral("XON/XOFF")}; }

void SerialPortSettings::ParsePortParam(const QString &s)
{
    // A working copy that each field extraction shortens; missing fields extract as empty and fail
    // readField.
    QString rest = s;
    int v = 0;

    // 1. port number
    portNumber = readField(ExtractToken(rest, kSep), 1, 255, &v) ? v : 1;

    // 2. rate: an unknown rate selects no option
    if (!readField(ExtractToken(rest, kSep), INT_MIN, INT_MAX, &v))
        v = 9600;
    // Example: "19200" gives index 8; a rate not in the table, such as 12345, gives -1; a missing
    // or non-numeric field gives 9600, which is index 6.
    const auto it = std::find(kBaudRates.begin(), kBaudRates.end(), v);
    rateIndex = it == kBaudRates.end() ? -1 : int(it - kBaudRates.begin());

    // 3. data bits
    dataBitsIndex = (readField(ExtractToken(rest, kSep), 5, 8, &v) ? v : 8) - 5;

    // 4. parity: its first letter; anything else selects none
    const QString parity = ExtractToken(rest, kSep);
    // Index 0 ('N') is the default, so the loop starts at 1. The comparison is case-sensitive:
    // "Even" gives 2, "even" gives 0.
    parityIndex = 0;
    if (!parity.isEmpty()) {
        for (int i = 1; i < int(kParityLetters.size()); ++i) {
            if (parity.at(0) == QLatin1Char(kParityLetters[size_t(i)]))
                parityIndex = i;
        }
    }

    // 5. stop bits (default two), 6. software handshaking
    stopBitsIndex = readField(ExtractToken(rest, kSep), 0, 2, &v) ? v : 2;
    swHandshakeIndex = readField(ExtractToken(rest, kSep), 0, 1, &v) ? v : 0;

    // 7. hardware handshaking: the last field; without a "~" after it only
    // its first character counts
    const QString hw = rest.contains(kSep) ? ExtractToken(rest, kSep) : rest.left(1);
    hwHandshakeIndex = readField(hw, 0, 1, &v) ? v : 0;
}

int SerialPortSettings::baudRate() const
{
    // Any index outside the table, including -1, yields 9600, so BuildPortParam writes 9600 when
    // no rate is selected.
    if (rateIndex < 0 || rateIndex >= int(kBaudRates.size()))
        return 9600;
    return kBaudRates[size_t(rateIndex)];
}

QString SerialPortSettings::BuildPortParam() const
{
    // A parity index outside the table is written as 'N'.
    const QChar parity = parityIndex >= 0 && parityIndex < int(kParityLetters.size())
                             ? QLatin1Char(kParityLetters[size_t(parityIndex)])
                             : QLatin1Char('N');
    // Example: the default struct builds "1~9600~8~E~0~0~0". Stop bits and handshaking are written
    // as their indices, which ParsePortParam reads back unchanged.
    return QString::number(portNumber) + kSep + QString::number(baudRate()) + kSep
           + QString::number(dataBitsIndex + 5) + kSep + parity + kSep
           + QString::number(stopBitsIndex) + kSep + QString::number(swHandshakeIndex) + kSep
           + QString::number(hwHandshakeIndex);
}

QString portListItem(const SerialPortEntry &entry)
{
    // Example: {"\Device\Serial0", "COM3"} gives number "3". The first two "\" parts ("" and
    // "Device") are dropped, leaving "Serial0", and the result is "3=COM 3 : Serial0".
    const QString number = entry.portName.mid(3, 3);
    QStringList parts = entry.valueName.split(QLatin1Char('\\'));
    // The min keeps this from removing past the end when valueName has fewer than two parts.
    parts.remove(0, std::min<qsizetype>(2, parts.size()));
    const QString device = parts.join(QLatin1Char('\\'));
    return number + QStringLiteral("=COM") + number.rightJustified(2, QLatin1Char(' '))
           + QStringLiteral(" : ") + device;
}

int portListItemNumber(const QString &item)
{
    // The text before "=" parsed as a decimal; an item with no "=" or no number there gives -1.
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    if (eq < 0)
        return -1;
    bool ok = false;
    const int n = parseDecimal(item.left(eq), &ok);
    return ok ? n : -1;
}

QString portListItemLabel(const QString &item)
{
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    return eq < 0 ? item : item.mid(eq + 1);
}

int portListIndexOf(const QStringList &items, int portNumber)
{
    // The first item whose number matches wins.
    for (int i = 0; i < items.size(); ++i) {
        if (portListItemNumber(items.at(i)) == portNumber)
            return i;
    }
    return -1;
}

QList<SerialPortEntry> systemSerialPorts()
{
    QList<SerialPortEntry> ports;
    // Only ttyS devices backed by hardware have a "device" link.
    const QDir sys(QStringLiteral("/sys/class/tty"));
    // Entries of /sys/class/tty named ttyS*, taken as directories and system entries.
    const QStringList names = sys.entryList({QStringLiteral("ttyS*")}, QDir::Dirs | QDir::System);
    for (const QString &name : names) {
        if (!QFileInfo::exists(sys.filePath(name + QStringLiteral("/device"))))
            continue;
        bool ok = false;
        // Example: "ttyS0" gives 0 and becomes COM1; numbers above 254 are dropped, so COM numbers
        // stay within 1..255, the portNumber range.
        const int n = parseDecimal(name.mid(4), &ok);
        if (!ok || n < 0 || n > 254)
            continue;
        ports.append({QStringLiteral("\\Device\\") + name, QStringLiteral("COM") + QString::number(n + 1)});
    }
    return ports;
}

// ---------------------------------------------------------------- TCP/IP

bool isDottedAddress(const QString &address)
{
    const QStringList parts = address.split(QLatin1Char('.'));
    if (parts.size() < 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        const QString &p = parts.at(i);
        if (p.isEmpty() || p.size() > 3)
            return false;
        for (QChar c : p) {
            if (c.unicode() < '0' || c.unicode() > '9')
                return false;
        }
    }
    return true;
}

void TcpPortSettings::ParseTcpParam(const QString &s, bool required)
{
    // Set before any field is read, so it holds even when parsing stops early.
    hostRequired = required;
    // BuildTcpParam writes no "~" after the last field, so one is appended here for ExtractToken
    // to find. Local addresses absent from the string then extract as empty and overwrite the old
    // values.
    QString rest = s + kSep;
    int v = 0;
    // A failure here returns before anything but hostRequired changes.
    if (!readField(ExtractToken(rest, kSep), 1, 80000, &v))
        return;
    readTimeout = v;
    host = ExtractToken(rest, kSep);
    if (!readField(ExtractToken(rest, kSep), 0, 80000, &v))
        return;
    port = v;
    mainLocal = ExtractToken(rest, kSep);
    reserveLocal = ExtractToken(rest, kSep);
}

QString TcpPortSettings::BuildTcpParam() const
{
    QString s = QString::number(readTimeout) + kSep + host + kSep + QString::number(port);
    // A local address is written only when its trimmed text is longer than three characters.
    if (mainLocal.trimmed().size() > 3)
        s += kSep + mainLocal;
    if (reserveLocal.trimmed().size() > 3)
        s += kSep + reserveLocal;
    return s;
}

bool TcpPortSettings::ValidateTcpAddresses() const
{
    // A "~" in any address would split the stored string into other fields.
    if (host.contains(kSep) || mainLocal.contains(kSep) || reserveLocal.contains(kSep))
        return false;
    // An empty host is valid only when the port kind does not require one.
    bool valid = host.isEmpty() ? !hostRequired : isDottedAddress(host);
    const QString main = mainLocal.trimmed();
    // Blank local addresses are skipped; a non-blank one must pass the dotted check after
    // trimming.
    if (!main.isEmpty())
        valid = valid && isDottedAddress(main);
    const QString reserve = reserveLocal.trimmed();
    if (!reserve.isEmpty())
        valid = valid && isDottedAddress(reserve);
    return valid;
}

// ---------------------------------------------------------------- modem

QString hexTimeout(int value)
{
    // Example: 120 gives "78 "; negative values are clamped to 0 and give "0 ".
    return QString::number(std::max(value, 0), 16).toUpper() + QLatin1Char(' ');
}

namespace {

// One step "<hex> <text>": false when the step or its number is missing.
bool takeStep(QString &source, int *number, QString *text)
{
    // The step must end with a "~". Example: "78 CONNECT~" gives number 120 and text "CONNECT".
    if (!source.contains(kSep))
        return false;
    QString step = ExtractToken(source, kSep);
    const int n = ExtractHexNumber(step);
    if (n < 0)
        return false;
    *number = n;
    *text = step;
    return true;
}

// A command step carries "$" after the text; the stored text is without it.
QString withoutCommandMark(const QString &text)
{
    // Example: "atd$" gives "atd".
    return text.endsWith(QLatin1Char('$')) ? text.chopped(1) : text;
}

} // namespace

void ModemSettings::ParseModemParams(const QString &p1, const QString &p2)
{
    // Either string empty leaves every field unchanged.
    if (p1.isEmpty() || p2.isEmpty())
        return;
    QString a = p1, b = p2, text;
    int n = 0;
    // p1 holds the dial step and the connect step; p2 holds the escape, first answer, hang-up and
    // second answer steps. The numbers of the dial, escape and hang-up steps are read but not
    // kept.
    if (!takeStep(a, &n, &text))
        return;
    dialString = withoutCommandMark(text);
    if (!takeStep(a, &n, &text))
        return;
    connectTimeout = n;
    connectAnswer = text;
    if (!takeStep(b, &n, &text))
        return;
    escapeString = text;
    if (!takeStep(b, &n, &text))
        return;
    timeout1 = n;
    answer1 = text;
    if (!takeStep(b, &n, &text))
        return;
    hangupString = withoutCommandMark(text);
    if (!takeStep(b, &n, &text))
        return;
    timeout2 = n;
    answer2 = text;
}

std::pair<QString, QString> ModemSettings::BuildModemParams() const
{
    // Example: the defaults build p1 "0 atd$~78 CONNECT~" and p2 "0 +++~78 OK~0 ATH$~78 OK~". Only
    // the dial and hang-up texts get the "$" mark, matching the two steps that ParseModemParams
    // strips.
    const QString p1 = QStringLiteral("0 ") + dialString + QStringLiteral("$~") + hexTimeout(connectTimeout)
                       + connectAnswer + kSep;
    const QString p2 = QStringLiteral("0 ") + escapeString + kSep + hexTimeout(timeout1) + answer1 + kSep
                       + QStringLiteral("0 ") + hangupString + QStringLiteral("$~") + hexTimeout(timeout2)
                       + answer2 + kSep;
    return {p1, p2};
}

bool ModemSettings::textsValid() const
{
    // The six stored texts; the numeric timeouts cannot contain "~".
    for (const QString *t : {&dialString, &connectAnswer, &escapeString, &answer1, &hangupString, &answer2}) {
        if (t->contains(kSep))
            return false;
    }
    return true;
}

} // namespace comm
