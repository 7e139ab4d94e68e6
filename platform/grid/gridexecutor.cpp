#include "platform/grid/gridexecutor.h"

#include "platform/ui/prompt.h"

namespace grid {

void Executor::showError(QWidget *parent, const QString &message, const QString &statement)
{
    ui::Prompt p;
    p.kind = QStringLiteral("error");
    p.caption = QStringLiteral("Ошибка");
    p.text = message;
    p.details = statement;
    p.icon = ui::Icon::Error;
    ui::prompts().show(parent, p);
}

void applyStatement(db::Query &query, const Statement &statement)
{
    query.clear();
    query.setSql(statement.text);
    for (const Bind &b : statement.binds) {
        query.declareVariable(b.name, b.type);
        query.setVariable(b.name, b.value);
    }
}

int SessionExecutor::execute(const Statement &statement)
{
    db::Query q(m_session);
    applyStatement(q, statement);
    q.execute();
    return q.rowsProcessed();
}

void SessionExecutor::commit()
{
    if (m_session->inTransaction())
        m_session->commit();
}

void SessionExecutor::rollback()
{
    try {
        if (m_session->inTransaction())
            m_session->rollback();
    } catch (const db::DbError &) {
    }
}

} // namespace grid
