/*
 * Turns a hand-input choice into work for the caller. planHandApply checks the source of the new
 * mode, then lists, in execution order, statements that undo the old mode, set up the new one and
 * finally update MAIN, together with the journal entries. A CountAlter step reads a count that
 * later steps flagged onlyIfCountAlterIsOne depend on, so the steps must run in list order.
 * handStartTime and historyStart align a time of day to a grid, and handEnabling sets the first
 * page's fields for a mode.
 */
#include "signals/handinput.h"

#include <QtCore/QRegularExpression>

#include <cmath>

namespace sig {

// Choice 3 maps to mode 4. Any other index, including 0 and negative ones, takes the signal off
// hand input.
int handModeForChoice(int choiceIndex)
{
    switch (choiceIndex) {
    case 1: return HandConstant;
    case 2: return HandGraph;
    case 3: return HandAlternative;
    default: return HandOff;
    }
}

int handJournalCode(int mode)
{
    switch (mode) {
    case HandConstant: return -10;
    case HandGraph: return -14;
    case HandAlternative: return -15;
    default: return 0;
    }
}

// From constant to graph this gives {-10,0,1} and then {-14,1,1}. From off to off the list is
// empty.
QList<HandJournalEntry> handJournal(int oldMode, int newMode)
{
    QList<HandJournalEntry> list;
    if (handJournalCode(oldMode) != 0)
        list.append({handJournalCode(oldMode), 0, 1});
    if (handJournalCode(newMode) != 0)
        list.append({handJournalCode(newMode), 1, 1});
    return list;
}

QDateTime handStartTime(const QDate &date, const QTime &time, double intervalDays)
{
    constexpr qint64 day = 86400000;
    qint64 interval = std::isfinite(intervalDays) ? std::llround(intervalDays * day) : 0;
    if (interval <= 0)
        interval = day / 24;
    const qint64 t = time.isValid() ? time.msecsSinceStartOfDay() : 0;
    const QDateTime midnight(date, QTime(0, 0));
    // With one hour the limit is 82,800,800 ms (23:00:00.8). Take 10:30: shifted is 37,799,200 ms,
    // which rounds up to 11 steps, so the start is 11:00. A time under 0.8 s gives midnight, and
    // 23:30 gives 23:59:59.
    if (t <= day - interval + 800) {
        const qint64 shifted = t - 800;
        // ceil for a positive shift; a shift within (-I, 0] gives 0
        const qint64 steps = shifted > 0 ? (shifted + interval - 1) / interval : 0;
        return midnight.addMSecs(steps * interval);
    }
    return midnight.addMSecs(day - 1000);
}

QDateTime historyStart(const QDateTime &start)
{
    // For 00:00:30, subtracting 800 ms gives 29,200 ms, which rounds up to 2 steps, so the start
    // is 00:00:48.
    const qint64 t = qint64(start.time().msecsSinceStartOfDay()) - 800;
    constexpr qint64 step = 24000;
    const qint64 steps = t > 0 ? (t + step - 1) / step : 0;
    return QDateTime(start.date(), QTime(0, 0)).addMSecs(steps * step);
}

HandEnabling handEnabling(int newMode, bool fromChosen)
{
    HandEnabling e;
    e.forceFromNow = newMode == HandOff;
    e.fromEnabled = newMode != HandOff;
    e.dateTimeEnabled = e.fromEnabled && fromChosen && !e.forceFromNow;
    e.constantEnabled = newMode == HandConstant;
    e.graphEnabled = newMode == HandGraph;
    e.replacementEnabled = newMode == HandAlternative;
    return e;
}

bool isPlainNumberText(const QString &text)
{
    // Accepts "5.", ".5" and "-1.5e3". Refuses blanks, "1,5" and "1e". A match that does not fit a
    // finite double, such as "1e999", is refused after parsing.
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d{1,3})?$"));
    if (!re.match(text).hasMatch())
        return false;
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::isfinite(v);
}

namespace {

HandBind tmaBind(const QString &tma)
{
    return {QStringLiteral("TMA"), db::VarType::String, tma};
}

HandStep exec(QStringList lines, const QString &tma)
{
    HandStep s;
    s.kind = HandStep::Execute;
    s.lines = std::move(lines);
    s.binds << tmaBind(tma);
    return s;
}

} // namespace

