/*
 * Recalculates balances, integrals and averages in the hourly statement after a signal changes,
 * and reads archived and hourly history for a signal. HourRecalc works through m_calls.
 * GetHourDelta must run first to set m_interval. RecalculateHourBalances then makes a single
 * ACCOUNT_BALANS call when that interval is not one hour. Otherwise it builds the ordered list of
 * dependent balances and calls the per-hour functions for each entry. Every failure goes through
 * reportDbError or reportFailure, which throw RecalcStepError when m_stopAtFailure is set, and
 * otherwise show a dialog and let work go on. SessionRecalcCalls runs everything on a db::Session,
 * while NoteRecalcCalls sends its function and procedure calls through TNotePackage.
 */
#include "monitor/hourrecalc.h"

#include "app/erroraform.h"
#include "app/notequery.h"
#include "app/oraclebase.h"
#include "platform/db/db.h"
#include "platform/ui/prompt.h"

#include <algorithm>
#include <cmath>

namespace monitor {

QString emptySignal()
{
    return QStringLiteral("EMPTY");
}

// Both an empty string and the "EMPTY" marker mean no signal. normalSignal maps either one to the
// marker, so later code only needs hasSignal.
bool hasSignal(const QString &signal)
{
    return !signal.isEmpty() && signal != emptySignal();
}

namespace {

QString normalSignal(const QString &signal)
{
    return hasSignal(signal) ? signal : emptySignal();
}

} // namespace

// ---- HourRecalc ------------------------------------------------------------------

namespace {

QString errorMessage(const std::exception &e)
{
    // A db::DbError supplies its own message and statement. Any other exception gives what()
    // decoded from the local 8-bit encoding, with an empty statement.
    const auto *dbe = dynamic_cast<const db::DbError *>(&e);
    return dbe ? dbe->message : QString::fromLocal8Bit(e.what());
}

QString errorStatement(const std::exception &e)
{
    const auto *dbe = dynamic_cast<const db::DbError *>(&e);
    return dbe ? dbe->statement : QString();
}

QString timeText(const QDateTime &t)
{
    return t.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

QString callText(const QString &routine, const QStringList &args)
{
    return routine + QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')');
}

} // namespace

void HourRecalc::reportDbError(const std::exception &e, const QString &step)
{
    // With m_stopAtFailure set, the error leaves the caller as RecalcStepError carrying the step
    // text. Otherwise a dialog is shown and the caller carries on with its fallback value.
    if (m_stopAtFailure)
        throw RecalcStepError(QStringLiteral("Ошибка при пересчёте баланса в часовой ведомости"), step,
                              errorMessage(e), errorStatement(e));
    if (const auto *dbe = dynamic_cast<const db::DbError *>(&e))
        ShowOraError(dbe->message, dbe->statement);
    else
        ShowOraError(QString::fromLocal8Bit(e.what()), QString());
}

void HourRecalc::reportFailure(const QString &text, const std::exception &e, const QString &step)
{
    if (m_stopAtFailure)
        throw RecalcStepError(text, step, errorMessage(e), errorStatement(e));
    ShowOraDialog(text, errorMessage(e), OraError);
}

void HourRecalc::reportResult(qint64 result)
{
    // Only a positive function result is shown. Zero and negative results pass silently.
    if (result > 0)
        ui::message(nullptr, OraDialogCaption(OraInformation),
                    QStringLiteral("Значение ошибки = ") + QString::number(result), ui::Icon::Information);
}

void HourRecalc::GetHourDelta()
{
    try {
        // The previous m_interval is kept when the query returns no row, returns a non-finite
        // value or throws. Errors here are never reported.
        if (const std::optional<double> delta = m_calls.hourDelta(); delta && std::isfinite(*delta))
            m_interval = *delta;
    } catch (const std::exception &) {
        // an error keeps the interval
    }
}

QDateTime HourRecalc::GetServerTime()
{
    try {
        // When there is no valid server time, or the error was only shown rather than thrown, the
        // local clock is used.
        if (const std::optional<QDateTime> t = m_calls.serverTime(); t && t->isValid())
            return *t;
    } catch (const std::exception &e) {
        reportDbError(e, serverTimeSql());
    }
    return QDateTime::currentDateTime();
}

bool HourRecalc::serverRecalculates() const
{
    // m_interval is in days, so one hour is 3600 seconds. The one-second tolerance absorbs
    // rounding: 0.0416667 days is 3600.003 s and counts as an hour. Any other interval, such as
    // 1800 s, sends the whole recalculation to the server.
    const double seconds = m_interval * 86400.0;
    return seconds < 3599.0 || seconds > 3601.0;
}

QString HourRecalc::FindIntegralSignal(const QString &signal)
{
    try {
        return normalSignal(m_calls.findIntegralSignal(signal));
    } catch (const std::exception &e) {
        reportDbError(e, QStringLiteral("INTEGRAL_TMA ") + signal);
        return emptySignal();
    }
}

QString HourRecalc::FindAverageSignal(const QString &signal)
{
    try {
        return normalSignal(m_calls.findAverageSignal(signal));
    } catch (const std::exception &e) {
        reportDbError(e, QStringLiteral("AVERAGE_TMA ") + signal);
        return emptySignal();
    }
}

void HourRecalc::CollectDependentBalances(const QString &signal, quint8 flag, QList<TPriorBalans> &list)
{
    QList<BalanceRef> balances;
    try {
        balances = m_calls.dependentBalances(signal);
    } catch (const std::exception &e) {
        reportDbError(e, QStringLiteral("BALANS ") + signal);
        return;
    }
    for (const BalanceRef &b : balances) {
        // Codes are compared ignoring case, so each balance enters the list once even when it is
        // reached through several signals. This is what stops buildList's walk from growing
        // without end when balances refer back to each other.
        const bool known = std::any_of(list.cbegin(), list.cend(), [&](const TPriorBalans &e) {
            return e.code.compare(b.code, Qt::CaseInsensitive) == 0;
        });
        if (known)
            continue;
        TPriorBalans entry;
        entry.code = b.code;
        entry.priority = b.priority;
        // The new entry inherits the flag of the signal it was reached through.
        entry.flag = flag;
        try {
            // A failed integral lookup is reported, and the entry still goes into the list with no
            // integral signal.
            entry.integral = normalSignal(m_calls.findBalanceIntegral(b.code));
        } catch (const std::exception &e) {
            reportDbError(e, QStringLiteral("INTEGRAL_TMA ") + b.code);
            entry.integral = emptySignal();
        }
        entry.average = FindAverageSignal(b.code);
        list.append(entry);
    }
}

QList<TPriorBalans> HourRecalc::buildList(const QString &tma)
{
    QList<TPriorBalans> list;
    TPriorBalans first;
    first.code = tma;
    first.priority = -1;
    first.flag = 0;
    // The changed signal is looked up through FindIntegralSignal, whereas later balances use
    // findBalanceIntegral with the :BC bind.
    first.integral = FindIntegralSignal(tma);
    first.average = FindAverageSignal(tma);
    list.append(first);

    // The list grows while it is walked; every code enters it once.
    for (qsizetype i = 0; i < list.size(); ++i) {
        // A copy is taken because CollectDependentBalances appends to list, and appending can
        // reallocate and leave a reference dangling.
        const TPriorBalans entry = list.at(i);
        CollectDependentBalances(entry.code, entry.flag, list);
        if (hasSignal(entry.integral))
            CollectDependentBalances(entry.integral, 1, list);
        if (hasSignal(entry.average))
            CollectDependentBalances(entry.average, entry.flag, list);
    }

    // The changed signal stays first; equal priorities keep their order.
    std::stable_sort(list.begin() + 1, list.end(),
                     [](const TPriorBalans &a, const TPriorBalans &b) { return a.priority < b.priority; });
    return list;
}

QDateTime HourRecalc::flaggedEnd(const QDateTime &now, const QDateTime &serverTime)
{
    // When midnight of now's date is later than the server time, the end becomes the last second
    // of the server's day. Example: now 03.01 00:10 with server 02.01 23:59 gives 02.01 23:59:59.
    // Otherwise now is used unchanged.
    if (QDateTime(now.date(), QTime(0, 0)) > serverTime)
        return QDateTime(serverTime.date().addDays(1), QTime(0, 0)).addSecs(-1);
    return now;
}

void HourRecalc::RecalculateHourBalances(const QString &tma, qint64 code, const QDateTime &start,
                                         const QDateTime &serverTime)
{
    const QString balanceError = QStringLiteral("Ошибка при пересчёте баланса в часовой ведомости");
    const QString integralError = QStringLiteral("Ошибка при вычислении интеграла в часовой ведомости");

    // m_callsMade is cleared on every run. Each call text is added before the call is made, so a
    // failing step is listed as well.
    m_callsMade.clear();
    const QString tab = QString::number(m_tabNumber);
    const QString codeText = QString::number(code);
    // On this path only the one procedure runs. No list is built and the server time is not read
    // again.
    if (serverRecalculates()) {
        const QString step = callText(QStringLiteral("AUTO_HOUR.ACCOUNT_BALANS"),
                                      {tma, codeText, timeText(start), timeText(serverTime), tab});
        m_callsMade << step;
        try {
            m_calls.accountBalans(tma, code, start, serverTime, m_tabNumber);
        } catch (const std::exception &e) {
            reportFailure(balanceError, e, step);
        }
        return;
    }

    const QList<TPriorBalans> list = buildList(tma);
    // The server clock is read once per run, after the list is complete, and drives the flagged
    // end for every entry.
    const QDateTime now = GetServerTime();
    const QDateTime endFlagged = flaggedEnd(now, serverTime);

    for (qsizetype i = 0; i < list.size(); ++i) {
        const TPriorBalans &entry = list.at(i);
        // Only entries with flag 1 use the flagged end. All others end at the serverTime argument.
        const QDateTime end = entry.flag == 1 ? endFlagged : serverTime;
        // Entry 0 is the changed signal itself and is never sent to COUNT_BALANS_TO_HOUR. Later
        // entries are sent only when their code starts with '8'.
        if (i > 0 && entry.code.startsWith(QLatin1Char('8'))) {
            const QString step = callText(QStringLiteral("COUNT_BALANS_TO_HOUR"),
                                          {entry.code, tab, codeText, timeText(start), timeText(end)});
            m_callsMade << step;
            try {
                // An exception goes to reportFailure. That either throws out of the whole loop or
                // lets the integral and average steps of the same entry still run.
                reportResult(m_calls.countBalansToHour(entry.code, m_tabNumber, code, start, end));
            } catch (const std::exception &e) {
                reportFailure(balanceError, e, step);
            }
        }
        // For each entry the order is balance, then integral, then average. Entries are handled in
        // the sorted priority order that buildList produced.
        if (hasSignal(entry.integral)) {
            const QString step = callText(QStringLiteral("COUNT_INTEGRAL_TO_HOUR"),
                                          {entry.code, entry.integral, tab, codeText, timeText(start), timeText(end),
                                           QStringLiteral("false")});
            m_callsMade << step;
            try {
                reportResult(m_calls.countIntegralToHour(entry.code, entry.integral, m_tabNumber, code, start, end,
                                                         false));
            } catch (const std::exception &e) {
                reportFailure(integralError, e, step);
            }
        }
        if (hasSignal(entry.average)) {
            const QString step = callText(QStringLiteral("AVERAGE_TO_HOUR"),
                                          {entry.average, tab, codeText, timeText(start), timeText(end)});
            m_callsMade << step;
            try {
                reportResult(m_calls.averageToHour(entry.average, m_tabNumber, code, start, end));
            } catch (const std::exception &e) {
                reportFailure(integralError, e, step);
            }
        }
    }
}

// Maps a list index to the minutes of one retrospective step. Index 0 and any unlisted index give
// 0.
int PeriodStepMinutes(int index)
{
    switch (index) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4: return 5;
    case 5: return 10;
    case 6: return 15;
    case 7: return 20;
    case 8: return 30;
    case 9: return 60;
    default: return 0;
    }
}

