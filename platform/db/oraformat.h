#pragma once
// Oracle's conversions between dates, numbers and texts (TO_CHAR, TO_DATE,
// TO_NUMBER, implicit number-to-text), shared by the SQLite functions.

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

namespace db::ora {

// TO_CHAR(date, format). Elements: YYYY YYY YY Y RRRR RR MM MON MONTH DD DDD
// D DY DAY HH HH12 HH24 MI SS SSSSS AM PM Q WW FM and "quoted text".
QString formatDate(const QDateTime &dt, const QString &format);
// TO_DATE(text, format); std::nullopt with an Oracle message in *error.
std::optional<QDateTime> parseDate(const QString &text, const QString &format, QString *error);
// Implicit number to text (TO_CHAR(n)): 10, 1.5, .5, -.25
QString numberText(double v);
// TO_CHAR(number, format) with 9 0 . D , G FM S $ elements.
std::optional<QString> formatNumber(double v, const QString &format);
// TO_NUMBER(text); blanks around are allowed.
std::optional<double> parseNumber(const QString &text);
// A format is a date format when it holds date elements.
bool isDateFormat(const QString &format);

} // namespace db::ora
