/*
 * Keeps per-session fault switches and write counters in one process-wide table, guarded by a
 * mutex and keyed by the Session object's address. Each change republishes the table's size to an
 * atomic, so the database layer's hooks return at once while no session has an entry.
 * beforeStatement and beforeRoutine drop nested work and reads, then pass the text to beforeWrite,
 * which records it for counters and counts the failure down. An entry is erased once it holds no
 * switch, no fired flag and no live counter, or when the session is forgotten.
 */
#include "platform/db/faultswitch.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

#include <atomic>
#include <optional>

namespace db::testing {

namespace {

// Entry of one session, kept while a switch is set, a failure has fired or a counter lives.
struct SessionHooks {
    int failAt = 0;                 // counted writes until the failure; 0 = none
    bool failCommit = false;
    std::optional<DbError> error;
    bool fired = false;
    int counters = 0;               // live WriteCounter objects
    // Shared by nested counters: each reads from its own start index, and the list is emptied when
    // the last one ends.
    QStringList written;            // while counters > 0
};

struct Hooks {
    QMutex mutex;
    QHash<const Session *, SessionHooks> sessions;
};

Hooks &hooks()
{
    static Hooks h;
    return h;
}

// Mirrors the table's size so active() can be read without taking the mutex.
std::atomic<int> g_active{0};   // sessions with hooks
// Depth of NestedScope objects on this thread; beforeStatement and beforeRoutine ignore calls
// while it is above zero.
thread_local int t_nested = 0;  // inside a statement or routine call: its own work is not counted

// Callers hold the mutex.
void update()
{
    g_active.store(int(hooks().sessions.size()));
}

// Caller holds the mutex. A fired entry is kept, so failureFired still answers true until
// clearFailure.
void dropIfIdle(const Session *session)
{
    auto it = hooks().sessions.find(session);
    if (it != hooks().sessions.end() && it->failAt == 0 && !it->failCommit && !it->fired && it->counters == 0)
        hooks().sessions.erase(it);
    update();
}

// The text is recorded before the countdown, so the failing statement is counted too. With failAt
// 2, the first write brings it to 1 and runs; the second reaches 0, sets fired and throws. The
// error is copied under the lock and thrown after the lock is released.
void beforeWrite(Session *session, const QString &text)
{
    Hooks &h = hooks();
    std::optional<DbError> failure;
    {
        QMutexLocker lock(&h.mutex);
        auto it = h.sessions.find(session);
        if (it == h.sessions.end())
            return;
        if (it->counters > 0)
            it->written.append(text);
        if (it->failAt > 0 && --it->failAt == 0) {
            it->fired = true;
            failure = it->error;
        }
    }
    if (failure)
        throw DbError(failure->message, text, failure->code);
}

} // namespace

void failWriteStatement(Session &session, int n, const DbError &error)
{
    QMutexLocker lock(&hooks().mutex);
    SessionHooks &s = hooks().sessions[&session];
    // An n of zero or less sets no switch; the entry is then dropped unless a counter lives.
    s.failAt = n > 0 ? n : 0;
    s.failCommit = false;
    s.error = error;
    s.fired = false;
    dropIfIdle(&session);
}

void failCommit(Session &session, const DbError &error)
{
    QMutexLocker lock(&hooks().mutex);
    SessionHooks &s = hooks().sessions[&session];
    s.failAt = 0;
    s.failCommit = true;
    s.error = error;
    s.fired = false;
    // No dropIfIdle here: failCommit is true, so the entry stays.
    update();
}

void clearFailure(Session &session)
{
    QMutexLocker lock(&hooks().mutex);
    auto it = hooks().sessions.find(&session);
    if (it == hooks().sessions.end())
        return;
    it->failAt = 0;
    it->failCommit = false;
    it->error.reset();
    it->fired = false;
    dropIfIdle(&session);
}

bool failureFired(const Session &session)
{
    QMutexLocker lock(&hooks().mutex);
    auto it = hooks().sessions.constFind(&session);
    return it != hooks().sessions.constEnd() && it->fired;
}

WriteCounter::WriteCounter(Session &session) : m_session(&session)
{
    QMutexLocker lock(&hooks().mutex);
    SessionHooks &s = hooks().sessions[&session];
    ++s.counters;
    // A counter starts after what outer counters have already recorded, so it sees only writes
    // made during its own lifetime.
    m_start = int(s.written.size());
    update();
}

WriteCounter::~WriteCounter()
{
    QMutexLocker lock(&hooks().mutex);
    auto it = hooks().sessions.find(m_session);
    if (it == hooks().sessions.end())
        return;
    if (--it->counters == 0)
        it->written.clear();
    dropIfIdle(m_session);
}

int WriteCounter::count() const
{
    return int(statements().size());
}

QStringList WriteCounter::statements() const
{
    QMutexLocker lock(&hooks().mutex);
    auto it = hooks().sessions.constFind(m_session);
    if (it == hooks().sessions.constEnd())
        return {};
    return it->written.mid(m_start);
}

namespace detail {

bool active()
{
    return g_active.load(std::memory_order_relaxed) > 0;
}

NestedScope::NestedScope() { ++t_nested; }
NestedScope::~NestedScope() { --t_nested; }

void beforeStatement(Session *session, const QString &text)
{
    if (t_nested > 0)
        return;
    {
        QMutexLocker lock(&hooks().mutex);
        // A cheap membership test first, so unwatched sessions skip the statement classification;
        // beforeWrite looks the entry up again because the lock is released in between.
        if (!hooks().sessions.contains(session))
            return;
    }
    if (isReadingStatement(text))
        return;
    beforeWrite(session, text);
}

void beforeRoutine(Session *session, const QString &routine)
{
    if (t_nested > 0)
        return;
    {
        QMutexLocker lock(&hooks().mutex);
        if (!hooks().sessions.contains(session))
            return;
    }
    if (routineOnlyReads(routine))
        return;
    beforeWrite(session, routine);
}

void beforeCommit(Session *session)
{
    std::optional<DbError> failure;
    {
        QMutexLocker lock(&hooks().mutex);
        auto it = hooks().sessions.find(session);
        if (it == hooks().sessions.end() || !it->failCommit)
            return;
        // One-shot: the switch is cleared before throwing, so the caller's next commit goes
        // through.
        it->failCommit = false;
        it->fired = true;
        failure = it->error;
    }
    throw DbError(failure->message, QStringLiteral("COMMIT"), failure->code);
}

void forget(Session *session)
{
    // Skips the mutex entirely while no session has an entry.
    if (!active())
        return;
    QMutexLocker lock(&hooks().mutex);
    hooks().sessions.remove(session);
    update();
}

} // namespace detail

} // namespace db::testing
