/*
 * Converts the texts of the scale, interval, counter and date fields into numbers and dates and
 * back, without touching storage. Number texts pass through numberFromText; normaliseNumberText
 * turns anything unreadable into "0", so the two leave-field handlers can dereference parsed
 * values without a check. For measured signals linearPrice derives price and offset from the two
 * scales, and priceOffsetLeft inverts that; counters only copy texts. Intervals are days held as a
 * double, stored as an offset from 01.01.2000 and shown as days plus hh:mm:ss. Service life maps
 * the distance between installation and verification onto a day/month/year count starting at
 * 01.01.2001.
 */
#include "signals/scale.h"

#include <QtCore/QRegularExpression>

#include <cmath>

namespace sig {

std::optional<double> numberFromText(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString t = text.trimmed();
    if (!re.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // A text that matches the pattern but overflows, such as "1e400", is refused by one of these
    // two tests.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString normaliseNumberText(const QString &text)
{
    QString t = text;
    // "1,5" becomes "1.5"; "1,5,3" becomes "1.5.3", which still fails and yields "0". The result
    // therefore always parses.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return numberFromText(t) ? t : QStringLiteral("0");
}

QString defaultFloatText(double value)
{
    // Also catches -0.0, which would otherwise print as "-0".
    if (value == 0)
        return QStringLiteral("0");
    // Precision 15 switches to exponent form for very large or very small values. Trace: 1.5e-7
    // gives "1.5e-07", mantissa "1.5", exponent "-07", sign "-", digits "7", result "1.5E-7"; 1e20
    // gives "1E20".
    QString s = QString::number(value, 'g', 15);
    const int e = s.indexOf(QLatin1Char('e'));
    if (e < 0)
        return s;
    QString mantissa = s.left(e);
    QString exponent = s.mid(e + 1);
    QString sign;
    if (exponent.startsWith(QLatin1Char('+')) || exponent.startsWith(QLatin1Char('-'))) {
        if (exponent.at(0) == u'-')
            sign = QStringLiteral("-");
        exponent.remove(0, 1);
    }
    // The size check keeps at least one digit, so an exponent of "00" would stay "0".
    while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
        exponent.remove(0, 1);
    return mantissa + QLatin1Char('E') + sign + exponent;
}

namespace {

// price = (pmax - pmin) / (qmax - qmin), offset = pmin - qmin * price
bool linearPrice(double qmin, double qmax, double pmin, double pmax, double *price, double *offset)
{
    // An equal min and max, or bounds so large that their difference overflows, give no line.
    const double span = qmax - qmin;
    if (span == 0 || !std::isfinite(span))
        return false;
    // Example: quantum 4..20 and physical 0..100 give price 100/16 = 6.25 and offset 0 - 4*6.25 =
    // -25.
    const double p = (pmax - pmin) / span;
    const double o = pmin - qmin * p;
    // Outputs are written only on success, so a caller's values stay as they were when false is
    // returned.
    if (!std::isfinite(p) || !std::isfinite(o))
        return false;
    *price = p;
    *offset = o;
    return true;
}

} // namespace

void loadedPriceOffset(SignalClass c, double hardMin, double hardMax, double softMin, double softMax,
                       QString *price, QString *offset)
{
    *price = QStringLiteral("0");
    *offset = QStringLiteral("0");
    // p and o are read only when linearPrice returned true, which sets both.
    double p, o;
    if (c == SignalClass::Measured && linearPrice(hardMin, hardMax, softMin, softMax, &p, &o)) {
        *price = defaultFloatText(p);
        *offset = defaultFloatText(o);
    }
}

ScaleUpdate scaleFieldLeft(SignalClass c, const ScaleTexts &in)
{
    ScaleUpdate u;
    u.texts = in;
    ScaleTexts &t = u.texts;
    // Normalising first makes every numberFromText below return a value, so the dereferences
    // always have something to read.
    t.quantumMin = normaliseNumberText(t.quantumMin);
    t.quantumMax = normaliseNumberText(t.quantumMax);
    t.physicalMin = normaliseNumberText(t.physicalMin);
    t.physicalMax = normaliseNumberText(t.physicalMax);
    if (c == SignalClass::Measured) {
        const double qmin = *numberFromText(t.quantumMin), qmax = *numberFromText(t.quantumMax);
        const double pmin = *numberFromText(t.physicalMin), pmax = *numberFromText(t.physicalMax);
        double p, o;
        if (linearPrice(qmin, qmax, pmin, pmax, &p, &o)) {
            t.price = defaultFloatText(p);
            t.offset = defaultFloatText(o);
        } else if (qmax - qmin == 0 && pmax - pmin != 0) {
            u.message = QStringLiteral("В квантовой шкале MIN значение не может равняться MAX.! ");
            u.focusBack = true;
        }
    } else if (c == SignalClass::Counter) {
        // For counters the price mirrors the physical minimum and the offset is forced to "0".
        // Other classes leave price and offset as typed.
        t.price = t.physicalMin;
        t.offset = QStringLiteral("0");
    }
    return u;
}

ScaleUpdate priceOffsetLeft(SignalClass c, const ScaleTexts &in)
{
    ScaleUpdate u;
    u.texts = in;
    ScaleTexts &t = u.texts;
    t.quantumMin = normaliseNumberText(t.quantumMin);
    t.quantumMax = normaliseNumberText(t.quantumMax);
    t.price = normaliseNumberText(t.price);
    t.offset = normaliseNumberText(t.offset);
    if (c == SignalClass::Measured) {
        const double qmin = *numberFromText(t.quantumMin), qmax = *numberFromText(t.quantumMax);
        const double price = *numberFromText(t.price), offset = *numberFromText(t.offset);
        // Inverse of linearPrice: quantum 4..20 with price 6.25 and offset -25 gives physical
        // 0..100.
        const double pmax = offset + qmax * price;
        const double pmin = offset + qmin * price;
        // A non-finite result leaves both physical fields as they were.
        if (std::isfinite(pmax) && std::isfinite(pmin)) {
            t.physicalMax = defaultFloatText(pmax);
            t.physicalMin = defaultFloatText(pmin);
        }
    } else if (c == SignalClass::Counter) {
        // Reverse of the counter rule in scaleFieldLeft: the price goes back into the physical
        // minimum and the physical maximum becomes "0".
        t.physicalMin = t.price;
        t.physicalMax = QStringLiteral("0");
    }
    return u;
}

// ----------------------------------------------------------------- interval

namespace {

std::optional<int> integerFromText(const QString &text)
{
    // At most nine digits, so toInt cannot overflow an int. Surrounding blanks and a sign are
    // allowed; "1.0" is refused.
    static const QRegularExpression re(QStringLiteral("^[+-]?\\d{1,9}$"));
    const QString t = text.trimmed();
    if (!re.match(t).hasMatch())
        return std::nullopt;
    return t.toInt();
}

} // namespace

IntervalInput nonUpdateInterval(const QString &daysText, const QString &timeText)
{
    IntervalInput r;
    // A missing or non-integer days text counts as 0.
    r.days = integerFromText(daysText).value_or(0);
    const QStringList parts = timeText.split(QLatin1Char(':'));
    // Unless the time has exactly three integer parts, only the days are returned and no message
    // is set.
    if (parts.size() != 3)
        return r;
    const std::optional<int> h = integerFromText(parts[0]);
    const std::optional<int> m = integerFromText(parts[1]);
    const std::optional<int> s = integerFromText(parts[2]);
    if (!h || !m || !s)
        return r;
    // On an out-of-range time such as "25:00:00", the message is set and the days are returned
    // without any time part.
    if (*h < 0 || *h > 23 || *m < 0 || *m > 59 || *s < 0 || *s > 59) {
        r.message = QStringLiteral("Неверное Время Необновления ТМА !");
        return r;
    }
    // "01:30:00" adds 5400 / 86400 = 0.0625 days.
    r.days += (*h * 3600 + *m * 60 + *s) / 86400.0;
    return r;
}

QDateTime intervalBase()
{
    return QDateTime(QDate(2000, 1, 1), QTime(0, 0));
}

std::optional<QDateTime> realIntervalToStore(double days)
{
    if (!std::isfinite(days))
        return std::nullopt;
    // Rounded to whole seconds, so an interval under half a second becomes nullopt, which is
    // stored as NULL. A negative interval gives a moment before the base.
    const qint64 seconds = std::llround(days * 86400.0);
    if (seconds == 0)
        return std::nullopt;
    return intervalBase().addSecs(seconds);
}

double intervalFromStored(const std::optional<QDateTime> &stored)
{
    if (!stored || !stored->isValid())
        return 0;
    // Milliseconds divided by 86,400,000; a stored value of 02.01.2000 12:00 reads back as 1.5
    // days.
    return intervalBase().msecsTo(*stored) / 86400000.0;
}

IntervalDisplay intervalDisplay(double days)
{
    // Negative and non-finite intervals display as zero. Example: 1.5 days is 129600 s, which
    // shows days "01" and time "12:00:00"; 100 or more days show with three digits.
    qint64 seconds = std::isfinite(days) ? std::llround(days * 86400.0) : 0;
    if (seconds < 0)
        seconds = 0;
    IntervalDisplay d;
    d.days = QStringLiteral("%1").arg(seconds / 86400, 2, 10, QLatin1Char('0'));
    const qint64 rest = seconds % 86400;
    d.time = QStringLiteral("%1:%2:%3")
                 .arg(rest / 3600, 2, 10, QLatin1Char('0'))
                 .arg(rest / 60 % 60, 2, 10, QLatin1Char('0'))
                 .arg(rest % 60, 2, 10, QLatin1Char('0'));
    return d;
}

// ----------------------------------------------------------------- counters

bool operationCountExceeded(const QString &maxText, const QString &countText)
{
    const std::optional<int> max = integerFromText(maxText);
    const std::optional<int> count = integerFromText(countText);
    // A maximum of 0 or below means no limit, and any non-integer text never marks the count.
    return max && count && *max > 0 && *max < *count;
}

// -------------------------------------------------------------------- dates

bool isCompleteDateText(const QString &text)
{
    // A slice shorter than its length fails, so "1.2.2000" is incomplete. Blanks inside a slice
    // pass because integerFromText trims. The separators at positions 2 and 5 are not checked.
    auto isInt = [&](int from, int len) {
        const QString part = text.mid(from, len);
        return part.size() == len && integerFromText(part).has_value();
    };
    return isInt(0, 2) && isInt(3, 2) && isInt(6, 4);
}

std::optional<QDate> dateFromText(const QString &text)
{
    if (!isCompleteDateText(text))
        return std::nullopt;
    // Trimmed again because isCompleteDateText accepted slices with blanks. QDate refuses
    // impossible days such as 31.02.
    const QDate d(text.mid(6, 4).trimmed().toInt(), text.mid(3, 2).trimmed().toInt(), text.mid(0, 2).trimmed().toInt());
    if (!d.isValid())
        return std::nullopt;
    return d;
}

QString dateText(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QString installationDateMessage(const QString &text)
{
    // Incomplete texts give no message; only a complete but impossible date does.
    if (isCompleteDateText(text) && !dateFromText(text))
        return QStringLiteral("Неверная Дата Установки Датчика !");
    return QString();
}

QString verificationDateMessage(const QString &text)
{
    if (isCompleteDateText(text) && !dateFromText(text))
        return QStringLiteral("Неверная Дата Поверки Датчика !");
    return QString();
}

bool verificationOverdue(const QDate &verification, const QDate &today)
{
    // An invalid verification date is never overdue, and a verification due today is not yet
    // overdue.
    return verification.isValid() && verification < today;
}

std::optional<QDate> verificationFromServiceLife(const QDate &installation, const QString &serviceLife)
{
    if (!installation.isValid())
        return std::nullopt;
    const QStringList parts = serviceLife.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    const std::optional<int> dd = integerFromText(parts[0]);
    const std::optional<int> mm = integerFromText(parts[1]);
    const std::optional<int> yy = integerFromText(parts[2]);
    // The integer pattern allows a minus sign, so negative parts are refused here.
    if (!dd || !mm || !yy || *dd < 0 || *mm < 0 || *yy < 0)
        return std::nullopt;
    // The end date is read with a two-digit year: 1 + yy must stay below 100.
    if (*yy + 1 > 99)
        return std::nullopt;
    // Example: "00.06.01" gives 01.07.2002, which is 546 days after 01.01.2001. A month part of 12
    // or more gives an invalid date and nullopt.
    const QDate end(2001 + *yy, *mm + 1, *dd + 1);
    if (!end.isValid())
        return std::nullopt;
    // Days are counted on the 2001-based calendar, so the leap days that count are those of the
    // years 2001+yy, not those following the installation date.
    const qint64 days = QDate(2001, 1, 1).daysTo(end);
    const QDate result = installation.addDays(days);
    if (!result.isValid())
        return std::nullopt;
    return result;
}

std::optional<QString> serviceLifeFromDates(const QDate &installation, const QDate &verification)
{
    if (!installation.isValid() || !verification.isValid())
        return std::nullopt;
    // Example: 546 days between the dates give 01.07.2002, day 0, month 6 and year 1, so the text
    // is "00.06.01", the inverse of verificationFromServiceLife.
    const qint64 days = installation.daysTo(verification);
    if (days < 0)
        return std::nullopt;
    const QDate end = QDate(2001, 1, 1).addDays(days);
    const int yy = end.year() - 2001;
    // The limit of 98 matches the yy+1 > 99 refusal in verificationFromServiceLife, so every text
    // produced here reads back.
    if (yy > 98)
        return std::nullopt;
    return QStringLiteral("%1.%2.%3")
        .arg(end.day() - 1, 2, 10, QLatin1Char('0'))
        .arg(end.month() - 1, 2, 10, QLatin1Char('0'))
        .arg(yy, 2, 10, QLatin1Char('0'));
}

} // namespace sig
