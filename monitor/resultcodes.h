#pragma once
// Result codes the polling server writes after an exchange with a device
// (C_POINTS_STAT.QUALITY, C_LIVE_RAW.ERROR_ when not negative) and the
// states of a direct request (C_LIVE_RAW.ERROR_ below zero).

#include <QtCore/QDateTime>
#include <QtCore/QString>

namespace monitor {

constexpr int FirstResultCode = 0;
constexpr int LastResultCode = 27;

bool isResultCode(qint64 code);                 // 0..27
QString resultTextUkrainian(qint64 code);       // empty outside 0..27
QString resultTextRussian(qint64 code);         // empty outside 0..27

// "Ошибка исполнения" column of the state window: the Ukrainian text padded
// with blanks to 42 characters; any other code as its decimal number.
QString stateQualityText(qint64 code);

// Direct request states -1..-6 and result codes 0..27, as shown by the
// direct data window; any other code gives "Неможливий код помилка!".
QString liveStatusText(qint64 code);
// -1 (no server yet) and -2 (being executed) keep the client waiting.
bool liveStatusWaiting(qint64 code);

enum class LiveIcon { Success, Waiting, InProgress, Failure };
LiveIcon liveStatusIcon(qint64 code);

constexpr int LiveStateWritten = -1;
constexpr int LiveStateExecuting = -2;
constexpr int LiveStateCancelled = -6;

// Date and time as the windows show a date-time value.
QString dateTimeText(const QDateTime &dt);

} // namespace monitor
