#pragma once
// Recalculation of the hourly statement after a hand-entered value, and
// the statements that read the statement and the retrospective archive.
//
// The computations are stored routines; HourRecalc decides which of them
// to call, with which arguments and in which order. The database side is
// behind IRecalcCalls so the plan can be recorded and checked.

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <optional>
#include <stdexcept>

namespace db { class Session; }

namespace monitor {

// "EMPTY": no integral or average signal.
QString emptySignal();
bool hasSignal(const QString &signal);   // neither "EMPTY" nor empty

// One entry of the recalculation list.
struct TPriorBalans {
    QString code;                 // a TMA or a balance code
    QString integral;             // integral signal or "EMPTY"
    QString average;              // average signal or "EMPTY"
    int priority = 0;
    quint8 flag = 0;              // 1: reached through an integral signal
    friend bool operator==(const TPriorBalans &, const TPriorBalans &) = default;
};

// A row of the dependent balance query: B_C and PRIOR_.
struct BalanceRef {
    QString code;
    int priority = 0;
};

// The database side of the recalculation. Lookups and calls raise
// db::DbError (or another std::exception) on failure; HourRecalc reports
// it and goes on.
class IRecalcCalls {
public:
    virtual ~IRecalcCalls() = default;
    // GETHOURDELTA in days; nullopt when no row.
    virtual std::optional<double> hourDelta() = 0;
    // SYSDATE of the server; nullopt when no row.
    virtual std::optional<QDateTime> serverTime() = 0;
    // INTEGRAL_TMA.TMA whose I_TMA is the signal ("EMPTY" when none).
    virtual QString findIntegralSignal(const QString &signal) = 0;
    // AVERAGE_TMA.TMA whose A_TMA is the signal ("EMPTY" when none).
    virtual QString findAverageSignal(const QString &signal) = 0;
    // The same integral lookup for a balance code, with a bound variable.
    virtual QString findBalanceIntegral(const QString &balanceCode) = 0;
    // Balances having the signal as a member, ordered by balance code.
    virtual QList<BalanceRef> dependentBalances(const QString &signal) = 0;

    virtual qint64 countIntegralToHour(const QString &source, const QString &integral, qint64 tabNumber, qint64 code,
                                       const QDateTime &start, const QDateTime &end, bool flag) = 0;
    virtual qint64 averageToHour(const QString &average, qint64 tabNumber, qint64 code, const QDateTime &start,
                                 const QDateTime &end) = 0;
    virtual qint64 countBalansToHour(const QString &balance, qint64 tabNumber, qint64 code, const QDateTime &start,
                                     const QDateTime &end) = 0;
    virtual void accountBalans(const QString &tma, qint64 code, const QDateTime &start, const QDateTime &serverTime,
                               qint64 tabNumber) = 0;
};

// A step of the recalculation failed while HourRecalc stops at the first
// failure: what kind of step (the message the operator sees), which call
// with which arguments, and the database's message and statement.
class RecalcStepError : public std::runtime_error {
public:
    RecalcStepError(QString caption, QString step, QString message, QString statement)
        : std::runtime_error(step.toStdString()), caption(std::move(caption)), step(std::move(step)),
          message(std::move(message)), statement(std::move(statement))
    {
    }
    QString caption;
    QString step;
    QString message;
    QString statement;
};

class HourRecalc {
public:
    HourRecalc(IRecalcCalls &calls, qint64 tabNumber) : m_calls(calls), m_tabNumber(tabNumber) {}

    // StatementInterval in days; one hour until GetHourDelta reads another.
    double statementInterval() const { return m_interval; }
    void setStatementInterval(double days) { m_interval = days; }
    void GetHourDelta();                 // no row or an error keeps the interval
    QDateTime GetServerTime();           // the local clock when there is no row

    // The server procedure recomputes everything when the statement
    // interval is not one hour (3599..3601 seconds).
    bool serverRecalculates() const;

    QString FindIntegralSignal(const QString &signal);
    QString FindAverageSignal(const QString &signal);
    void CollectDependentBalances(const QString &signal, quint8 flag, QList<TPriorBalans> &list);
    // Steps 2-4: the list from the changed signal, grown until no new
    // balance appears, sorted by priority with the signal itself first.
    QList<TPriorBalans> buildList(const QString &tma);

    void RecalculateHourBalances(const QString &tma, qint64 code, const QDateTime &start,
                                 const QDateTime &serverTime);

    // Stop at the first failing lookup or call by throwing RecalcStepError,
    // so that the caller can roll back the whole recalculation, instead of
    // reporting each failure and going on.
    void setStopAtFailure(bool stop) { m_stopAtFailure = stop; }
    bool stopAtFailure() const { return m_stopAtFailure; }
    // Calls made by the last RecalculateHourBalances, as "ROUTINE(arguments)".
    const QStringList &callsMade() const { return m_callsMade; }

