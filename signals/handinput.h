#pragma once
// Hand input of a signal: the start time of a change carried into the
// hourly statement, the statements that apply a new hand-input mode given
// the old one, and the journal entries that record it.

#include "platform/db/db.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTime>
#include <QtCore/QVariant>

#include <optional>

namespace sig {

// MAIN.F_HAND
enum HandMode { HandOff = 0, HandConstant = 1, HandGraph = 2, HandAlternative = 4 };

// The mode of a choice of "Поставить на ручной ввод " (0 "Cнять с ручного
// ввода", 1 "По константе", 2 "По графику", 3 "Альтерн. замена").
int handModeForChoice(int choiceIndex);

// Journal event code of a mode (-10, -14, -15), 0 for a mode without one.
int handJournalCode(int mode);

struct HandJournalEntry {
    int code = 0;
    int colour = 0;      // 0 taken off, 1 put on
    double value = 1;
};
// Taken off the old mode (when it is 1, 2 or 4), then put on the new one.
QList<HandJournalEntry> handJournal(int oldMode, int newMode);

// Start of a change applied "с " a chosen date and time: with the statement
// interval I (days; one hour when not positive) and t the time of day,
// t <= 1 day - I + 0.8 s gives date + ceil((t - 0.8 s) / I) * I, any later
// time gives date + 1 day - 1 s.
QDateTime handStartTime(const QDate &date, const QTime &time, double intervalDays);

// Start of the history period: the time of day less 0.8 s, rounded up to a
// whole multiple of 1/3600 day (24 s).
QDateTime historyStart(const QDateTime &start);

// Enabling rules of the first page.
struct HandEnabling {
    bool forceFromNow = false;     // "с текущего времени" gets selected
    bool fromEnabled = false;      // "с "
    bool dateTimeEnabled = false;  // the date and time of "с "
    bool constantEnabled = false;
    bool graphEnabled = false;
    bool replacementEnabled = false;
};
HandEnabling handEnabling(int newMode, bool fromChosen);

struct HandBind {
    QString name;
    db::VarType type;
    QVariant value;
};

struct HandStep {
    enum Kind {
        Execute,        // run the statement
        CountAlter,     // open the statement and read COUNTALTER
    };
    Kind kind = Execute;
    QStringList lines;
    QList<HandBind> binds;
    // Run only when the last CountAlter step read 1 (no other signal uses
    // the same replacement source).
    bool onlyIfCountAlterIsOne = false;
};

struct HandApplyInput {
    QString tma;
    int oldMode = HandOff;
    int newMode = HandOff;
    QString constantText;          // the number field (mode 1)
    std::optional<int> graphId;    // the chosen graph (mode 2)
    QString replacementEntry;      // the chosen entry "TMA=SIGN NAME" (mode 4)
};

struct HandApplyPlan {
    enum Focus { NoFocus, ConstantField, GraphList, ReplacementList };
    bool ok = false;
    QString message;               // validation message when not ok
    Focus focus = NoFocus;
    QList<HandStep> steps;         // in execution order, without commit
    QList<HandJournalEntry> journal;
    double constant = 0;           // mode 1
    QString source;                // mode 4: the replacing signal
    QString sign;                  // mode 4: "+" or "-"
};

// Validates the choice and builds the statements for the pair (old, new).
HandApplyPlan planHandApply(const HandApplyInput &input);

// A number as the constant field may hold it: optional sign, digits
// with at most one ".", an optional exponent; nothing else, not even blanks.
bool isPlainNumberText(const QString &text);

} // namespace sig
