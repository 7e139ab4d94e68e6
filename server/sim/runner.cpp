#include "server/sim/runner.h"

#include "platform/db/cachesize.h"
#include "platform/db/db.h"

#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>

#include <cmath>

namespace sim {

Runner::Runner(const RunnerOptions &options, std::function<void(const QString &)> log, QObject *parent)
    : QObject(parent), m_options(options), m_log(std::move(log))
{
}

Runner::~Runner()
{
    stop();
}

void Runner::start()
{
    m_session = std::make_unique<db::Session>();
    db::setLogonTarget(*m_session, m_options.databaseFile);
    m_session->logOn();
    db::setSqliteCacheSize(*m_session, m_options.cacheKb);
    m_sim = std::make_unique<PollingSimulator>(*m_session, m_options.simulator, m_log);
    if (m_options.stopRequested)
        m_sim->setStopCheck(m_options.stopRequested);
    // Direct requests are answered between the batches of long steps too
    // (the first pass with its backfill), not only between the steps.
    m_sim->setBetweenBatches([this] {
        if (QDateTime::currentMSecsSinceEpoch() - m_lastServed >= m_options.requestsMs)
            serveRequests();
    });
    m_sim->loadConfiguration();
    if (m_sim->stopping())
        return;
    m_sim->stampLiveness();

    auto every = [&](int ms, auto slot) {
        auto *t = new QTimer(this);
        t->setInterval(ms);
        connect(t, &QTimer::timeout, this, slot);
        t->start();
        m_timers << t;
        return t;
    };
    if (m_options.simulator.liveness)
        every(m_options.livenessMs, [this] { m_sim->stampLiveness(); });
    every(m_options.notificationsMs, [this] { m_sim->consumeNotifications(); });
    every(m_options.requestsMs, [this] { serveRequests(); });
    m_pollTimer = every(m_options.intervalMs, [this] { pollStep(); });
    if (m_options.statsMs > 0)
        every(m_options.statsMs, [this] { logStats(); });
}

void Runner::serveRequests()
{
    const QDateTime now = QDateTime::currentDateTime();
    m_lastServed = now.toMSecsSinceEpoch();
    m_sim->takeDirectRequests(now);
    m_sim->finishDirectRequests(now);
}

void Runner::pollStep()
{
    if (m_sim->stopping())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    // The first pass (with the backfill) goes on step after step, each as
    // long as the step budget allows; the timers of liveness, notifications
    // and requests still run between the steps, and requests are answered
    // between the batches of a step too. Later passes poll enough links per
    // step to go round every device in cycleSeconds.
    const int links = m_sim->deviceLinkCount();
    int perStep = m_options.linksPerStep;
    if (m_sim->pollRounds() == 0)
        perStep = links;
    else if (m_options.cycleSeconds > 0)
        perStep = qMax(perStep, int(std::ceil(double(links) * m_options.intervalMs / (m_options.cycleSeconds * 1000.0))));
    m_sim->pollDevices(now, perStep);
    m_sim->refreshTelemechanics(now, m_options.signalsPerStep);
    const int wanted = m_sim->pollRounds() == 0 ? 0 : m_options.intervalMs;
    if (m_pollTimer->interval() != wanted) {
        m_pollTimer->setInterval(wanted);
        if (m_sim->pollRounds() == 1)
            m_log(QStringLiteral("first pass over the devices done: backfill complete"));
    }
}

void Runner::logStats()
{
    const Stats &s = m_sim->stats();
    m_log(QStringLiteral("stats: %1 exchange(s), %2 hourly value(s), %3 statement row(s), %4 archive row(s), "
                         "%5 signal update(s), %6/%7 request(s) answered, %8 notification(s), %9 error(s), "
                         "%10 conflict(s) run again")
              .arg(s.exchanges)
              .arg(s.hourValues)
              .arg(s.statementRows)
              .arg(s.archiveRows)
              .arg(s.signalUpdates)
              .arg(s.requestsAnswered)
              .arg(s.requestsTaken)
              .arg(s.notifications)
              .arg(s.errors)
              .arg(s.conflictsRetried));
}

void Runner::stop()
{
    for (QTimer *t : std::as_const(m_timers)) {
        t->stop();
        t->deleteLater();
    }
    m_timers.clear();
    m_pollTimer = nullptr;
    if (m_sim)
        logStats();
    m_sim.reset();
    if (m_session) {
        try {
            if (m_session->inTransaction())
                m_session->rollback();
        } catch (...) {
        }
        m_session->logOff();
        m_session.reset();
    }
}

} // namespace sim
