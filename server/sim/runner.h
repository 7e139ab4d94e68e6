#pragma once
// The timers of the simulated polling server around PollingSimulator: the
// loop of the "zolvpoll" program, also usable in a thread of a test.

#include "server/sim/simulator.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>

class QTimer;

namespace db { class Session; }

namespace sim {

struct RunnerOptions {
    QString databaseFile;          // SQLite file or PostgreSQL name (db::setLogonTarget)
    Options simulator;
    int intervalMs = 1000;         // polling and telemechanics steps
    int livenessMs = 3000;         // C_ON_LINE stamps
    int notificationsMs = 1000;
    int requestsMs = 200;
    int statsMs = 60000;           // a summary line in the log
    int cacheKb = 65536;           // page cache of the session on an SQLite file
    int linksPerStep = 40;         // at least, after the first pass
    int cycleSeconds = 900;        // after the first pass: every device polled once in this time
    int signalsPerStep = 60;
    // Asked between batches of every step (and while starting): true ends
    // the work at once. The owner then calls stop().
    std::function<bool()> stopRequested;
};

class Runner : public QObject {
    Q_OBJECT
public:
    explicit Runner(const RunnerOptions &options, std::function<void(const QString &)> log, QObject *parent = nullptr);
    ~Runner() override;

    // Logs on, reads the configuration and starts the timers. Throws
    // db::DbError when the database cannot be opened. Returns early, without
    // timers, when stopRequested says so meanwhile.
    void start();
    void stop();
    PollingSimulator *simulator() const { return m_sim.get(); }

private:
    void pollStep();
    void serveRequests();
    void logStats();

    RunnerOptions m_options;
    std::function<void(const QString &)> m_log;
    std::unique_ptr<db::Session> m_session;
    std::unique_ptr<PollingSimulator> m_sim;
    QList<QTimer *> m_timers;
    QTimer *m_pollTimer = nullptr;
    qint64 m_lastServed = 0;   // ms since the epoch of the last serveRequests()
};

} // namespace sim
