/*
 * Builds the texts of the statements on the live request table, adjusts command texts for device
 * types, and decodes the answers written back into that table. ParseLiveAnswer picks the parser
 * from the first character. Plain answers are lists of "name=daynumber value" items. Controller
 * answers carry a controller number and '~'-separated hexadecimal frames, which FrameDecoder turns
 * into rows one frame at a time. Both parsers add rows to a LiveAnswer. A decoding error sets its
 * error text and ends parsing, and the rows already added are kept.
 */
#include "monitor/liveraw.h"

#include "monitor/resultcodes.h"
#include "platform/ini/cp1251.h"

#include <QtCore/QStringList>

#include <cmath>

namespace monitor {

// ---- Statements ----------------------------------------------------------------

QString livePurgeSql()
{
    // SYSDATE arithmetic is in days, so 10/(24*60) is ten minutes: rows sent more than ten minutes
    // ago are removed.
    return QStringLiteral("DELETE FROM C_LIVE_RAW WHERE SEND_DATE < SYSDATE-10/(24*60) ");
}

QString liveDeleteSql()
{
    return QStringLiteral("DELETE FROM C_LIVE_RAW\n"
                          "WHERE ID_LIVE_RAW = :MY_ID_LIVE_RAW");
}

QString liveServerSql()
{
    return QStringLiteral("SELECT ID_SRV_PPD FROM C_POINTS, C_QP_PORT, C_PORT\n"
                          "WHERE C_POINTS.ID_POINT = :SELECTED_POINT\n"
                          "AND C_POINTS.ID_QUESTION_POINT = C_QP_PORT.ID_QUESTION_POINT\n"
                          "AND C_QP_PORT.ID_PORT = C_PORT.ID_PORT");
}

// The state code LiveStateWritten goes into the text as a number; every other value is bound.
// liveStateSql reads the same ERROR_ column back to follow the request.
QString liveUpdateSql()
{
    return QStringLiteral("UPDATE C_LIVE_RAW SET\n"
                          "ID_SRV_PPD = :C_SERV_PPD,\n"
                          "ID_COUNT = :MY_ID_COUNT,\n"
                          "ERROR_ = ")
        + QString::number(LiveStateWritten)
        + QStringLiteral(",\n"
                         "SEND_DATE = SYSDATE,\n"
                         "PAR_DATE_TIME = :MY_WORK_DATE,\n"
                         "COMMANDA = :MY_COMMANDA,\n"
                         "ID_COMMANDER = :MY_ID_COMMANDER\n"
                         "WHERE ID_LIVE_RAW = :MY_ID_LIVE_RAW");
}

QString liveStateSql()
{
    return QStringLiteral("SELECT ERROR_ FROM C_LIVE_RAW\n"
                          "WHERE ID_LIVE_RAW = :MY_ID_LIVE_RAW");
}

QString liveAnswerSql()
{
    return QStringLiteral("SELECT PAR_DATE_TIME, PAR_VALUE FROM C_LIVE_RAW, C_COMMANDER\n"
                          "WHERE C_LIVE_RAW.ID_LIVE_RAW = :SEL_ID\n"
                          "AND C_LIVE_RAW.ID_COMMANDER = C_COMMANDER.ID_COMMANDER");
}

QString liveDevicesSql()
{
    return QStringLiteral("SELECT C_COUNTS.ID_COUNT_TYPE, C_COUNTS.ID_COUNT, C_COUNTS.NAME\n"
                          "FROM C_POINTS_COUNTS, C_COUNTS\n"
                          "WHERE C_POINTS_COUNTS.ID_POINT = :MY_ID\n"
                          "AND C_POINTS_COUNTS.ID_COUNT = C_COUNTS.ID_COUNT");
}

QString liveCommandsSql()
{
    return QStringLiteral("SELECT NAME, COMMANDA, ID_COMMANDER FROM C_COMMANDER\n"
                          "WHERE ID_COUNT_TYPE = :MY_COUNT_TYPE\n"
                          "ORDER BY ID_COMMANDER ");
}

QString liveKeyErrorText()
{
    return QStringLiteral("Ошибка создания ключа для запроса");
}

QString livePrintTitle(const QString &pointName, const QString &nodeText)
{
    return QStringLiteral(" Текущая информация с точки учета ") + pointName + QStringLiteral("  ") + nodeText;
}

QString liveExportTitle(const QString &pointName, const QString &nodeText)
{
    return QStringLiteral(" Текущая информация с точки учета. ") + pointName + QStringLiteral("  ") + nodeText;
}

QString exportSheetBaseName()
{
    return QStringLiteral("АСУЭ");
}

// The day count only applies to a command node whose command begins with '2'.
bool liveDayCountEnabled(bool commandNode, const QString &command)
{
    return commandNode && command.startsWith(QLatin1Char('2'));
}

// ---- Command text -----------------------------------------------------------

QString hexDayCount(qint64 days)
{
    // Only the low 11 bits are kept, so the count is 0..2047 and wraps above that: 100 gives "
    // 64", and 2048 gives " 0". The leading space separates it from the preceding token.
    return QLatin1Char(' ') + QString::number(days & 2047, 16).toUpper();
}

// The count goes just before the last '~', or in front of the whole command when there is none.
// For example, 10 days and "2 01~" give "2 01 A~".
QString InsertDays(qint64 days, const QString &command)
{
    const int tilde = command.lastIndexOf(QLatin1Char('~'));
    if (tilde < 0)
        return hexDayCount(days) + command;
    return command.left(tilde) + hexDayCount(days) + command.mid(tilde);
}

// The split is on single spaces, so a doubled space yields an empty token and -1. Index 1 of "07
// 60 0A" gives 0x60, and index 2 gives 10. Values above INT_MAX also give -1, so -1 always means
// "no number".
int commandHexNumber(const QString &command, int index)
{
    const QStringList parts = command.split(QLatin1Char(' '));
    if (index < 0 || index >= parts.size())
        return -1;
    const QString token = parts.at(index).trimmed();
    if (token.isEmpty())
        return -1;
    bool ok = false;
    const uint value = token.toUInt(&ok, 16);
    if (!ok || value > 0x7fffffffu)
        return -1;
    return int(value);
}

// Device types 5 and 102 get the day count inside the command. Types 23 and 24 get it appended to
// '2' commands. Other types keep the text unchanged.
LiveCommand AdjustCommand(const QString &command, int deviceType, qint64 days)
{
    LiveCommand result;
    result.text = command;
    result.days = days;
    const QChar first = command.isEmpty() ? QChar() : command.at(0);
    if (first == QLatin1Char('2')) {
        if (deviceType == 5 || deviceType == 102)
            result.text = InsertDays(days, command);
        else if (deviceType == 23 || deviceType == 24)
            result.text = command + QLatin1Char(' ') + hexDayCount(days);
    } else if (first == QLatin1Char('3')) {
        if (deviceType == 5 || deviceType == 102) {
            // For '3' commands on types 5 and 102, the count is capped at 50. daysChanged tells
            // the caller that the requested value was replaced.
            if (result.days > 50) {
                result.days = 50;
                result.daysChanged = true;
            }
            result.text = InsertDays(result.days, command);
        }
    }
    // Type 7 is never rewritten above, so this test sees the original text. Service code 0x60 with
    // sub-function 0x0A or 0x0C asks the caller for an archive choice, and 0x0C also asks for a
    // date.
    if (deviceType == 7 && commandHexNumber(result.text, 1) == 0x60) {
        const int sub = commandHexNumber(result.text, 2);
        if (sub == 0x0A)
            result.dialog = ArchiveDialog::Archive;
        else if (sub == 0x0C)
            result.dialog = ArchiveDialog::ArchiveAndDate;
    }
    return result;
}

// The archive index is decimal and is followed by the fixed arguments " 0 20".
QString appendArchiveIndex(const QString &command, int archiveIndex)
{
    return command + QLatin1Char(' ') + QString::number(archiveIndex) + QStringLiteral(" 0 20");
}

QString appendArchiveEvents(const QString &command, int archiveIndex, int eventCount)
{
    // The event count is hexadecimal, uppercase and at least two digits: index 3 with 20 events
    // gives " 3 14".
    return command + QLatin1Char(' ') + QString::number(archiveIndex) + QLatin1Char(' ')
        + QStringLiteral("%1").arg(uint(eventCount), 2, 16, QLatin1Char('0')).toUpper();
}

QDateTime archiveFirstEventTime(const QDateTime &dateField, const QDateTime &timeField)
{
    // The date comes from one field and the time of day from the other, in local time.
    return QDateTime(dateField.date(), timeField.time());
}

// ---- Bytes and times ------------------------------------------------------------

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

// Whitespace is skipped anywhere, even between the two digits of one byte, so "A B" gives 0xAB.
// out is cleared first, so after a failure it holds only the bytes decoded before the bad
// character. The position in the message is 1-based and counts the skipped whitespace too.
bool HexToBytes(const QString &text, AByte &out, QString *error)
{
    out.clear();
    out.reserve(text.size() / 2);
    int high = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isSpace())
            continue;
        const int d = hexDigit(c);
        if (d < 0) {
            if (error)
                *error = QStringLiteral("Символ \"%1\" в позиции %2 не является шестнадцатеричной цифрой.")
                             .arg(c).arg(i + 1);
            return false;
        }
        if (high < 0) {
            high = d;
        } else {
            out.append(char(high * 16 + d));
            high = -1;
        }
    }
    return true;   // an odd last digit is ignored
}

