#pragma once
// Stand-ins for the database's stored routines on the embedded backend.
//
// Each stand-in records its call in STANDIN_CALLS (routine name as
// registered, arguments as text joined with "|": dates as
// "yyyy-MM-dd hh:mm:ss", NULL as "NULL", numbers in shortest form) inside
// the caller's transaction, and does the least real effect its callers rely
// on. The two per-row helpers of archive queries (TRUNC_MIN,
// GETSTRQUALITY) are pure and record nothing.

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

namespace db { class Session; }

namespace server {

// Registers every stand-in with the database layer (db::registerRoutine).
// Idempotent; call once at process start before sessions log on.
void registerStandIns();

// Names under which the stand-ins are registered.
QStringList standInNames();

// Interval of the hourly statement returned by GETHOURDELTA, in days
// (process-wide; 1/24 unless changed).
void setHourDelta(double days);
double hourDelta();

// The recorded calls of one routine (case-insensitive name), oldest first,
// each as its list of argument texts.
QList<QStringList> recordedCalls(db::Session &session, const QString &routine);

// Pure helpers behind the stand-ins of the same names.
QDateTime truncMin(const QDateTime &dt, int stepMinutes);
QString qualityText(qint64 quality);
QString argumentText(const QVariant &value);

} // namespace server
