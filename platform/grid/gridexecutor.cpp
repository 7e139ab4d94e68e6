/*
 * Gives every executor its base error display and name check, and the write group that
 * SessionExecutor hands out: each group runs its statements straight on the executor's one session
 * and ends that session's transaction with commit or roll-back.
 */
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

QString Executor::checkNames(const QString &, const QStringList &) const
{
    return {};
}

namespace {

class SessionScope : public WriteScope {
public:
    explicit SessionScope(db::Session *session) : m_session(session) {}
    // Without commit, an open transaction on the session is rolled back; a database error from
    // that roll-back is swallowed so the destructor never throws, even while an exception is
    // unwinding through it.
    ~SessionScope() override
    {
        if (m_done)
            return;
        try {
            if (m_session->inTransaction())
                m_session->rollback();
        } catch (const db::DbError &) {
        }
    }
    int execute(const Statement &statement) override
    {
        db::Query q(m_session);
        applyStatement(q, statement);
        q.execute();
        return q.rowsProcessed();
    }
    void commit() override
    {
        if (m_session->inTransaction())
            m_session->commit();
        m_done = true;
    }

private:
    db::Session *m_session;
    bool m_done = false;
};

} // namespace

std::unique_ptr<WriteScope> SessionExecutor::openUnit()
{
    return std::make_unique<SessionScope>(m_session);
}

} // namespace grid
