#include "signals/signalwrites.h"

#include "app/erroraform.h"
#include "app/notequery.h"
#include "app/oraclebase.h"

namespace sig {

bool runSignalPlan(const QList<db::Statement> &plan, const QString &message)
{
    const db::Statement *current = nullptr;
    try {
        TNoteQuery q;
        for (const db::Statement &s : plan) {
            current = &s;
            db::applyStatement(q, s);
            q.Execute();
        }
        FOracleBase->Commit();
        return true;
    } catch (const db::DbError &e) {
        try {
            FOracleBase->Rollback();
        } catch (const db::DbError &) {
            // the session reports the state itself; the plan's error is the one to show
        }
        const QString text = message.isEmpty() ? e.message : message + QStringLiteral("\n\r") + e.message;
        ShowOraError(text, current ? current->text : e.statement);
        return false;
    }
}

} // namespace sig
