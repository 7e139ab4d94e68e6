#pragma once
// What a data grid needs from the database: a session to read from, and a
// way to run its write statements under the application's write rules
// (read-only operation, mirroring to a reserve server), with commit and
// roll-back. The application supplies its own executor; SessionExecutor
// runs everything directly on one session.

#include "platform/db/db.h"
#include "platform/db/statement.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <memory>

class QWidget;

namespace grid {

using db::Bind;
using db::Statement;
using db::applyStatement;

// One group of writes of a grid (a post, a delete): all of them or none.
// Destroying it without commit() rolls the writes back; that never throws.
class WriteScope {
public:
    virtual ~WriteScope() = default;
    // Runs a write statement; returns the rows it changed on the main
    // server. Throws db::DbError (the group is then rolled back).
    virtual int execute(const Statement &statement) = 0;
    virtual void commit() = 0;      // throws db::DbError
};

class Executor {
public:
    virtual ~Executor() = default;
    // The session the grid reads from.
    virtual db::Session *readSession() = 0;
    // False when writes would not reach the database (read-only operation,
    // no right to edit): the grid then shows its rows read-only.
    virtual bool canWrite() const = 0;
    // Opens a group of writes.
    virtual std::unique_ptr<WriteScope> openUnit() = 0;
    // The table and column names a write puts into its text: empty when
    // they may be written, else why not (the application checks them
    // against its schema; here every name passes).
    virtual QString checkNames(const QString &table, const QStringList &columns) const;
    // Shows a database error (message of the database, statement text).
    virtual void showError(QWidget *parent, const QString &message, const QString &statement);
};

// Everything on one session, writes always allowed.
class SessionExecutor : public Executor {
public:
    explicit SessionExecutor(db::Session *session) : m_session(session) {}
    db::Session *readSession() override { return m_session; }
    bool canWrite() const override { return writable; }
    std::unique_ptr<WriteScope> openUnit() override;
    bool writable = true;

private:
    db::Session *m_session;
};

} // namespace grid
