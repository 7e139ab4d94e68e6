#pragma once
// What a data grid needs from the database: a session to read from, and a
// way to run its write statements under the application's write rules
// (read-only operation, mirroring to a reserve server), with commit and
// roll-back. The application supplies its own executor; SessionExecutor
// runs everything directly on one session.

#include "platform/db/db.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

class QWidget;

namespace grid {

struct Bind {
    QString name;                       // without the colon
    db::VarType type = db::VarType::String;
    QVariant value;                     // invalid/null = NULL
};

struct Statement {
    QString text;
    QList<Bind> binds;
};

class Executor {
public:
    virtual ~Executor() = default;
    // The session the grid reads from.
    virtual db::Session *readSession() = 0;
    // False when writes would not reach the database (read-only operation,
    // no right to edit): the grid then shows its rows read-only.
    virtual bool canWrite() const = 0;
    // Runs a write statement; returns the rows it changed on the main
    // server. Throws db::DbError.
    virtual int execute(const Statement &statement) = 0;
    virtual void commit() = 0;      // throws db::DbError
    virtual void rollback() = 0;    // never throws
    // Shows a database error (message of the database, statement text).
    virtual void showError(QWidget *parent, const QString &message, const QString &statement);
};

// Everything on one session, writes always allowed.
class SessionExecutor : public Executor {
public:
    explicit SessionExecutor(db::Session *session) : m_session(session) {}
    db::Session *readSession() override { return m_session; }
    bool canWrite() const override { return writable; }
    int execute(const Statement &statement) override;
    void commit() override;
    void rollback() override;
    bool writable = true;

private:
    db::Session *m_session;
};

// Declares and sets the binds of a statement on a query.
void applyStatement(db::Query &query, const Statement &statement);

} // namespace grid
