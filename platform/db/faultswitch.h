#pragma once
// Statement-failure switch and write counter, for tests.
//
// A save of several statements must change everything or nothing. To prove
// it, a test makes each of the save's write statements fail in turn, as if
// the database had refused it, and checks that nothing of the save stayed:
//
//     #include "platform/db/faultswitch.h"
//
//     db::testing::failWriteStatement(FOracleBase->ADatabase, 2,
//         db::DbError(QStringLiteral("ORA-00060: deadlock detected"), {}, 60));
//     window.Save();                                  // its 2nd write fails
//     QVERIFY(db::testing::failureFired(FOracleBase->ADatabase));
//     db::testing::clearFailure(FOracleBase->ADatabase);
//
//     db::testing::WriteCounter counter(FOracleBase->ADatabase);
//     window.Save();
//     QCOMPARE(counter.count(), 3);                   // writes of one save
//
// tests/support/allornothing.h runs the whole sweep (every statement of a
// save failed in turn, mirroring on, both servers compared); use that.
//
// A write statement is any statement run by db::Query::execute on the
// session that is not a read (db::isReadingStatement), and any call of a
// stored routine through db::Package that is not declared as reading.
// Commit and roll-back are not statements (failCommit fails a commit);
// what a routine or statement runs inside itself is not counted. The failing statement does not
// reach the database; the error is thrown with its statement set to the
// text that was to run, as the database layer does. A failure fires once;
// later statements run normally. Switches and counters belong to one
// session object and end with it; they cost nothing while none is set.

#include "platform/db/db.h"

#include <QtCore/QStringList>

namespace db::testing {

// The n-th write statement (1 = the next one) run on the session from now
// on fails with error. Replaces a switch set before.
void failWriteStatement(Session &session, int n,
                        const DbError &error = DbError(QStringLiteral("ORA-00060: deadlock detected while waiting for resource"),
                                                       QString(), 60));
// The next commit of the session fails with error and leaves the
// transaction open (the caller's roll-back follows, as after a refused
// commit). Replaces a switch set before.
void failCommit(Session &session,
                const DbError &error = DbError(QStringLiteral("ORA-02091: transaction rolled back"), QString(), 2091));
// Removes the switch (fired or not).
void clearFailure(Session &session);
// The switch set by failWriteStatement has made a statement fail.
bool failureFired(const Session &session);

// Counts the write statements run on a session while it exists (the one
// made to fail included). Counters may nest.
class WriteCounter {
public:
    explicit WriteCounter(Session &session);
    ~WriteCounter();
    WriteCounter(const WriteCounter &) = delete;
    WriteCounter &operator=(const WriteCounter &) = delete;

    int count() const;
    QStringList statements() const;   // texts (routine names for calls), in order

private:
    Session *m_session;
    int m_start;
};

namespace detail {
// Called by the database layer before a statement or routine call.
bool active();
void beforeStatement(Session *session, const QString &text);
void beforeRoutine(Session *session, const QString &routine);
void beforeCommit(Session *session);
// Marks the work of a running statement or routine (a stand-in's own
// statements): not counted, never failed.
struct NestedScope {
    NestedScope();
    ~NestedScope();
};
void forget(Session *session);
} // namespace detail

} // namespace db::testing
