#pragma once
// One user action's writes in the devices windows: statements run through
// the query wrappers (read-only operation, mirroring) and are committed
// together; leaving the scope without commit() rolls everything back, and
// a roll-back never throws.

#include "platform/db/statement.h"

#include <QtCore/QHash>
#include <QtCore/QList>

#include <memory>

class TNoteQuery;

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
    // One query per statement text: a later statement of the same text
    // only sets new values (as a prepared statement run row by row).
    QHash<QString, std::shared_ptr<TNoteQuery>> m_queries;
};

// A whole plan in one unit; throws db::DbError (nothing kept) on failure.
void runPlan(const QList<db::Statement> &plan);

// Text of a statement with its bind values, for the error dialog.
QString describeStatement(const db::Statement &statement);

} // namespace devices
