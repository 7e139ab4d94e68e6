/*
 * Answers of a simulated polling server, computed by pure functions whose randomness comes only
 * from hashing a text key and a number with mix, so equal arguments always give equal results.
 * Outcome codes, day counts from command texts, hourly energy, measured values, telesignal
 * positions and journal codes are each derived from such a hash. controllerResult ties the pieces
 * together: it splits the command with controllerCommandNumbers, picks the function and
 * sub-function, and fills telemetry, telesignal or service frames with values from measuredValue
 * and telesignalState. controllerAnswer then turns those frames into the answer text. No state is
 * kept between calls.
 */
#include "server/sim/answers.h"

#include "platform/db/db.h"

#include <QtCore/QDate>

#include <cmath>

namespace sim {

namespace {

// FNV-1a over the UTF-16 text and a number: stable across runs and builds.
quint32 mix(const QString &text, qint64 n)
{
    quint32 h = 2166136261u;
    for (QChar c : text) {
        h ^= c.unicode();
        h *= 16777619u;
    }
    for (int i = 0; i < 8; ++i) {
        h ^= quint32((n >> (i * 8)) & 0xFF);
        h *= 16777619u;
    }
    h ^= h >> 15;
    h *= 0x2c1b3c6dU;
    h ^= h >> 12;
    return h;
}

// Maps the hash to a fraction in [0, 0.99999] in steps of 0.00001.
double unit(const QString &text, qint64 n) { return double(mix(text, n) % 100000u) / 100000.0; }

// The 1e-7 keeps a time exactly on the hour from flooring into the previous hour when the day
// number carries a tiny rounding error.
qint64 hourIndex(const QDateTime &dt) { return qint64(std::floor(db::toDayNumber(dt) * 24.0 + 1e-7)); }

} // namespace

// ---------------------------------------------------------------- outcomes

int plannedLiveFailure(qint64 idCount)
{
    // Checked first, so an id matching both rules refuses. Example: 110 gives 110 % 97 = 13 and
    // 110 / 97 = 1, so -4; 36 gives 36 % 29 = 7 and 36 / 29 = 1, so error 2.
    if (idCount % 97 == 13)
        return -3 - int((idCount / 97) % 3);
    if (idCount % 29 == 7)
        return int((idCount / 29) % 27) + 1;
    return 0;
}

int pollResultCode(qint64 idPc, qint64 idCount, qint64 exchange)
{
    const int planned = plannedLiveFailure(idCount);
    // Only positive planned codes are forced here; a planned refusal (negative) falls through to
    // the random outcome below.
    if (planned > 0)
        return planned;
    // r is 0..99. Values 92..99 index the eight entries of codes, so about 8 exchanges in 100
    // fail.
    const quint32 r = mix(QStringLiteral("poll"), idPc * 7919 + exchange) % 100u;
    if (r < 92)
        return 0;
    static const int codes[] = {4, 8, 9, 20, 16, 4, 6, 5};
    return codes[r - 92];
}

// ---------------------------------------------------------------- command texts

int commandDayCount(const QString &command, int maxDays)
{
    QString text = command;
    const qsizetype tilde = text.lastIndexOf(QLatin1Char('~'));
    QString tail = tilde >= 0 ? text.mid(tilde + 1).trimmed() : QString();
    QString head = tilde >= 0 ? text.left(tilde) : text;
    // versions 23/24 append the count after everything, "~" or not
    const QString source = !tail.isEmpty() ? tail : head;
    const QStringList parts = source.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    int days = 1;
    // Without a tail, at least two items are needed so a lone command word is not read as a count.
    // Examples: "3 1 A~" gives 0x0A = 10; "3 1~ 1F" gives 31; "3" gives 1.
    if (parts.size() >= 2 || (!tail.isEmpty() && !parts.isEmpty())) {
        bool ok = false;
        const int v = parts.last().toInt(&ok, 16);
        if (ok && v > 0)
            days = v;
    }
    return qBound(1, days, maxDays);
}

QList<int> controllerCommandNumbers(const QString &command)
{
    QList<int> numbers;
    for (const QString &part : command.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int v = part.toInt(&ok, 16);
        // -1 keeps the positions of later numbers, so callers can still index by position.
        numbers << (ok ? v : -1);
    }
    return numbers;
}

// ---------------------------------------------------------------- values

double hourlyEnergy(const QString &tma, const QDateTime &hourEnd)
{
    // base is 40..500 per signal. Example for a weekday at hour 19: sin(12π/12) = 0, so the load
    // factor is 0.55 + 0.2 = 0.75. At hour 13 it is 0.55 + 0.35 = 0.9.
    const double base = 40.0 + 460.0 * unit(tma, 1);                     // the consumer's size
    const int hour = hourEnd.time().hour();
    const double day = 0.55 + 0.35 * std::sin((hour - 7) * M_PI / 12.0)  // day-time load
                       + ((hour >= 18 && hour <= 21) ? 0.2 : 0.0);       // evening peak
    const double weekend = hourEnd.date().dayOfWeek() >= 6 ? 0.75 : 1.0;
    const double noise = 0.9 + 0.2 * unit(tma, hourIndex(hourEnd));
    // Rounded to three decimals, so the value is in whole watt-hours.
    return std::round(base * day * weekend * noise * 1000.0) / 1000.0;
}

double measuredValue(const QString &tma, int kind, const QDateTime &when)
{
    const double minute = db::toDayNumber(when) * 1440.0;
    const double wave = std::sin(minute / 90.0 + unit(tma, 3) * 6.28);
    // minute * 6 changes every 10 seconds, so the jitter steps that often while the wave runs with
    // a per-signal phase.
    const double jitter = unit(tma, qint64(minute * 6)) - 0.5;
    switch (kind) {
    case 103:   // voltage, V
        return std::round((10200 + 150 * wave + 40 * jitter) * 10) / 10;
    case 102:   // current, A
        return std::round((120 + 80 * unit(tma, 5) + 40 * wave + 5 * jitter) * 100) / 100;
    case 300:   // temperature
        return std::round((45 + 10 * wave + jitter) * 10) / 10;
    default:    // power, kW / kvar
        return std::round((2500 + 3000 * unit(tma, 7) + 900 * wave + 60 * jitter) * 10) / 10;
    }
}

int telesignalState(const QString &tma, const QDateTime &when)
{
    // a change every few hours, at times fixed by the signal
    const qint64 slot = qint64(std::floor(db::toDayNumber(when) * 6.0 + unit(tma, 11)));
    return mix(tma, slot) % 5u == 0 ? 0 : 1;
}

QList<int> knownJournalCodes()
{
    // codes of the device event table (power failure, power restored, ...)
    return {9216, 9217, 0x3200, 0x2E00, 0x2B00, 0x2001};
}

QList<int> unknownJournalCodes()
{
    return {0x1234, 0x7F01};
}

QList<int> journalEventCodes(const QString &tma, const QDate &day)
{
    const QList<int> known = knownJournalCodes();
    const QList<int> unknown = unknownJournalCodes();
    QList<int> codes;
    const qint64 d = day.toJulianDay();
    // One to three events per day, chosen per meter and day.
    const int count = 1 + int(mix(tma, d) % 3u);
    // one meter in three also logs an event the table lacks, every day
    const bool oddMeter = mix(tma, 0) % 3u == 0;
    for (int i = 0; i < count; ++i) {
        const quint32 r = mix(tma, d * 10 + i);
        codes << ((oddMeter && i == 0) ? unknown.at(int(r % quint32(unknown.size())))
                                       : known.at(int(r % quint32(known.size()))));
    }
    return codes;
}

// ---------------------------------------------------------------- answer texts

QString dayNumberText(const QDateTime &dt)
{
    QString s = QString::number(db::toDayNumber(dt), 'f', 8);
    // Eight decimals, then trailing zeros and a bare point are removed: 45000.50000000 becomes
    // "45000.5" and 45000.00000000 becomes "45000".
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

QString plainAnswer(const QList<PlainItem> &items)
{
    QString out;
    for (const PlainItem &i : items)
        out += i.name + QLatin1Char('=') + dayNumberText(i.time) + QLatin1Char(' ') + i.value + QLatin1Char('~');
    return out;
}

QString plainAnswerFitting(const QList<PlainItem> &items, int maxChars)
{
    QStringList parts;
    int length = 0;
    // Walks backwards and stops at the first item that does not fit, so only the newest items
    // survive and their order is kept by prepending.
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        const QString part = plainAnswer({items.at(i)});
        if (length + part.size() > maxChars)
            break;
        parts.prepend(part);
        length += int(part.size());
    }
    return parts.join(QString());
}

QString controllerAnswer(qint64 controller, const QList<QByteArray> &frames)
{
    QString out = QLatin1Char('#') + QString::number(controller) + QLatin1Char('#');
    for (const QByteArray &f : frames)
        out += QString::fromLatin1(f.toHex(' ').toUpper()) + QLatin1Char('~');
    return out;
}

QByteArray deviceTime(const QDateTime &dt, int layout)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    // Two-digit year with bit 7 set from 2000 on. Example: 2024 gives 24 | 0x80 = 152.
    const int yearByte = ((d.year() - 1900) % 100) | (d.year() >= 2000 ? 0x80 : 0);
    QByteArray b;
    if (layout == 22) {
        // Layout 22 has 6 bytes: second, minute, hour, zero-based day, zero-based month, year
        // byte.
        b.append(char(t.second())).append(char(t.minute())).append(char(t.hour()));
        b.append(char(d.day() - 1)).append(char(d.month() - 1)).append(char(yearByte));
        return b;
    }
    // The first byte counts 5 ms steps (0..199). Layout 1 ends with year % 100 and the century (8
    // bytes); layout 2 ends with the year byte (7 bytes).
    b.append(char(t.msec() / 5)).append(char(t.second())).append(char(t.minute())).append(char(t.hour()));
    b.append(char(d.day() - 1)).append(char(d.month() - 1));
    if (layout == 1)
        b.append(char(d.year() % 100)).append(char(d.year() / 100));
    else
        b.append(char(yearByte));
    return b;
}

