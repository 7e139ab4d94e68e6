#pragma once
// Port parameter strings read by the polling server, and the field-string
// routines the three port dialogs share.
//
// All strings are fields separated by "~":
//   serial  (C_PORT.PORT_PARAM, kinds 1, 2): port~rate~bits~parity~stop~sw~hw
//   TCP/IP  (C_PORT.PORT_PARAM, kinds 4, 6, 7): timeout~host~port[~main local][~reserve local]
//   modem   (C_QP_PORT.QP_PARAM / QP_PARAM2, kind 2): steps "<hex timeout> <text>~"
//
// The settings structs below hold the state of the dialog controls; a
// dialog is created once and kept, so parsing only overwrites what it
// reads and a failed parse leaves the rest as it was.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>
#include <utility>

namespace comm {

// The text before the first occurrence of separator; source loses that text
// and the separator. Separator absent (or empty): empty token, source unchanged.
QString ExtractToken(QString &source, const QString &separator);

// The text before the first blank, trimmed, read as a hexadecimal number
// (digits 0-9, A-F in either case, value up to 0x7FFFFFFF); -1 when it is
// not one. The source loses the text up to and including the blank. Without
// a blank there is no number (-1) and the source is unchanged.
int ExtractHexNumber(QString &source);

// Decimal integer as the port strings store them: optional sign, digits,
// nothing else. ok = false for anything else or on overflow.
int parseDecimal(const QString &text, bool *ok);

// Kinds of C_PORT_TYPE that have a parameter editor.
enum class PortEditor { None, Serial, Tcp };
PortEditor editorForPortType(int idPortType);
bool hostRequiredForPortType(int idPortType);   // kind 4 only
bool portTypeHasModemDialogue(int idPortType);  // kind 2 only

// ---------------------------------------------------------------- serial

constexpr std::array<int, 13> kBaudRates{110, 300, 600, 1200, 2400, 4800, 9600,
                                         14400, 19200, 38400, 56000, 57600, 115200};
constexpr std::array<char, 5> kParityLetters{'N', 'O', 'E', 'M', 'S'};

// Option captions of the serial dialog, in option order.
QStringList rateCaptions();
QStringList dataBitsCaptions();
QStringList parityCaptions();
QStringList stopBitsCaptions();
QStringList hwHandshakeCaptions();
QStringList swHandshakeCaptions();

struct SerialPortSettings {
    int portNumber = 1;         // "Назначенный порт:", 1..255
    int rateIndex = 6;          // index into kBaudRates, -1 = no option selected
    int dataBitsIndex = 3;      // 0..3 = 5..8 bits
    int parityIndex = 2;        // index into kParityLetters
    int stopBitsIndex = 0;      // 0 one, 1 one and a half, 2 two
    int swHandshakeIndex = 0;   // 0 none, 1 XON/XOFF
    int hwHandshakeIndex = 0;   // 0 none, 1 RTS/CTS

    // Every field is set: from the string, or its default when missing, not
    // a number, or outside the field's values.
    void ParsePortParam(const QString &s);
    QString BuildPortParam() const;

    int baudRate() const;       // the selected rate, 9600 when none
    bool operator==(const SerialPortSettings &) const = default;
};

// The list of existing serial ports: items "number=label", the list shows
// the part after "=".
struct SerialPortEntry {
    QString valueName;   // e.g. \Device\Serial0
    QString portName;    // e.g. COM3
};
// "3=COM 3 : Serial0" for {"\Device\Serial0", "COM3"}.
QString portListItem(const SerialPortEntry &entry);
int portListItemNumber(const QString &item);           // -1 when the item has no number
QString portListItemLabel(const QString &item);        // the part after "="
int portListIndexOf(const QStringList &items, int portNumber);   // -1 when absent
// The machine's serial ports (on Linux the ttyS devices, ttySn as COMn+1).
QList<SerialPortEntry> systemSerialPorts();

// ---------------------------------------------------------------- TCP/IP

struct TcpPortSettings {
    int readTimeout = 77;       // 1..80000
    QString host;
    int port = 2404;            // 0..80000
    QString mainLocal;          // "TCP/IP основного"
    QString reserveLocal;       // "TCP/IP резервного"
    bool hostRequired = false;

    // Fields are read in order until one that must be an integer is not
    // (or is outside its range); the rest keep their state.
    void ParseTcpParam(const QString &s, bool hostRequired);
    QString BuildTcpParam() const;
    // OK of the dialog is enabled exactly while this holds.
    bool ValidateTcpAddresses() const;
};

// First four "."-separated parts each of 1 to 3 decimal digits; further
// parts are not examined.
bool isDottedAddress(const QString &address);

// ---------------------------------------------------------------- modem

struct ModemSettings {
    QString dialString = QStringLiteral("atd");
    QString connectAnswer = QStringLiteral("CONNECT");
    int connectTimeout = 120;
    QString escapeString = QStringLiteral("+++");
    QString answer1 = QStringLiteral("OK");
    int timeout1 = 120;
    QString hangupString = QStringLiteral("ATH");
    QString answer2 = QStringLiteral("OK");
    int timeout2 = 120;

    // Only when both strings are non-empty; steps are applied in order and
    // the first malformed step stops the parsing.
    void ParseModemParams(const QString &p1, const QString &p2);
    // {QP_PARAM, QP_PARAM2}
    std::pair<QString, QString> BuildModemParams() const;
    // The texts must not contain "~", which would split a step.
    bool textsValid() const;
    bool operator==(const ModemSettings &) const = default;
};

// Format("%.x ", value): capital hexadecimal without leading zeros and a blank.
QString hexTimeout(int value);

} // namespace comm