// ---- Statements ------------------------------------------------------------------

QString hourDeltaSql()
{
    return QStringLiteral("SELECT GETHOURDELTA DT FROM DUAL ");
}

QString serverTimeSql()
{
    return QStringLiteral("SELECT SYSDATE DT FROM DUAL ");
}

QString findIntegralSql()
{
    return QStringLiteral(" SELECT TMA FROM INTEGRAL_TMA \n WHERE I_TMA = :SIG");
}

QString findAverageSql()
{
    return QStringLiteral(" SELECT TMA FROM AVERAGE_TMA \n WHERE A_TMA = :SIG");
}

QString balanceIntegralSql()
{
    return QStringLiteral(" SELECT TMA FROM INTEGRAL_TMA \n WHERE I_TMA = :BC ");
}

QString dependentBalancesSql()
{
    return QStringLiteral(" SELECT BAL_FORM.BAL_CODE B_C ,PRIOR_ \n"
                          " FROM BAL_FORM,BALANS \n"
                          " WHERE BALANS.TMA=:SIG\n"
                          " AND  BALANS.BAL_CODE=BAL_FORM.BAL_CODE\n"
                          " ORDER BY BAL_FORM.BAL_CODE");
}

QString archiveBasesSql()
{
    return QStringLiteral("SELECT BASE_NUMBER FROM BASES\n"
                          "WHERE DATE_BEG<=:DE AND DATE_END>:DB\n"
                          "ORDER BY DATE_BEG, DATE_END");
}

