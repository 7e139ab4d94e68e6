#pragma once
// Logic of the device and channel state window: the date range of the
// exchange history, the history statement, the date label and the
// liveness label of the polling server.

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

namespace monitor {

// Statement texts of the state window.
QString stateHistoryBaseSql();          // the base statement, blanks included
QString stateHistoryOrderSql();         // " ORDER BY C_POINTS_STAT.PAR_DATE_TIME DESC, C_POINTS_COUNTS.ID_PC"
QString stateLastExchangeSql();         // four lines and an empty fifth one
QString stateOnLineSql();               // server liveness

// The history statement for the point filter; no point = "<Все>".
QString stateHistorySql(std::optional<qint64> pointId);

// "На 05 Марта 2024г."
QString stateDateLabel(const QDate &date);
QString genitiveMonthName(int month);   // 1..12, "Января".."Декабря"

// The date range of the history, dates without time.
class StateRange {
public:
    explicit StateRange(const QDate &today = QDate::currentDate()) : m_start(today), m_end(today) {}
    QDate start() const { return m_start; }
    QDate end() const { return m_end; }
    void setRange(const QDate &start, const QDate &end) { m_start = start; m_end = end; }

    void startEarlier();        // SBBUp: no limit
    bool startLater();          // SBBDown: only while start < end
    bool endEarlier();          // SBEUp: only while start < end
    void endLater();            // SBEDown: no limit

    // Variables of the history query: the start at 00:00 and the day
    // after the end at 00:00, so the whole end day is included.
    QDateTime dateBegin() const;
    QDateTime dateEnd() const;

private:
    QDate m_start;
    QDate m_end;
};

// Status label before the first activation.
QString initialLivenessLabel();
// Status label after reading C_ON_LINE: no row (or no time) gives an
// empty label; more than 10 seconds of silence means the exchange stopped.
QString livenessLabel(std::optional<double> deltaSeconds, const QDateTime &lastTime);
QString onLineReadError();              // "Ошибка при чтении с таблицы C_ON_LINE "

} // namespace monitor
