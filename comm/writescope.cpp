/*
 * Runs statements through TNoteQuery on the shared FOracleBase connection and commits once; an
 * error names the failing statement, and a scope left without commit() rolls back, ignoring
 * rollback errors.
 */
#include "comm/writescope.h"

#include "app/notequery.h"
#include "app/oraclebase.h"

namespace comm {

WriteScope::~WriteScope()
{
    if (m_done || !FOracleBase)
        return;
    try {
        FOracleBase->Rollback();
    } catch (const db::DbError &) {
    }
}

int WriteScope::execute(const db::Statement &statement)
{
    TNoteQuery q;
    db::applyStatement(q, statement);
    try {
        q.Execute();
    } catch (const db::DbError &e) {
        throw db::DbError(e.message, statement.text, e.code);
    }
    return q.rowsProcessed();
}

void WriteScope::execute(const QList<db::Statement> &plan)
{
    for (const db::Statement &s : plan)
        execute(s);
}

void WriteScope::commit()
{
    if (FOracleBase)
        FOracleBase->Commit();
    // Set only after Commit() returns, so a failed commit is rolled back as well.
    m_done = true;
}

void executePlan(const QList<db::Statement> &plan)
{
    WriteScope scope;
    scope.execute(plan);
    scope.commit();
}

} // namespace comm
