#pragma once
// Hand correction of hourly values (C_HOUR_RAW): statements, the typed
// value and the time the new value is stored at.

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

namespace monitor {

// Energy kinds of a point that may be written by hand (:IDP).
QString energyKindsSql();
// Nearest stored value in an interval (:IDP, :POWER, :DTB, :DTE).
QString nearestHourValueSql();
// TMA and factor of the chosen energy kind (:IDP, :POWER).
QString hourValueTargetSql();
QString hourValueDeleteSql();   // :TMA, :PDT
QString hourValueInsertSql();   // :TMA, :VAL_, :FACTOR_, :PDT, :F_HAND, :TABNUM
QString handValueFlag();        // "1"

// The typed value with "." as decimal mark; nullopt (and the conversion
// error) when it is not a number, "," included.
std::optional<double> parseHandValue(const QString &text, QString *error = nullptr);
QString handValueRefusedText();     // "Неверно введено новое значение! Значение не сохранено!"
QString handValueNotSavedText();    // "Значение не сохранено!"
QString handValueWriteErrorText();  // "Ошибка при записи данных!"

// The interval of the lookup: the day with the start and end times.
QDateTime intervalPoint(const QDate &day, const QTime &time);
// Where the new value goes: the date of the found value (or of the chosen
// day when none was found) with the typed time.
QDateTime handValueTime(const QDate &foundDate, const QTime &newTime);

} // namespace monitor
