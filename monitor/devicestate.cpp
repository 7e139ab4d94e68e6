/*
 * Assembles the SQL texts and labels used by the device state window. The history statement is
 * built from a fixed base, an optional point condition and the ordering clause. The date label
 * uses a genitive month table. StateRange moves its start and end by whole days, and the two
 * shrinking moves refuse to run once start equals end. The liveness label turns the seconds since
 * the last C_ON_LINE time into a running or stopped message.
 */
#include "monitor/devicestate.h"

#include "monitor/resultcodes.h"

namespace monitor {

QString stateHistoryBaseSql()
{
    return QStringLiteral(" SELECT NAME C_NAME, C_POINTS_STAT.*                       FROM C_POINTS_COUNTS, C_COUNTS,  C_POINTS_STAT     WHERE C_POINTS_COUNTS.ID_COUNT=C_COUNTS.ID_COUNT    AND C_POINTS_COUNTS.ID_PC=C_POINTS_STAT.ID_PC      AND C_POINTS_STAT.PAR_DATE_TIME>=:DATEBEGIN        AND C_POINTS_STAT.PAR_DATE_TIME<=:DATEEND        ");
}

QString stateHistoryOrderSql()
{
    return QStringLiteral(" ORDER BY C_POINTS_STAT.PAR_DATE_TIME DESC, C_POINTS_COUNTS.ID_PC");
}

QString stateLastExchangeSql()
{
    return QStringLiteral("SELECT PAR_DATE_TIME_C, NAME \n"
                          "FROM C_POINTS_COUNTS, C_COUNTS\n"
                          "WHERE C_POINTS_COUNTS.ID_COUNT=C_COUNTS.ID_COUNT\n"
                          "ORDER BY ID_PC \n");
}

QString stateOnLineSql()
{
    return QStringLiteral("SELECT (SYSDATE-LAST_TIME)*24*3600 DELTA_SEC, LAST_TIME FROM C_ON_LINE");
}

QString stateHistorySql(std::optional<qint64> pointId)
{
    // For pointId 42 the result is base + "\r\nAND C_POINTS_COUNTS.ID_POINT='42'" + "\r\n" +
    // order. With no point it is just base, a line break and the order clause.
    QString sql = stateHistoryBaseSql();
    // The id comes from the filter list as a number, never as typed text.
    if (pointId)
        sql += QStringLiteral("\r\nAND C_POINTS_COUNTS.ID_POINT='") + QString::number(*pointId) + QLatin1Char('\'');
    sql += QStringLiteral("\r\n") + stateHistoryOrderSql();
    return sql;
}

QString genitiveMonthName(int month)
{
    static const char16_t *const names[] = {
        u"Января", u"Февраля", u"Марта", u"Апреля", u"Мая", u"Июня",
        u"Июля", u"Августа", u"Сентября", u"Октября", u"Ноября", u"Декабря",
    };
    // A month outside 1..12, as from an invalid QDate, yields an empty name instead of an
    // out-of-bounds read.
    if (month < 1 || month > 12)
        return {};
    return QString::fromUtf16(names[month - 1]);
}

QString stateDateLabel(const QDate &date)
{
    // The day is zero-padded to two digits and the year to four, so day 5 of year 987 gives "05"
    // and "0987".
    return QStringLiteral("На ") + QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'))
        + QLatin1Char(' ') + genitiveMonthName(date.month()) + QLatin1Char(' ')
        + QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0')) + QStringLiteral("г.");
}

void StateRange::startEarlier()
{
    m_start = m_start.addDays(-1);
}

bool StateRange::startLater()
{
    // When start already equals end, nothing changes and false is returned, so start never passes
    // end.
    if (!(m_start < m_end))
        return false;
    m_start = m_start.addDays(1);
    return true;
}

bool StateRange::endEarlier()
{
    if (!(m_start < m_end))
        return false;
    m_end = m_end.addDays(-1);
    return true;
}

void StateRange::endLater()
{
    m_end = m_end.addDays(1);
}

QDateTime StateRange::dateBegin() const
{
    return QDateTime(m_start, QTime(0, 0));
}

QDateTime StateRange::dateEnd() const
{
    // For an end of the 10th, this returns the 11th at 00:00.
    return QDateTime(m_end.addDays(1), QTime(0, 0));
}

QString initialLivenessLabel()
{
    return QStringLiteral("Программа обмена с устройствами в работе.");
}

QString livenessLabel(std::optional<double> deltaSeconds, const QDateTime &lastTime)
{
    if (!deltaSeconds || !lastTime.isValid())
        return {};
    // The limit is strict, so exactly 10 seconds still counts as working.
    if (*deltaSeconds > 10.0)
        return QStringLiteral("Обмен остановилcя ") + dateTimeText(lastTime) + QLatin1Char('.');
    return QStringLiteral("Программа обмена со счетчиками в работе.");
}

QString onLineReadError()
{
    return QStringLiteral("Ошибка при чтении с таблицы C_ON_LINE ");
}

} // namespace monitor
