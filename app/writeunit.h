#pragma once
// One user action's writes: all of them on both servers, or none.
//
//     TWriteUnit unit;
//     unit.execute(plan);              // QList<db::Statement>, or one db::Statement
//     unit.execute(anotherStatement);
//     unit.commit();                   // FOracleBase->Commit(): main, then reserve
//
// Leaving the scope without commit() (an exception, an early return) rolls
// back on the main and the reserve session; a roll-back never throws. The
// statements run through TNoteQuery, so read-only operation skips writes
// and mirroring repeats each on the reserve. A statement that fails rolls
// the unit back at once and its db::DbError (message, statement) goes on
// to the caller; the unit then refuses further statements and commit().
//
// Units nest: an inner unit's commit() waits for the outer one, an inner
// roll-back rolls back the whole action. While a unit is open,
// FOracleBase->Commit() (as called by NoteExecSQL(true) and by shared
// routines) waits for the unit's commit as well, and FOracleBase->Rollback()
// ends the unit as failed. So a routine that commits its own work can be
// called inside a save without breaking it in two.
//
// A plan of one statement or many from a logic class goes through
// ExecutePlan, which is the unit above in one call.

#include "platform/db/statement.h"

#include <QtCore/QList>

class TWriteUnit {
public:
    TWriteUnit();
    ~TWriteUnit();
    TWriteUnit(const TWriteUnit &) = delete;
    TWriteUnit &operator=(const TWriteUnit &) = delete;

    // Rows changed on the main session (for a plan: the sum). Throws db::DbError.
    int execute(const db::Statement &statement);
    int execute(const QList<db::Statement> &plan);
    // Throws db::DbError; the unit is rolled back then.
    void commit();
    // Ends the unit without its changes now; never throws.
    void rollback();

    bool committed() const { return m_state == State::Committed; }
    int statementCount() const { return m_statements; }   // statements run so far

private:
    enum class State { Open, Committed, RolledBack };
    void requireOpen(const QString &statement) const;
    State m_state = State::Open;
    bool m_outer = false;
    int m_statements = 0;
};

// Runs a whole plan in one unit and commits: all or nothing. Throws
// db::DbError carrying the failing statement.
void ExecutePlan(const QList<db::Statement> &plan);

// A unit is open (TFOracleBase::Commit waits for it).
bool WriteUnitOpen();
// Called by TFOracleBase::Rollback: an open unit has lost its changes.
void WriteUnitRolledBack();