    // End of the period for entries reached through an integral signal.
    static QDateTime flaggedEnd(const QDateTime &now, const QDateTime &serverTime);

private:
    void reportDbError(const std::exception &e, const QString &step);
    void reportFailure(const QString &text, const std::exception &e, const QString &step);
    void reportResult(qint64 result);

    IRecalcCalls &m_calls;
    qint64 m_tabNumber;
    double m_interval = 1.0 / 24.0;
    bool m_stopAtFailure = false;
    QStringList m_callsMade;
};

// The code the hand input window passes.
constexpr qint64 HandInputRecalcCode = 512;

// PeriodStepMinutes: list index of the step choice -> minutes (0 = all).
int PeriodStepMinutes(int index);

// ---- Statements ------------------------------------------------------------

QString hourDeltaSql();
QString serverTimeSql();
// Signals and codes are bound: :SIG, :BC, :TMA.
QString findIntegralSql();                     // :SIG
QString findAverageSql();                      // :SIG
QString balanceIntegralSql();                  // :BC
QString dependentBalancesSql();                // :SIG
QString archiveBasesSql();                     // :DB, :DE
// "BASE_" + the number with at least two digits (rounded to an integer).
QString archiveTableName(double baseNumber);
// The retrospective statement; :TABLE is substituted by the table name
// (archiveTableName), :TMA, :DB and :DE are bound.
QString retrospectiveSql(int stepMinutes);
QString hourStatementSql();                    // :TMA, :DB, :DE

// A row of BASES.
struct ArchiveBase {
    double number = 0;
    QDateTime begin;
    QDateTime end;
};
// The tables holding part of [start, end], in the order of the BASES
// statement: DATE_BEG <= end and DATE_END > start, by DATE_BEG, DATE_END.
QStringList archiveTables(QList<ArchiveBase> bases, const QDateTime &start, const QDateTime &end);

// Rows of the history grid of the hand input window.
struct HistoryRow {
    QDateTime time;
    QVariant value;
    QString quality;
    QString handKind;       // hour statement only
    QString operatorName;   // hour statement only
};
// LoadRetrospective without the grid: the rows of every archive table of
// the period, table by table. A failing table is reported (error dialog)
// and the next one is read.
QList<HistoryRow> readRetrospective(db::Session *session, int stepMinutes, const QString &tma, const QDateTime &end,
                                    const QDateTime &start);
// LoadHourStatement without the grid; errors are reported, rows read so far kept.
QList<HistoryRow> readHourStatement(db::Session *session, const QString &tma, const QDateTime &end,
                                    const QDateTime &start);

// IRecalcCalls over a database session (stored routines through db::Package).
class SessionRecalcCalls : public IRecalcCalls {
public:
    explicit SessionRecalcCalls(db::Session *session) : m_session(session) {}
    std::optional<double> hourDelta() override;
    std::optional<QDateTime> serverTime() override;
    QString findIntegralSignal(const QString &signal) override;
    QString findAverageSignal(const QString &signal) override;
    QString findBalanceIntegral(const QString &balanceCode) override;
    QList<BalanceRef> dependentBalances(const QString &signal) override;
    qint64 countIntegralToHour(const QString &source, const QString &integral, qint64 tabNumber, qint64 code,
                               const QDateTime &start, const QDateTime &end, bool flag) override;
    qint64 averageToHour(const QString &average, qint64 tabNumber, qint64 code, const QDateTime &start,
                         const QDateTime &end) override;
    qint64 countBalansToHour(const QString &balance, qint64 tabNumber, qint64 code, const QDateTime &start,
                             const QDateTime &end) override;
    void accountBalans(const QString &tma, qint64 code, const QDateTime &start, const QDateTime &serverTime,
                       qint64 tabNumber) override;

private:
    QString firstTma(const QString &sql, const QString &bind = {}, const QString &value = {});
    db::Session *m_session;
};

// The client's IRecalcCalls: reads on the main session, the recalculation
// routines through the package wrapper, so that read-only operation skips
// them and mirroring repeats them on the reserve (the hand input window
// uses this one). Needs FOracleBase.
class NoteRecalcCalls : public SessionRecalcCalls {
public:
    NoteRecalcCalls();
    qint64 countIntegralToHour(const QString &source, const QString &integral, qint64 tabNumber, qint64 code,
                               const QDateTime &start, const QDateTime &end, bool flag) override;
    qint64 averageToHour(const QString &average, qint64 tabNumber, qint64 code, const QDateTime &start,
                         const QDateTime &end) override;
    qint64 countBalansToHour(const QString &balance, qint64 tabNumber, qint64 code, const QDateTime &start,
                             const QDateTime &end) override;
    void accountBalans(const QString &tma, qint64 code, const QDateTime &start, const QDateTime &serverTime,
                       qint64 tabNumber) override;
};

} // namespace monitor
