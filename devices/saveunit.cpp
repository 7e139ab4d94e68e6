/*
 * Runs statements as one database unit: execute reuses one query per statement text, commit ends
 * the unit, and an uncommitted unit rolls back when destroyed. describeStatement renders a
 * statement and its binds for display.
 */
#include "devices/saveunit.h"

#include "app/notequery.h"
#include "app/oraclebase.h"

namespace devices {

SaveUnit::~SaveUnit()
{
    m_queries.clear();
    // Any exit without commit, such as a throw, undoes the unit; rollback errors are swallowed so
    // the destructor never throws.
    if (m_done || !FOracleBase)
        return;
    try {
        FOracleBase->Rollback();
    } catch (...) {
    }
}

int SaveUnit::execute(const db::Statement &statement)
{
    std::shared_ptr<TNoteQuery> &slot = m_queries[statement.text];
    if (slot) {
        for (const db::Bind &b : statement.binds)
            slot->setVariable(b.name, b.value);
    } else {
        slot = std::make_shared<TNoteQuery>();
        db::applyStatement(*slot, statement);
    }
    TNoteQuery &q = *slot;
    try {
        q.Execute();
    } catch (const db::DbError &e) {
        // A failed query leaves the cache, so the next statement with the same text is prepared
        // afresh; the rethrow carries the statement text.
        m_queries.remove(statement.text);
        throw db::DbError(e.message, statement.text, e.code);
    }
    return q.rowsProcessed();
}

void SaveUnit::execute(const QList<db::Statement> &plan)
{
    for (const db::Statement &s : plan)
        execute(s);
}

void SaveUnit::commit()
{
    if (FOracleBase)
        FOracleBase->Commit();
    // Set only after Commit returns, so a failing commit still rolls back.
    m_done = true;
}

void runPlan(const QList<db::Statement> &plan)
{
    SaveUnit unit;
    // A throwing statement skips commit, and the unit's destructor rolls back.
    unit.execute(plan);
    unit.commit();
}

QString describeStatement(const db::Statement &statement)
{
    QString text = statement.text;
    for (const db::Bind &b : statement.binds) {
        // Passwords never reach a dialog.
        const QString value = b.name.startsWith(QLatin1String("PASSWORD")) ? QStringLiteral("***")
                              : b.value.isNull()                          ? QStringLiteral("NULL")
                                                                          : b.value.toString();
        text += QStringLiteral("\n:") + b.name + QStringLiteral(" = ") + value;
    }
    return text;
}

} // namespace devices
