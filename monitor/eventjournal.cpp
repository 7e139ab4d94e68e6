/*
 * Turns the rows that journalSql reads (a time and a PAR_VALUE) into journal display rows, and
 * supplies the journal's statement, captions and error text. decodeJournalRow rounds the stored
 * value to an integer code with journalCode. When the filter is on, it drops the exchange and
 * saving codes. It then asks the given EventLookup for the event text and detail. A code the
 * lookup does not know is shown in hexadecimal by unknownEventText. deviceEventLookup scans
 * structure::deviceEventNames in table order and stops at the first matching code.
 */
#include "monitor/eventjournal.h"

#include "monitor/resultcodes.h"
#include "structure/eventnames.h"

#include <climits>
#include <cmath>

namespace monitor {

qint64 journalCode(double parValue)
{
    // NaN, infinities and magnitudes above 9e18 all give code 0, so qRound64 is never asked to
    // round a value outside the qint64 range.
    if (!std::isfinite(parValue) || std::fabs(parValue) > 9.0e18)
        return 0;
    return qRound64(parValue);
}

QString unknownEventText(qint64 code)
{
    // Format's %x prints a 32-bit integer, negatives as their two's complement.
    const quint64 shown = (code < 0 && code >= INT_MIN) ? quint64(quint32(qint32(code))) : quint64(code);
    // The field width of 4 is a minimum and is never a cut. For example, 42 gives "(002A)", -1
    // gives "(FFFFFFFF)" and 0x12345 gives "(12345)".
    return QLatin1Char('(') + QStringLiteral("%1").arg(shown, 4, 16, QLatin1Char('0')).toUpper() + QLatin1Char(')');
}

EventLookup deviceEventLookup()
{
    return [](qint64 code, QString *event, QString *detail) {
        for (const structure::DeviceEventName &e : structure::deviceEventNames()) {
            if (e.code == code) {
                *event = QString::fromUtf16(e.event);
                *detail = e.detail ? QString::fromUtf16(e.detail) : QString();
                return true;
            }
        }
        return false;
    };
}

std::optional<JournalRow> decodeJournalRow(const QDateTime &when, double parValue, bool excludeExchange,
                                           const EventLookup &lookup)
{
    const qint64 code = journalCode(parValue);
    // The filter compares the rounded code, so a stored 12800.4 counts as 0x3200 and is hidden.
    if (excludeExchange && (code == JournalExchangeCode || code == JournalSavingCode))
        return std::nullopt;
    JournalRow row;
    row.time = dateTimeText(when);
    QString event;
    QString detail;
    // A null lookup is treated like one that finds nothing, so the row shows the hexadecimal code
    // with an empty description.
    if (lookup && lookup(code, &event, &detail)) {
        row.event = event;
        row.description = detail;
    } else {
        row.event = unknownEventText(code);
    }
    return row;
}

QString journalSql()
{
    return QStringLiteral("SELECT PAR_DATE_TIME, PAR_VALUE FROM C_HOUR_RAW\n"
                          "WHERE TMA=:TMA\n"
                          "AND C_HOUR_RAW.PAR_DATE_TIME >= :BEG_DATE_\n"
                          "AND C_HOUR_RAW.PAR_DATE_TIME < :END_DATE_ + 1\n"
                          "ORDER BY PAR_DATE_TIME");
}

QString journalReadErrorText()
{
    return QStringLiteral("Error read magazine");
}

QString journalCaption(const QString &pointName)
{
    return QStringLiteral("Журнал. ") + pointName;
}

QString journalTitle(const QString &pointName, const QString &dateLabel)
{
    return QStringLiteral("Журнал событий. ") + pointName + QStringLiteral("  ") + dateLabel + QLatin1Char(' ');
}

QString journalPrintSubtitle(const QDateTime &now, const QString &userFullName)
{
    return dateTimeText(now) + QStringLiteral("       Исполнитель: ") + userFullName + QLatin1Char('\r');
}

} // namespace monitor
