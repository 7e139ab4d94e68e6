/*
 * Nested write units share a global depth counter and a lost flag. Only the outermost unit commits
 * FOracleBase. A roll-back while an outer unit is still open marks the whole action lost, so later
 * statements and commits in any unit throw.
 */
#include "app/writeunit.h"

#include "app/notequery.h"
#include "app/oraclebase.h"

namespace {

int g_depth = 0;          // open units
bool g_lost = false;      // the outermost open unit has been rolled back

const QString kLostMessage = QStringLiteral("Изменения отменены: одна из записей этой операции не выполнена.");

void rollbackQuietly()
{
    try {
        if (FOracleBase)
            FOracleBase->Rollback();
    } catch (...) {
    }
}

} // namespace

bool WriteUnitOpen()
{
    return g_depth > 0;
}

void WriteUnitRolledBack()
{
    if (g_depth > 0)
        g_lost = true;
}

TWriteUnit::TWriteUnit()
{
    // Only a unit opened at depth 0 clears the lost flag, so a new action starts clean while inner
    // units keep an earlier failure.
    m_outer = g_depth == 0;
    if (m_outer)
        g_lost = false;
    ++g_depth;
}

TWriteUnit::~TWriteUnit()
{
    rollback();
}

void TWriteUnit::requireOpen(const QString &statement) const
{
    // This refuses work after commit or roll-back, and also after any other unit of the action
    // lost its changes.
    if (m_state != State::Open || g_lost)
        throw db::DbError(kLostMessage, statement);
    if (!FOracleBase)
        throw db::DbError(QStringLiteral("ORA-03114: not connected to ORACLE"), statement, 3114);
}

int TWriteUnit::execute(const db::Statement &statement)
{
    requireOpen(statement.text);
    ++m_statements;
    try {
        TNoteQuery q;
        db::applyStatement(q, statement);
        q.Execute();
        return q.rowsProcessed();
    } catch (...) {
        // The unit is rolled back before rethrowing, which leaves nothing for the destructor to
        // undo.
        rollback();
        throw;
    }
}

int TWriteUnit::execute(const QList<db::Statement> &plan)
{
    int rows = 0;
    for (const db::Statement &s : plan)
        rows += execute(s);
    return rows;
}

void TWriteUnit::commit()
{
    requireOpen(QStringLiteral("COMMIT"));
    m_state = State::Committed;
    --g_depth;
    // An inner commit only lowers the depth, and its changes wait for the outer commit.
    if (!m_outer)
        return;   // the outer unit commits
    try {
        FOracleBase->Commit();
    } catch (...) {
        rollbackQuietly();
        m_state = State::RolledBack;
        throw;
    }
}

void TWriteUnit::rollback()
{
    // After a commit or an earlier roll-back this does nothing, so the destructor is harmless for
    // a committed unit.
    if (m_state != State::Open)
        return;
    m_state = State::RolledBack;
    --g_depth;
    if (g_depth > 0)
        g_lost = true;   // an inner unit failed: the whole action fails
    rollbackQuietly();
    if (g_depth > 0)
        g_lost = true;
}

void ExecutePlan(const QList<db::Statement> &plan)
{
    TWriteUnit unit;
    unit.execute(plan);
    unit.commit();
}