QByteArray telemetryFrame(int address, int group, const QList<int> &values, const QList<int> &qualities)
{
    QByteArray f;
    f.append(char(address)).append(char(0x10)).append(char(group));
    // Always eight channels; missing values or qualities count as 0. Each channel has two bytes:
    // low 8 bits of a magnitude capped at 2047, then bits 8..10, the sign in bit 3 and the quality
    // in bits 4..7. Example: -300 with quality 1 gives 0x2C, 0x19.
    for (int j = 0; j < 8; ++j) {
        const int v = values.value(j);
        const int magnitude = qMin(std::abs(v), 2047);
        const int high = ((magnitude >> 8) & 7) | (v < 0 ? 8 : 0) | ((qualities.value(j) & 15) << 4);
        f.append(char(magnitude & 0xFF)).append(char(high));
    }
    return f;
}

QByteArray telesignalFrame(int address, int group, quint8 bits)
{
    QByteArray f;
    f.append(char(address)).append(char(0x90)).append(char(group)).append(char(bits)).append(char(0));
    return f;
}

QByteArray allTelesignalsFrame(int address, const QList<quint8> &groups)
{
    QByteArray f;
    f.append(char(address)).append(char(0xF0)).append(char(groups.size()));
    for (quint8 g : groups)
        f.append(char(g));
    return f;
}

