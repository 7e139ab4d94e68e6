#pragma once
// The writes of one user action in this subsystem's windows: statements run
// through the query wrappers (read-only operation, mirroring), then one
// commit; leaving the scope without commit() rolls back on both servers.

#include "platform/db/statement.h"

#include <QtCore/QList>

namespace comm {

class WriteScope {
public:
    WriteScope() = default;
    ~WriteScope();
    WriteScope(const WriteScope &) = delete;
    WriteScope &operator=(const WriteScope &) = delete;

    // Rows changed on the main server; throws db::DbError naming the statement.
    int execute(const db::Statement &statement);
    void execute(const QList<db::Statement> &plan);
    void commit();   // throws db::DbError

private:
    bool m_done = false;
};

// A whole plan in one scope: all or nothing.
void executePlan(const QList<db::Statement> &plan);

} // namespace comm
