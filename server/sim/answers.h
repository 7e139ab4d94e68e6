#pragma once
// What the simulated polling server answers: the outcome of an exchange
// with a device, the text written into C_LIVE_RAW.PAR_VALUE for a direct
// request, and the values the simulated devices deliver. Pure functions,
// deterministic in their arguments.

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace sim {

// ---- outcomes ----------------------------------------------------------------

// A direct request's result: a final code (0..27 or a refusal -3..-5) and
// the answer text (empty unless the code is 0).
struct LiveResult {
    int code = 0;
    QString answer;
};

// Devices chosen to misbehave, by their id, so that every code can be seen:
//   ID_COUNT % 97 == 13  -> refusal -3, -4, -5 in turn (by ID_COUNT / 97 % 3)
//   ID_COUNT % 29 == 7   -> error code 1..27 in turn (by ID_COUNT / 29 % 27 + 1)
// Every other device executes its commands. 0 when the device behaves.
int plannedLiveFailure(qint64 idCount);

// Result code of a periodic exchange with a device: mostly 0; a device
// with a planned failure fails every time; the others fail now and then
// (codes 4, 8, 9, 20, 16), decided by the link and the exchange number.
int pollResultCode(qint64 idPc, qint64 idCount, qint64 exchange);

// ---- command texts -----------------------------------------------------------

// The day count the client put into a command starting with "2" or "3":
// the hexadecimal number before the last "~" or, without "~" after it, the
// last blank-separated number. 1 when there is none (or it is 0 or
// unreadable); at most maxDays.
int commandDayCount(const QString &command, int maxDays = 2047);

// The blank-separated hexadecimal numbers of a controller command
// ("0 60 C 2 05": 0, 0x60, 0x0C, 2, 5); unreadable items give -1.
QList<int> controllerCommandNumbers(const QString &command);

// ---- device values -------------------------------------------------------------

// Energy of one hour ending at `hourEnd` for a signal (kWh, a daily load
// curve with some noise, deterministic in the TMA and the hour).
double hourlyEnergy(const QString &tma, const QDateTime &hourEnd);
// An instantaneous value of a measured signal of kind `kind` at `when`.
double measuredValue(const QString &tma, int kind, const QDateTime &when);
// Position (0/1) of a telesignal at `when`; changes a few times a day.
int telesignalState(const QString &tma, const QDateTime &when);

// Codes of meter events written into the "ACTION" journal: known codes
// of the device event table and codes it lacks.
QList<int> journalEventCodes(const QString &tma, const QDate &day);
QList<int> knownJournalCodes();
QList<int> unknownJournalCodes();

// ---- answer texts --------------------------------------------------------------

struct PlainItem {
    QString name;
    QDateTime time;
    QString value;
};
// "name=time value~" per item, the time as a day number since 30 December
// 1899 with "." as decimal separator.
QString plainAnswer(const QList<PlainItem> &items);
// Keeps the last items whose answer fits in maxChars characters.
QString plainAnswerFitting(const QList<PlainItem> &items, int maxChars);
// Day number text of a date-time ("45000.5").
QString dayNumberText(const QDateTime &dt);

// "#" + controller number + "#" + frames, each as hexadecimal byte pairs
// separated by blanks and ended by "~".
QString controllerAnswer(qint64 controller, const QList<QByteArray> &frames);

// Controller frames (byte 0 the controller's address, byte 1 the function).
QByteArray telemetryFrame(int address, int group, const QList<int> &values, const QList<int> &qualities);
QByteArray telesignalFrame(int address, int group, quint8 bits);
QByteArray allTelesignalsFrame(int address, const QList<quint8> &groups);
// Service function 0x60 with its sub-function; `now` is the controller's clock.
QByteArray serviceFrame(int address, int sub, const QDateTime &now, int archive = 0, int eventCount = 1,
                        int eventIndex = 0);

// Device date-time layouts 1 (8 bytes), 2 (7 bytes) and 22 (6 bytes).
QByteArray deviceTime(const QDateTime &dt, int layout);

// The controller's answer to a command text of a version-7 device:
// function code and sub-function from the command's second and third
// numbers. code 10 for a command that cannot be read, 1 for a function the
// controller does not serve.
LiveResult controllerResult(qint64 controller, int address, const QString &command, const QDateTime &now,
                            const QDateTime &workDate);

} // namespace sim
