#pragma once
// One user action's writes in the devices windows: statements run through
// the query wrappers (read-only operation, mirroring) and are committed
// together; leaving the scope without commit() rolls everything back, and
// a roll-back never throws.

#include "platform/db/statement.h"

#include <QtCore/QList>

namespace devices {

class SaveUnit {
public:
    SaveUnit() = default;
    ~SaveUnit();
    SaveUnit(const SaveUnit &) = delete;
    SaveUnit &operator=(const SaveUnit &) = delete;

    // Rows changed on the main server. Throws db::DbError carrying the statement.
    int execute(const db::Statement &statement);
    void execute(const QList<db::Statement> &plan);
    void commit();

private:
    bool m_done = false;
};

// A whole plan in one unit; throws db::DbError (nothing kept) on failure.
void runPlan(const QList<db::Statement> &plan);

// Text of a statement with its bind values, for the error dialog.
QString describeStatement(const db::Statement &statement);

} // namespace devices
