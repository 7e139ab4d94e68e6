#pragma once
// The writes of one user action on the signal windows: every statement of
// the plan runs through the query wrapper (read-only operation and
// mirroring to the reserve apply), then both servers commit. Any failure
// rolls both back and shows the standard error dialog with the failing
// statement; nothing of the plan stays.

#include "platform/db/statement.h"

#include <QtCore/QList>
#include <QtCore/QString>

namespace sig {

// True when the whole plan was committed. message replaces the database's
// text in the error dialog when given (the database's text follows it).
bool runSignalPlan(const QList<db::Statement> &plan, const QString &message = {});

} // namespace sig
