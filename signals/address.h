#pragma once
// Physical (hardware) address strings of signals, as the polling server
// reads them from HARD_TMA.H_TMA and TMA_TU.TU: composition from the
// fields of the device's protocol (IEC 60870-5-101/104, MODBUS, the
// controller protocol with optional relay through intermediate points),
// decoding back into the fields, and the decimal/hexadecimal twin fields.
//
// Layout (positions from 1, hexadecimal digits, upper case):
//   1      address kind ('3' telecontrol; input: kept from the given address)
//   2      service number of the polling server
//   3-7    device id (20 bits)
//   8-9    type number
//   10-13  IEC: ASDU address; MODBUS: first register; controller: pulse time
//   14-19  protocol fields
//   20-25  telecontrol fields (telecontrol addresses only)

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace sig {

enum class AddressProtocol { None, Iec, Modbus, Controller };

// The protocol page chosen by the device's ID_COUNT_REAL_TYPE.
AddressProtocol protocolForRealType(int realType);

constexpr int InputAddressLength = 19;
constexpr int TelecontrolAddressLength = 21;   // with its leading '3'; 23 or 25 with relay points

struct TypeEntry {
    int number;
    QString text;
};
// The 47 IEC type entries, in list order.
const QList<TypeEntry> &iecTypeEntries();
bool isIecCommandType(int number);   // 45..51 and 58..64
// The IEC list shown for a call: the command entries for telecontrol, all others for input.
QList<TypeEntry> iecTypeList(bool telecontrol);
// The controller protocol's four signal types.
const QList<TypeEntry> &controllerTypeEntries();
constexpr int ControllerTelecontrolType = 0xC0;
// The number of an entry: the text between "(" and ")", hexadecimal after "$"; -1 when unreadable.
int typeEntryNumber(const QString &entryText);

struct IecFields {
    int type = -1;           // -1: no type chosen
    quint32 asdu = 0;        // 16 bits
    quint32 objectAddress = 0;   // 24 bits
    int selectExecute = 0;   // S/E: 0 "Исполнение", 1 "Выбор"
    int qualifier = 0;       // QU: 0 default, 1 short pulse, 2 long pulse, 3 persistent
};

struct ModbusFields {
    quint32 firstRegister = 0;   // 16 bits
    int timeOffset = 0;          // bytes
    int dataOffset = 0;
    int timeLength = 0;          // 4 bits
    int dataLength = 0;          // 4 bits
    int telecontrolCheck = 0;    // 0 "Не котролироать", 1 "Контролировать прохождение"
};

struct ControllerFields {
    int type = -1;               // 1, 2, 3 or 0xC0; -1: none chosen
    quint32 pulseTime = 0;       // ms, 0 = default; 16 bits
    int channel = 0;             // channel number in the group
    int group = 0;
    int intermediateCount = 0;   // 0..2 (relay)
    int direction = 0;           // 0..3 (relay)
    int controlPointAddress = 0; // 0..63 (relay)
    int intermediate1 = 0;       // 0..63
    int intermediate2 = 0;       // 0..63
};

struct AddressFields {
    QChar kind = QLatin1Char('0');
    int service = 0;             // 0..15
    quint32 device = 0;          // ID_COUNT, 20 bits
    IecFields iec;
    ModbusFields modbus;
    ControllerFields controller;
};

// Composes the string. relay: the relay group "  ОБМЕН ПУ-ПУ  " is shown
// (telecontrol of a device reached through another control point).
QString encodeAddress(AddressProtocol protocol, const AddressFields &fields, bool telecontrol, bool relay = false);

// Reads every protocol's fields from a string (with its first character).
// tma is the signal's TMA: its first character chooses the controller
// signal type of an input address. Unreadable fields are 0.
AddressFields decodeAddress(const QString &address, bool telecontrol, const QString &tma);

// Start of an edit: the address as the field holds it (telecontrol without
// its '3'). A wrong length is cleared and reported with message.
struct PreparedAddress {
    QString text;        // with the leading '3' for telecontrol
    QString message;     // "Неверное количество байт в адресе!" or empty
};
PreparedAddress prepareAddress(const QString &address, bool telecontrol);

// The string regenerated after a change: nullopt when the result field is
// empty or no protocol page is shown (no device selected); the result's
// first character is kept.
std::optional<QString> regenerateAddress(const QString &currentResult, AddressProtocol page,
                                         AddressFields fields, bool telecontrol, bool relay);

// What "Установить" hands back: a telecontrol result loses its first character.
QString addressForField(const QString &result, bool telecontrol);

// Decimal and hexadecimal twins. source is the text after the change (a
// text that cannot be converted becomes "0"), twin the other field's text.
struct TwinUpdate {
    QString source;
    QString twin;
};
TwinUpdate twinFromDecimal(const QString &decimal);
TwinUpdate twinFromHex(const QString &hex);
// Key filters: decimal fields take 0-9 and backspace; hexadecimal fields
// take 0-9, A-F and backspace, a-f turned into upper case.
bool decimalKeyAccepted(QChar key);
std::optional<QChar> hexKeyAccepted(QChar key);

struct TwinLimits {
    const char *field;
    int decimalLength;
    int hexLength;
};
// ASDU address, information object address, first register, time offset,
// data offset, time length, data length, pulse time, channel, group.
const QList<TwinLimits> &twinLimits();

} // namespace sig
