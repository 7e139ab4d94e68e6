/*
 * Runs a write plan, turning a database error into the error dialog and a false result.
 */
#include "signals/signalwrites.h"

#include "app/erroraform.h"
#include "app/writeunit.h"

namespace sig {

bool runSignalPlan(const QList<db::Statement> &plan, const QString &message)
{
    try {
        ExecutePlan(plan);
        return true;
    } catch (const db::DbError &e) {
        // A given message comes first, followed by LF CR and the database's text.
        const QString text = message.isEmpty() ? e.message : message + QStringLiteral("\n\r") + e.message;
        ShowOraError(text, e.statement);
        return false;
    }
}

} // namespace sig
