/*
 * Writes journal rows to ACTION and command words to ON_LINE, each as a single parameterised
 * statement run through TNoteDataSet::NoteExecSQL with commit.
 */
#include "app/journal.h"

#include "app/notequery.h"

#include <cmath>

bool AddAction(const QString &tma, const QDateTime &eventTime, double tabNum, double colour, double code,
               double value)
{
    // Non-finite numbers become an empty QVariant; finite ones round half away from zero, so 2.5
    // gives 3 and -2.5 gives -3.
    const auto asInteger = [](double x) -> QVariant {
        if (!std::isfinite(x))
            return QVariant();
        return QVariant(static_cast<qint64>(std::llround(x)));
    };
    TNoteDataSet q;
    q.addLine(QStringLiteral("INSERT INTO ACTION (TMA,PAR_VALUE,PAR_ACTION,PAR_COLOR,TABNUM,PAR_DATE_TIME)"));
    q.addLine(QStringLiteral("VALUES (:TMA__,:VAL__,:ACT__,:COLOR__,:TABNUM__,:DT__)"));
    q.declareVariable(QStringLiteral("TMA__"), db::VarType::String);
    // The four numbers are bound as integers after rounding; the time is bound as a date,
    // unchanged.
    q.declareVariable(QStringLiteral("VAL__"), db::VarType::Integer);
    q.declareVariable(QStringLiteral("ACT__"), db::VarType::Integer);
    q.declareVariable(QStringLiteral("COLOR__"), db::VarType::Integer);
    q.declareVariable(QStringLiteral("TABNUM__"), db::VarType::Integer);
    q.declareVariable(QStringLiteral("DT__"), db::VarType::Date);
    q.setVariable(QStringLiteral("TMA__"), tma);
    q.setVariable(QStringLiteral("VAL__"), asInteger(value));
    q.setVariable(QStringLiteral("ACT__"), asInteger(code));
    q.setVariable(QStringLiteral("COLOR__"), asInteger(colour));
    q.setVariable(QStringLiteral("TABNUM__"), asInteger(tabNum));
    q.setVariable(QStringLiteral("DT__"), eventTime);
    // The result of NoteExecSQL is returned as it is; no message is shown here.
    return q.NoteExecSQL(true);
}

bool NotifyOnLine(const QString &word)
{
    TNoteDataSet q;
    // There is no WHERE clause, so every row of ON_LINE is updated: a RETURN_ of "X" becomes
    // "X,REFR" for OnLineRefresh.
    q.setSql(QStringLiteral("UPDATE ON_LINE SET RETURN_=RETURN_||','||:WORD"));
    q.declareVariable(QStringLiteral("WORD"), db::VarType::String);
    q.setVariable(QStringLiteral("WORD"), word);
    return q.NoteExecSQL(true);
}