namespace {

// Date and time kept apart: a device time inside a daylight-saving gap of
// the local zone must still be shown as the device sent it.
struct DeviceTime {
    QDate date;
    QTime time;
    QString text(const QString &dateFormat, const QString &timeFormat) const
    {
        return date.toString(dateFormat) + QLatin1Char(' ') + time.toString(timeFormat);
    }
};

// The layout decides the record length: 1 is 8 bytes, 2 is 7 bytes and 22 is 6 bytes. The offset
// check also fails for a buffer shorter than the record. On any failure *out is left untouched.
bool decodeDeviceTimeParts(const AByte &bytes, int offset, int layout, DeviceTime *out)
{
    int size = 0;
    switch (layout) {
    case 1: size = 8; break;
    case 2: size = 7; break;
    case 22: size = 6; break;
    default: return false;
    }
    if (offset < 0 || offset > bytes.size() - size)
        return false;
    auto b = [&](int i) { return int(quint8(bytes.at(offset + i))); };
    // The low seven bits count years from 1900, and the high bit adds a century: 0x98 gives
    // 1900+24+100 = 2024.
    auto centuryYear = [](int v) { return 1900 + (v & 0x7f) + ((v & 0x80) ? 100 : 0); };
    int ms = 0, sec, min, hour, day, month, year;
    if (layout == 22) {
        // Day and month are stored zero-based on the device, hence the +1.
        sec = b(0); min = b(1); hour = b(2); day = b(3) + 1; month = b(4) + 1;
        year = centuryYear(b(5));
    } else {
        // The first byte counts 5 ms units, so a value of 200 or more makes an invalid time and
        // the record is rejected. Layout 1 stores the year as century and year bytes: 20 and 24
        // give 2024.
        ms = b(0) * 5; sec = b(1); min = b(2); hour = b(3); day = b(4) + 1; month = b(5) + 1;
        year = layout == 1 ? b(7) * 100 + b(6) : centuryYear(b(6));
    }
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day) || !QTime::isValid(hour, min, sec, ms))
        return false;
    if (out)
        *out = DeviceTime{QDate(year, month, day), QTime(hour, min, sec, ms)};
    return true;
}

