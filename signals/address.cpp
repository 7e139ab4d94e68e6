/*
 * Converts signal addresses between a fixed-position hexadecimal text and the fields of each
 * protocol, and keeps paired decimal and hexadecimal inputs in step. protocolForRealType chooses
 * the protocol page, and the IEC and controller type lists supply the numbers a type may take.
 * encodeAddress writes fields into text, and decodeAddress reads the same text back for all three
 * protocols at once. prepareAddress checks the length of a stored address and puts '3' in front of
 * a telecontrol text; regenerateAddress re-encodes while keeping the first character, and
 * addressForField strips that character again before storing.
 */
#include "signals/address.h"

#include <algorithm>

namespace sig {

AddressProtocol protocolForRealType(int realType)
{
    // Codes not listed give None, which makes encodeAddress return an empty string and
    // regenerateAddress return nullopt.
    switch (realType) {
    case 101:
    case 104:
    case 1041:
    case 1011:
        return AddressProtocol::Iec;
    case 2:
    case 3:
        return AddressProtocol::Modbus;
    case 7:
        return AddressProtocol::Controller;
    default:
        return AddressProtocol::None;
    }
}

int typeEntryNumber(const QString &entryText)
{
    // Reads the number between the first '(' and the next ')'; a leading '$' makes it hexadecimal.
    // For example, "($A1) ..." gives 161 and "(45)  C_SC..." gives 45.
    const int open = entryText.indexOf(QLatin1Char('('));
    const int close = entryText.indexOf(QLatin1Char(')'), open + 1);
    if (open < 0 || close < 0)
        return -1;
    QString number = entryText.mid(open + 1, close - open - 1).trimmed();
    bool ok = false;
    int value;
    if (number.startsWith(QLatin1Char('$')))
        value = number.mid(1).toInt(&ok, 16);
    else
        value = number.toInt(&ok, 10);
    // Missing parentheses, text that does not parse, and negative numbers all give -1.
    return ok && value >= 0 ? value : -1;
}

const QList<TypeEntry> &iecTypeEntries()
{
    // Built once on first use; each entry takes its number from its own label, so a number and its
    // text cannot disagree.
    static const QList<TypeEntry> entries = [] {
        const QStringList texts = {
        QStringLiteral("(1)   M_SP_NA_1 \"Одноэлементная информация\""),
        QStringLiteral("(2)   M_SP_TA_1 \"Одноэлементная информация с временной меткой\""),
        QStringLiteral("(3)   M_DP_NA_1 \"Двухэлементная информация\""),
        QStringLiteral("(4)   M_DP_TA_1 \"Двухэлементная информация с временной меткой\""),
        QStringLiteral("(5)   M_ST_NA_1 \"Информация о положении отпаек\""),
        QStringLiteral("(6)   M_ST_TA_1 \"Информация о положении отпаек с временной меткой\""),
        QStringLiteral("(7)   M_BO_NA_1 \"Строка из 32 бит\""),
        QStringLiteral("(8)   M_BO_TA_1 \"Строка из 32 бит с временной меткой\""),
        QStringLiteral("(9)   M_ME_NA_1 \"Значение измеряемой величины, нормализованное значение\""),
        QStringLiteral("(10)  M_ME_TA_1 \"Значение измеряемой величины, нормализованное значение с временной меткой\""),
        QStringLiteral("(11)  M_ME_NB_1 \"Значение измеряемой величины, масштабированное значение\""),
        QStringLiteral("(12)  M_ME_TB_1 \"Значение измеряемой величины, масштабированное значение с временной меткой\""),
        QStringLiteral("(13)  M_ME_NC_1 \"Значение измеряемой величины, короткий формат с плавающей запятой\""),
        QStringLiteral("(14)  M_ME_TC_1 \"Значение измеряемой величины, короткий формат с плавающей запятой с временной меткой\""),
        QStringLiteral("(15)  M_IT_NA_1 \"Интегральная сумма (нарастающий итог)\""),
        QStringLiteral("(16)  M_IT_TA_1 \"Нарастающий итог с временной меткой\""),
        QStringLiteral("(17)  M_EP_TA_1 \"Информация о работе релейной защиты с временной меткой\""),
        QStringLiteral("(18)  M_EP_TB_1 \"Упакованная информация о срабатывании пусковых органов защиты с временной меткой\""),
        QStringLiteral("(19)  M_EP_TC_1 \"Упакованная информация о срабатывании выходных цепей защиты с временной меткой\""),
        QStringLiteral("(20)  M_PS_NA_1 \"Упакованная одноэлементная информация с определением изменения состояния\""),
        QStringLiteral("(21)  M_ME_ND_1 \"Значение измеряемой величины, нормализованное значение без описателя качества\""),
        QStringLiteral("(30)  M_SP_TB_1 \"Одноэлементная информация с временной меткой\";"),
        QStringLiteral("(31)  M_DP_TB_1 \"Двухэлементная информация с временной меткой\";"),
        QStringLiteral("(32)  M_ST_TB_1 \"Информация о положении отпаек с временной меткой\";"),
        QStringLiteral("(33)  M_BO_TB_1 \"Строка из 32 бит с временной меткой\";"),
        QStringLiteral("(34)  M_ME_TD_1 \"Значение измеряемой величины, нормализованное значение с временной меткой\";"),
        QStringLiteral("(35)  M_ME_TE_1 \"Значение измеряемой величины, масштабированное значение с временной меткой\";"),
        QStringLiteral("(36)  M_ME_TF_1 \"Значение измеряемой величины, короткий формат с плавающей запятой с временной меткой\";"),
        QStringLiteral("(37)  M_IT_TB_1 \"Интегральная сумма (нарастающий итог) с временной меткой\";"),
        QStringLiteral("(38)  M_EP_TD_1 \"Информация о работе релейной защиты с временной меткой\";"),
        QStringLiteral("(45)  C_SC_NA_1 \"Однопозиционная команда\""),
        QStringLiteral("(46)  C_DC_NA_1 \"Двухпозиционная команда\""),
        QStringLiteral("(47)  C_RC_NA_1 \"Команда пошагового регулирования\""),
        QStringLiteral("(48)  C_SE_NA_1 \"Команда уставки, нормализованное значение\""),
        QStringLiteral("(49)  C_SE_NB_1 \"Команда уставки, масштабированное значение\""),
        QStringLiteral("(50)  C_SE_NC_1 \"Команда уставки, короткое число с плавающей запятой\""),
        QStringLiteral("(51)  C_BO_NA_1 \"Строка из 32 битов\""),
        QStringLiteral("(58)  C_SC_NA_1 \"Однопозиционная команда с временной меткой\""),
        QStringLiteral("(59)  C_DC_NA_1 \"Двухпозиционная команда с временной меткой\""),
        QStringLiteral("(60)  C_RC_NA_1 \"Команда пошагового регулирования с временной меткой\""),
        QStringLiteral("($A1) RTU Зорів  \"Две частоты и ТС.\""),
        QStringLiteral("($A2) RTU Зорів  \" P  - активная мощность\""),
        QStringLiteral("($A3) RTU Зорів  \" Q  - реактивнаям мощность\""),
        QStringLiteral("($A4) RTU Зорів  \" Ia - ток, фаза A\""),
        QStringLiteral("($A5) RTU Зорів  \" Ib - ток, фаза B\""),
        QStringLiteral("($A6) RTU Зорів  \" Ic - ток, фаза C\""),
        QStringLiteral("($A7) RTU Зорів  \" U  - напруга.\""),
        };
        QList<TypeEntry> list;
        for (const QString &t : texts)
            list.append({typeEntryNumber(t), t});
        return list;
    }();
    return entries;
}

bool isIecCommandType(int number)
{
    // Example: 50 and 60 are command types; 36 and 161 are not.
    return (number >= 45 && number <= 51) || (number >= 58 && number <= 64);
}

QList<TypeEntry> iecTypeList(bool telecontrol)
{
    QList<TypeEntry> list;
    for (const TypeEntry &e : iecTypeEntries())
        if (isIecCommandType(e.number) == telecontrol)
            list.append(e);
    return list;
}

const QList<TypeEntry> &controllerTypeEntries()
{
    static const QList<TypeEntry> entries = {
        {1, QStringLiteral("(1)   Телесигнализация")},
        {2, QStringLiteral("(2)   Телеизмерения")},
        {3, QStringLiteral("(3)   Телеизмерения интегральные (импульсные счетчики)")},
        {ControllerTelecontrolType, QStringLiteral("($C0)   Телеуправление")},
    };
    return entries;
}

// ------------------------------------------------------------------- codec

namespace {

QString hex(quint64 value, int width)
{
    // Upper-case hexadecimal, zero-padded on the left: hex(10, 2) gives "0A". A wider value is not
    // cut (hex(0x123, 2) gives "123"), so callers mask each value to its width first.
    return QString::number(value, 16).toUpper().rightJustified(width, QLatin1Char('0'));
}

// Hexadecimal value of positions from..from+len-1 (counted from 1); 0 when
// the positions are missing or not hexadecimal.
quint32 field(const QString &s, int from, int len)
{
    // Positions past the end give 0; for example, field(s, 20, 2) on a 19-character string.
    if (from - 1 + len > s.size())
        return 0;
    bool ok = false;
    const quint32 v = s.mid(from - 1, len).toUInt(&ok, 16);
    if (!ok)
        return 0;
    // toUInt also takes a leading sign or blank: only plain hex digits count
    for (QChar c : s.mid(from - 1, len))
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')))
            return 0;
    return v;
}

int clampTo(quint32 v, int max)
{
    // Caps a decoded value, so a nibble F read with max 2 gives 2.
    return int(std::min<quint32>(v, quint32(max)));
}

} // namespace

QString encodeAddress(AddressProtocol protocol, const AddressFields &f, bool telecontrol, bool relay)
{
    // Layout, counted from 1: kind at 1, service nibble at 2, device at 3–7, type or "00" at 8–9,
    // then protocol fields from 10. These are the positions decodeAddress reads.
    QString s(f.kind);
    // Service keeps 4 bits and device 20 bits, so device 0x123456 is written as 23456.
    const QString head = hex(quint32(f.service) & 15, 1) + hex(f.device & 0xFFFFF, 5);
    switch (protocol) {
    case AddressProtocol::Iec: {
        // An unknown type (-1 from decodeAddress) is written as "00".
        const int type = f.iec.type < 0 ? 0 : (f.iec.type & 0xFF);
        s += head + hex(quint32(type), 2) + hex(f.iec.asdu & 0xFFFF, 4) + hex(f.iec.objectAddress & 0xFFFFFF, 6);
        if (telecontrol) {
            // Bit 7 holds select/execute and bits 2–6 the qualifier. selectExecute 1 with
            // qualifier 3 gives 140 = 0x8C, so "8C" is written at positions 20–21.
            const quint32 q = quint32(f.iec.selectExecute * 128 + f.iec.qualifier * 4) & 0xFF;
            s += hex((q & 0xF0) >> 4, 1) + hex(q & 0xF, 1);
        }
        break;
    }
    case AddressProtocol::Modbus:
        s += head + hex(0, 2) + hex(f.modbus.firstRegister & 0xFFFF, 4) + hex(quint32(f.modbus.timeOffset) & 0xFF, 2)
             + hex(quint32(f.modbus.dataOffset) & 0xFF, 2) + hex(quint32(f.modbus.timeLength) & 15, 1)
             + hex(quint32(f.modbus.dataLength) & 15, 1);
        if (telecontrol)
            s += hex(quint32(f.modbus.telecontrolCheck) & 3, 2);
        break;
    case AddressProtocol::Controller: {
        const ControllerFields &c = f.controller;
        const quint32 type = c.type < 0 ? 0 : quint32(c.type) & 0xFF;
        if (telecontrol && relay) {
            // Relay command: pulse time at 10–13, intermediate count at 14, direction at 15,
            // channel at 16–17, group at 18–19, control-point address at 20–21. The two
            // intermediates follow at 22–25 only as far as the count reaches.
            s += head + hex(type, 2) + hex(c.pulseTime & 0xFFFF, 4) + hex(quint32(c.intermediateCount) & 15, 1)
                 + hex(quint32(c.direction) & 15, 1) + hex(quint32(c.channel) & 0xFF, 2)
                 + hex(quint32(c.group) & 0xFF, 2) + hex(quint32(c.controlPointAddress) & 0xFF, 2);
            if (c.intermediateCount > 0)
                s += hex(quint32(c.intermediate1) & 0xFF, 2);
            if (c.intermediateCount > 1)
                s += hex(quint32(c.intermediate2) & 0xFF, 2);
        } else {
            // Without a relay, positions 14–15 hold "00"; a telecontrol address adds another "00"
            // at 20–21.
            s += head + hex(type, 2) + hex(c.pulseTime & 0xFFFF, 4) + QStringLiteral("00")
                 + hex(quint32(c.channel) & 0xFF, 2) + hex(quint32(c.group) & 0xFF, 2);
            if (telecontrol)
                s += QStringLiteral("00");
        }
        break;
    }
    case AddressProtocol::None:
        // No protocol gives an empty text, without even the kind character.
        return QString();
    }
    return s;
}

AddressFields decodeAddress(const QString &address, bool telecontrol, const QString &tma)
{
    const QString s = address;
    AddressFields f;
    // Every protocol view is filled from the same positions whatever the protocol; the caller uses
    // the page it needs. Missing or non-hex positions read as 0.
    if (!s.isEmpty())
        f.kind = s.at(0);
    f.service = int(field(s, 2, 1));
    f.device = field(s, 3, 5);

    const int type = int(field(s, 8, 2));
    // A type is kept only if it appears in the list for this direction. Reading "2D" (45) for an
    // input address leaves -1.
    f.iec.type = -1;
    for (const TypeEntry &e : iecTypeList(telecontrol))
        if (e.number == type)
            f.iec.type = type;
    f.iec.asdu = field(s, 10, 4);
    f.iec.objectAddress = field(s, 14, 6);
    // The qualifier byte is read only for a command type in a text of exactly
    // TelecontrolAddressLength characters.
    if (isIecCommandType(type) && s.size() == TelecontrolAddressLength) {
        const quint32 q = field(s, 20, 2);
        f.iec.selectExecute = int((q >> 7) & 1);
        f.iec.qualifier = int((q >> 2) & 0x1F);
    }

    f.modbus.firstRegister = field(s, 10, 4);
    f.modbus.timeOffset = int(field(s, 14, 2));
    f.modbus.dataOffset = int(field(s, 16, 2));
    f.modbus.timeLength = int(field(s, 18, 1));
    f.modbus.dataLength = int(field(s, 19, 1));
    if (telecontrol && s.size() == TelecontrolAddressLength)
        f.modbus.telecontrolCheck = int(field(s, 21, 1));

    ControllerFields &c = f.controller;
    if (telecontrol) {
        c.type = ControllerTelecontrolType;
    } else {
        const QChar first = tma.isEmpty() ? QChar() : tma.at(0);
        // For an input, the controller type comes from the first character of tma: '0'→1, '1'→2,
        // '2'→3, anything else -1.
        c.type = first == u'0' ? 1 : first == u'1' ? 2 : first == u'2' ? 3 : -1;
    }
    // Clamps keep decoded values in their ranges: count 0..2, direction 0..3, and the addresses
    // 0..63.
    c.intermediateCount = clampTo(field(s, 14, 1), 2);
    c.direction = clampTo(field(s, 15, 1), 3);
    c.controlPointAddress = clampTo(field(s, 20, 2), 63);
    c.intermediate1 = clampTo(field(s, 22, 2), 63);
    c.intermediate2 = clampTo(field(s, 24, 2), 63);
    c.pulseTime = field(s, 10, 4);
    c.channel = int(field(s, 16, 2));
    c.group = int(field(s, 18, 2));
    return f;
}

PreparedAddress prepareAddress(const QString &address, bool telecontrol)
{
    PreparedAddress r;
    r.text = address;
    const int n = int(address.size());
    // An empty address skips this check without a message. A telecontrol address must have 20–24
    // characters and any other address exactly InputAddressLength; otherwise it is dropped and the
    // message is set.
    if (n > 0 && (telecontrol ? (n < 20 || n > 24) : n != InputAddressLength)) {
        r.text.clear();
        r.message = QStringLiteral("Неверное количество байт в адресе!");
    }
    if (telecontrol && !r.text.isEmpty())
        r.text.prepend(QLatin1Char('3'));
    // Any text that is still empty becomes the all-zero default, which starts with '3' for
    // telecontrol.
    if (r.text.isEmpty())
        r.text = telecontrol ? QStringLiteral("300000000000000000000") : QStringLiteral("0000000000000000000");
    return r;
}

std::optional<QString> regenerateAddress(const QString &currentResult, AddressProtocol page,
                                         AddressFields fields, bool telecontrol, bool relay)
{
    if (currentResult.isEmpty() || page == AddressProtocol::None)
        return std::nullopt;
    // The first character of the current text is kept; for a telecontrol text from prepareAddress,
    // that is the '3' put in front.
    fields.kind = currentResult.at(0);
    return encodeAddress(page, fields, telecontrol, relay);
}

QString addressForField(const QString &result, bool telecontrol)
{
    // Removes the character that prepareAddress put in front of a telecontrol text.
    return telecontrol ? result.mid(1) : result;
}

// ------------------------------------------------------------------- twins

TwinUpdate twinFromDecimal(const QString &decimal)
{
    // Empty input clears the twin field. A non-digit or overflowing input resets both fields to
    // "0"; "255" gives "FF".
    if (decimal.isEmpty())
        return {decimal, QString()};
    bool ok = false;
    const qulonglong v = decimal.toULongLong(&ok, 10);
    // toULongLong also accepts a sign or blanks, so only plain digits count.
    bool digits = true;
    for (QChar c : decimal)
        if (c < u'0' || c > u'9')
            digits = false;
    if (!ok || !digits)
        return {QStringLiteral("0"), QStringLiteral("0")};
    return {decimal, QString::number(v, 16).toUpper()};
}

TwinUpdate twinFromHex(const QString &hexText)
{
    // Same rules in the other direction; "ff" keeps its case and gives "255".
    if (hexText.isEmpty())
        return {hexText, QString()};
    bool ok = false;
    const qulonglong v = hexText.toULongLong(&ok, 16);
    bool digits = true;
    for (QChar c : hexText)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')))
            digits = false;
    if (!ok || !digits)
        return {QStringLiteral("0"), QStringLiteral("0")};
    return {hexText, QString::number(v)};
}

bool decimalKeyAccepted(QChar key)
{
    // Only digits and backspace pass into a decimal field.
    return (key >= u'0' && key <= u'9') || key == u'\b';
}

std::optional<QChar> hexKeyAccepted(QChar key)
{
    // Lower-case a–f become upper case by subtracting 32 ('c' gives 'C'). Digits, A–F and
    // backspace pass unchanged; everything else is refused.
    if (key >= u'a' && key <= u'f')
        return QChar(key.unicode() - 32);
    if ((key >= u'0' && key <= u'9') || (key >= u'A' && key <= u'F') || key == u'\b')
        return key;
    return std::nullopt;
}

const QList<TwinLimits> &twinLimits()
{
    // For eight of the ten names, the two numbers equal the decimal and hexadecimal digit counts
    // of the largest value encodeAddress allows: asdu gives 65535 (5 digits) and FFFF (4), and
    // timeLength gives 15 (2) and F (1).
    static const QList<TwinLimits> limits = {
        {"asdu", 5, 4},       {"objectAddress", 8, 6}, {"firstRegister", 5, 4}, {"timeOffset", 3, 2},
        {"dataOffset", 3, 2}, {"timeLength", 2, 1},    {"dataLength", 2, 1},    {"pulseTime", 5, 4},
        {"channel", 8, 6},    {"group", 8, 6},
    };
    return limits;
}

} // namespace sig