QString archiveTableName(double baseNumber)
{
    // The stored number is rounded, and a non-finite value gives 0. Digits are padded to two
    // places: 3 gives "BASE_03", 123 gives "BASE_123" and -4 gives "BASE_-04".
    const qint64 n = std::isfinite(baseNumber) ? qRound64(baseNumber) : 0;
    return QStringLiteral("BASE_") + (n < 0 ? QStringLiteral("-") : QString())
        + QStringLiteral("%1").arg(qAbs(n), 2, 10, QLatin1Char('0'));
}

QString retrospectiveSql(int stepMinutes)
{
    const QString step = QString::number(stepMinutes);
    // The same step goes into both TRUNC_MIN calls, so the grouping and the output times share one
    // grid. Each group keeps its latest reading. :TABLE is a textual substitution, not a bind.
    return QStringLiteral("SELECT TRUNC_MIN(B1.PAR_DATE_TIME,") + step
        + QStringLiteral(") \n"
                         "PAR_DATE_TIME, B1.PAR_VALUE, GETSTRQUALITY(B1.QUALITY) QUALITY\n"
                         "FROM :TABLE B1,\n"
                         " (SELECT MAX(PAR_DATE_TIME) AS P_D_T FROM :TABLE\n"
                         "  WHERE TMA =:TMA AND PAR_DATE_TIME>=:DB AND PAR_DATE_TIME<:DE\n"
                         "  GROUP BY TRUNC_MIN(PAR_DATE_TIME,")
        + step + QStringLiteral(")) B2\n"
                                "WHERE B1.TMA=:TMA AND B1.PAR_DATE_TIME=B2.P_D_T\n"
                                "ORDER BY B1.PAR_DATE_TIME");
}