QByteArray serviceFrame(int address, int sub, const QDateTime &now, int archive, int eventCount, int eventIndex)
{
    QByteArray f;
    f.append(char(address)).append(char(0x60)).append(char(sub));
    switch (sub) {
    case 3:    // time synchronised
        f.append(char(0)).append(char(0));
        break;
    case 5:    // controller settings
        f.append(char(1)).append(char(7)).append(char(4)).append(char(128)).append(char(2)).append(char(3));
        f.append(char(5)).append(char(0x21)).append(char(10)).append(char(0x3F)).append(char(0));
        break;
    case 6:    // software identification, 17 characters
        f.append(QByteArray("KTMS-M RPO v2.14 ").left(17));
        break;
    case 7:    // current time
        f.append(char(0)).append(deviceTime(now, 1));
        break;
    case 8:    // clock error: bytes 5..10 = ms, s, min, h, day, month of the deviation
        f.append(char(0)).append(char(0)).append(char(120)).append(char(2)).append(char(0)).append(char(0));
        f.append(char(0)).append(char(0)).append(char(0));
        break;
    case 9:    // time of the last correction
        f.append(char(0)).append(deviceTime(now.addSecs(-3 * 3600 - 17 * 60), 1)).append(char(0));
        break;
    case 10: { // archive state with its range
        // Archive 2 reports 22 records, with a range from a week ago to ten minutes ago.
        const int total = 20 + archive * 3;
        f.append(char(archive)).append(char(total)).append(char(64));
        f.append(deviceTime(now.addDays(-7), 22)).append(deviceTime(now.addSecs(-600), 22));
        break;
    }
    case 12: { // one archive event
        // Events lie 17 minutes and 5 seconds apart from `now`. In e, the low nibble holds
        // eventIndex % 16 and bit 7 is set for odd indexes.
        const QDateTime when = now.addSecs(qint64(eventIndex) * 17 * 60 + 5);
        int kind = archive <= 3 ? archive : 7;   // slices of measurements have no event kind
        int e = (eventIndex % 16) | ((eventIndex % 2) ? 0x80 : 0);
        if (kind == 1 && eventIndex % 3 == 2)
            e |= 0x40;   // an unsuccessful telecontrol
        Q_UNUSED(eventCount);
        f.append(char(kind)).append(char(0)).append(char(e)).append(deviceTime(when, 2)).append(char(0));
        break;
    }
    case 19:   // restart
        f.append(char(1));
        break;
    default:
        break;
    }
    return f;
}

