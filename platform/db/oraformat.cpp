/*
 * Formats and parses dates and numbers with Oracle-style format pictures, in plain Qt code.
 * formatDate and parseDate walk the format from left to right and match elements
 * case-insensitively against kElements, so the order of that table decides which element wins;
 * double-quoted text is a literal. parseDate starts from the current year and month, day 1 and
 * midnight, and reports ORA-numbered texts through the optional error pointer. formatNumber
 * accepts only 9, 0, decimal, group, $ and FM characters and returns nothing for any other format.
 */
#include "platform/db/oraformat.h"

#include <QtCore/QLocale>

#include <cmath>

namespace db::ora {

namespace {

// Upper-case names indexed by month - 1; MON takes the first three letters.
const char *const kMonths[] = {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY",
                               "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
// Indexed by QDate::dayOfWeek() - 1, so Monday comes first; DY takes the first three letters.
const char *const kDays[] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};

// Element names, longest first so that "HH24" wins over "HH".
const char *const kElements[] = {"SSSSS", "MONTH", "HH24", "HH12", "YYYY", "RRRR", "A.M.", "P.M.", "YYY", "MON", "DDD",
                                 "DAY", "YY", "RR", "MM", "DD", "DY", "HH", "MI", "SS", "AM", "PM", "FM", "WW",
                                 "Y", "D", "Q"};

// Case of a name element follows the format: "MON" -> JAN, "Mon" -> Jan, "mon" -> jan.
QString applyCase(const QString &name, const QString &fmtText)
{
    // Only the first two letters of the format text decide: "Month" capitalizes, a lower-case
    // first letter lowers all, and anything else keeps the upper-case name, so "MOnth" gives
    // MARCH.
    if (fmtText.size() >= 2 && fmtText[0].isUpper() && fmtText[1].isLower())
        return name.left(1) + name.mid(1).toLower();
    if (fmtText[0].isLower())
        return name.toLower();
    return name;
}

// Zero-fills to width only when fill is set; a longer value is never cut, so year 12345 under YYYY
// keeps five digits.
QString pad(long long v, int width, bool fill)
{
    QString s = QString::number(v);
    if (fill)
        while (s.size() < width) s.prepend(QLatin1Char('0'));
    return s;
}

} // namespace

bool isDateFormat(const QString &format)
{
    const QString f = format.toUpper();
    for (const char *e : {"YY", "MM", "DD", "HH", "MI", "SS", "MON", "DAY", "RR", "DY"})
        if (f.contains(QLatin1String(e))) return true;
    // A lone D, Q or Y counts only as the whole format, because D is also the decimal marker that
    // formatNumber accepts, as in 999D99.
    return f == QLatin1String("Q") || f == QLatin1String("D") || f == QLatin1String("Y");
}

QString formatDate(const QDateTime &dt, const QString &format)
{
    QString out;
    const QDate d = dt.date();
    const QTime t = dt.time();
    bool fill = true;
    int i = 0;
    const int n = int(format.size());
    while (i < n) {
        const QChar c = format[i];
        // Quoted text is copied without its quotes; an unclosed quote copies the rest of the
        // format.
        if (c == QLatin1Char('"')) {
            const int e = int(format.indexOf(QLatin1Char('"'), i + 1));
            out += format.mid(i + 1, (e < 0 ? n : e) - i - 1);
            i = e < 0 ? n : e + 1;
            continue;
        }
        QString matched;
        // The first match in kElements wins, compared in upper case, so "hh24" and "HH24" both hit
        // HH24.
        for (const char *e : kElements) {
            const QString el = QString::fromLatin1(e);
            if (format.mid(i, el.size()).toUpper() == el) { matched = el; break; }
        }
        if (matched.isEmpty()) {
            // Anything that is no element, such as - / : or a blank, is copied as is.
            out += c;
            ++i;
            continue;
        }
        const QString fmtText = format.mid(i, matched.size());
        i += int(matched.size());
        // FM toggles padding, so a second FM turns it back on; with padding off, "FMDD" gives 5
        // rather than 05, and names lose their trailing blanks.
        if (matched == QLatin1String("FM")) { fill = !fill; continue; }
        // RR and RRRR print like YY and YYYY; YYY, YY and Y keep the last three, two and one year
        // digits (2024 gives 024, 24, 4). D maps QDate's Monday 1 to Sunday 7 through % 7 + 1,
        // giving Monday 2; WW counts seven-day blocks from 1 January, so day 8 is week 02; Q gives
        // April as 2; SSSSS is seconds since midnight.
        if (matched == QLatin1String("YYYY") || matched == QLatin1String("RRRR")) out += pad(d.year(), 4, fill);
        else if (matched == QLatin1String("YYY")) out += pad(d.year() % 1000, 3, fill);
        else if (matched == QLatin1String("YY") || matched == QLatin1String("RR")) out += pad(d.year() % 100, 2, fill);
        else if (matched == QLatin1String("Y")) out += QString::number(d.year() % 10);
        else if (matched == QLatin1String("MM")) out += pad(d.month(), 2, fill);
        else if (matched == QLatin1String("MON")) out += applyCase(QString::fromLatin1(kMonths[d.month() - 1]).left(3), fmtText);
        else if (matched == QLatin1String("MONTH")) {
            QString m = applyCase(QString::fromLatin1(kMonths[d.month() - 1]), fmtText);
            // Padded on the right to nine characters, the length of the longest name: "Month"
            // gives "March" followed by four blanks.
            if (fill) m = m.leftJustified(9, QLatin1Char(' '));
            out += m;
        }
        else if (matched == QLatin1String("DD")) out += pad(d.day(), 2, fill);
        else if (matched == QLatin1String("DDD")) out += pad(d.dayOfYear(), 3, fill);
        else if (matched == QLatin1String("D")) out += QString::number(d.dayOfWeek() % 7 + 1);   // Sunday = 1
        else if (matched == QLatin1String("DY")) out += applyCase(QString::fromLatin1(kDays[d.dayOfWeek() - 1]).left(3), fmtText);
        else if (matched == QLatin1String("DAY")) {
            QString m = applyCase(QString::fromLatin1(kDays[d.dayOfWeek() - 1]), fmtText);
            if (fill) m = m.leftJustified(9, QLatin1Char(' '));
            out += m;
        }
        else if (matched == QLatin1String("HH24")) out += pad(t.hour(), 2, fill);
        else if (matched == QLatin1String("HH") || matched == QLatin1String("HH12")) {
            // Hour 0 prints as 12 and hour 13 as 01; the AM/PM elements print by the hour alone,
            // whichever of the two the format names.
            int h = t.hour() % 12;
            if (h == 0) h = 12;
            out += pad(h, 2, fill);
        }
        else if (matched == QLatin1String("MI")) out += pad(t.minute(), 2, fill);
        else if (matched == QLatin1String("SS")) out += pad(t.second(), 2, fill);
        else if (matched == QLatin1String("SSSSS")) out += pad(t.msecsSinceStartOfDay() / 1000, 5, fill);
        else if (matched == QLatin1String("AM") || matched == QLatin1String("PM")) out += applyCase(t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"), fmtText);
        else if (matched == QLatin1String("A.M.") || matched == QLatin1String("P.M.")) out += applyCase(t.hour() < 12 ? QStringLiteral("A.M.") : QStringLiteral("P.M."), fmtText);
        else if (matched == QLatin1String("Q")) out += QString::number((d.month() - 1) / 3 + 1);
        else if (matched == QLatin1String("WW")) out += pad((d.dayOfYear() - 1) / 7 + 1, 2, fill);
    }
    return out;
}

std::optional<QDateTime> parseDate(const QString &textIn, const QString &format, QString *error)
{
    const QString text = textIn;
    const QDate today = QDate::currentDate();
    // Fields the format leaves out keep these defaults.
    int year = today.year(), month = today.month(), day = 1, hour = 0, minute = 0, second = 0;
    bool pm = false, hasAmPm = false;
    int i = 0, p = 0;
    const int n = int(format.size());
    const int tn = int(text.size());
    auto fail = [&](const QString &m) -> std::optional<QDateTime> {
        if (error) *error = m;
        return std::nullopt;
    };
    // Skips leading blanks, takes one optional sign, then at most maxDigits digits; no digit means
    // failure. The digit limit lets "20240315" under YYYYMMDD split as 2024, 03 and 15.
    auto readInt = [&](int maxDigits, int *value) {
        while (p < tn && text[p] == QLatin1Char(' ')) ++p;
        int s = p;
        bool neg = false;
        if (p < tn && (text[p] == QLatin1Char('-') || text[p] == QLatin1Char('+'))) { neg = text[p] == QLatin1Char('-'); ++p; ++s; }
        while (p < tn && p - s < maxDigits && text[p].isDigit()) ++p;
        if (p == s) return false;
        *value = text.mid(s, p - s).toInt() * (neg ? -1 : 1);
        return true;
    };
    while (i < n) {
        const QChar c = format[i];
        if (c == QLatin1Char('"')) {
            const int e = int(format.indexOf(QLatin1Char('"'), i + 1));
            const QString lit = format.mid(i + 1, (e < 0 ? n : e) - i - 1);
            // A quoted literal skips as many input characters as it holds, without comparing them.
            p += int(lit.size());
            i = e < 0 ? n : e + 1;
            continue;
        }
        QString matched;
        for (const char *e : kElements) {
            const QString el = QString::fromLatin1(e);
            if (format.mid(i, el.size()).toUpper() == el) { matched = el; break; }
        }
        if (matched.isEmpty()) {
            // punctuation matches any punctuation (Oracle is lenient here)
            if (p < tn && !text[p].isLetterOrNumber()) ++p;
            else if (p < tn && c.isLetterOrNumber() && text[p] == c) ++p;
            // If neither branch consumed input, as with "-" in "DD-MM" facing "0503", the format
            // still moves on at the same input position, so DD and MM read 05 and 03.
            ++i;
            continue;
        }
        i += int(matched.size());
        int v = 0;
        if (matched == QLatin1String("FM")) continue;
        if (matched == QLatin1String("YYYY") || matched == QLatin1String("RRRR")) {
            const int s = p;
            if (!readInt(4, &v)) return fail(QStringLiteral("ORA-01841: (full) year must be between -4713 and +9999, and not be 0"));
            // p - s includes blanks and sign before the digits. RRRR given at most two characters
            // widens like RR: 24 gives 2024 and 75 gives 1975.
            if ((matched == QLatin1String("RRRR")) && p - s <= 2) v += v < 50 ? 2000 : 1900;
            year = v;
        } else if (matched == QLatin1String("YY") || matched == QLatin1String("RR")) {
            if (!readInt(2, &v)) return fail(QStringLiteral("ORA-01841: (full) year must be between -4713 and +9999, and not be 0"));
            // YY puts the digits in the current century (99 read in 2024 gives 2099); RR splits at
            // 50, so 49 gives 2049 and 50 gives 1950.
            year = matched == QLatin1String("RR") ? (v < 50 ? 2000 + v : 1900 + v) : (today.year() / 100) * 100 + v;
        } else if (matched == QLatin1String("MM")) {
            if (!readInt(2, &v) || v < 1 || v > 12) return fail(QStringLiteral("ORA-01843: not a valid month"));
            month = v;
        } else if (matched == QLatin1String("MON") || matched == QLatin1String("MONTH")) {
            bool found = false;
            for (int m = 0; m < 12 && !found; ++m) {
                const QString full = QString::fromLatin1(kMonths[m]);
                // Either element takes the full name or its three-letter abbreviation in any case.
                // The full name is tried first, so "MARCH" consumes five characters and "Mar"
                // three.
                if (text.mid(p, full.size()).toUpper() == full) { month = m + 1; p += int(full.size()); found = true; }
                else if (text.mid(p, 3).toUpper() == full.left(3)) { month = m + 1; p += 3; found = true; }
            }
            if (!found) return fail(QStringLiteral("ORA-01843: not a valid month"));
        } else if (matched == QLatin1String("DD")) {
            // Only 1 to 31 here; whether the month has that day is checked by QDate at the end.
            if (!readInt(2, &v) || v < 1 || v > 31) return fail(QStringLiteral("ORA-01847: day of month must be between 1 and last day of month"));
            day = v;
        } else if (matched == QLatin1String("HH24")) {
            if (!readInt(2, &v) || v < 0 || v > 23) return fail(QStringLiteral("ORA-01850: hour must be between 0 and 23"));
            hour = v;
        } else if (matched == QLatin1String("HH") || matched == QLatin1String("HH12")) {
            if (!readInt(2, &v) || v < 1 || v > 12) return fail(QStringLiteral("ORA-01849: hour must be between 1 and 12"));
            // 12 becomes 0, so the PM correction below gives 12 PM as 12 and 12 AM as 0; 3 PM
            // gives 15.
            hour = v % 12;
        } else if (matched == QLatin1String("MI")) {
            if (!readInt(2, &v) || v < 0 || v > 59) return fail(QStringLiteral("ORA-01851: minutes must be between 0 and 59"));
            minute = v;
        } else if (matched == QLatin1String("SS")) {
            if (!readInt(2, &v) || v < 0 || v > 59) return fail(QStringLiteral("ORA-01852: seconds must be between 0 and 59"));
            second = v;
        } else if (matched == QLatin1String("SSSSS")) {
            if (!readInt(5, &v) || v < 0 || v > 86399) return fail(QStringLiteral("ORA-01853: seconds in day must be between 0 and 86399"));
            hour = v / 3600; minute = v / 60 % 60; second = v % 60;
        } else if (matched == QLatin1String("AM") || matched == QLatin1String("PM") || matched == QLatin1String("A.M.") || matched == QLatin1String("P.M.")) {
            hasAmPm = true;
            // Only the first input character decides (P or p means afternoon), and the input
            // advances by the element's length, two or four, whatever the text holds.
            pm = text.mid(p, 1).toUpper() == QLatin1String("P");
            p += int(matched.size());
        } else if (matched == QLatin1String("DY") || matched == QLatin1String("DAY")) {
            while (p < tn && text[p].isLetter()) ++p;
        } else {
            // Elements that only print, such as DDD, YYY, Y, D, Q and WW, are refused in input
            // formats. DY and DAY above skip letters without checking the weekday against the
            // date.
            return fail(QStringLiteral("ORA-01820: format code cannot appear in date input format (%1)").arg(matched));
        }
    }
    while (p < tn && text[p].isSpace()) ++p;
    // Trailing blanks are allowed; any other leftover input fails.
    if (p < tn)
        return fail(QStringLiteral("ORA-01830: date format picture ends before converting entire input string"));
    if (hasAmPm && pm) hour += 12;
    const QDate date(year, month, day);
    // Catches days the month lacks, such as 31 April or 29 February outside a leap year.
    if (!date.isValid())
        return fail(QStringLiteral("ORA-01839: date not valid for month specified"));
    return QDateTime(date, QTime(hour, minute, second));
}

QString numberText(double v)
{
    // Whole values below 10^15 print as integers (3.0 gives 3). Others use 15 significant digits
    // with the zero before the point dropped, so 0.5 gives .5 and -0.25 gives -.25.
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    QString s = QString::number(v, 'g', 15);
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    return s;
}

std::optional<QString> formatNumber(double v, const QString &formatIn)
{
    QString f = formatIn.toUpper();
    bool fm = false;
    // FM counts only as a prefix; $ may stand anywhere and goes in front of the result.
    if (f.startsWith(QLatin1String("FM"))) { fm = true; f = f.mid(2); }
    bool dollar = f.contains(QLatin1Char('$'));
    f.remove(QLatin1Char('$'));
    // Position of the decimal marker, '.' or D; with neither it is -1, and the whole format is the
    // integer part.
    const int dot = int(std::max(f.indexOf(QLatin1Char('.')), f.indexOf(QLatin1Char('D'))));
    const QString intPart = dot >= 0 ? f.left(dot) : f;
    const QString fracPart = dot >= 0 ? f.mid(dot + 1) : QString();
    // Any other character, such as S, V or MI, makes the format unsupported.
    for (QChar c : f)
        if (!QStringLiteral("90.,DG").contains(c)) return std::nullopt;
    const int decimals = int(fracPart.size());
    const double scale = std::pow(10.0, decimals);
    // Rounds half away from zero at as many decimals as follow the marker: 2.5 under 9 gives 3.
    double r = std::round(std::fabs(v) * scale) / scale;
    QString digits = QString::number(r, 'f', decimals);
    QString whole = digits.section(QLatin1Char('.'), 0, 0);
    QString frac = decimals ? digits.section(QLatin1Char('.'), 1, 1) : QString();
    int intDigits = 0, zeroFrom = -1;
    for (int k = 0; k < intPart.size(); ++k) {
        if (intPart[k] == QLatin1Char('9') || intPart[k] == QLatin1Char('0')) {
            // zeroFrom is the digit position of the first 0; from there every digit must print, so
            // 5 under 0999 gives 0005 and under 9909 gives 05.
            if (intPart[k] == QLatin1Char('0') && zeroFrom < 0) zeroFrom = intDigits;
            ++intDigits;
        }
    }
    // With no 0 in the integer part, a zero integer is dropped: 0.5 under 99.99 gives .50, after
    // the sign blank and padding to six characters.
    if (whole == QLatin1String("0") && (zeroFrom < 0) && decimals > 0) whole.clear();
    const int minDigits = zeroFrom < 0 ? 0 : intDigits - zeroFrom;
    while (whole.size() < minDigits) whole.prepend(QLatin1Char('0'));
    // Too many digits give a row of # one longer than the format without FM and $: 1234 under 99
    // gives ###.
    if (whole.size() > intDigits) {
        return QString(int(f.size()) + 1, QLatin1Char('#'));
    }
    // group separators
    QString grouped;
    int wi = int(whole.size()) - 1;
    // Walks the integer part from the right, taking one digit per 9 or 0 and writing ',' for , or
    // G. It stops when the digits run out, so 1234 under 9,999 gives 1,234 but 12 gives 12. The
    // output always uses ',' and '.'.
    for (int k = int(intPart.size()) - 1; k >= 0 && wi >= 0; --k) {
        const QChar c = intPart[k];
        if (c == QLatin1Char(',') || c == QLatin1Char('G')) { grouped.prepend(QLatin1Char(',')); continue; }
        grouped.prepend(whole[wi--]);
    }
    QString out = grouped;
    if (decimals) out += QLatin1Char('.') + frac;
    if (dollar) out.prepend(QLatin1Char('$'));
    // Minus only when the rounded value is not zero; otherwise a blank holds the sign's place.
    out.prepend(v < 0 && r != 0 ? QLatin1Char('-') : QLatin1Char(' '));
    if (fm) return out.trimmed();
    // Without FM the result is left-padded to the format's length, $ included, plus one for the
    // sign: 5 under 999 gives three blanks and then 5.
    const int width = int(formatIn.size()) + 1 - (formatIn.toUpper().startsWith(QLatin1String("FM")) ? 2 : 0);
    while (out.size() < width) out.prepend(QLatin1Char(' '));
    return out;
}

std::optional<double> parseNumber(const QString &textIn)
{
    const QString text = textIn.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace db::ora