QString hourStatementSql()
{
    return QStringLiteral("SELECT PAR_DATE_TIME, PAR_VALUE, GETSTRQUALITY(QUALITY) QUALITY,\n"
                          "       DECODE(F_HAND,0,' ',1,'По константе',2,'По графику',\n"
                          "       4,'Альтернативный','Не известно')    F_HAND,\n"
                          "       DECODE(ALLNAME,NULL,'  ', ALLNAME, ALLNAME) ALLNAME\n"
                          "FROM   HOUR_REP, USER_PSW\n"
                          "WHERE  TMA=:TMA AND\n"
                          "       PAR_DATE_TIME > =  :DB  AND\n"
                         "       PAR_DATE_TIME < =  :DE  AND\n"
                         "       OPERATOR_TABNUM=TABNUM(+)\n"
                         "ORDER BY PAR_DATE_TIME");
}

QStringList archiveTables(QList<ArchiveBase> bases, const QDateTime &start, const QDateTime &end)
{
    // Keeps bases that overlap the range, meaning begin is not after end and the base's end is
    // after start. This is the same test as archiveBasesSql. Example: a base ending exactly at
    // start is dropped.
    bases.erase(std::remove_if(bases.begin(), bases.end(),
                               [&](const ArchiveBase &b) { return !(b.begin <= end && b.end > start); }),
                bases.end());
    // Sorts by begin, then end, matching the statement's ORDER BY. The sort is stable, so fully
    // equal bases keep their input order.
    std::stable_sort(bases.begin(), bases.end(), [](const ArchiveBase &a, const ArchiveBase &b) {
        return a.begin != b.begin ? a.begin < b.begin : a.end < b.end;
    });
    QStringList names;
    for (const ArchiveBase &b : bases)
        names << archiveTableName(b.number);
    return names;
}

// ---- History -------------------------------------------------------------------------

