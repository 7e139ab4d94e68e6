#pragma once
// Direct requests to a device through the polling server: the command text
// sent in C_LIVE_RAW and the decoding of the answer the server writes back.
//
// Answers are text written by another program: every decoder here accepts
// any input, never reads outside it, and reports a malformed answer in
// LiveAnswer::error (the rows decoded before the fault are kept).

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace db { class Session; }

namespace monitor {

using AByte = QByteArray;

// ---- Statements of the direct data window --------------------------------

QString livePurgeSql();              // requests older than 10 minutes
QString liveDeleteSql();             // :MY_ID_LIVE_RAW
QString liveServerSql();             // :SELECTED_POINT
QString liveUpdateSql();             // the request write, nine lines
QString liveStateSql();              // :MY_ID_LIVE_RAW
QString liveAnswerSql();             // :SEL_ID
QString liveDevicesSql();            // :MY_ID, devices of a point
QString liveCommandsSql();           // :MY_COUNT_TYPE, commands of a device type
QString liveKeyErrorText();          // "Ошибка создания ключа для запроса"

// Print and export of the value list.
constexpr int LiveReportNumber = 502;
QString livePrintTitle(const QString &pointName, const QString &nodeText);
QString liveExportTitle(const QString &pointName, const QString &nodeText);
QString exportSheetBaseName();       // "АСУЭ"

// The day count is offered for command nodes whose text starts with "2".
bool liveDayCountEnabled(bool commandNode, const QString &command);

// ---- Command text ----------------------------------------------------------

// Format(" %.x", days and 2047): a blank and the count in hexadecimal.
QString hexDayCount(qint64 days);

// Puts the day count before the last "~" of the command (in front of the
// whole text when it has none).
QString InsertDays(qint64 days, const QString &command);

enum class ArchiveDialog {
    None,            // nothing more to ask
    Archive,         // TFLiveSelArchiv, then appendArchiveIndex
    ArchiveAndDate,  // TFLiveSelCountDate, then appendArchiveEvents
};

struct LiveCommand {
    QString text;              // the command to send (before the archive choice)
    qint64 days = 0;           // the day count, possibly limited to 50
    bool daysChanged = false;  // the field must show the new count
    ArchiveDialog dialog = ArchiveDialog::None;
};

// The command text adjusted by its first character, the device type and the
// day count, as SendLiveRequest sends it.
LiveCommand AdjustCommand(const QString &command, int deviceType, qint64 days);

// After TFLiveSelArchiv: " " + index + " 0 20".
QString appendArchiveIndex(const QString &command, int archiveIndex);
// After TFLiveSelCountDate: " " + index + " " + count as two capital hex digits.
QString appendArchiveEvents(const QString &command, int archiveIndex, int eventCount);
// The work date chosen in TFLiveSelCountDate: the date of the first field
// with the time of the second.
QDateTime archiveFirstEventTime(const QDateTime &dateField, const QDateTime &timeField);

// The blank-separated hexadecimal number number `index` (0 = first) of a
// command, -1 when it is absent or not a number.
int commandHexNumber(const QString &command, int index);

// ---- Answer decoding ---------------------------------------------------------

// Blanks are ignored, two characters give one byte, an odd last character
// is ignored. False (with the error text) when a character is not a
// hexadecimal digit; out then holds the bytes before it.
bool HexToBytes(const QString &text, AByte &out, QString *error = nullptr);

// Device date-time layouts 1 (8 bytes), 2 (7 bytes) and 22 (6 bytes), read
// from bytes[offset]. False when the bytes run out, the layout is unknown
// or the fields do not make a valid date and time.
bool DecodeDeviceTime(const AByte &bytes, int offset, int layout, QDateTime *out);

// Turns a day number since 30 December 1899 (text; the first "," is read
// as ".") into a date-time. False when it is not a number or out of range.
bool dayNumberToDateTime(const QString &text, QDateTime *out);

// One row of the value list: "Время", "Параметр", "Значение".
struct LiveRow {
    QString time;
    QString parameter;
    QString value;
    friend bool operator==(const LiveRow &, const LiveRow &) = default;
};

// Signal names for controller answers. The pattern is the part of H_TMA
// (telemetry, telesignals) or TU (telecontrol) after the first two
// characters; nullopt when no signal carries it.
class ILiveSignalNames {
public:
    virtual ~ILiveSignalNames() = default;
    virtual std::optional<QString> hardSignalName(const QString &pattern) = 0;
    virtual std::optional<QString> telecontrolName(const QString &pattern) = 0;
};

// Names read with the statements below on a database session; a failing
// read counts as no name.
class SessionLiveSignalNames : public ILiveSignalNames {
public:
    explicit SessionLiveSignalNames(db::Session *session) : m_session(session) {}
    std::optional<QString> hardSignalName(const QString &pattern) override;
    std::optional<QString> telecontrolName(const QString &pattern) override;

private:
    std::optional<QString> firstName(const QString &sql);
    db::Session *m_session;
};

// The statements the names come from.
QString hardSignalNameSql(const QString &pattern);
QString telecontrolNameSql(const QString &pattern);
// Format("%5.5x020000000%1x%2.2x", R, G, J) and its telesignal and
// telecontrol siblings.
QString telemetryPattern(qint64 controller, int group, int index);
QString telesignalPattern(qint64 controller, int group, int index);
QString telecontrolPattern(qint64 controller, int group, int index);

struct LiveAnswer {
    bool controller = false;   // "#" form; rawText then goes to editS
    QString rawText;
    qint64 controllerNumber = 0;
    QList<LiveRow> rows;
    QString error;             // empty when the whole answer was decoded
    bool ok() const { return error.isEmpty(); }
};

// ParseLiveAnswer: the plain form ("name=time value~...") or the controller
// form ("#R#frame~frame~"). now stamps the rows of controller answers.
// names may be null (no signal names are appended).
LiveAnswer ParseLiveAnswer(const QString &text, const QDateTime &now, ILiveSignalNames *names = nullptr);

// The text of the placeholder row.
QString noDataText();                // "ДАНІ ВІДСУТНІ."

} // namespace monitor
