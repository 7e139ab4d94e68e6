#pragma once
// The logic of the hand input window of a signal ("Свойства параметра"),
// without widgets: what it reads about the signal, who may change it, the
// saves of a new hand-input mode and of its carrying into the hourly
// statement, and the scaling of the history graph.
//
//     const SignalDisplay d = readSignalDisplay(&FOracleBase->ADatabase, tma);
//     const sig::HandApplyPlan plan = sig::planHandApply(input);
//     if (auto failure = applyHandPlan(plan, tma)) ... show it, nothing was written
//     writeHandJournal(plan.journal, tma, tab, serverTime);   // after the commit
//     NoteRecalcCalls calls;  HourRecalc recalc(calls, tab);
//     if (auto failure = carryIntoStatement(tma, tab, mode, start, recalc, &result)) ... rolled back
//
// Signals and values are bound everywhere.

#include "monitor/hourrecalc.h"
#include "signals/handinput.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <optional>

namespace db {
class Session;
}

namespace monitor {

// The signal display of the first page.
struct SignalDisplay
{
    bool found = false;
    QString tma;
    QString name;
    QVariant softVal;
    QDateTime hardDateTime;
    QVariant uMin, uMax;
    int quality = 0;
    int fHand = 0;
    QString qualityText; // E_QUALTY
    QString handText;    // L_HAND
};
QString signalDisplaySql(); // :TMA
SignalDisplay readSignalDisplay(db::Session *session, const QString &tma);

// The last action of putting on or taking off hand input.
struct LastHandAction
{
    bool found = false;
    QVariant value;
    QDateTime time;
    QString allName;
};
QString lastHandActionSql(); // :TMA
LastHandAction readLastHandAction(db::Session *session, const QString &tma);

// The source of the current mode: the constant, the graph or the replacing signal.
struct HandSource
{
    QString text;               // what the field beside "Ручной ввод" shows
    std::optional<int> graphId; // mode 2
    QString alternative;        // mode 4: TMA_FROM
};
QString handGraphSourceSql(); // :TMA
QString handAlterSourceSql(); // :TMA
HandSource readHandSource(db::Session *session, const QString &tma, int mode, const QVariant &softVal);

// "ID=NAME" of the graph catalogue and "TMA=SIGN NAME" of the signal's
// replacement list; the lists show the part after "=".
QStringList readGraphList(db::Session *session);
QString replacementListSql(); // :TMA
QStringList readReplacementList(db::Session *session, const QString &tma);
QString entryCode(const QString &entry); // before "=", trimmed
QString entryText(const QString &entry); // after "="

// "Применить" for the signal: classes 0 and 9 need right 11, classes 1, 2
// and 4 to 8 right 10; class 3 never.
bool handRightHeld(const QString &tma, bool right10, bool right11);

// A save that did not happen: the message, its details and the statement.
struct HandFailure
{
    QString message;
    QString details;
    QString statement;
};

// Runs the plan's statements and REFRESH_TMA in one write unit and
// commits: everything or nothing on both servers. The plan must be valid.
std::optional<HandFailure> applyHandPlan(const sig::HandApplyPlan &plan, const QString &tma);

// The journal of the change, written after the commit (AddAction, value 1).
void writeHandJournal(const QList<sig::HandJournalEntry> &journal,
                      const QString &tma,
                      qint64 tabNumber,
                      const QDateTime &serverTime);

// HAND_INPUT_TO_HOUR(tma, tab, mode, 512, start) and the recalculation of
// every dependent statement signal, in one write unit: the first failing
// call rolls back the whole carry and is reported with its step. The
// function's result goes to *result (above 0: an error value of the
// routine, shown by the caller).
std::optional<HandFailure> carryIntoStatement(
    const QString &tma, qint64 tabNumber, int mode, const QDateTime &start, HourRecalc &recalc, qint64 *result);

// The history graph: the rows' points (day numbers, values) and the ranges
// and counts of labels and grid lines.
struct HistoryGraph
{
    std::vector<std::pair<double, double>> points;
    double minX = 0, maxX = 1, minY = 0, maxY = 1;
    int numX = 2, numGridX = 10; // time labels, vertical grid lines
    int numY = 24;               // value labels
};
HistoryGraph historyGraph(const QList<HistoryRow> &rows);

} // namespace monitor