QList<HistoryRow> readRetrospective(db::Session *session, int stepMinutes, const QString &tma, const QDateTime &end,
                                    const QDateTime &start)
{
    QList<HistoryRow> rows;
    QStringList tables;
    {
        db::Query q(session);
        q.setSql(archiveBasesSql());
        q.declareVariable(QStringLiteral("DB"), db::VarType::Date);
        q.declareVariable(QStringLiteral("DE"), db::VarType::Date);
        q.setVariable(QStringLiteral("DB"), start);
        q.setVariable(QStringLiteral("DE"), end);
        try {
            // All table names are collected, and this query is closed, before any per-table query
            // runs.
            for (q.execute(); !q.eof(); q.next())
                tables << archiveTableName(q.fieldAsFloat(0));
        } catch (const db::DbError &e) {
            ShowOraError(e.message, e.statement.isEmpty() ? q.text() : e.statement);
            // A failure while listing bases returns no rows at all. A failure in one archive table
            // below loses only that table's rows, and the rows already read stay.
            return rows;
        }
    }
    for (const QString &table : tables) {
        db::Query q(session);
        q.setSql(retrospectiveSql(stepMinutes));
        q.setSubstitution(QStringLiteral("TABLE"), table);   // a name made from a number (archiveTableName)
        q.declareVariable(QStringLiteral("TMA"), db::VarType::String);
        q.setVariable(QStringLiteral("TMA"), tma);
        q.declareVariable(QStringLiteral("DB"), db::VarType::Date);
        q.declareVariable(QStringLiteral("DE"), db::VarType::Date);
        q.setVariable(QStringLiteral("DB"), start);
        q.setVariable(QStringLiteral("DE"), end);
        try {
            for (q.execute(); !q.eof(); q.next()) {
                HistoryRow r;
                r.time = q.fieldAsDate(0);
                r.value = q.field(1);
                r.quality = q.fieldAsString(2);
                rows.append(r);
            }
        } catch (const db::DbError &e) {
            ShowOraError(e.message, e.statement.isEmpty() ? q.text() : e.statement);
        }
    }
    return rows;
}

QList<HistoryRow> readHourStatement(db::Session *session, const QString &tma, const QDateTime &end,
                                    const QDateTime &start)
{
    QList<HistoryRow> rows;
    db::Query q(session);
    q.setSql(hourStatementSql());
    q.declareVariable(QStringLiteral("TMA"), db::VarType::String);
    q.setVariable(QStringLiteral("TMA"), tma);
    q.declareVariable(QStringLiteral("DB"), db::VarType::Date);
    q.declareVariable(QStringLiteral("DE"), db::VarType::Date);
    q.setVariable(QStringLiteral("DB"), start);
    q.setVariable(QStringLiteral("DE"), end);
    try {
        for (q.execute(); !q.eof(); q.next()) {
            HistoryRow r;
            r.time = q.fieldAsDate(0);
            r.value = q.field(1);
            r.quality = q.fieldAsString(2);
            r.handKind = q.fieldAsString(3);
            r.operatorName = q.fieldAsString(4);
            rows.append(r);
        }
    } catch (const db::DbError &e) {
        // Rows read before a failure are kept and returned together with the shown error.
        ShowOraError(e.message, e.statement.isEmpty() ? q.text() : e.statement);
    }
    return rows;
}

// ---- SessionRecalcCalls -------------------------------------------------------------

std::optional<double> SessionRecalcCalls::hourDelta()
{
    db::Query q(m_session);
    q.setSql(hourDeltaSql());
    q.execute();
    // No row gives nullopt, which GetHourDelta treats as keeping its previous interval.
    if (q.eof())
        return std::nullopt;
    return q.fieldAsFloat(QStringLiteral("DT"));
}

std::optional<QDateTime> SessionRecalcCalls::serverTime()
{
    db::Query q(m_session);
    q.setSql(serverTimeSql());
    q.execute();
    if (q.eof())
        return std::nullopt;
    return q.fieldAsDate(QStringLiteral("DT"));
}

QString SessionRecalcCalls::firstTma(const QString &sql, const QString &bind, const QString &value)
{
    db::Query q(m_session);
    q.setSql(sql);
    // An empty bind name runs the statement with no variable.
    if (!bind.isEmpty()) {
        q.declareVariable(bind, db::VarType::String);
        q.setVariable(bind, value);
    }
    q.execute();
    // No row gives the "EMPTY" marker rather than an empty string. Only the first row is read.
    if (q.eof())
        return emptySignal();
    return q.fieldAsString(QStringLiteral("TMA"));
}

QString SessionRecalcCalls::findIntegralSignal(const QString &signal)
{
    return firstTma(findIntegralSql(), QStringLiteral("SIG"), signal);
}

