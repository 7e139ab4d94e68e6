/*
 * Reads and writes the state of one signal, keyed by its TMA code, for a property view. Several
 * functions read one row each: the display row, the latest manual action and the source of a
 * manual value. Two readers build "code=text" lists, and entryCode and entryText split those
 * entries again. applyHandPlan runs a prepared manual-input plan and the REFRESH_TMA procedure in
 * one write unit before committing. carryIntoStatement calls HAND_INPUT_TO_HOUR and recalculates
 * hourly balances in one unit. historyGraph turns history rows into plot points and axis limits.
 */
#include "monitor/proptma.h"

#include "app/journal.h"
#include "app/notequery.h"
#include "app/writeunit.h"
#include "platform/db/db.h"

#include <algorithm>
#include <cmath>

namespace monitor {

namespace {

// Declares :TMA as a string variable and binds it, so every statement here that names :TMA gets
// the same binding.
void bindTma(db::Query &q, const QString &tma)
{
    q.declareVariable(QStringLiteral("TMA"), db::VarType::String);
    q.setVariable(QStringLiteral("TMA"), tma);
}

// A null field reads as an empty string, so callers never see whatever fieldAsString would give
// for null.
QString text(db::Query &q, const QString &field)
{
    return q.fieldIsNull(field) ? QString() : q.fieldAsString(field);
}

} // namespace

QString signalDisplaySql()
{
    return QStringLiteral("    SELECT\n"
                          "       NAME, SOFT_VAL, HARD_DATE_TIME, U_MIN, U_MAX,\n"
                          "       MAIN.QUALITY QUALITY, MAIN.F_HAND F_HAND,\n"
                          "       DECODE(MAIN.QUALITY,0,'Достоверно','Не достоверно') E_QUALTY,\n"
                          "       DECODE(MAIN.F_HAND,0,'Не Ручник',1,'По константе',2,'По графику',\n"
                          "       4,'Альтернативная замена','Не известно') L_HAND,\n"
                          "--       OPERATOR_DATE, OPERATOR_TABNUM,\n"
                          "       MAIN.TMA TMA \n"
                          "    FROM\n"
                          "       MAIN--,HOUR_REP\n"
                          "    WHERE\n"
                          "       MAIN.TMA = :TMA \n"
                          "--  AND    MAIN.TMA = HOUR_REP.TMA(+)\n");
}

// Only the first row is read; when MAIN has no row for the TMA, found stays false and every other
// field keeps its default. A null QUALITY or F_HAND becomes 0, and the TMA is trimmed.
SignalDisplay readSignalDisplay(db::Session *session, const QString &tma)
{
    SignalDisplay d;
    db::Query q(session);
    q.setSql(signalDisplaySql());
    bindTma(q, tma);
    q.execute();
    if (q.eof())
        return d;
    d.found = true;
    d.tma = text(q, QStringLiteral("TMA")).trimmed();
    d.name = text(q, QStringLiteral("NAME"));
    d.softVal = q.field(QStringLiteral("SOFT_VAL"));
    if (!q.fieldIsNull(QStringLiteral("HARD_DATE_TIME")))
        d.hardDateTime = q.fieldAsDate(QStringLiteral("HARD_DATE_TIME"));
    d.uMin = q.field(QStringLiteral("U_MIN"));
    d.uMax = q.field(QStringLiteral("U_MAX"));
    d.quality = q.fieldIsNull(QStringLiteral("QUALITY")) ? 0 : int(q.fieldAsInteger(QStringLiteral("QUALITY")));
    d.fHand = q.fieldIsNull(QStringLiteral("F_HAND")) ? 0 : int(q.fieldAsInteger(QStringLiteral("F_HAND")));
    d.qualityText = text(q, QStringLiteral("E_QUALTY"));
    d.handText = text(q, QStringLiteral("L_HAND"));
    return d;
}

QString lastHandActionSql()
{
    return QStringLiteral("SELECT PAR_VALUE, PAR_DATE_TIME, ALLNAME\n"
                          "FROM (\n"
                          "      SELECT PAR_VALUE,  PAR_DATE_TIME, TABNUM FROM ACTION\n"
                          "      WHERE TMA=:TMA\n"
                          "      AND PAR_ACTION IN (-10,-14,-15)\n"
                          "      ORDER BY PAR_DATE_TIME DESC\n"
                          "      )  A,  USER_PSW  UP\n"
                          "WHERE ROWNUM < 2\n"
                          "AND A.TABNUM = UP.TABNUM");
}

// The statement sorts actions -10, -14 and -15 newest first and keeps one row joined to USER_PSW
// for the user's name; found is false when nothing matches.
LastHandAction readLastHandAction(db::Session *session, const QString &tma)
{
    LastHandAction a;
    db::Query q(session);
    q.setSql(lastHandActionSql());
    bindTma(q, tma);
    q.execute();
    if (q.eof())
        return a;
    a.found = true;
    a.value = q.field(QStringLiteral("PAR_VALUE"));
    if (!q.fieldIsNull(QStringLiteral("PAR_DATE_TIME")))
        a.time = q.fieldAsDate(QStringLiteral("PAR_DATE_TIME"));
    a.allName = text(q, QStringLiteral("ALLNAME"));
    return a;
}

QString handGraphSourceSql()
{
    return QStringLiteral(" SELECT HAND_GRAPH_TMA.ID ID, CAT_HAND_GRAPH.NAME NAME FROM HAND_GRAPH_TMA, CAT_HAND_GRAPH "
                          "WHERE TMA=:TMA AND       HAND_GRAPH_TMA.ID = CAT_HAND_GRAPH.ID");
}

QString handAlterSourceSql()
{
    return QStringLiteral(" SELECT SIGNAL||' '||NAME_CP.NAME||' '||MAIN.NAME NAME, TMA_FROM FROM MAIN, HAND_ALTER, "
                          "NAME_CP WHERE TMA_TO=:TMA AND TMA_FROM = TMA AND MAIN.CP=NAME_CP.CP");
}

// The mode selects the source. A constant formats softVal to 15 significant digits, so 2.5 becomes
// "2.5". A graph takes the catalog name and ID from the first row. An alternative takes the source
// description and its trimmed TMA_FROM. Any other mode returns an empty HandSource.
HandSource readHandSource(db::Session *session, const QString &tma, int mode, const QVariant &softVal)
{
    HandSource s;
    if (mode == sig::HandConstant) {
        s.text = softVal.isNull() ? QString() : QString::number(softVal.toDouble(), 'g', 15);
    } else if (mode == sig::HandGraph) {
        db::Query q(session);
        q.setSql(handGraphSourceSql());
        bindTma(q, tma);
        q.execute();
        if (!q.eof()) {
            s.text = text(q, QStringLiteral("NAME"));
            if (!q.fieldIsNull(QStringLiteral("ID")))
                s.graphId = int(q.fieldAsInteger(QStringLiteral("ID")));
        }
    } else if (mode == sig::HandAlternative) {
        db::Query q(session);
        q.setSql(handAlterSourceSql());
        bindTma(q, tma);
        q.execute();
        if (!q.eof()) {
            s.text = text(q, QStringLiteral("NAME"));
            s.alternative = text(q, QStringLiteral("TMA_FROM")).trimmed();
        }
    }
    return s;
}

// Each entry is "ID=NAME" with the ID trimmed; entryCode and entryText take it apart again.
QStringList readGraphList(db::Session *session)
{
    QStringList out;
    db::Query q(session);
    q.setSql(QStringLiteral("SELECT NAME,ID FROM CAT_HAND_GRAPH"));
    for (q.execute(); !q.eof(); q.next())
        out << text(q, QStringLiteral("ID")).trimmed() + QLatin1Char('=') + text(q, QStringLiteral("NAME"));
    return out;
}

QString replacementListSql()
{
    return QStringLiteral("SELECT   NAME_CP.NAME||' '||MAIN.NAME NAME, MAIN.TMA TMA,\n"
                          "         HAND_ALTER_LIST.SIGNAL SIGNAL\n"
                          "FROM     MAIN, HAND_ALTER_LIST, NAME_CP\n"
                          "WHERE    MAIN.TMA=HAND_ALTER_LIST.TMA_LIST\n"
                          "   AND   HAND_ALTER_LIST.TMA=:TMA \n"
                          "   AND   MAIN.CP=NAME_CP.CP");
}

// Each entry is "TMA=SIGNAL NAME", with the replacement signal's TMA as the code.
QStringList readReplacementList(db::Session *session, const QString &tma)
{
    QStringList out;
    db::Query q(session);
    q.setSql(replacementListSql());
    bindTma(q, tma);
    for (q.execute(); !q.eof(); q.next())
        out << text(q, QStringLiteral("TMA")).trimmed() + QLatin1Char('=') + text(q, QStringLiteral("SIGNAL")).trimmed()
                   + QLatin1Char(' ') + text(q, QStringLiteral("NAME"));
    return out;
}

// Returns the text before the first "=", trimmed, or the whole entry trimmed when it has no "=".
// For example, " 12 =Plan" gives "12".
QString entryCode(const QString &entry)
{
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    return (eq < 0 ? entry : entry.left(eq)).trimmed();
}

// Returns the text after the first "=", untrimmed, so "a=b=c" gives "b=c"; an entry without "="
// comes back whole.
QString entryText(const QString &entry)
{
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    return eq < 0 ? entry : entry.mid(eq + 1);
}

// The first character of the TMA decides which right applies. "0" and "9" need right11, while "1",
// "2" and "4" to "8" need right10. "3", any other character and an empty TMA give false.
bool handRightHeld(const QString &tma, bool right10, bool right11)
{
    if (tma.isEmpty())
        return false;
    const QChar c = tma.at(0);
    if (c == QLatin1Char('0') || c == QLatin1Char('9'))
        return right11;
    if (c == QLatin1Char('1') || c == QLatin1Char('2') || (c >= QLatin1Char('4') && c <= QLatin1Char('8')))
        return right10;
    return false;
}

// Steps run in plan order. A CountAlter step is not run in the unit: it reads COUNTALTER through a
// separate query, and no row counts as 0. A step marked onlyIfCountAlterIsOne is skipped unless
// the latest count is exactly 1, which includes the case where no count step has run yet.
// REFRESH_TMA runs before the commit, so a failure there returns before committing.
std::optional<HandFailure> applyHandPlan(const sig::HandApplyPlan &plan, const QString &tma)
{
    QString current;
    try {
        TWriteUnit unit;
        std::optional<qint64> countAlter;
        for (const sig::HandStep &step : plan.steps) {
            db::Statement st{step.lines.join(QLatin1Char('\n')), {}};
            for (const sig::HandBind &b : step.binds)
                st.binds << db::Bind{b.name, b.type, b.value};
            // Remembers the step being run, so a DbError that carries no statement text still
            // reports the failing step.
            current = st.text;
            if (step.kind == sig::HandStep::CountAlter) {
                TNoteQuery q;
                db::applyStatement(q, st);
                q.Execute();
                countAlter = q.eof() ? 0 : q.fieldAsInteger(QStringLiteral("COUNTALTER"));
                continue;
            }
            if (step.onlyIfCountAlterIsOne && countAlter != 1)
                continue;
            unit.execute(st);
        }
        // Cleared before the refresh and the commit, so a failure after the steps does not report
        // the last step's text.
        current.clear();
        try {
            TNotePackage p;
            p.ExecProcedure(QStringLiteral("REFRESH_TMA"), {tma});
        } catch (const db::DbError &e) {
            return HandFailure{QStringLiteral("Ошибка при обновлении. Процедура REFRESH_TMA"), e.message, e.statement};
        }
        unit.commit();
    } catch (const db::DbError &e) {
        return HandFailure{e.message, QString(), e.statement.isEmpty() ? current : e.statement};
    }
    return std::nullopt;
}

// Each journal entry becomes one AddAction call with the same TMA, server time and tab number, the
// tab number passed as a double.
void writeHandJournal(const QList<sig::HandJournalEntry> &journal,
                      const QString &tma,
                      qint64 tabNumber,
                      const QDateTime &serverTime)
{
    for (const sig::HandJournalEntry &e : journal)
        AddAction(tma, serverTime, double(tabNumber), e.colour, e.code, e.value);
}

// Reads the server time before the write unit opens and uses it as the end of the recalculation.
// The order is HAND_INPUT_TO_HOUR, then the recalculation, then the commit. result is written only
// when the function succeeds and the pointer is not null.
std::optional<HandFailure> carryIntoStatement(
    const QString &tma, qint64 tabNumber, int mode, const QDateTime &start, HourRecalc &recalc, qint64 *result)
{
    const QDateTime serverTime = recalc.GetServerTime();
    try {
        TWriteUnit unit;
        try {
            TNotePackage p;
            const qint64 r = p.callIntegerFunction(QStringLiteral("HAND_INPUT_TO_HOUR"),
                                                   {tma, tabNumber, mode, HandInputRecalcCode, start});
            if (result)
                *result = r;
        } catch (const db::DbError &e) {
            return HandFailure{QStringLiteral("Procedure HAND_INPUT_TO_HOUR"), e.message, e.statement};
        }
        // The recalculation is forced to stop at its first failure; the caller's setting is put
        // back on both the step-failure path and the success path.
        const bool stop = recalc.stopAtFailure();
        recalc.setStopAtFailure(true);
        try {
            recalc.RecalculateHourBalances(tma, HandInputRecalcCode, start, serverTime);
        } catch (const RecalcStepError &e) {
            recalc.setStopAtFailure(stop);
            return HandFailure{e.caption,
                               QStringLiteral("Шаг: ") + e.step + QLatin1Char('\n') + e.message
                                   + QStringLiteral("\nПересчёт отменён, часовая ведомость не изменена."),
                               e.statement};
        }
        recalc.setStopAtFailure(stop);
        unit.commit();
    } catch (const db::DbError &e) {
        return HandFailure{e.message, QString(), e.statement};
    }
    return std::nullopt;
}

// A row is skipped when its time is invalid, its value is null or its value is not a finite
// number; X is the row time as a day number.
HistoryGraph historyGraph(const QList<HistoryRow> &rows)
{
    HistoryGraph g;
    for (const HistoryRow &r : rows) {
        bool ok = false;
        const double v = r.value.toDouble(&ok);
        if (!r.time.isValid() || r.value.isNull() || !ok || !std::isfinite(v))
            continue;
        g.points.emplace_back(db::toDayNumber(r.time), v);
    }
    if (g.points.empty())
        return g;
    const auto [lo, hi] = std::minmax_element(g.points.cbegin(), g.points.cend(), [](const auto &a, const auto &b) {
        return a.second < b.second;
    });
    g.minY = lo->second;
    g.maxY = hi->second;
    // A flat series is widened by 10 each way before the 5% margin. For example, all values 5 give
    // -5..15, and the margin of 1 then gives -6..16.
    if (g.minY == g.maxY) {
        g.minY -= 10;
        g.maxY += 10;
    }
    const double margin = (g.maxY - g.minY) / 20.0;
    g.minY -= margin;
    g.maxY += margin;
    // The X range comes from the first and last points, not from their minimum and maximum, so it
    // follows the order of the rows.
    g.minX = g.points.front().first;
    g.maxX = g.points.back().first;
    // d is measured from midnight of the first day. d = 2.5 gives numX = 21 and numGridX = 84, d =
    // 4 gives 30 and 30, and d = 10 gives 22 and 22. When d ≤ 0 both counts keep their defaults.
    const double d = g.maxX - std::floor(g.minX);
    if (d > 0) {
        if (d < 3) {
            g.numX = int(std::lround((d + 1) * 6));
            g.numGridX = int(std::lround((d + 1) * 24));
        } else if (d < 5) {
            g.numX = int(std::lround((d + 1) * 6));
            g.numGridX = int(std::lround((d + 1) * 6));
        } else {
            g.numX = int(std::lround((d + 1) * 2));
            g.numGridX = int(std::lround((d + 1) * 2));
        }
    }
    return g;
}

} // namespace monitor