LiveResult controllerResult(qint64 controller, int address, const QString &command, const QDateTime &now,
                            const QDateTime &workDate)
{
    const QList<int> n = controllerCommandNumbers(command);
    // The first number is not used. Fewer than three numbers, or an unreadable function or
    // parameter, gives code 10 and no answer.
    if (n.size() < 3 || n.at(1) < 0 || n.at(2) < 0)
        return {10, QString()};
    const int function = n.at(1);
    const int p = n.at(2);
    const QString key = QString::number(controller);
    QList<QByteArray> frames;
    switch (function) {
    case 0x10: {
        QList<int> values, qualities;
        for (int j = 1; j <= 8; ++j) {
            // Each channel is keyed by the controller number text followed by p * 16 + j. Example:
            // controller 5, group 2, channel 1 gives "533".
            const double v = measuredValue(key + QString::number(p * 16 + j), 101, now) / 10.0;
            // Channel 2 is a negated quarter of the value. The % 2048 keeps the sign in C++, and
            // telemetryFrame then caps the magnitude. Channel 8 alone gets quality 1.
            values << int(std::lround(j == 2 ? -v / 4 : v)) % 2048;
            qualities << (j == 8 ? 1 : 0);
        }
        frames << telemetryFrame(address, p, values, qualities);
        break;
    }
    case 0x90: {
        quint8 bits = 0;
        for (int j = 0; j < 8; ++j)
            if (telesignalState(key + QString::number(p * 16 + j + 1), now))
                bits |= quint8(1u << j);
        frames << telesignalFrame(address, p, bits);
        break;
    }
    case 0xF0: {
        // A group count outside 1..16 falls back to two groups.
        const int groups = p > 0 && p <= 16 ? p : 2;
        QList<quint8> all;
        for (int g = 1; g <= groups; ++g) {
            quint8 bits = 0;
            for (int j = 0; j < 8; ++j)
                if (telesignalState(key + QString::number(g * 16 + j + 1), now))
                    bits |= quint8(1u << j);
            all << bits;
        }
        frames << allTelesignalsFrame(address, all);
        break;
    }
    case 0x60:
        switch (p) {
        case 3: case 5: case 6: case 7: case 8: case 9: case 19:
            frames << serviceFrame(address, p, now);
            break;
        case 10:
            frames << serviceFrame(address, p, now, qBound(0, n.value(3, 0), 5));
            break;
        case 12: {
            const int archive = qBound(0, n.value(3, 0), 5);
            // Each event frame has 14 bytes, which is 41 hexadecimal characters plus "~" = 42. So
            // 80 events take 3360 characters plus the "#controller#" prefix.
            const int count = qBound(1, n.value(4, 1), 80);   // the answer column holds 4000 characters
            for (int i = 0; i < count; ++i)
                frames << serviceFrame(address, p, workDate.isValid() ? workDate : now.addDays(-1), archive, count, i);
            break;
        }
        default:
            // Code 1 for a service sub-function or a function without a case here.
            return {1, QString()};
        }
        break;
    default:
        return {1, QString()};
    }
    return {0, controllerAnswer(controller, frames)};
}

} // namespace sim