QString SessionRecalcCalls::findAverageSignal(const QString &signal)
{
    return firstTma(findAverageSql(), QStringLiteral("SIG"), signal);
}

QString SessionRecalcCalls::findBalanceIntegral(const QString &balanceCode)
{
    return firstTma(balanceIntegralSql(), QStringLiteral("BC"), balanceCode);
}

QList<BalanceRef> SessionRecalcCalls::dependentBalances(const QString &signal)
{
    db::Query q(m_session);
    q.setSql(dependentBalancesSql());
    q.declareVariable(QStringLiteral("SIG"), db::VarType::String);
    q.setVariable(QStringLiteral("SIG"), signal);
    q.execute();
    QList<BalanceRef> out;
    for (; !q.eof(); q.next())
        out.append(BalanceRef{q.fieldAsString(QStringLiteral("B_C")), int(q.fieldAsInteger(QStringLiteral("PRIOR_")))});
    return out;
}

qint64 SessionRecalcCalls::countIntegralToHour(const QString &source, const QString &integral, qint64 tabNumber,
                                               qint64 code, const QDateTime &start, const QDateTime &end, bool flag)
{
    db::Package p(m_session);
    return p.callIntegerFunction(QStringLiteral("COUNT_INTEGRAL_TO_HOUR"),
                                 {source, integral, tabNumber, code, start, end, flag});
}

qint64 SessionRecalcCalls::averageToHour(const QString &average, qint64 tabNumber, qint64 code,
                                         const QDateTime &start, const QDateTime &end)
{
    db::Package p(m_session);
    return p.callIntegerFunction(QStringLiteral("AVERAGE_TO_HOUR"), {average, tabNumber, code, start, end});
}

qint64 SessionRecalcCalls::countBalansToHour(const QString &balance, qint64 tabNumber, qint64 code,
                                             const QDateTime &start, const QDateTime &end)
{
    db::Package p(m_session);
    return p.callIntegerFunction(QStringLiteral("COUNT_BALANS_TO_HOUR"), {balance, tabNumber, code, start, end});
}

void SessionRecalcCalls::accountBalans(const QString &tma, qint64 code, const QDateTime &start,
                                       const QDateTime &serverTime, qint64 tabNumber)
{
    db::Package p(m_session);
    // Only ACCOUNT_BALANS names the AUTO_HOUR package. The three function calls set no package
    // name.
    p.packageName = QStringLiteral("AUTO_HOUR");
    p.callProcedure(QStringLiteral("ACCOUNT_BALANS"), {tma, code, start, serverTime, tabNumber});
}

// ---- NoteRecalcCalls ---------------------------------------------------------------

NoteRecalcCalls::NoteRecalcCalls()
    : SessionRecalcCalls(FOracleBase ? &FOracleBase->ADatabase : nullptr)
{
}

qint64 NoteRecalcCalls::countIntegralToHour(const QString &source, const QString &integral, qint64 tabNumber,
                                            qint64 code, const QDateTime &start, const QDateTime &end, bool flag)
{
    // Creates a TNotePackage for the call instead of using the session given to the base class.
    TNotePackage p;
    return p.callIntegerFunction(QStringLiteral("COUNT_INTEGRAL_TO_HOUR"),
                                 {source, integral, tabNumber, code, start, end, flag});
}

qint64 NoteRecalcCalls::averageToHour(const QString &average, qint64 tabNumber, qint64 code, const QDateTime &start,
                                      const QDateTime &end)
{
    TNotePackage p;
    return p.callIntegerFunction(QStringLiteral("AVERAGE_TO_HOUR"), {average, tabNumber, code, start, end});
}

qint64 NoteRecalcCalls::countBalansToHour(const QString &balance, qint64 tabNumber, qint64 code,
                                          const QDateTime &start, const QDateTime &end)
{
    TNotePackage p;
    return p.callIntegerFunction(QStringLiteral("COUNT_BALANS_TO_HOUR"), {balance, tabNumber, code, start, end});
}

void NoteRecalcCalls::accountBalans(const QString &tma, qint64 code, const QDateTime &start,
                                    const QDateTime &serverTime, qint64 tabNumber)
{
    TNotePackage p;
    p.packageName = QStringLiteral("AUTO_HOUR");
    p.ExecProcedure(QStringLiteral("ACCOUNT_BALANS"), {tma, code, start, serverTime, tabNumber});
}

} // namespace monitor