// Declared here because dayNumberToDateTime, defined before it, uses it.
bool dayNumberParts(const QString &text, DeviceTime *out);

} // namespace

// Unlike FrameDecoder, which formats the DeviceTime parts directly, this builds a local QDateTime,
// so the local zone's rules apply to the result.
bool DecodeDeviceTime(const AByte &bytes, int offset, int layout, QDateTime *out)
{
    DeviceTime t;
    if (!decodeDeviceTimeParts(bytes, offset, layout, &t))
        return false;
    if (out)
        *out = QDateTime(t.date, t.time);
    return true;
}

bool dayNumberToDateTime(const QString &text, QDateTime *out)
{
    DeviceTime t;
    if (!dayNumberParts(text, &t))
        return false;
    if (out)
        *out = QDateTime(t.date, t.time);
    return true;
}

namespace {

// Day numbers count days from 1899-12-30 as day 0, with the fraction as the time of day: 1.5 gives
// 1899-12-31 12:00. Only the first comma is turned into a point, so "1,5" parses but "1,2,5" does
// not.
bool dayNumberParts(const QString &text, DeviceTime *out)
{
    QString t = text;
    const int comma = t.indexOf(QLatin1Char(','));
    if (comma >= 0)
        t[comma] = QLatin1Char('.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    // 0001-01-01 .. 9999-12-31 23:59:59.999 as day numbers
    if (!ok || !std::isfinite(v) || v < -693593.0 || v >= 2958466.0)
        return false;
    // The whole part is truncated toward zero and the fraction taken as an absolute value. So
    // -1.25 gives 1899-12-29 06:00, not 18:00.
    const double whole = std::trunc(v);
    qint64 ms = qRound64(std::fabs(v - whole) * 86400000.0);
    QDate date = QDate(1899, 12, 30).addDays(qint64(whole));
    // A fraction that rounds to a full day (for example .9999999999) moves to 00:00 of the next
    // day instead of making an invalid time.
    if (ms >= 86400000) {
        date = date.addDays(1);
        ms = 0;
    }
    if (!date.isValid())
        return false;
    if (out)
        *out = DeviceTime{date, QTime::fromMSecsSinceStartOfDay(int(ms))};
    return true;
}

} // namespace

// ---- Signal names -----------------------------------------------------------------

namespace {

// The controller is printed as at least five uppercase hex digits, the group as plain hex and the
// index as two hex digits. Controller 26, group 1, index 3 with the telemetry middle give
// "0001A020000000103".
QString patternText(qint64 controller, const char *middle, int group, int index)
{
    // Format's %x prints a 32-bit integer, negatives as their two's complement.
    const QString r = QStringLiteral("%1").arg(quint32(controller), 5, 16, QLatin1Char('0')).toUpper();
    return r + QLatin1String(middle) + QString::number(quint32(group), 16).toUpper()
        + QStringLiteral("%1").arg(quint32(index), 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString telemetryPattern(qint64 controller, int group, int index)
{
    return patternText(controller, "020000000", group, index);
}

QString telesignalPattern(qint64 controller, int group, int index)
{
    return patternText(controller, "010000000", group, index);
}

QString telecontrolPattern(qint64 controller, int group, int index)
{
    return patternText(controller, "C00000000", group, index);
}

QString hardSignalNameSql(const QString &pattern)
{
    // The two '_' wildcards match any two leading characters of H_TMA. The pattern is placed into
    // the text unquoted, so it must hold nothing but hexadecimal digits.
    return QStringLiteral("SELECT NAME FROM MAIN, HARD_TMA WHERE\n"
                          "MAIN.TMA=HARD_TMA.TMA AND H_TMA LIKE '__")
        + pattern + QLatin1Char('\'');
}

QString telecontrolNameSql(const QString &pattern)
{
    // Telecontrol codes carry two more characters after the pattern, matched by the trailing "__".
    return QStringLiteral("SELECT NAME FROM MAIN, TMA_TU WHERE\n"
                          "MAIN.TMA=TMA_TU.TMA AND TU LIKE '__")
        + pattern + QStringLiteral("__'");
}

QString noDataText()
{
    return QStringLiteral("ДАНІ ВІДСУТНІ.");
}

// ---- Answer decoding ------------------------------------------------------------

namespace {

// dd:mm:yy hh.nn, dd:mm:yy hh.nn.ss, dd:mm:yy hh.nn.ss.zzz, dd:mm:yy hh.nn.zzz
const QString kFmtDate = QStringLiteral("dd:MM:yy");
const QString kFmtMinutes = QStringLiteral("dd:MM:yy hh.mm");
const QString kFmtSeconds = QStringLiteral("dd:MM:yy hh.mm.ss");
const QString kFmtMillis = QStringLiteral("dd:MM:yy hh.mm.ss.zzz");
const QString kFmtMinutesMillis = QStringLiteral("dd:MM:yy hh.mm.zzz");
// The time-only formats are used with DeviceTime::text, which formats the date and the time
// separately.
const QString kTimeSeconds = QStringLiteral("hh.mm.ss");
const QString kTimeMillis = QStringLiteral("hh.mm.ss.zzz");

QString onOffGroupText(bool on)
{
    return on ? QStringLiteral("ВКЛЮЧЕНО") : QStringLiteral("Відключено");
}

QString onOffEventText(bool on)
{
    return on ? QStringLiteral("ВКЛЮЧЕННЯ") : QStringLiteral("Відключення");
}

// Indices 0..5 are the six archive kinds also listed in the settings row. Any other index is shown
// as its number.
QString archiveName(int index)
{
    switch (index) {
    case 0: return QStringLiteral("Події ТС.");
    case 1: return QStringLiteral("Події ТК.");
    case 2: return QStringLiteral("Події рестартів УКПМ.");
    case 3: return QStringLiteral("Події діагностики УКПМ.");
    case 4: return QStringLiteral("Зрізи ТВ.");
    case 5: return QStringLiteral("Зрізи ТВІ.");
    }
    return QString::number(index);
}

// Turns one binary frame into rows of the shared LiveAnswer. One decoder serves every frame of an
// answer: decode replaces the bytes and frame number each time. A null name source just leaves the
// names out.
class FrameDecoder {
public:
    FrameDecoder(LiveAnswer &answer, const QDateTime &now, ILiveSignalNames *names)
        : m_answer(answer), m_now(now), m_names(names) {}

    // Decodes one frame; false stops the whole answer (error already set).
    bool decode(const AByte &bytes, int frameNumber);

private:
    int size() const { return int(m_bytes.size()); }
    // Every read is checked against the length before; out-of-range reads
    // give 0 all the same, so a slip can never read outside the frame.
    int byte(int i) const { return (i >= 0 && i < size()) ? int(quint8(m_bytes.at(i))) : 0; }
    void add(const QString &time, const QString &parameter, const QString &value)
    {
        m_answer.rows.append(LiveRow{time, parameter, value});
    }
    void addNoData() { add(QString(), noDataText(), QString()); }
    QString nowText(const QString &format) const { return m_now.toString(format); }
    // A found name is appended in parentheses; a missing name leaves the parameter as it is.
    QString withName(const QString &parameter, std::optional<QString> name) const
    {
        return name ? parameter + QStringLiteral("  (") + *name + QLatin1Char(')') : parameter;
    }
    std::optional<QString> hardNameOpt(const QString &pattern) const
    {
        return m_names ? m_names->hardSignalName(pattern) : std::nullopt;
    }
    std::optional<QString> tuNameOpt(const QString &pattern) const
    {
        return m_names ? m_names->telecontrolName(pattern) : std::nullopt;
    }
    // The message gives the frame number and the byte offset of the bad time record. Returning
    // false makes decode report failure, and parseController then stops.
    bool badTime(int offset)
    {
        m_answer.error = QStringLiteral("Неверный ответ: недопустимая дата и время устройства (кадр %1, байт %2).")
                             .arg(m_frame).arg(offset);
        return false;
    }

    void telemetry();
    void telesignals();
    void allTelesignals();
    bool service();
    void controllerSettings();
    bool archiveEvent();

    LiveAnswer &m_answer;
    QDateTime m_now;
    ILiveSignalNames *m_names;
    AByte m_bytes;
    int m_frame = 0;
};

// Byte 1 is the function code. A frame shorter than two bytes gives a no-data row but does not
// stop the answer. Only service frames can stop it, through a bad device time.
bool FrameDecoder::decode(const AByte &bytes, int frameNumber)
{
    m_bytes = bytes;
    m_frame = frameNumber;
    if (size() < 2) {
        addNoData();
        return true;
    }
    switch (byte(1)) {
    case 0x10: telemetry(); return true;
    case 0x90: telesignals(); return true;
    case 0xF0: allTelesignals(); return true;
    case 0x60: return service();
    default: return true;   // other codes give no row
    }
}

void FrameDecoder::telemetry()
{
    // group in byte 2, eight values of two bytes from byte 3
    if (size() < 19) {
        addNoData();
        return;
    }
    const int g = byte(2);
    for (int j = 1; j <= 8; ++j) {
        // Eight values of two bytes follow the group byte, so the frame needs bytes 3..18. In the
        // high byte, bits 0-2 are the top of an 11-bit magnitude, bit 3 is the sign and the top
        // nibble is the reliability. For example, low 0x10 and high 0x5A give "-528" with
        // reliability 5.
        const int low = byte(2 * j + 1);
        const int high = byte(2 * j + 2);
        QString value = QString::number((high & 7) * 256 + low);
        if (high & 8)
            value.prepend(QLatin1Char('-'));
        value += QStringLiteral("   Достовірність = ") + QString::number(high >> 4);
        const QString parameter = QStringLiteral("Група №") + QString::number(g) + QStringLiteral(". ТB №")
            + QString::number(j);
        add(dateTimeText(m_now),
            withName(parameter, hardNameOpt(telemetryPattern(m_answer.controllerNumber, g, j))), value);
    }
}

void FrameDecoder::telesignals()
{
    if (size() < 4) {
        addNoData();
        return;
    }
    const int g = byte(2);
    // Bit j-1 of byte 3 is signal j of the group.
    for (int j = 1; j <= 8; ++j) {
        const QString parameter = QStringLiteral("Група №") + QString::number(g) + QStringLiteral(". ТС №")
            + QString::number(j);
        add(dateTimeText(m_now),
            withName(parameter, hardNameOpt(telesignalPattern(m_answer.controllerNumber, g, j))),
            onOffGroupText((byte(3) & (1 << (j - 1))) != 0));
    }
}

void FrameDecoder::allTelesignals()
{
    // Byte 2 gives the group count, and each following byte holds one group's eight bits. Two
    // groups need at least 5 bytes, using bytes 3 and 4.
    if (size() < 3 || size() < 3 + byte(2)) {
        addNoData();
        return;
    }
    const int groups = byte(2);
    for (int g = 1; g <= groups; ++g) {
        for (int j = 1; j <= 8; ++j) {
            const QString parameter = QStringLiteral("ТС №") + QString::number(g) + QLatin1Char('/')
                + QString::number(j);
            add(dateTimeText(m_now),
                withName(parameter, hardNameOpt(telesignalPattern(m_answer.controllerNumber, g, j))),
                onOffGroupText((byte(g + 2) & (1 << (j - 1))) != 0));
        }
    }
}

bool FrameDecoder::service()
{
    if (size() < 3) {
        addNoData();
        return true;
    }
    // Each sub-function in byte 2 has its own minimum length. A frame that is too short gives a
    // no-data row, except sub-function 5, which then adds nothing.
    const int sub = byte(2);
    switch (sub) {
    case 3:
        if (size() > 4)
            add(nowText(kFmtMinutes), QStringLiteral("Синхронізація КП"), QStringLiteral("Успішно."));
        else
            addNoData();
        return true;
    case 5:
        if (size() > 13)
            controllerSettings();
        return true;
    case 6:
        if (size() > 19) {
            // The 17 bytes 3..19 are Windows-1251 text padded with NULs, cut at the first one.
            QString text = ini::decodeCp1251(m_bytes.mid(3, 17));
            const int nul = text.indexOf(QChar(0));
            if (nul >= 0)
                text.truncate(nul);
            add(nowText(kFmtMinutes), QStringLiteral("Реквізити РПО "), text);
        } else {
            addNoData();
        }
        return true;
    case 7:
    case 9: {
        // A layout 1 device time sits at bytes 4..11. Sub-function 7 shows the current device time
        // and 9 the time of the last correction; only the row's own time format differs.
        if (size() <= (sub == 7 ? 11 : 12)) {
            addNoData();
            return true;
        }
        DeviceTime t;
        if (!decodeDeviceTimeParts(m_bytes, 4, 1, &t))
            return badTime(4);
        if (sub == 7)
            add(nowText(kFmtSeconds), QStringLiteral("Поточний час КП"), t.text(kFmtDate, kTimeMillis));
        else
            add(nowText(kFmtMillis), QStringLiteral("Час останньої корекціїї КП"), t.text(kFmtDate, kTimeMillis));
        return true;
    }
    case 8:
        // The drift is printed from byte 10 down to byte 5, in the same order as a date and time.
        if (size() > 11)
            add(nowText(kFmtMinutes), QStringLiteral("Похибка ходу годинника КП"),
                QString::asprintf("%.2d:%.2d:%.2d %.2d.%.2d.%.3d", byte(10), byte(9), byte(8), byte(7), byte(6),
                                  byte(5)));
        else
            addNoData();
        return true;
    case 10: {
        if (size() <= 5) {
            addNoData();
            return true;
        }
        // Byte 3 picks the archive, and byte 5 being zero means it is not assigned. With at least
        // 18 bytes, two layout 22 times at bytes 6 and 12 give the range. The value then shows
        // byte 4 as the event count and byte 5 as the maximum.
        QString parameter = QStringLiteral("Стан архіву - ") + archiveName(byte(3));
        QString value = byte(5) == 0 ? QStringLiteral("Не назначений.") : QStringLiteral("Визначений.");
        if (size() > 17) {
            DeviceTime from, to;
            if (!decodeDeviceTimeParts(m_bytes, 6, 22, &from))
                return badTime(6);
            if (!decodeDeviceTimeParts(m_bytes, 12, 22, &to))
                return badTime(12);
            parameter += QStringLiteral(" Діапазон [ ") + from.text(kFmtDate, kTimeSeconds) + QStringLiteral(" - ")
                + to.text(kFmtDate, kTimeSeconds) + QStringLiteral(" ]");
            value = QStringLiteral("Усього подій = ") + QString::number(byte(4)) + QStringLiteral("  Максимум = ")
                + QString::number(byte(5));
        }
        add(nowText(kFmtSeconds), parameter, value);
        return true;
    }
    case 12:
        return archiveEvent();
    case 19: {
        if (size() <= 3) {
            addNoData();
            return true;
        }
        QString value;
        switch (byte(3)) {
        case 1: value = QStringLiteral("Простий (гарячий)."); break;
        case 2:
            value = QStringLiteral("Через вмикання \"мертвого\" підциклу в основному циклі програми (провокація WatchDog)");
            break;
        case 170: value = QStringLiteral("Повний (холодний)."); break;
        default: value = QString::number(byte(3)); break;
        }
        add(nowText(kFmtMinutesMillis), QStringLiteral("Рестарт віддаленої КП."), value);
        return true;
    }
    default:
        return true;   // other sub-functions give no row
    }
}

// Every row gets the same time stamp. service calls this only when the frame is longer than 13
// bytes, so bytes 3..12 are all present.
void FrameDecoder::controllerSettings()
{
    const QString time = nowText(kFmtMinutes);

    QString type;
    switch (byte(3)) {
    case 0: type = QStringLiteral("КТМС"); break;
    case 1: type = QStringLiteral("КТМС-М"); break;
    case 2: type = QStringLiteral("КТМС-М1"); break;
    case 3: type = QStringLiteral("КТМС-М2"); break;
    default: type = QString::number(byte(3)); break;
    }
    add(time, QStringLiteral("Тип контролеру КП"), type);

    static const char16_t *const speeds[] = {u"50 Бод", u"100 Бод", u"200 Бод", u"300 Бод",
                                              u"400 Бод", u"600 Бод", u"800 Бод", u"1200 Бод"};
    // Speed codes 0..7 are named; any other code is shown as its number alone.
    QString speed = QString::number(byte(4));
    if (byte(4) < 8)
        speed += QStringLiteral(" = ") + QString::fromUtf16(speeds[byte(4)]);
    add(time, QStringLiteral("Швидкість обміну по каналові"), speed);

    // The leader length is stored in 5 ms units.
    add(time, QStringLiteral("Довжина \"лідера\" посилок "), QString::number(byte(5) * 5) + QStringLiteral(" млс. "));

    QString radio;
    switch (byte(6)) {
    case 0: radio = QStringLiteral("Відсутній"); break;
    case 32: radio = QStringLiteral("РК-3"); break;
    case 64: radio = QStringLiteral("РК-4"); break;
    case 96: radio = QStringLiteral("радіостанція"); break;
    case 128: radio = QStringLiteral("адаптер К1-232/К1-485 - зовнішній (радіо-) модем -ASCII"); break;
    default: radio = QString::number(byte(6)); break;
    }
    add(time, QStringLiteral("Тип РК або радіостанції"), radio);

    add(time, QStringLiteral("Час перемикання РК "), QString::number(byte(7)) + QStringLiteral(" сек. "));
    add(time, QStringLiteral("Довжина часу сталої фільтру деренчання контактів датчиків ТС"),
        QString::number(byte(8)) + QStringLiteral(" циклів обміну КТМС-КУКП "));
    add(time, QStringLiteral("Час утримання команди ТелеКерування "),
        QString::number(byte(9)) + QStringLiteral(" циклів обміну КТМС-КУКП "));

    const int cfg = byte(10);
    add(time, QStringLiteral("Конфігурація УКПМ"),
        ((cfg & 0x01) ? QStringLiteral("МВТУ-2 ") : QStringLiteral("МВТУ "))
            + ((cfg & 0x20) ? QStringLiteral(",МВТС-2 ") : QStringLiteral(",МВТС "))
            + ((cfg & 0x40) ? QStringLiteral(",КУКП-2 або КУКП-3") : QStringLiteral(",КУКП або КУКП-М")));

    add(time, QStringLiteral("Корекція дільника таймеру"),
        byte(11) > 15 ? QStringLiteral("Мінус 15 одиниць ") : QStringLiteral("Плюс 15 одиниць"));

    const int arch = byte(12);
    QString archives;
    archives += (arch & 0x01) ? QStringLiteral("ТС-так") : QStringLiteral("ТС-ні");
    archives += (arch & 0x02) ? QStringLiteral(", ТК-так") : QStringLiteral(", ТК-ні");
    archives += (arch & 0x04) ? QStringLiteral(", Рестарти-так") : QStringLiteral(", Рестарти-ні");
    archives += (arch & 0x08) ? QStringLiteral(", Діагностики-так") : QStringLiteral(", Діагностика-ні");
    archives += (arch & 0x10) ? QStringLiteral(", ТВ-так") : QStringLiteral(", ТВ-ні");
    archives += (arch & 0x20) ? QStringLiteral(", ТВІ-так") : QStringLiteral(", ТВІ-ні");
    add(time, QStringLiteral("Наявність архівів"), archives);
}

// There is no length check here: byte() gives 0 past the end, so a frame too short to hold bytes
// 11 and 12 reads as "no data".
bool FrameDecoder::archiveEvent()
{
    // Bytes 11 and 12 missing from a short frame count as 0.
    if (byte(11) == 0 && byte(12) == 0) {
        add(QString(), QStringLiteral("ДАНІ ВІДСУТНІ"), QString());
        return true;
    }
    // The event time: bytes 6..12, at most up to the last but one byte.
    AByte time(7, '\0');
    // The frame's last byte is never copied into the time. Positions past that stay zero: a
    // 12-byte frame fills only bytes 6..10, so the year byte reads as zero.
    const int last = qMin(12, size() - 2);
    for (int i = 6; i <= last; ++i)
        time[i - 6] = m_bytes.at(i);
    DeviceTime when;
    if (!decodeDeviceTimeParts(time, 0, 2, &when))
        return badTime(6);

    // Byte 3 is the archive kind and byte 5 the event. In the event byte, bit 7 means on.
    const int kind = byte(3);
    const int e = byte(5);
    const bool on = (e & 0x80) != 0;
    QString parameter;
    QString value;
    switch (kind) {
    case 0: {
        // Telesignal events number signals 1..128 from bits 0-6, and the name lookup splits the
        // same bits into a group and an index. For example, 0x8B is signal 12, on, group 2 index
        // 4.
        const int g = ((e >> 3) & 15) + 1;
        const int j = (e & 7) + 1;
        parameter = withName(QStringLiteral("ТС №") + QString::number((e & 127) + 1),
                             hardNameOpt(telesignalPattern(m_answer.controllerNumber, g, j)));
        value = onOffEventText(on);
        break;
    }
    case 1: {
        // For telecontrol, bits 3-5 give the group, bits 0-2 the index and bit 6 a failed command.
        const int g = ((e >> 3) & 7) + 1;
        const int j = (e & 7) + 1;
        parameter = withName(QStringLiteral("ТУ №") + QString::number(g) + QLatin1Char('/') + QString::number(j),
                             tuNameOpt(telecontrolPattern(m_answer.controllerNumber, g, j)));
        value = ((e & 0x40) ? QStringLiteral("Неуспішне") : QStringLiteral("Успішне")) + QLatin1Char(' ')
            + onOffEventText(on);
        break;
    }
    case 2:
        parameter = on ? QStringLiteral("Старт пристрою") : QStringLiteral("Рестарт пристрою");
        break;
    case 3: {
        static const char16_t *const names[] = {
            u"Відхилення від еталону нуля АЦП",
            u"Відхилення від еталону масштабу АЦП",
            u"Регістр вибору об\"єктів модулю МВТС-М",
            u"Регістр вибору групи модуля МВТС-М",
            u"Регістр вибору об\"єктів модулю МВТС-2",
            u"Регістр вибору групи модуля МВТС-2",
            u"Модуль МВІС",
            u"Таймер КУКП-2",
        };
        // Only bits 0-2 choose the diagnostic, so the index always falls within the eight names.
        // The first two are tolerance checks; the rest report a fault or a recovery.
        const int which = e & 7;
        parameter = QString::fromUtf16(names[which]);
        if (which <= 1)
            value = on ? QStringLiteral("ПОЗА ДОПУСКОМ") : QStringLiteral("В допуску");
        else
            value = on ? QStringLiteral("НЕСПРАВНІСТЬ") : QStringLiteral("Відновлений");
        break;
    }
    default:
        parameter = QStringLiteral("<НЕВИЗНАЧЕНО>");
        value = QStringLiteral("NVL");
        break;
    }
    // Archive rows are stamped with the device's event time rather than the current time.
    add(when.text(kFmtDate, kTimeMillis), parameter, value);
    return true;
}

// Each item ends with '~', so text after the last '~' is ignored. An item is "name=time value". A
// missing '=' leaves the name empty, and an item with no space after the time is skipped silently.
// Item numbers in the error are 1-based and include skipped items.
LiveAnswer parsePlain(const QString &text)
{
    LiveAnswer answer;
    answer.rawText = text;
    // ExtractToken: the text before the separator, or nothing when it is absent.
    auto extract = [](QStringView &source, QChar sep) {
        // A missing separator returns an empty token and leaves the source unchanged.
        const qsizetype at = source.indexOf(sep);
        if (at < 0)
            return QStringView();
        const QStringView token = source.left(at);
        source = source.mid(at + 1);
        return token;
    };
    int item = 0;
    qsizetype from = 0;
    for (qsizetype tilde = text.indexOf(QLatin1Char('~')); tilde >= 0;
         tilde = text.indexOf(QLatin1Char('~'), from)) {
        ++item;
        QStringView part = QStringView(text).mid(from, tilde - from);
        from = tilde + 1;
        const QStringView name = extract(part, QLatin1Char('='));
        const QStringView time = extract(part, QLatin1Char(' '));
        if (time.isEmpty())
            continue;
        DeviceTime when;
        if (!dayNumberParts(time.toString(), &when)) {
            answer.error = QStringLiteral("Неверный ответ: время \"%1\" (элемент %2) не является числом.")
                               .arg(time.left(40).toString()).arg(item);
            return answer;
        }
        answer.rows.append(LiveRow{when.text(QStringLiteral("dd.MM.yyyy"), QStringLiteral("hh:mm:ss")),
                                   name.toString(), part.toString()});
    }
    return answer;
}

LiveAnswer parseController(const QString &text, const QDateTime &now, ILiveSignalNames *names)
{
    LiveAnswer answer;
    answer.controller = true;
    answer.rawText = text;

    // The leading '#' becomes '0', so the controller number ends at the next '#': "#12#..." gives
    // "012" and number 12. With no second '#' the number is empty and the answer fails.
    QString rest = QLatin1Char('0') + text.mid(1);
    const int hash = rest.indexOf(QLatin1Char('#'));
    const QString number = hash < 0 ? QString() : rest.left(hash);
    bool ok = false;
    const int r = number.trimmed().toInt(&ok, 10);
    if (!ok) {
        answer.error = QStringLiteral("Неверный ответ: номер контроллера \"%1\" не является числом.")
                           .arg(text.left(hash < 0 ? 20 : hash));
        return answer;
    }
    answer.controllerNumber = r;
    // With a number present, this removes it and its '#', leaving only the frames.
    rest.remove(0, hash + 1);
    // A closing '~' is added when missing so that the last frame is decoded too. An empty frame
    // between two '~' decodes to no bytes and gives a no-data row.
    if (!rest.endsWith(QLatin1Char('~')))
        rest += QLatin1Char('~');

    FrameDecoder decoder(answer, now, names);
    int frame = 0;
    qsizetype from = 0;
    for (qsizetype tilde = rest.indexOf(QLatin1Char('~')); tilde >= 0;
         tilde = rest.indexOf(QLatin1Char('~'), from)) {
        ++frame;
        const QString frameText = rest.mid(from, tilde - from);
        from = tilde + 1;
        AByte bytes;
        QString error;
        // A frame that is not hexadecimal ends the answer with the frame number and the position
        // in the error. Rows from earlier frames are kept.
        if (!HexToBytes(frameText, bytes, &error)) {
            answer.error = QStringLiteral("Неверный ответ (кадр %1): ").arg(frame) + error;
            return answer;
        }
        if (!decoder.decode(bytes, frame))
            return answer;
    }
    return answer;
}

} // namespace

LiveAnswer ParseLiveAnswer(const QString &text, const QDateTime &now, ILiveSignalNames *names)
{
    // Controller answers are marked by a leading '#'; anything else is read as a plain list.
    if (text.startsWith(QLatin1Char('#')))
        return parseController(text, now, names);
    return parsePlain(text);
}

} // namespace monitor
