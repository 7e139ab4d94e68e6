#pragma once
// The event journal of signals (table ACTION) and the notifications to the
// polling server (table ON_LINE).

#include <QtCore/QDateTime>
#include <QtCore/QString>

// Event codes the client writes for hand-value operations.
inline constexpr int ActionHandValue1 = -10;
inline constexpr int ActionHandValue2 = -14;
inline constexpr int ActionHandValue4 = -15;

// Command word: re-read configuration and data from the database.
inline const QString OnLineRefresh = QStringLiteral("REFR");

// One journal row, committed (and mirrored while mirroring is on). The
// numbers are rounded to integers. A failure rolls the transaction back and
// is not shown: the result only tells the caller, who normally goes on.
bool AddAction(const QString &tma, const QDateTime &eventTime, double tabNum, double colour, double code,
               double value);

// Appends "," + word to RETURN_ of every gate row of ON_LINE, with commit
// (which also commits whatever the session had pending). The word is a
// fixed command word of the client, never typed text. False on failure
// (rolled back, nothing shown).
bool NotifyOnLine(const QString &word);