HandApplyPlan planHandApply(const HandApplyInput &in)
{
    HandApplyPlan plan;
    const int m = in.newMode;

    // Validation of the chosen source.
    QString constantText;
    // Each refusal returns with ok false, no steps and no journal.
    if (m == HandConstant) {
        constantText = in.constantText.trimmed();
        if (!isPlainNumberText(constantText)) {
            plan.message = QStringLiteral("Значение константы введено неправильно в поле справа");
            plan.focus = HandApplyPlan::ConstantField;
            return plan;
        }
        plan.constant = constantText.toDouble();
    } else if (m == HandGraph) {
        if (!in.graphId) {
            plan.message = QStringLiteral("Выберите сначала нужный график !");
            plan.focus = HandApplyPlan::GraphList;
            return plan;
        }
    } else if (m == HandAlternative) {
        // The code is the trimmed text before the first "=", and the sign is the one character
        // after it. For "12345678=+ X" the code is 12345678 and the sign "+".
        const int eq = in.replacementEntry.indexOf(QLatin1Char('='));
        const QString code = (eq < 0 ? in.replacementEntry : in.replacementEntry.left(eq)).trimmed();
        const QString sign = eq < 0 ? QString() : in.replacementEntry.mid(eq + 1, 1);
        if (code.size() < 3 || (sign != QLatin1String("+") && sign != QLatin1String("-"))) {
            plan.message = QStringLiteral("Выберите сначала альтернативную замену");
            plan.focus = HandApplyPlan::ReplacementList;
            return plan;
        }
        plan.source = code;
        plan.sign = sign;
    }

    const QString &tma = in.tma;
    if (in.oldMode == HandGraph)
        plan.steps << exec({QStringLiteral(" DELETE HAND_GRAPH_TMA WHERE TMA = :TMA")}, tma);
    if (in.oldMode == HandAlternative) {
        // The count is the number of signals that share this signal's replacing source. F_ALTER is
        // reset only when the count is 1. Both subqueries find the source through this signal's
        // HAND_ALTER row, so they must run before the delete.
        HandStep count = exec({QStringLiteral(" SELECT COUNT(*) COUNTALTER FROM HAND_ALTER"), QStringLiteral(" WHERE TMA_FROM=(SELECT TMA_FROM FROM HAND_ALTER"),
                               QStringLiteral("                 WHERE  TMA_TO = :TMA)")},
                              tma);
        count.kind = HandStep::CountAlter;
        plan.steps << count;
        HandStep reset = exec({QStringLiteral(" UPDATE MAIN SET F_ALTER='F' "), QStringLiteral(" WHERE TMA=(SELECT TMA_FROM FROM HAND_ALTER"),
                               QStringLiteral("            WHERE  TMA_TO = :TMA)")},
                              tma);
        reset.onlyIfCountAlterIsOne = true;
        plan.steps << reset;
        plan.steps << exec({QStringLiteral(" DELETE HAND_ALTER WHERE TMA_TO = :TMA")}, tma);
    }
    if (m == HandGraph) {
        plan.steps << exec({QStringLiteral(" DELETE HAND_GRAPH_TMA WHERE TMA = :TMA")}, tma);
        HandStep insert = exec({QStringLiteral("INSERT INTO HAND_GRAPH_TMA(TMA,ID) "), QStringLiteral(" VALUES(:TMA,:ID)")},
                               tma);
        insert.binds << HandBind{QStringLiteral("ID"), db::VarType::Integer, *in.graphId};
        plan.steps << insert;
    }
    if (m == HandAlternative) {
        plan.steps << exec({QStringLiteral(" DELETE HAND_ALTER WHERE TMA_TO = :TMA")}, tma);
        HandStep insert = exec({QStringLiteral("INSERT INTO HAND_ALTER(TMA_TO,TMA_FROM, SIGNAL) "),
                                QStringLiteral(" VALUES(:TMA,:SRC,:SIGN) ")},
                               tma);
        insert.binds << HandBind{QStringLiteral("SRC"), db::VarType::String, plan.source}
                     << HandBind{QStringLiteral("SIGN"), db::VarType::String, plan.sign};
        plan.steps << insert;
        // Here :TMA is bound to the replacing source, so it is the source that gets F_ALTER='T'.
        plan.steps << exec({QStringLiteral(" UPDATE MAIN SET F_ALTER='T' "), QStringLiteral(" WHERE TMA=:TMA")}, plan.source);
    }
    // The mode number is written into the SQL text rather than bound. Only the constant mode also
    // writes SOFT_VAL.
    QStringList update{QStringLiteral(" UPDATE MAIN SET F_HAND=") + QString::number(m), QStringLiteral(" ,ACT_TIME=SYSDATE")};
    if (m == HandConstant)
        update << QStringLiteral(" ,SOFT_VAL=:VAL") << QStringLiteral(" ,HARD_DATE_TIME=SYSDATE");
    update << QStringLiteral(" WHERE TMA=:TMA");
    HandStep setMode = exec(update, tma);
    if (m == HandConstant)
        setMode.binds << HandBind{QStringLiteral("VAL"), db::VarType::Float, plan.constant};
    plan.steps << setMode;

    plan.journal = handJournal(in.oldMode, m);
    plan.ok = true;
    return plan;
}

} // namespace sig
