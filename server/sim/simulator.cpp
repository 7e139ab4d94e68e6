/*
 * Simulates a polling server on the database. It reads which device links, telemechanics signals,
 * hand inputs and cell bindings belong to the configured server, then writes exchange rows, hourly
 * readings, statement rows, archive samples and signal values step by step, takes and answers
 * direct requests, and consumes notifications. Each public step wraps its work in guarded(), which
 * commits on success and, on a conflict, rolls back and reruns or leaves the rest to the next
 * pass. Long work is committed in batches: run() counts rows, and batchDone() commits, calls the
 * between-batches hook and checks for a stop, ending a unit by throwing Stop. loadConfiguration()
 * must run before pollDevices() and refreshTelemechanics(), which share the step state that
 * readStepState() reads.
 */
#include "server/sim/simulator.h"

#include "platform/db/db.h"
#include "schema/schema.h"
#include "server/sim/answers.h"
#include "signals/formula.h"
#include "signals/signalclass.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QVariant>

#include <cmath>
#include <initializer_list>
#include <optional>

namespace sim {

namespace {

// The statements of the exchanges, each kept in a query of its own.
enum Slot {
    // Each value indexes m_hot and m_hotNames in run() and storedHours(). A slot must keep one SQL
    // text and pass the same bind names in the same order, because later calls only set values by
    // position.
    ExchangeRow,
    ExchangeTime,
    HourValue,
    JournalValue,
    StatementRow,
    StatementRowNew,
    HourValueNew,
    SignalHard,
    SignalHand,
    SignalValue,
    SignalNoAnswer,
    ParameterMoved,
    ParameterFirst,
    JournalMoved,
    HoursStored,
    StatementHoursStored,
    // Archive insert slots are numbered upward from here, one per archive table, in the order
    // writeSample() first meets the tables.
    SlotCount   // the archive tables' inserts follow
};

// Picks the declared type of a bind from its value. Any type not listed here, a QString or a bool
// among them, and an invalid QVariant are declared as String.
db::VarType typeOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return db::VarType::Date;
    case QMetaType::Double:
    case QMetaType::Float:
        return db::VarType::Float;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return db::VarType::Integer;
    default:
        return db::VarType::String;
    }
}

// Fully resets the query before giving it new SQL, so a cached query can be rebuilt in place. Each
// bind is declared with the type of its first value.
void prepare(db::Query &q, const QString &sql, std::initializer_list<Bind> binds)
{
    q.clear();
    q.setSql(sql);
    for (const Bind &b : binds) {
        const QString name = QString::fromLatin1(b.name);
        q.declareVariable(name, typeOf(b.value));
        q.setVariable(name, b.value);
    }
}

// Runs a statement; the number of rows it changed.
int exec(db::Session &s, const QString &sql, std::initializer_list<Bind> binds = {})
{
    // Builds a fresh query on every call, so nothing is cached. Its rows do not count toward a
    // batch, unlike run(), so they never make a batch full.
    db::Query q(&s);
    prepare(q, sql, binds);
    q.execute();
    return q.rowsProcessed();
}

// Returns the first column of the first row. When there is no row the result is an invalid
// QVariant, and callers test isValid() before isNull().
QVariant scalar(db::Session &s, const QString &sql, std::initializer_list<Bind> binds = {})
{
    db::Query q(&s);
    prepare(q, sql, binds);
    q.execute();
    // The query is closed before returning, because the value has already been copied out.
    const QVariant v = q.eof() ? QVariant() : q.field(0);
    q.close();
    return v;
}

// Drops the minutes, seconds and milliseconds. For example, 14:37:12.500 becomes 14:00 on the same
// date.
QDateTime hourFloor(const QDateTime &dt)
{
    return QDateTime(dt.date(), QTime(dt.time().hour(), 0));
}

// Gives an integer per hour by scaling the day number by 24 and rounding, so a time read back from
// the database and the same hour generated here fall on one key despite small floating errors. For
// example, a day number of 45000.5 gives 1080012.
qint64 hourKey(const QDateTime &dt)
{
    return qRound64(db::toDayNumber(dt) * 24.0);
}

// Returns the SOFT_VAL shown for the signal. It is empty both when MAIN has no row for the TMA and
// when the value is null.
std::optional<double> currentOf(db::Session &s, const QString &tma)
{
    const QVariant v = scalar(s, QStringLiteral("SELECT SOFT_VAL FROM MAIN WHERE TMA = :TMA"), {{"TMA", tma}});
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toDouble();
}

} // namespace

// The session is held by reference and must outlive the simulator. Runner resets the simulator
// before it logs off and drops the session.
PollingSimulator::PollingSimulator(db::Session &session, const Options &options, Log log)
    : m_session(session), m_options(options), m_log(std::move(log))
{
}

PollingSimulator::~PollingSimulator() = default;

// Returns the hours already stored for one signal between from and to, as hourKey() values. The
// query is cached per slot like run()'s, but as a read it adds nothing to the batch's rows. Rows
// with a null time are skipped.
QSet<qint64> PollingSimulator::storedHours(int slot, const QString &sql, const QString &tma, const QDateTime &from,
                                           const QDateTime &to)
{
    // The cache grows on demand, so a slot index never reads past its end.
    if (size_t(slot) >= m_hot.size())
        m_hot.resize(size_t(slot) + 1);
    std::unique_ptr<db::Query> &q = m_hot[size_t(slot)];
    // A new query is prepared when the slot is empty or was last used with other SQL. Otherwise
    // only the three values are set again.
    if (!q || q->text() != sql) {
        q = std::make_unique<db::Query>(&m_session);
        prepare(*q, sql, {{"TMA", tma}, {"A", from}, {"B", to}});
    } else {
        q->setVariable(QStringLiteral("TMA"), tma);
        q->setVariable(QStringLiteral("A"), from);
        q->setVariable(QStringLiteral("B"), to);
    }
    // A set is used because only membership is asked: whether an hour is already present.
    QSet<qint64> hours;
    for (q->execute(); !q->eof(); q->next())
        if (!q->fieldIsNull(0))
            hours.insert(hourKey(q->fieldAsDate(0)));
    q->close();
    return hours;
}

// Runs a slot's cached statement and adds the rows it changed to the open batch. The first call of
// a slot, or a change in its SQL or bind count, prepares it and records the bind names. Later
// calls set the values by position only. The return value is what callers add to their statistics.
int PollingSimulator::run(int slot, const QString &sql, std::initializer_list<Bind> binds)
{
    if (size_t(slot) >= m_hot.size())
        m_hot.resize(size_t(slot) + 1);
    std::unique_ptr<db::Query> &q = m_hot[size_t(slot)];
    if (size_t(slot) >= m_hotNames.size())
        m_hotNames.resize(size_t(slot) + 1);
    QStringList &names = m_hotNames[size_t(slot)];
    // A differing bind count forces a new prepare. The same count with other names in another
    // order would be bound wrongly, hence the rule at the enum.
    if (!q || q->text() != sql || names.size() != qsizetype(binds.size())) {
        q = std::make_unique<db::Query>(&m_session);
        prepare(*q, sql, binds);
        names.clear();
        for (const Bind &b : binds)
            names << QString::fromLatin1(b.name);
    } else {
        // the same variables in the same order at every call of a slot
        int i = 0;
        for (const Bind &b : binds)
            q->setVariable(names.at(i++), b.value);
    }
    // The batch clock starts at the first write after a commit, so batchMs is measured from that
    // write and not from the last commit.
    if (!m_batchTime.isValid())
        m_batchTime.start();
    q->execute();
    const int n = q->rowsProcessed();
    q->close();
    // batchFull() compares this running count against batchRows; commit() sets it back to zero.
    m_batchRows += n;
    return n;
}

// A batch is full when its rows reach batchRows or its first write is batchMs old. When nothing
// has been written since the last commit, the timer is invalid and only the row count can make the
// batch full.
bool PollingSimulator::batchFull() const
{
    return m_batchRows >= m_options.batchRows || (m_batchTime.isValid() && m_batchTime.elapsed() >= m_options.batchMs);
}

// Used between two days of a long backfill. It commits and pauses only when the batch is full, and
// it may throw Stop through batchDone().
void PollingSimulator::maybeBatchDone()
{
    if (batchFull())
        batchDone();
}

// m_log may be empty; in that case logging is skipped.
void PollingSimulator::log(const QString &line) const
{
    if (m_log)
        m_log(line);
}

// A transaction is open only after a write. With no write nothing is committed, but the batch
// counters restart either way.
void PollingSimulator::commit()
{
    if (m_session.inTransaction())
        m_session.commit();
    // Resetting the count and the clock here means the next run() starts a new batch.
    m_batchRows = 0;
    m_batchTime.invalidate();
}

// Used inside long reads. It only checks for a stop and does not commit or call the
// between-batches hook. Once set, m_stopping stays set, and Stop is caught in guarded(), which
// rolls back the open batch.
void PollingSimulator::checkStop()
{
    if (!m_stopping && m_stopRequested && m_stopRequested())
        m_stopping = true;
    if (m_stopping)
        throw Stop{};
}

// Calls the between-batches hook (Runner's serveRequests) at most once at a time. The hook runs
// guarded work of its own, which can reach batchDone() and pause() again; m_inBetween keeps it
// from recursing. Returns false once a stop is requested.
bool PollingSimulator::pause()
{
    // Nothing is served after a stop is decided.
    if (m_betweenBatches && !m_inBetween && !m_stopping) {
        m_inBetween = true;
        m_betweenBatches();
        m_inBetween = false;
    }
    // Checked again after the hook, because serving requests may take long enough for a signal to
    // arrive.
    if (!m_stopping && m_stopRequested && m_stopRequested())
        m_stopping = true;
    return !m_stopping;
}

// Commits the batch, then pauses. A stop request becomes a Stop thrown into the caller's unit, and
// what was just committed stays.
void PollingSimulator::batchDone()
{
    commit();
    // m_batches counts every commit made here, so guarded() can tell whether its unit already
    // committed part of its work.
    ++m_batches;
    if (!pause())
        throw Stop{};
}

// Returns true only when the work finished and its last batch was committed. Every failure path
// rolls back and drops the caches that may hold state read or created inside the rolled-back
// transaction.
template <typename F> bool PollingSimulator::guarded(const QString &what, F &&work)
{
    // A deadlock or a serialization failure rolls the whole unit back on a
    // server with row locks: the unit runs again (a few times), unless one
    // of its batches is already committed; then its rest is redone at the
    // next pass.
    for (int attempt = 1;; ++attempt) {
        // Once stopping, no unit starts and no rerun is attempted.
        if (m_stopping)
            return false;
        // Compared after a failure to tell whether a batch inside the work was already committed.
        const qint64 batchesBefore = m_batches;
        try {
            work();
            // Commits the last, possibly partial batch of the work.
            commit();
            return true;
        } catch (const Stop &) {
            // the open batch is dropped; what was committed before it stays
            try {
                // A failing rollback is ignored, since the unit returns false either way.
                m_session.rollback();
            } catch (const db::DbError &) {
            }
            // The day-to-table map, the prefetched link data and the batch counters are reset,
            // because they may describe the rolled-back transaction.
            m_archiveTables.clear();
            m_linkData.clear();
            m_batchRows = 0;
            m_batchTime.invalidate();
            return false;
        } catch (const db::DbError &e) {
            try {
                m_session.rollback();
            } catch (const db::DbError &) {
            }
            m_archiveTables.clear();   // a table created in the rolled-back work is gone
            m_linkData.clear();        // read in the rolled-back work
            m_batchRows = 0;
            m_batchTime.invalidate();
            // Only the two codes compared here count as conflicts. Any other DbError is counted in
            // errors and not rerun.
            const bool conflict = e.code == 60 || e.code == 8177;
            // Attempts 1 to 4 rerun the whole unit, so it runs at most five times. A fifth
            // conflict falls through and is counted as an error.
            if (conflict && attempt < 5 && m_batches == batchesBefore) {
                ++m_stats.conflictsRetried;
                log(what + QStringLiteral(": ") + e.message + QStringLiteral(" (run again)"));
                continue;
            }
            // A conflict after a committed batch is neither rerun here nor counted as an error.
            if (conflict && m_batches != batchesBefore) {
                // the batches before it are kept; the rest is idempotent work
                // that the next pass does from where they ended
                ++m_stats.conflictsRetried;
                log(what + QStringLiteral(": ") + e.message + QStringLiteral(" (the rest run again at the next pass)"));
                return false;
            }
            // Reached by errors other than conflicts and by a fifth consecutive conflict.
            ++m_stats.errors;
            log(what + QStringLiteral(": ") + e.message);
            return false;
        }
    }
}

// ---------------------------------------------------------------- configuration

void PollingSimulator::loadConfiguration()
{
    // Runs as one unit. The large reads call checkStop() every 1000 rows, and a stop leaves the
    // previous configuration partly replaced.
    guarded(QStringLiteral("configuration"), [&] {
        const QString server = QString::number(m_options.serverNumber);
        // Maps each device version to a command name. Rows come in ID_COMMANDER order, and the
        // contains() test keeps the first, so a version gets the name of its lowest ID_COMMANDER.
        QHash<int, QString> commandOfVersion;
        {
            db::Query q(&m_session);
            q.setSql(QStringLiteral("SELECT ID_COUNT_TYPE, NAME FROM C_COMMANDER ORDER BY ID_COMMANDER"));
            q.execute();
            for (; !q.eof(); q.next()) {
                const int version = int(q.fieldAsInteger(0));
                // A later command of a version already named is ignored.
                if (!commandOfVersion.contains(version))
                    commandOfVersion.insert(version, q.fieldAsString(1));
            }
        }
        // The link list is rebuilt from scratch, together with the set of failing substations that
        // refreshSignal() consults.
        m_links.clear();
        m_failingCps.clear();
        QSet<QString> cps;
        {
            db::Query q(&m_session);
            prepare(q,
                    QStringLiteral("SELECT DISTINCT C_POINTS_COUNTS.ID_PC, C_POINTS_COUNTS.ID_COUNT, C_POINTS_COUNTS.ID_POINT,\n"
                                   "       C_POINTS_COUNTS.TMA, C_COUNTS.ID_COUNT_TYPE, C_POINTS.CP,\n"
                                   "       C_POINTS.ID_QUESTION_POINT\n"
                                   "  FROM C_POINTS_COUNTS, C_COUNTS, C_POINTS, C_QP_PORT, C_PORT\n"
                                   " WHERE C_POINTS_COUNTS.ID_COUNT = C_COUNTS.ID_COUNT\n"
                                   "   AND C_POINTS_COUNTS.ID_POINT = C_POINTS.ID_POINT\n"
                                   "   AND C_POINTS.ID_QUESTION_POINT = C_QP_PORT.ID_QUESTION_POINT\n"
                                   "   AND C_QP_PORT.ID_PORT = C_PORT.ID_PORT\n"
                                   "   AND C_PORT.ID_SRV_PPD = :SRV\n"
                                   " ORDER BY C_POINTS_COUNTS.ID_PC"),
                    {{"SRV", m_options.serverNumber}});
            q.execute();
            // Rows are counted from 1, so the stop check falls on rows 1000, 2000 and so on.
            for (int row = 1; !q.eof(); q.next(), ++row) {
                if (row % 1000 == 0)
                    checkStop();
                Link l;
                l.idPc = q.fieldAsInteger(0);
                l.idCount = q.fieldAsInteger(1);
                l.idPoint = q.fieldAsInteger(2);
                l.linkTma = q.fieldAsString(3).trimmed();
                l.version = int(q.fieldAsInteger(4));
                // A version with no command row gets the fixed default name given here.
                l.commandName = commandOfVersion.value(l.version, QStringLiteral("Опрос"));
                l.idQuestionPoint = q.fieldAsInteger(6);
                const QString cp = q.fieldAsString(5);
                cps.insert(cp);
                // A substation counts as failing when one of its version 7 links has a positive
                // planned live failure. Its telemechanics signals then get the failure quality in
                // refreshSignal().
                if (l.version == 7 && plannedLiveFailure(l.idCount) > 0)
                    m_failingCps.insert(cp);
                m_links << l;
            }
        }
        // Collects the signals that polling writes: parameter signals here, plus link, channel and
        // cell signals from readLinkStates(). These are then left out of telemechanics.
        QSet<QString> handledByPolls;
        {
            db::Query q(&m_session);
            q.setSql(QStringLiteral("SELECT TMA FROM C_POINTS_PARAMETERS"));
            q.execute();
            for (int row = 1; !q.eof(); q.next(), ++row) {
                if (row % 1000 == 0)
                    checkStop();
                handledByPolls.insert(q.fieldAsString(0));
            }
        }
        // Must run before the union, since it refills m_polledSignals.
        readLinkStates();
        handledByPolls.unite(m_polledSignals);
        m_tmSignals.clear();
        {
            db::Query q(&m_session);
            q.setSql(QStringLiteral("SELECT TMA, CP, KIND, F_WRITING, F_HOUR FROM MAIN ORDER BY TMA"));
            q.execute();
            for (int row = 1; !q.eof(); q.next(), ++row) {
                if (row % 1000 == 0)
                    checkStop();
                const QString tma = q.fieldAsString(0);
                const QString cp = q.fieldAsString(1);
                // Keeps only signals of substations that have links of this server and are not
                // written by polling.
                if (!cps.contains(cp) || handledByPolls.contains(tma))
                    continue;
                const int kind = int(q.fieldAsInteger(2));
                const sig::SignalClass c = sig::classOfSignal(tma, kind);
                // Counter, plain and unknown classes are not refreshed. Every other class is
                // handed to refreshSignal().
                if (c == sig::SignalClass::Counter || c == sig::SignalClass::Plain || c == sig::SignalClass::Unknown)
                    continue;
                // Each of the two flags is true only for the exact text T; any other text, null
                // included, gives false.
                m_tmSignals << TmSignal{tma, cp, kind, q.fieldAsString(3) == QLatin1String("T"),
                                        q.fieldAsString(4) == QLatin1String("T")};
            }
        }
        // QHash::insert replaces an existing key, so when a TMA occurs twice, its last row read
        // wins.
        auto loadPairs = [&](const QString &sql, QHash<QString, QString> &into) {
            into.clear();
            db::Query q(&m_session);
            q.setSql(sql);
            q.execute();
            for (; !q.eof(); q.next())
                into.insert(q.fieldAsString(0), q.fieldAsString(1));
        };
        loadPairs(QStringLiteral("SELECT TMA, I_TMA FROM INTEGRAL_TMA"), m_integralSource);
        loadPairs(QStringLiteral("SELECT TMA, A_TMA FROM AVERAGE_TMA"), m_averageSource);
        loadPairs(QStringLiteral("SELECT TMA, D_TMA FROM DIFFERENC_TMA"), m_diffSource);
        // The formulas are keyed by balance code, and refreshSignal() looks them up under the
        // signal's TMA.
        loadPairs(QStringLiteral("SELECT BAL_CODE, FORMULA FROM BAL_FORM"), m_formula);
        {
            m_averageDepth.clear();
            db::Query q(&m_session);
            q.setSql(QStringLiteral("SELECT TMA, DEPTH FROM AVERAGE_TMA"));
            q.execute();
            for (; !q.eof(); q.next())
                m_averageDepth.insert(q.fieldAsString(0), qMax(1, int(q.fieldAsInteger(1))));
        }
        // The polling cursors survive a re-read, but are wrapped to 0 when the lists have shrunk
        // below them.
        if (m_nextLink >= m_links.size())
            m_nextLink = 0;
        m_linkData.clear();
        // Default throttles are due at once, so the next step reads link states and hand input
        // again.
        m_linkStatesRead = m_handRead = Throttle();
        if (m_nextSignal >= m_tmSignals.size())
            m_nextSignal = 0;
        ++m_stats.configurationReads;
        // The archive tables of the backfill days, oldest first, so that
        // their numbers follow the dates.
        if (!m_archiveStart.isValid()) {
            // Done once per simulator. With backfillDays 3 on the 10th, tables are ensured for the
            // 7th through the 10th. With 0, only today's table is ensured.
            m_archiveStart = QDate::currentDate().addDays(-m_options.backfillDays);
            for (QDate d = m_archiveStart; d <= QDate::currentDate(); d = d.addDays(1)) {
                checkStop();
                // Creating a table may commit inside this unit, so a later failure in the unit no
                // longer undoes it.
                archiveTable(d, true);
            }
        }
        log(QStringLiteral("configuration of server %1: %2 device link(s) at %3 substation(s), %4 telemechanics signal(s)")
                .arg(server)
                .arg(m_links.size())
                .arg(cps.size())
                .arg(m_tmSignals.size()));
    });
}

// ---------------------------------------------------------------- liveness

void PollingSimulator::stampLiveness()
{
    // With liveness off, nothing is written and nothing is counted.
    if (!m_options.liveness)
        return;
    // The UPDATE has no WHERE clause and stamps every row, and a row is inserted only when the
    // table is empty.
    guarded(QStringLiteral("liveness"), [&] {
        // One row: the client reads the first one.
        if (exec(m_session, QStringLiteral("UPDATE C_ON_LINE SET LAST_TIME = SYSDATE")) == 0)
            exec(m_session, QStringLiteral("INSERT INTO C_ON_LINE (LAST_TIME) VALUES (SYSDATE)"));
        // Counts stamps, whether the row was updated or inserted.
        ++m_stats.livenessStamps;
    });
}

// ---------------------------------------------------------------- notifications

QStringList PollingSimulator::consumeNotifications()
{
    QStringList words;
    QString text;
    // The notification row is found by the server number as text.
    const QString gate = QString::number(m_options.serverNumber);
    const bool ok = guarded(QStringLiteral("notifications"), [&] {
        // No row and a null value both give an empty text, which ends the unit with nothing to do.
        text = scalar(m_session, QStringLiteral("SELECT RETURN_ FROM ON_LINE WHERE GATE_ID = :GATE"), {{"GATE", gate}})
                   .toString();
        if (text.isEmpty())
            return;
        // Cut off exactly what was read: words appended meanwhile stay.
        const int cut = exec(m_session,
                             QStringLiteral("UPDATE ON_LINE SET RETURN_ = SUBSTR(RETURN_, :LEN_ + 1)\n"
                                            " WHERE GATE_ID = :GATE AND SUBSTR(RETURN_, 1, :LEN_) = :OLD_"),
                             {{"LEN_", qint64(text.size())}, {"GATE", gate}, {"OLD_", text}});
        // Zero rows changed means the row no longer starts with the text read, so none of it is
        // processed here.
        if (cut == 0)
            text.clear();   // somebody else took them
    });
    if (!ok || text.isEmpty())
        return words;
    bool reread = false;
    // Words are comma-separated, trimmed and upper-cased. For example, " refr,Refr,,x" gives REFR,
    // REFR and X: three notifications counted, one re-read, and X logged as ignored.
    for (const QString &w : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString word = w.trimmed().toUpper();
        if (word.isEmpty())
            continue;
        ++m_stats.notifications;
        words << word;
        if (word == QLatin1String("REFR")) {
            if (!reread)
                log(QStringLiteral("notification REFR: re-reading the configuration"));
            reread = true;
        } else {
            log(QStringLiteral("notification %1: not a command of this server, ignored").arg(word));
        }
    }
    // Several REFR read at once: one new reading serves them all.
    if (reread)
        loadConfiguration();
    return words;
}

// ---------------------------------------------------------------- direct requests

int PollingSimulator::takeDirectRequests(const QDateTime &now)
{
    int taken = 0;
    guarded(QStringLiteral("direct requests"), [&] {
        // Runs once per simulator. Rows of this server left as taken (-2) go back to waiting (-1)
        // and are committed at once, before new rows are read.
        if (!m_requeued) {
            // requests a previous run left unfinished wait again
            exec(m_session, QStringLiteral("UPDATE C_LIVE_RAW SET ERROR_ = -1 WHERE ERROR_ = -2 AND ID_SRV_PPD = :SRV"),
                 {{"SRV", m_options.serverNumber}});
            commit();
            m_requeued = true;
        }
        // All waiting rows are read first and then claimed one by one, each with its own commit. A
        // failure on one row therefore leaves the earlier claims in place.
        struct Row { qint64 id, idCount, idCommander; QString command; QDateTime work; };
        QList<Row> rows;
        {
            db::Query q(&m_session);
            prepare(q,
                    QStringLiteral("SELECT ID_LIVE_RAW, ID_COUNT, ID_COMMANDER, COMMANDA, PAR_DATE_TIME FROM C_LIVE_RAW\n"
                                   " WHERE ERROR_ = -1 AND ID_SRV_PPD = :SRV ORDER BY ID_LIVE_RAW"),
                    {{"SRV", m_options.serverNumber}});
            q.execute();
            // A null PAR_DATE_TIME gives an invalid work date, which is passed on as is to
            // controllerResult().
            for (; !q.eof(); q.next())
                rows << Row{q.fieldAsInteger(0), q.fieldAsInteger(1), q.fieldAsInteger(2), q.fieldAsString(3),
                            q.fieldIsNull(4) ? QDateTime() : q.fieldAsDate(4)};
        }
        for (const Row &r : rows) {
            // A negative planned value refuses the request at once, with that value as its final
            // state. Zero and positive values mark it taken (-2) for answerFor(), which returns a
            // positive value as the code. For example, -3 answers at once with -3, while 5 is
            // taken and later answered with 5.
            const int planned = plannedLiveFailure(r.idCount);
            const int state = planned < 0 ? planned : -2;
            // Only a row still waiting: one the client deleted is not brought back.
            const int changed = exec(m_session,
                                     QStringLiteral("UPDATE C_LIVE_RAW SET ERROR_ = :STATE\n"
                                                    " WHERE ID_LIVE_RAW = :ID AND ERROR_ = -1"),
                                     {{"STATE", state}, {"ID", r.id}});
            // Each claim is committed on its own, so the client sees it even if a later row fails.
            commit();
            // Zero rows changed means the client removed or changed the row in between, so it is
            // neither counted nor queued.
            if (changed == 0)
                continue;
            ++m_stats.requestsTaken;
            ++taken;
            if (state == -2) {
                // The request becomes due executionMs after now, and finishDirectRequests()
                // answers it on its first call at or after that time.
                m_pending << Pending{r.id, r.idCount, r.idCommander, r.command, r.work,
                                     now.addMSecs(m_options.executionMs)};
                log(QStringLiteral("request %1: \"%2\" for device %3 taken").arg(r.id).arg(r.command).arg(r.idCount));
            } else {
                ++m_stats.requestsAnswered;
                log(QStringLiteral("request %1: refused with %2").arg(r.id).arg(state));
            }
        }
    });
    return taken;
}

QString PollingSimulator::answerFor(const Pending &p, const QDateTime &now, int *code)
{
    *code = 0;
    // The device version decides how the command is answered. With no device, the answer is code 4
    // and empty text.
    const QVariant version = scalar(m_session, QStringLiteral("SELECT ID_COUNT_TYPE FROM C_COUNTS WHERE ID_COUNT = :ID"),
                                    {{"ID", p.idCount}});
    if (!version.isValid() || version.isNull()) {
        *code = 4;   // no such device: it does not answer
        return QString();
    }
    // A positive planned failure is returned as the code, with no answer text.
    if (const int planned = plannedLiveFailure(p.idCount); planned > 0) {
        *code = planned;
        return QString();
    }
    // Only the commands of the device's own version are known to it.
    const QVariant known = scalar(m_session,
                                  QStringLiteral("SELECT ID_COMMANDER FROM C_COMMANDER\n"
                                                 " WHERE ID_COMMANDER = :CMD AND ID_COUNT_TYPE = :VER"),
                                  {{"CMD", p.idCommander}, {"VER", version.toInt()}});
    // A command whose ID_COMMANDER is not listed for the device's version gets code 10.
    if (!known.isValid() || known.isNull()) {
        *code = 10;
        return QString();
    }
    const QString command = p.command.trimmed();
    // Version 7 devices are answered by controllerResult(). Its second argument is the low byte of
    // the device id, so device 0x1234 passes 0x34, that is 52.
    if (version.toInt() == 7) {
        const LiveResult r = controllerResult(p.idCount, int(p.idCount & 0xFF), command, now, p.workDate);
        *code = r.code;
        return r.answer;
    }
    // These are the device's parameters over all its links, ordered by parameter id. Commands 1, 2
    // and 3 and the formula lookup below all draw on them.
    struct Param { QString name, tma; int kind; };
    QList<Param> params;
    {
        db::Query q(&m_session);
        prepare(q,
                QStringLiteral("SELECT C_COUNT_ALL_PARAMETERS.LITTLE_NAME, C_POINTS_PARAMETERS.TMA, C_COUNT_ALL_PARAMETERS.KIND\n"
                               "  FROM C_POINTS_COUNTS, C_POINTS_PARAMETERS, C_COUNT_ALL_PARAMETERS\n"
                               " WHERE C_POINTS_COUNTS.ID_COUNT = :ID\n"
                               "   AND C_POINTS_COUNTS.ID_PC = C_POINTS_PARAMETERS.ID_PC\n"
                               "   AND C_POINTS_PARAMETERS.ID_PARAMETERS = C_COUNT_ALL_PARAMETERS.ID\n"
                               " ORDER BY C_POINTS_PARAMETERS.ID_PARAMETERS"),
                {{"ID", p.idCount}});
        q.execute();
        for (; !q.eof(); q.next())
            params << Param{q.fieldAsString(0), q.fieldAsString(1), int(q.fieldAsInteger(2))};
    }
    QList<PlainItem> items;
    // The command is chosen by its first character after trimming. An empty command matches none
    // of the three and goes to the formula lookup.
    const QChar first = command.isEmpty() ? QChar() : command.at(0);
    // Current values: kind 195 gives the current hour's energy with three decimals, kind 150 is
    // skipped, and every other kind gives a measured value with two decimals.
    if (first == u'1') {
        for (const Param &par : params) {
            if (par.kind == 195)
                items << PlainItem{par.name, now, QString::number(hourlyEnergy(par.tma, hourFloor(now)), 'f', 3)};
            else if (par.kind != 150)
                items << PlainItem{par.name, now, QString::number(measuredValue(par.tma, par.kind, now), 'f', 2)};
        }
        // A device with no suitable parameter still answers, with a single STATE item.
        if (items.isEmpty())
            items << PlainItem{QStringLiteral("STATE"), now, QStringLiteral("1")};
        return plainAnswer(items);
    }
    // Hourly energy over the last days. Other kinds are not included in this answer.
    if (first == u'2') {
        // Only the command text goes to commandDayCount() here; the journal command also passes
        // 50.
        const int days = commandDayCount(command);
        const QDateTime last = hourFloor(now);
        // With one day at 14:20, last is 14:00, so the hours run from 15:00 yesterday through
        // 14:00 today: 24 hours.
        for (QDateTime h = last.addDays(-days).addSecs(3600); h <= last; h = h.addSecs(3600))
            for (const Param &par : params)
                if (par.kind == 195)
                    items << PlainItem{par.name, h, QString::number(hourlyEnergy(par.tma, h), 'f', 3)};
        // The answer is built by plainAnswerFitting() with 4000 as its limit, the same length
        // finishDirectRequests() cuts answers to.
        return plainAnswerFitting(items, 4000);
    }
    // Journal events come only from parameters named ACTION. With none of them, the answer is a
    // single ACTION item of 0.
    if (first == u'3') {
        const int days = commandDayCount(command, 50);
        for (const Param &par : params) {
            if (par.name != QLatin1String("ACTION"))
                continue;
            // Covers today and the days-1 days before it. For example, with days 3 on the 10th,
            // that is the 8th through the 10th.
            for (QDate d = now.date().addDays(1 - days); d <= now.date(); d = d.addDays(1)) {
                const QList<int> codes = journalEventCodes(par.tma, d);
                for (int i = 0; i < codes.size(); ++i) {
                    // The event times follow the same rule as in pollLink(): event 0 at 03:00,
                    // event 1 at 10:13, event 2 at 17:26.
                    const QDateTime when(d, QTime(3 + i * 7, (i * 13) % 60));
                    // Events later than now are left out of the answer.
                    if (when <= now)
                        items << PlainItem{par.name, when, QString::number(codes.at(i))};
                }
            }
        }
        if (items.isEmpty())
            items << PlainItem{QStringLiteral("ACTION"), now, QStringLiteral("0")};
        return plainAnswerFitting(items, 4000);
    }
    // Any other command: the parameters its formulas name, in their order.
    QStringList formulaParams;
    {
        // The command's parameters are read from its formulas, in N_ID order. Blank names are
        // dropped.
        db::Query q(&m_session);
        prepare(q,
                QStringLiteral("SELECT PARMETER FROM C_COM_FORMULA WHERE IDCOMMAND = :CMD AND ID_COUNT_TYPE = :VER\n"
                               " ORDER BY N_ID"),
                {{"CMD", p.idCommander}, {"VER", version.toInt()}});
        q.execute();
        for (; !q.eof(); q.next())
            if (!q.fieldAsString(0).trimmed().isEmpty())
                formulaParams << q.fieldAsString(0).trimmed();
    }
    // Each name takes the value of the device parameter of the same name, computed as for command
    // 1.
    for (const QString &name : std::as_const(formulaParams)) {
        QString value;
        for (const Param &par : params) {
            if (par.name != name)
                continue;
            value = par.kind == 195 ? QString::number(hourlyEnergy(par.tma, hourFloor(now)), 'f', 3)
                                    : QString::number(measuredValue(par.tma, par.kind, now), 'f', 2);
            break;
        }
        // A name with no parameter gets a measured value under a made-up TMA of C, the device id
        // and the name. For example, device 12 and name UA give C12UA.
        if (value.isEmpty())
            value = QString::number(measuredValue(QStringLiteral("C%1%2").arg(p.idCount).arg(name), 101, now), 'f', 2);
        items << PlainItem{name, now, value};
    }
    // No formula rows for the command means code 10 and an empty answer.
    if (!items.isEmpty())
        return plainAnswer(items);
    *code = 10;   // not a command this server knows
    return QString();
}

int PollingSimulator::finishDirectRequests(const QDateTime &now)
{
    int finished = 0;
    // The index moves on only when a request is kept, because removeAt() shifts the next one into
    // place.
    for (int i = 0; i < m_pending.size();) {
        const Pending p = m_pending.at(i);
        // A request that is not due yet stays queued for a later call.
        if (p.due > now) {
            ++i;
            continue;
        }
        // The request leaves the queue before it is answered. When its unit fails, it is not
        // queued again, and its row stays taken until a new simulator puts it back to waiting.
        m_pending.removeAt(i);
        guarded(QStringLiteral("direct request %1").arg(p.id), [&] {
            int code = 0;
            const QString answer = answerFor(p, now, &code);
            // The answer is written only while the row is still taken (-2). A row the client
            // removed or changed is left alone.
            const int changed = exec(m_session,
                                     QStringLiteral("UPDATE C_LIVE_RAW SET ERROR_ = :CODE, PAR_VALUE = :ANSWER\n"
                                                    " WHERE ID_LIVE_RAW = :ID AND ERROR_ = -2"),
                                     {{"CODE", code}, {"ANSWER", answer.left(4000)}, {"ID", p.id}});
            // A request whose row was gone still counts as finished, but as lost rather than
            // answered.
            ++finished;
            if (changed == 0) {
                ++m_stats.requestsLost;
                log(QStringLiteral("request %1: withdrawn by the client, answer dropped").arg(p.id));
            } else {
                ++m_stats.requestsAnswered;
                log(QStringLiteral("request %1: answered with %2 (%3 characters)").arg(p.id).arg(code).arg(answer.size()));
            }
        });
    }
    return finished;
}

// ---------------------------------------------------------------- results of exchanges

QString PollingSimulator::archiveTable(const QDate &day, bool create)
{
    // Returns the archive table for a day, from the cache or from BASES. Otherwise, when create is
    // true, a numbered table is created and registered. guarded() clears the cache on rollback.
    if (const auto it = m_archiveTables.constFind(day); it != m_archiveTables.constEnd())
        return it.value();
    const QDateTime begin(day, QTime(0, 0));
    // The day is looked up by its noon, so a range that ends at midnight matches exactly one day.
    // For example, [10th 00:00, 11th 00:00) contains the 10th at 12:00 but not the 11th.
    const QDateTime noon(day, QTime(12, 0));
    const QVariant found = scalar(m_session,
                                  QStringLiteral("SELECT BASE_NUMBER FROM BASES WHERE DATE_BEG <= :D AND DATE_END > :D "
                                                 "ORDER BY BASE_NUMBER"),
                                  {{"D", noon}});
    // When ranges overlap, the lowest BASE_NUMBER wins, because of the ORDER BY.
    if (found.isValid() && !found.isNull()) {
        const QString name = schema::archiveTableName(found.toInt());
        m_archiveTables.insert(day, name);
        return name;
    }
    // Without create, a day with no table gives an empty name, and writeSample() then skips the
    // sample.
    if (!create)
        return QString();
    // Another server may be adding the same day: take the write lock first
    // (a write starts the transaction; a server with row locks needs the
    // table locked until the commit), then look again and number the table.
    // Creating a table commits (and so gives the lock up): after it the
    // numbering starts again under the lock, with the table in place.
    int number = 0;
    // Each round takes the lock, looks again, and then numbers and creates a table. It loops again
    // after creating, so the new table is checked under a fresh lock.
    for (int round = 0;; ++round) {
        // On any backend other than postgres, an UPDATE that changes no rows is issued in place of
        // the lock.
        if (m_session.backendName() == QLatin1String("postgres"))
            exec(m_session, QStringLiteral("LOCK TABLE BASES IN EXCLUSIVE MODE"));
        else
            exec(m_session, QStringLiteral("UPDATE BASES SET BASE_NUMBER = BASE_NUMBER WHERE 1 = 0"));
        const QVariant again = scalar(m_session,
                                      QStringLiteral("SELECT BASE_NUMBER FROM BASES WHERE DATE_BEG <= :D AND DATE_END > :D "
                                                     "ORDER BY BASE_NUMBER"),
                                      {{"D", noon}});
        if (again.isValid() && !again.isNull()) {
            const QString name = schema::archiveTableName(again.toInt());
            m_archiveTables.insert(day, name);
            return name;
        }
        // The next number is one above the highest, or 1 when BASES is empty.
        number = scalar(m_session, QStringLiteral("SELECT NVL(MAX(BASE_NUMBER), 0) + 1 N FROM BASES")).toInt();
        // Numbers stop at 999. The 1000th table reuses the number with the earliest DATE_BEG.
        if (number > 999) {
            // every number used: the oldest table takes the new day
            number = scalar(m_session, QStringLiteral("SELECT BASE_NUMBER FROM BASES ORDER BY DATE_BEG, BASE_NUMBER")).toInt();
            // The reused table is emptied, and its BASES row deleted, before the new day is
            // registered. The whole cache is dropped, since one of its days named this table.
            exec(m_session, QStringLiteral("DELETE FROM ") + schema::archiveTableName(number));
            exec(m_session, QStringLiteral("DELETE FROM BASES WHERE BASE_NUMBER = :N"), {{"N", number}});
            m_archiveTables.clear();
            break;
        }
        // A SELECT that matches no rows only tests whether the table exists; an error means it
        // does not. An existing table with no BASES row is taken over as it is.
        bool exists = true;
        try {
            db::Query probe(&m_session);
            probe.setSql(QStringLiteral("SELECT COUNT(*) N FROM ") + schema::archiveTableName(number) +
                         QStringLiteral(" WHERE 1=0"));
            probe.execute();
        } catch (const db::DbError &) {
            exists = false;
        }
        if (exists)
            break;
        // Up to 20 creation attempts are made. The 21st round fails the unit when the table is
        // still missing.
        if (round >= 20)
            throw db::DbError(QStringLiteral("archive table %1 cannot be created").arg(schema::archiveTableName(number)));
        // Every statement that makes up the table is run in order.
        try {
            for (const QString &ddl : schema::archiveTableStatements(number))
                exec(m_session, ddl);
        } catch (const db::DbError &e) {
            // This one code is passed over, and the loop looks again under the lock. Any other
            // error fails the unit.
            if (e.code != 955)   // another server made it meanwhile
                throw;
        }
    }
    // The new table covers exactly one day, from midnight to the next midnight.
    exec(m_session, QStringLiteral("INSERT INTO BASES (BASE_NUMBER, DATE_BEG, DATE_END) VALUES (:N, :B, :E)"),
         {{"N", number}, {"B", begin}, {"E", begin.addDays(1)}});
    const QString name = schema::archiveTableName(number);
    log(QStringLiteral("archive table %1 for %2").arg(name, day.toString(QStringLiteral("dd.MM.yyyy"))));
    m_archiveTables.insert(day, name);
    return name;
}

void PollingSimulator::writeSample(const QString &tma, const QDateTime &when, double value, int quality)
{
    // Samples before the first backfill day, and any sample before loadConfiguration() set that
    // day, are not written.
    if (!m_archiveStart.isValid() || when.date() < m_archiveStart)
        return;
    // May create the day's table, so a sample at a day's first minute can add a table on the spot.
    const QString table = archiveTable(when.date(), true);
    if (table.isEmpty())
        return;
    // the archive keeps what the signal showed: its hand value while on hand input
    if (!m_hand.isEmpty()) {
        // Mode 1 writes the signal's current SOFT_VAL instead. The other hand modes use
        // handValue() when it gives one; otherwise the device's value stays.
        if (handMode(tma) == 1)
            value = currentOfSignal(tma).value_or(value);
        else if (const std::optional<double> hand = handValue(tma, when))
            value = *hand;
    }
    // The first table seen gets slot SlotCount, the second SlotCount + 1, and so on. Each table
    // thus keeps its own cached insert.
    auto slot = m_sampleSlots.constFind(table);
    if (slot == m_sampleSlots.cend())
        slot = m_sampleSlots.insert(table, SlotCount + int(m_sampleSlots.size()));
    // The SQL is built once per table and reused, so run() finds the same text and only sets the
    // values again.
    QString &sql = m_sampleSql[table];
    if (sql.isEmpty())
        sql = QStringLiteral("INSERT INTO ") + table
              + QStringLiteral(" (TMA, PAR_DATE_TIME, PAR_VALUE, QUALITY) VALUES (:TMA, :DT, :V, :Q)");
    run(slot.value(), sql, {{"TMA", tma}, {"DT", when}, {"V", value}, {"Q", quality}});
    ++m_stats.archiveRows;
}

void PollingSimulator::writeStatement(const QString &tma, const QDateTime &hour, double value, const QSet<qint64> *stored)
{
    // A signal on hand input goes into the statement with its hand value.
    const int mode = handMode(tma);
    // Mode 1 writes the current SOFT_VAL. Modes 2 and 4 write their hand value when there is one.
    // F_HAND records the mode, which is 0 off hand input.
    if (mode == 1)
        value = currentOfSignal(tma).value_or(value);
    else if (const std::optional<double> hand = handValue(tma, hour))
        value = *hand;
    // Only where the statement has no row for the hour: a row entered or
    // recomputed by hand stays.
    if (stored) {
        // With a set read beforehand, an hour already present is skipped without asking the
        // database.
        if (stored->contains(hourKey(hour)))
            return;
        // Plain inserts are used here, since the set already ruled out every hour stored before
        // this run.
        m_stats.statementRows += run(StatementRowNew,
                                     QStringLiteral("INSERT INTO HOUR_REP (TMA, PAR_DATE_TIME, PAR_VALUE, QUALITY, F_HAND)\n"
                                                    "VALUES (:TMA, :DT, :V, 0, :HAND)"),
                                     {{"TMA", tma}, {"DT", hour}, {"V", value}, {"HAND", mode}});
        return;
    }
    // Without a set, each insert checks for the hour itself. Only rows actually inserted are
    // counted.
    const int n = run(StatementRow,
                       QStringLiteral("INSERT INTO HOUR_REP (TMA, PAR_DATE_TIME, PAR_VALUE, QUALITY, F_HAND)\n"
                                      "SELECT :TMA, :DT, :V, 0, :HAND FROM DUAL\n"
                                      " WHERE NOT EXISTS (SELECT 1 FROM HOUR_REP WHERE TMA = :TMA AND PAR_DATE_TIME = :DT)"),
                       {{"TMA", tma}, {"DT", hour}, {"V", value}, {"HAND", mode}});
    m_stats.statementRows += n;
}

void PollingSimulator::readHandModes()
{
    // Rebuilt from scratch on every reading, so a signal taken off hand input loses its entry.
    m_hand.clear();
    db::Query q(&m_session);
    prepare(q, QStringLiteral("SELECT TMA, F_HAND FROM MAIN WHERE F_HAND IN (1, 2, 4)"), {});
    // Only modes 1, 2 and 4 are kept. Each starts with just its mode; the graph and the source are
    // filled in below when present.
    for (q.execute(); !q.eof(); q.next())
        m_hand.insert(q.fieldAsString(0).trimmed(), Hand{int(q.fieldAsInteger(1)), 0, {}, 1});
    q.close();
    // With no signal on hand input, the graph and source tables are not read at all.
    if (m_hand.isEmpty())
        return;
    prepare(q, QStringLiteral("SELECT TMA, ID FROM HAND_GRAPH_TMA"), {});
    for (q.execute(); !q.eof(); q.next()) {
        const auto it = m_hand.find(q.fieldAsString(0).trimmed());
        // Rows for signals not on hand input are ignored, and a null graph id keeps the entry's
        // starting value.
        if (it != m_hand.end() && !q.fieldIsNull(1))
            it->graphId = int(q.fieldAsInteger(1));
    }
    q.close();
    prepare(q, QStringLiteral("SELECT TMA_TO, TMA_FROM, SIGNAL FROM HAND_ALTER"), {});
    for (q.execute(); !q.eof(); q.next()) {
        const auto it = m_hand.find(q.fieldAsString(0).trimmed());
        if (it == m_hand.end() || q.fieldIsNull(1))
            continue;
        it->source = q.fieldAsString(1).trimmed();
        // Only the exact text "-" makes the sign negative; anything else gives +1.
        it->sign = q.fieldAsString(2).trimmed() == QLatin1String("-") ? -1.0 : 1.0;
    }
}

int PollingSimulator::handMode(const QString &tma) const
{
    const auto it = m_hand.constFind(tma);
    return it == m_hand.cend() ? 0 : it->mode;
}

double PollingSimulator::handGraphValue(int graphId, const QDateTime &when)
{
    // The catalogue keeps the graphs' names; their shapes are the
    // simulator's own: a working day for odd ids, a day off for even ones,
    // per hour, linear in between.
    static const double workday[24] = {55, 50, 48, 47, 48, 55, 70, 85, 95, 100, 98, 96,
                                       92, 94, 96, 95, 93, 95, 98, 96, 88, 78, 68, 60};
    static const double dayOff[24] = {50, 47, 45, 44, 44, 46, 50, 56, 62, 66, 68, 68,
                                      66, 64, 63, 63, 65, 70, 76, 78, 74, 68, 60, 54};
    // An odd graph id takes the first curve and an even one the second. An id of 0 never gets
    // here, because handValue() checks it.
    const double *curve = graphId % 2 ? workday : dayOff;
    // The fraction of the hour drives the interpolation. For example, 09:30 gives hours 9.5, so h
    // is 9 and f is 0.5.
    const double hours = when.time().msecsSinceStartOfDay() / 3600000.0;
    const int h = int(hours) % 24;
    const double f = hours - int(hours);
    // Interpolates linearly between this hour and the next. On the first curve at 09:30, that is
    // 100 + (98 − 100) × 0.5 = 99; at 23:30 it blends toward hour 0.
    return curve[h] + (curve[(h + 1) % 24] - curve[h]) * f;
}

std::optional<double> PollingSimulator::handValue(const QString &tma, const QDateTime &when)
{
    const auto it = m_hand.constFind(tma);
    if (it == m_hand.cend())
        return std::nullopt;
    // Mode 1 falls to the default and gives no value here. Callers handle it themselves, by taking
    // the signal's current value.
    switch (it->mode) {
    case 2:
        // A graph-mode signal with no graph id gives no value, so its device value is kept.
        return it->graphId ? std::optional<double>(handGraphValue(it->graphId, when)) : std::nullopt;
    // Mode 4 follows another signal's current value times the sign. It gives nothing without a
    // source or without a value for it.
    case 4: {
        if (it->source.isEmpty())
            return std::nullopt;
        const std::optional<double> v = currentOfSignal(it->source);
        return v ? std::optional<double>(it->sign * *v) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

void PollingSimulator::writeHourly(const QString &tma, int kind, double factor, const QDateTime &from,
                                   const QDateTime &to, double *lastValue, QDateTime *lastHour)
{
    // Never over a stored value: a value entered by hand stays. For more
    // than a few hours (a backfill) the hours already stored are read
    // first, once for the readings and once for the statement; that holds
    // where the first write locks the database until the commit. Otherwise
    // every row looks for itself.
    const QDateTime first = hourFloor(from).addSecs(3600);
    // Set only for the bulk path: the hours already present in readings and in the statement.
    std::optional<QSet<qint64>> storedReadings, storedStatement;
    // The bulk read is used only on sqlite, when the range holds at least three hours. For
    // example, from 13:20 to 17:00, first is 14:00 and secsTo gives exactly 10800, so it
    // qualifies.
    if (first.secsTo(to) >= 3 * 3600 && m_session.backendName() == QLatin1String("sqlite")) {
        storedReadings = storedHours(HoursStored,
                                     QStringLiteral("SELECT PAR_DATE_TIME FROM C_HOUR_RAW\n"
                                                    " WHERE TMA = :TMA AND PAR_DATE_TIME >= :A AND PAR_DATE_TIME <= :B"),
                                     tma, first, to);
        storedStatement = storedHours(StatementHoursStored,
                                      QStringLiteral("SELECT PAR_DATE_TIME FROM HOUR_REP\n"
                                                     " WHERE TMA = :TMA AND PAR_DATE_TIME >= :A AND PAR_DATE_TIME <= :B"),
                                      tma, first, to);
    }
    // Writes every whole hour after from, through to. From 13:20 to 17:00, that is 14:00, 15:00,
    // 16:00 and 17:00.
    for (QDateTime local = first; local <= to; local = local.addSecs(3600)) {
        // The same date and time without a zone: every use below takes its
        // fields, and those of a local time are converted at every call.
        const QDateTime h(local.date(), local.time(), Qt::UTC);
        // Kind 195 is computed as hourly energy and any other kind as a measured value. Both are
        // raw values, before the factor.
        const double value = kind == 195 ? hourlyEnergy(tma, h) : measuredValue(tma, kind, h);
        // Bulk path: the sets tell which hours to insert. The statement set is passed on, so
        // writeStatement() also skips the hours it holds.
        if (storedReadings) {
            // The reading row keeps the raw value and its factor apart. The statement and the
            // archive get their product.
            if (!storedReadings->contains(hourKey(h)))
                m_stats.hourValues += run(HourValueNew,
                                          QStringLiteral("INSERT INTO C_HOUR_RAW (TMA, PAR_VALUE, FACTOR, PAR_DATE_TIME)\n"
                                                         "VALUES (:TMA, :V, :F, :DT)"),
                                          {{"TMA", tma}, {"V", value}, {"F", factor}, {"DT", h}});
            // Each hour is visited once, so the sets need no update after an insert.
            writeStatement(tma, h, value * factor, &*storedStatement);
            writeSample(tma, h, value * factor, 0);
            *lastValue = value;
            *lastHour = local;
            continue;
        }
        // Row-by-row path: the insert itself checks whether the hour exists.
        const int n = run(HourValue,
                           QStringLiteral("INSERT INTO C_HOUR_RAW (TMA, PAR_VALUE, FACTOR, PAR_DATE_TIME)\n"
                                          "SELECT :TMA, :V, :F, :DT FROM DUAL\n"
                                          " WHERE NOT EXISTS (SELECT 1 FROM C_HOUR_RAW WHERE TMA = :TMA AND PAR_DATE_TIME = :DT)"),
                           {{"TMA", tma}, {"V", value}, {"F", factor}, {"DT", h}});
        m_stats.hourValues += n;
        writeStatement(tma, h, value * factor);
        writeSample(tma, h, value * factor, 0);
        *lastValue = value;
        *lastHour = local;
    }
}

void PollingSimulator::updateSignal(const QString &tma, double value, const QDateTime &when, int quality)
{
    // A signal on hand input never gets the device value as SOFT_VAL.
    if (const int mode = handMode(tma)) {
        // On hand input the device's value is kept as the hardware value only.
        const std::optional<double> hand = handValue(tma, when);
        // Mode 1, or a hand mode with no hand value, updates only HARD_VAL and QUALITY. SOFT_VAL
        // and HARD_DATE_TIME stay as they were.
        if (mode == 1 || !hand) {
            m_stats.signalUpdates += run(SignalHard, QStringLiteral("UPDATE MAIN SET HARD_VAL = :V, QUALITY = :Q WHERE TMA = :TMA"),
                                          {{"V", value}, {"Q", quality}, {"TMA", tma}});
            return;
        }
        // Modes 2 and 4 with a value: the hand value goes to SOFT_VAL, and the device value to
        // HARD_VAL.
        m_stats.signalUpdates += run(SignalHand,
                                      QStringLiteral("UPDATE MAIN SET SOFT_VAL = :S, HARD_VAL = :V, HARD_DATE_TIME = :DT,"
                                                     " QUALITY = :Q WHERE TMA = :TMA"),
                                      {{"S", *hand}, {"V", value}, {"DT", when}, {"Q", quality}, {"TMA", tma}});
        return;
    }
    // Off hand input, both values get the device's reading. The count stays 0 when MAIN has no row
    // for the TMA.
    m_stats.signalUpdates += run(SignalValue,
                                  QStringLiteral("UPDATE MAIN SET SOFT_VAL = :V, HARD_VAL = :V, HARD_DATE_TIME = :DT,"
                                                 " QUALITY = :Q WHERE TMA = :TMA"),
                                  {{"V", value}, {"DT", when}, {"Q", quality}, {"TMA", tma}});
}

std::optional<double> PollingSimulator::currentOfSignal(const QString &tma)
{
    return currentOf(m_session, tma);
}

PollingSimulator::LinkData PollingSimulator::linkData(int index)
{
    // A hit is handed out and removed, so each link's data is used once per prefetch.
    if (const auto it = m_linkData.find(index); it != m_linkData.end()) {
        LinkData data = std::move(it.value());
        m_linkData.erase(it);
        return data;
    }
    // The links are in the order of ID_PC: the parameters and factors of a
    // run of them come with one reading each (other servers' links in the
    // range are read and left).
    m_linkData.clear();
    // The run covers m_readAhead links from index, cut at the list's end. For example, with a
    // read-ahead of 8 at index 5 of 20 links, it covers 5 to 12.
    const int last = qMin(int(m_links.size()) - 1, index + qMax(0, m_readAhead - 1));
    // Several links may share an ID_PC; each of them gets that ID_PC's parameters.
    QHash<qint64, QList<int>> indexesOfPc;
    for (int i = index; i <= last; ++i) {
        indexesOfPc[m_links.at(i).idPc] << i;
        m_linkData.insert(i, LinkData{});
    }
    // Links are in ID_PC order, so one BETWEEN over the run's first and last ID_PC covers all of
    // it.
    const qint64 from = m_links.at(index).idPc;
    const qint64 to = m_links.at(last).idPc;
    // Each parameter with the value of the factor it is multiplied by.
    db::Query q(&m_session);
    prepare(q,
            QStringLiteral("SELECT C_POINTS_PARAMETERS.ID_PC, C_POINTS_PARAMETERS.ID_PARAMETERS, C_POINTS_PARAMETERS.TMA,\n"
                           "       C_POINTS_PARAMETERS.PAR_DATE_TIME, C_POINTS_PARAMETERS.F_WRITE_RAW,\n"
                           "       C_COUNT_ALL_PARAMETERS.KIND, C_COUNT_ALL_PARAMETERS.LITTLE_NAME,\n"
                           "       (SELECT C_FACTORS.VALUE_ FROM C_FACTORS\n"
                           "         WHERE C_FACTORS.ID_PC = C_POINTS_PARAMETERS.ID_PC\n"
                           "           AND C_FACTORS.ID_FACTOR = C_COUNT_ALL_PARAMETERS.ID_FACTOR) FACTOR_VALUE\n"
                           "  FROM C_POINTS_PARAMETERS, C_COUNT_ALL_PARAMETERS\n"
                           " WHERE C_POINTS_PARAMETERS.ID_PC BETWEEN :A AND :B\n"
                           "   AND C_POINTS_PARAMETERS.ID_PARAMETERS = C_COUNT_ALL_PARAMETERS.ID\n"
                           " ORDER BY C_POINTS_PARAMETERS.ID_PC, C_POINTS_PARAMETERS.ID_PARAMETERS"),
            {{"A", qMin(from, to)}, {"B", qMax(from, to)}});
    q.execute();
    for (; !q.eof(); q.next()) {
        const auto it = indexesOfPc.constFind(q.fieldAsInteger(0));
        if (it == indexesOfPc.cend())
            continue;
        // A missing last time stays invalid, and pollLink() then starts from the backfill. A
        // missing factor counts as 1.
        const Param p{q.fieldAsInteger(1),
                      q.fieldAsString(2),
                      q.fieldIsNull(3) ? QDateTime() : q.fieldAsDate(3),
                      q.fieldAsString(4) == QLatin1String("T"),
                      int(q.fieldAsInteger(5)),
                      q.fieldAsString(6),
                      q.fieldIsNull(7) ? 1.0 : q.fieldAsFloat(7)};
        // Every link in the run with this ID_PC receives the parameter. Rows for ID_PCs of other
        // servers in the range are dropped above.
        for (int i : it.value())
            m_linkData[i].params << p;
    }
    q.close();
    // Always hits now, because every index in the run was inserted, even those with no parameters.
    return linkData(index);
}

void PollingSimulator::pollLink(int index, const QDateTime &now)
{
    const Link &link = m_links.at(index);
    // The result code depends on the link and on an exchange counter that grows by one at each
    // call.
    const int code = pollResultCode(link.idPc, link.idCount, ++m_exchange);
    // The first write takes the database's write lock: what is read below
    // cannot change before the commit.
    run(ExchangeRow,
        QStringLiteral("INSERT INTO C_POINTS_STAT (ID_PC, PAR_DATE_TIME, QUALITY, NAME_COMMAND) VALUES (:PC, :DT, :Q, :CMD)"),
        {{"PC", link.idPc}, {"DT", now}, {"Q", code}, {"CMD", link.commandName.left(60)}});
    ++m_stats.exchanges;
    const QString linkTma = m_linkTmaOfPc.value(link.idPc);
    // The link's own signal shows 1 after an answer and 0 otherwise.
    if (!linkTma.isEmpty())
        updateSignal(linkTma, code == 0 ? 1 : 0, now, 0);
    // A polling point's channel signal is set to 1 at its first answer in a pass.
    // closeChannelRound() sets the channels that got none to 0.
    if (code == 0 && !m_channelAnswered.contains(link.idQuestionPoint)) {
        m_channelAnswered.insert(link.idQuestionPoint);
        const QString channel = m_channelTma.value(link.idQuestionPoint);
        if (!channel.isEmpty())
            updateSignal(channel, 1, now, 0);
    }
    // The exchange time of the link moves only when the device answered.
    if (code == 0)
        run(ExchangeTime, QStringLiteral("UPDATE C_POINTS_COUNTS SET PAR_DATE_TIME_C = :DT WHERE ID_PC = :PC"),
            {{"DT", now}, {"PC", link.idPc}});

    // Read after the first write, so the data comes from inside the locked transaction.
    const LinkData data = linkData(index);
    const QList<Param> &params = data.params;
    // Derived once per step, because every link of the step is given the same now.
    if (m_timesOf != now) {   // the same for every link of a step
        m_timesOf = now;
        m_backfillFrom = now.addDays(-m_options.backfillDays);
        m_oldest = now.addDays(-m_options.maxRereadDays);
        m_nextHour = hourFloor(now).addSecs(3600);
    }
    const QDateTime &backfill = m_backfillFrom;
    const QDateTime &oldest = m_oldest;
    QHash<QString, double> delivered;   // LITTLE_NAME -> the value read now
    for (const Param &p : params) {
        if (p.tma.isEmpty())
            continue;
        // Without an answer, each parameter's signal only gets quality 8. No hours, samples or
        // cells are written.
        if (code != 0) {
            // no answer: the value stays, its quality says why
            m_stats.signalUpdates += run(SignalNoAnswer, QStringLiteral("UPDATE MAIN SET QUALITY = 8 WHERE TMA = :TMA"),
                                         {{"TMA", p.tma}});
            continue;
        }
        const double factor = p.factor;
        // Reading starts from the parameter's last time, or from the backfill start when it has
        // none. In both cases it never starts before now minus maxRereadDays.
        QDateTime from = p.last.isValid() ? p.last : backfill;
        if (from < oldest)
            from = oldest;
        double value = 0;
        QDateTime lastHour;
        // The journal parameter is read only when its raw flag is set. Its events go to the
        // readings, but not to the statement or the archive.
        if (p.name == QLatin1String("ACTION")) {
            if (!p.raw)
                continue;
            for (QDate d = from.date(); d <= now.date(); d = d.addDays(1)) {
                const QList<int> codes = journalEventCodes(p.tma, d);
                for (int i = 0; i < codes.size(); ++i) {
                    const QDateTime when(d, QTime(3 + i * 7, (i * 13) % 60));
                    // Only events after the last one read and not after now are written, so the
                    // same event is never read twice.
                    if (when <= from || when > now)
                        continue;
                    m_stats.hourValues += run(
                        JournalValue,
                        QStringLiteral("INSERT INTO C_HOUR_RAW (TMA, PAR_VALUE, FACTOR, PAR_DATE_TIME)\n"
                                       "SELECT :TMA, :V, 1, :DT FROM DUAL\n"
                                       " WHERE NOT EXISTS (SELECT 1 FROM C_HOUR_RAW WHERE TMA = :TMA AND PAR_DATE_TIME = :DT)"),
                        {{"TMA", p.tma}, {"V", codes.at(i)}, {"DT", when}});
                    value = codes.at(i);
                    lastHour = when;
                }
            }
            // The parameter's time moves to its last event. Unlike the hourly path, this update is
            // made without checking its previous time.
            if (lastHour.isValid()) {
                run(JournalMoved,
                    QStringLiteral("UPDATE C_POINTS_PARAMETERS SET PAR_DATE_TIME = :DT, RAW_VALUE = :V\n"
                                   " WHERE ID_PC = :PC AND ID_PARAMETERS = :P"),
                    {{"DT", lastHour}, {"V", value}, {"PC", link.idPc}, {"P", p.id}});
                updateSignal(p.tma, value, lastHour, 0);
            }
            continue;
        }
        if (p.raw) {
            // A day at a time, each day with the hour it reached, so that a
            // batch can be committed between two days: a long backfill
            // neither holds its locks long nor keeps the server from
            // answering or stopping. The hour moves on only from where this
            // exchange found it: a client that moved it back meanwhile has
            // the hours read again at the next exchange.
            QDateTime reached = p.last;
            // Each round covers at most a day. For example, from the 10th at 13:20, batchTo is the
            // 11th at 13:00, and writeHourly() writes the 10th at 14:00 through the 11th at 13:00.
            for (QDateTime batchFrom = from;;) {
                // The next round starts at batchTo, whose hour was just written, so no hour is
                // written twice.
                const QDateTime batchTo = qMin(hourFloor(batchFrom).addDays(1), now);
                QDateTime batchLast;
                writeHourly(p.tma, p.kind, factor, batchFrom, batchTo, &value, &batchLast);
                if (batchLast.isValid()) {
                    // The time moves only while it still holds the value this exchange read, or is
                    // still null on a first read.
                    const int moved =
                        reached.isValid()
                            ? run(ParameterMoved,
                                  QStringLiteral("UPDATE C_POINTS_PARAMETERS SET PAR_DATE_TIME = :DT, RAW_VALUE = :V\n"
                                                 " WHERE ID_PC = :PC AND ID_PARAMETERS = :P AND PAR_DATE_TIME = :PREV"),
                                  {{"DT", batchLast}, {"V", value}, {"PC", link.idPc}, {"P", p.id}, {"PREV", reached}})
                            : run(ParameterFirst,
                                  QStringLiteral("UPDATE C_POINTS_PARAMETERS SET PAR_DATE_TIME = :DT, RAW_VALUE = :V\n"
                                                 " WHERE ID_PC = :PC AND ID_PARAMETERS = :P AND PAR_DATE_TIME IS NULL"),
                                  {{"DT", batchLast}, {"V", value}, {"PC", link.idPc}, {"P", p.id}});
                    // Zero rows changed means the client set another time. The backfill of this
                    // parameter stops, and its hours are read again at the next exchange.
                    if (moved == 0)
                        break;
                    // reached follows each moved time, so the next day's update checks against it.
                    reached = lastHour = batchLast;
                }
                // Reaching now ends the parameter's backfill.
                if (batchTo >= now)
                    break;
                batchFrom = batchTo;
                // Between two days the batch may be committed, which serves requests and can end
                // the unit with Stop.
                maybeBatchDone();
            }
        }
        // Kind 195 shows the energy of the coming hour, and any other kind the value measured now.
        // Either is multiplied by the factor.
        const double current = p.kind == 195 ? hourlyEnergy(p.tma, m_nextHour)
                                             : measuredValue(p.tma, p.kind, now);
        updateSignal(p.tma, current * factor, now, 0);
        writeSample(p.tma, now, current * factor, 0);
        // Per name, the first parameter's value is kept, for writeCells().
        if (!delivered.contains(p.name))
            delivered.insert(p.name, current * factor);
    }
    // Cells are written only after an answer, from the values just delivered.
    if (code == 0)
        writeCells(link, delivered, now);
}

void PollingSimulator::readLinkStates()
{
    // Every map is rebuilt from scratch, so bindings and signals that were removed disappear.
    m_linkTmaOfPc.clear();
    m_channelTma.clear();
    m_bindings.clear();
    m_bindingsOfCount.clear();
    m_polledSignals.clear();
    {
        db::Query q(&m_session);
        // Trimmed TMAs that come out empty are skipped, like nulls.
        q.setSql(QStringLiteral("SELECT ID_PC, TMA FROM C_POINTS_COUNTS WHERE TMA IS NOT NULL"));
        q.execute();
        for (; !q.eof(); q.next()) {
            const QString tma = q.fieldAsString(1).trimmed();
            if (tma.isEmpty())
                continue;
            m_linkTmaOfPc.insert(q.fieldAsInteger(0), tma);
            m_polledSignals.insert(tma);
        }
    }
    {
        db::Query q(&m_session);
        // Channel signals are keyed by polling point and count as written by polling.
        q.setSql(QStringLiteral("SELECT ID_QUESTION_POINT, TMA FROM C_QUESTION_POINT WHERE TMA IS NOT NULL"));
        q.execute();
        for (; !q.eof(); q.next()) {
            const QString tma = q.fieldAsString(1).trimmed();
            if (tma.isEmpty())
                continue;
            m_channelTma.insert(q.fieldAsInteger(0), tma);
            m_polledSignals.insert(tma);
        }
    }
    {
        db::Query q(&m_session);
        q.setSql(QStringLiteral("SELECT ID_COUNT, ID_COMMANDER, H_TMA, PAR_DATE_TIME, INTERVALSEC, COMPLEXITY\n"
                                "  FROM C_HARD_COUNTS_COMMANDER WHERE H_TMA IS NOT NULL"));
        q.execute();
        for (; !q.eof(); q.next()) {
            // The index is recorded before the append, so it equals the binding's position in
            // m_bindings.
            m_bindingsOfCount[q.fieldAsInteger(0)] << int(m_bindings.size());
            // Cell addresses are trimmed and upper-cased, so bindings differing only in case share
            // one key.
            m_bindings << CellBinding{q.fieldAsInteger(0), q.fieldAsInteger(1), q.fieldAsString(2).trimmed().toUpper(),
                                      q.fieldIsNull(3) ? QDateTime() : q.fieldAsDate(3), int(q.fieldAsInteger(4)),
                                      int(q.fieldAsInteger(5))};
        }
    }
    // The signals of the bound cells: looked up again only when the cells change.
    QStringList cells;
    for (const CellBinding &b : std::as_const(m_bindings))
        cells << b.cell;
    cells.sort();
    cells.removeDuplicates();
    // The sorted, deduplicated cell list is compared with the last one, and the HARD_TMA lookups
    // run again only when it changed.
    if (cells != m_boundCells) {
        m_boundCells = cells;
        m_cellSignals.clear();
        db::Query q(&m_session);
        for (const QString &cell : std::as_const(cells)) {
            // The address as typed may use either case.
            prepare(q, QStringLiteral("SELECT TMA FROM HARD_TMA WHERE H_TMA IN (:A, :B)"),
                    {{"A", cell}, {"B", cell.toLower()}});
            // Each cell is matched in its upper-case form and in lower case, and all signals found
            // are collected.
            q.execute();
            for (; !q.eof(); q.next())
                m_cellSignals[cell] << q.fieldAsString(0);
            q.close();
        }
    }
    // Cell signals are added to the polled set even when the lookups were skipped.
    for (const QStringList &tmas : std::as_const(m_cellSignals))
        for (const QString &tma : tmas)
            m_polledSignals.insert(tma);
}

void PollingSimulator::writeCells(const Link &link, const QHash<QString, double> &delivered, const QDateTime &now)
{
    // Devices without bindings write no cells.
    const auto of = m_bindingsOfCount.constFind(link.idCount);
    if (of == m_bindingsOfCount.cend())
        return;
    for (int index : of.value()) {
        const CellBinding &b = m_bindings.at(index);
        // A binding with a start time later than now is skipped.
        if (b.from.isValid() && b.from > now)
            continue;
        // Throttling is tracked per device, command and cell.
        const QString key = QStringLiteral("%1/%2/%3").arg(b.idCount).arg(b.idCommander).arg(b.cell);
        const QDateTime last = m_cellWritten.value(key);
        // For example, with an interval of 300, a last write at 10:00:00 and now at 10:04:59, 299
        // seconds have passed, so the cell is skipped. A negative interval counts as 0.
        if (last.isValid() && last.secsTo(now) < qMax(0, b.intervalSec))
            continue;
        // A cell with no signal found in HARD_TMA is skipped.
        const QStringList cells = m_cellSignals.value(b.cell);
        if (cells.isEmpty())
            continue;
        // The parameters the command delivers, in the order of its formulas.
        QList<double> values;
        {
            db::Query q(&m_session);
            prepare(q,
                    QStringLiteral("SELECT PARMETER FROM C_COM_FORMULA WHERE IDCOMMAND = :CMD AND ID_COUNT_TYPE = :VER\n"
                                   " ORDER BY N_ID"),
                    {{"CMD", b.idCommander}, {"VER", link.version}});
            q.execute();
            // Only formula names the exchange delivered contribute, taken in N_ID order.
            for (; !q.eof(); q.next()) {
                const auto it = delivered.constFind(q.fieldAsString(0));
                if (it != delivered.constEnd())
                    values << it.value();
            }
        }
        // With no match, the first value of the delivered hash is taken. QHash iteration has no
        // fixed order, so which value that is is not set.
        if (values.isEmpty() && !delivered.isEmpty())
            values << delivered.constBegin().value();
        if (values.isEmpty())
            continue;
        double value = values.first();
        // Complexity 1 sums all matched values. Any other complexity takes the first value.
        if (b.complexity == 1) {
            value = 0;
            for (double v : std::as_const(values))
                value += v;
        }
        // Every signal mapped to the cell gets the same value.
        for (const QString &tma : cells) {
            updateSignal(tma, value, now, 0);
            ++m_cellUpdates;
        }
        // The time is stored only after a write, so a skipped binding keeps its last time.
        m_cellWritten.insert(key, now);
    }
}

void PollingSimulator::closeChannelRound(const QDateTime &now)
{
    // Polling points none of whose devices answered in the pass.
    QSet<qint64> polled;
    // Only polling points with at least one link of this server are considered.
    for (const Link &l : std::as_const(m_links))
        polled.insert(l.idQuestionPoint);
    // A channel whose point got no answer in the pass is set to 0.
    for (auto it = m_channelTma.cbegin(); it != m_channelTma.cend(); ++it)
        if (polled.contains(it.key()) && !m_channelAnswered.contains(it.key()))
            updateSignal(it.value(), 0, now, 0);
    // Emptied for the next pass, so each pass sets its channels to 1 anew.
    m_channelAnswered.clear();
}

// For example, a reading at 10:00:00 that took 250 ms is due again from 10:00:02.5. A reading time
// later than now, as after a clock change, is due at once.
bool PollingSimulator::Throttle::due(const QDateTime &now) const
{
    // Quick readings are done at every step; a reading that takes long (the
    // link states of a million links, hand input in a MAIN of millions of
    // rows without its index) at most every ten times as long as it took.
    return !at.isValid() || ms < 100 || at > now || at.msecsTo(now) >= 10 * ms;
}

void PollingSimulator::readStepState(const QDateTime &now)
{
    // Throttle times are updated only after a successful read. A failed read stays due and is
    // tried again at the next step.
    auto read = [&](Throttle &t, const QString &what, auto &&work) {
        if (!t.due(now))
            return;
        QElapsedTimer took;
        took.start();
        // The time measured includes any reruns after conflicts.
        if (guarded(what, work)) {
            t.at = now;
            t.ms = took.elapsed();
        }
    };
    read(m_linkStatesRead, QStringLiteral("link states and bindings"), [&] { readLinkStates(); });
    read(m_handRead, QStringLiteral("hand input"), [&] { readHandModes(); });
}

int PollingSimulator::pollDevices(const QDateTime &now, int maxLinks)
{
    // With no links, neither the step state is read nor anything polled.
    if (m_links.isEmpty())
        return 0;
    QElapsedTimer budget;
    budget.start();
    // Hand modes and cell bindings are read before the first exchange of the step uses them.
    readStepState(now);
    // A step never polls more links than exist, so one step covers at most one pass.
    const int limit = qMin(maxLinks, int(m_links.size()));
    int done = 0;
    while (done < limit && !m_stopping) {
        // One batch: exchanges with the links in turn until it holds enough
        // rows or time (a long backfill commits inside it as well). After a
        // conflict it runs again from its first link.
        const int firstLink = m_nextLink, doneBefore = done, roundsBefore = m_pollRounds;
        // Kept so that a rerun after a conflict starts with the channels as they were before the
        // batch.
        const QSet<qint64> answeredBefore = m_channelAnswered;
        int current = firstLink;
        const bool ok = guarded(QStringLiteral("exchanges"), [&] {
            // What the links read comes from inside the batch's transaction,
            // as many links ahead as the last batch took.
            m_linkData.clear();
            // The next batch prefetches a quarter more than the last batch polled, no more than
            // remain, and within 8 to 512. For example, a last batch of 100 with 300 remaining
            // gives 125.
            m_readAhead = qBound(8, qMin(m_batchLinks + m_batchLinks / 4, limit - doneBefore), 512);
            // Every attempt, reruns included, starts from the same link, count and pass number.
            m_nextLink = firstLink;
            done = doneBefore;
            m_pollRounds = roundsBefore;
            m_channelAnswered = answeredBefore;
            while (done < limit) {
                // The cursor is wrapped at the start as well, for the case where the configuration
                // shrank the list.
                if (m_nextLink >= m_links.size())
                    m_nextLink = 0;
                current = m_nextLink++;
                pollLink(current, now);
                ++done;
                // A finished pass counts a round, closes the channel round and ends the batch.
                if (m_nextLink >= m_links.size()) {
                    m_nextLink = 0;
                    ++m_pollRounds;
                    closeChannelRound(now);
                    break;
                }
                // The batch also ends when it is full, or when the step's time budget is spent.
                if (batchFull() || budget.elapsed() >= m_options.stepBudgetMs)
                    break;
            }
        });
        // Remembered for the next batch's read-ahead.
        m_batchLinks = done - doneBefore;
        // On failure, the links up to and including the failed one count as done, and polling
        // resumes after it. For example, with 50 links, a batch that started at 10 and failed at
        // 13 adds (13 − 10 + 50) % 50 + 1 = 4.
        if (!ok) {
            if (m_stopping)
                break;
            // The exchange that failed is left for this pass; the others of
            // the batch not committed are made again at the next pass (their
            // hours stayed where they were).
            done = doneBefore + qMax(1, (current - firstLink + int(m_links.size())) % int(m_links.size()) + 1);
            // A skip past the end counts a pass but does not close the channel round.
            m_nextLink = current + 1;
            if (m_nextLink >= m_links.size()) {
                m_nextLink = 0;
                ++m_pollRounds;
            }
        }
        // A step ends with a pass: the next pass starts with a step of its own.
        if (m_pollRounds != roundsBefore || budget.elapsed() >= m_options.stepBudgetMs || !pause())
            break;
    }
    return done;
}

// ---------------------------------------------------------------- telemechanics

double PollingSimulator::currentValue(const QString &tma)
{
    // A signal with no value counts as 0, so integration and averaging can start from it.
    return currentOf(m_session, tma).value_or(0.0);
}

void PollingSimulator::refreshSignal(const TmSignal &s, const QDateTime &now)
{
    // The class decides both the value written now and whether the signal has a history (valueAt)
    // for past hours.
    const sig::SignalClass c = sig::classOfSignal(s.tma, s.kind);
    // Signals of a failing substation get the failure quality, except State signals.
    const bool failing = m_failingCps.contains(s.cp);
    const QDateTime previous = m_lastRefresh.value(s.tma);
    // The minutes since the last refresh drive integration. The first refresh gives 0.
    const double minutes = previous.isValid() ? previous.msecsTo(now) / 60000.0 : 0.0;
    int quality = failing ? 0x10 : 0;   // "Нет связи с КП"
    std::optional<double> value;
    std::function<double(const QDateTime &)> valueAt;
    switch (c) {
    case sig::SignalClass::Discrete: {
        const int state = telesignalState(s.tma, now);
        const std::optional<double> old = currentOf(m_session, s.tma);
        // A change of position against the shown value adds a journal row and one operation to the
        // counter. This is not done while failing, nor when there is no value yet.
        if (!failing && old && int(*old) != state) {
            // a change of position goes into the event journal and the operation counter
            exec(m_session,
                 QStringLiteral("INSERT INTO ACTION (TMA,PAR_VALUE,PAR_ACTION,PAR_COLOR,TABNUM,PAR_DATE_TIME)\n"
                                "VALUES (:TMA, :V, 1, :C, NULL, :DT)"),
                 {{"TMA", s.tma}, {"V", state}, {"C", state ? 1 : 0}, {"DT", now}});
            exec(m_session, QStringLiteral("UPDATE MAIN SET COUNT_ON_OFF = NVL(COUNT_ON_OFF, 0) + 1 WHERE TMA = :TMA"),
                 {{"TMA", s.tma}});
        }
        // While failing, the shown position stays when there is one.
        value = failing && old ? *old : state;
        // The lambda captures by reference and is used only within this call.
        valueAt = [&](const QDateTime &t) { return double(telesignalState(s.tma, t)); };
        break;
    }
    case sig::SignalClass::Measured:
    case sig::SignalClass::FixedArchive:
    case sig::SignalClass::Transformer:
        value = measuredValue(s.tma, s.kind, now);
        valueAt = [&](const QDateTime &t) { return measuredValue(s.tma, s.kind, t); };
        break;
    case sig::SignalClass::State:
        // A State signal shows 1, or 0 while failing, always with quality 0.
        value = failing ? 0 : 1;
        quality = 0;
        break;
    case sig::SignalClass::Differentiated: {
        const QString src = m_diffSource.value(s.tma);
        // The source's change over the last minute. A signal with no source shows 0.
        value = src.isEmpty() ? 0.0 : measuredValue(src, 101, now) - measuredValue(src, 101, now.addSecs(-60));
        break;
    }
    case sig::SignalClass::Integrated: {
        const QString src = m_integralSource.value(s.tma);
        // Adds the source's value times the hours since the last refresh. For example, a source of
        // 120 over 30 minutes adds 60. The first refresh adds nothing.
        value = currentValue(s.tma) + (src.isEmpty() ? 0.0 : currentValue(src) * minutes / 60.0);
        break;
    }
    case sig::SignalClass::Averaged: {
        const QString src = m_averageSource.value(s.tma);
        const double avg = currentValue(s.tma);
        const double x = src.isEmpty() ? avg : currentValue(src);
        // The value moves by a 1/depth share toward the source. With an average of 10, a source of
        // 20 and depth 4, it moves to 12.5. The first refresh takes the source's value.
        value = previous.isValid() ? avg + (x - avg) / m_averageDepth.value(s.tma, 1) : x;
        break;
    }
    case sig::SignalClass::Calculated: {
        const QString formula = m_formula.value(s.tma);
        QString error;
        bool missing = false;   // an operand without a value yet: nothing to compute, no error
        // Operands are read from the shown values of other signals.
        value = sig::evaluateFormula(
            formula,
            [&](const QString &tma) {
                const std::optional<double> v = currentOf(m_session, tma);
                missing = missing || !v;
                return v;
            },
            &error);
        // An operand without a value leaves the signal and its last refresh untouched, so the next
        // refresh counts as its first.
        if (!value && missing)
            return;
        // A failed evaluation flags the formula with its time, and no value is written.
        if (!value) {
            exec(m_session, QStringLiteral("UPDATE BAL_FORM SET ERROR_ = 'N', ERROR_DATE_TIME = :DT WHERE BAL_CODE = :TMA"),
                 {{"DT", now}, {"TMA", s.tma}});
            quality |= 0x2;
        }
        break;
    }
    default:
        // Other classes are neither written nor given a refresh time.
        return;
    }
    // Samples are written only for signals with the archive flag.
    if (value) {
        updateSignal(s.tma, *value, now, quality);
        if (s.archive)
            writeSample(s.tma, now, *value, quality);
    }
    // The hours since the last refresh (at the first one, the backfill days)
    // into the statement and, for measured values, the archive.
    // Values without a history of their own get the current hour only.
    QDateTime from = previous.isValid() ? previous
                     : valueAt           ? now.addDays(-m_options.backfillDays)
                                         : now.addSecs(-3600);
    // Hours are written only for signals with the hourly flag, and only when a history or a
    // current value exists.
    if (s.hourly && (valueAt || value)) {
        // Writes each whole hour after from through now. A first refresh of a signal with a
        // history reaches back the full backfill days.
        for (QDateTime h = hourFloor(from).addSecs(3600); h <= now; h = h.addSecs(3600)) {
            // One stop check per backfilled day, at its midnight hour.
            if (h.time().hour() == 0)
                checkStop();   // a day of the backfill done
            const double v = valueAt ? valueAt(h) : *value;
            writeStatement(s.tma, h, v);
            // Past hours go to the archive only at a signal's first refresh. Later samples come
            // from the current value above.
            if (valueAt && s.archive && !previous.isValid())
                writeSample(s.tma, h, v, 0);
        }
    }
    // Set only when the refresh got this far, so the next refresh starts its hours from now.
    m_lastRefresh.insert(s.tma, now);
}

int PollingSimulator::refreshTelemechanics(const QDateTime &now, int maxSignals)
{
    // With no telemechanics signals, the step state is not read.
    if (m_tmSignals.isEmpty())
        return 0;
    // Shares the throttled step state with pollDevices(). When that reading is still fresh,
    // nothing is read again.
    readStepState(now);
    QElapsedTimer budget;
    budget.start();
    int done = 0;
    // Several signals per transaction: each refresh is a few rows.
    // The first refresh of a signal writes the hours of the backfill days:
    // then a group ends early when the budget is spent.
    while (done < maxSignals && done < m_tmSignals.size()) {
        // A group rolled back is refreshed again from where it was: at once
        // after a conflict, else at the next pass.
        const int groupStart = m_nextSignal, doneBefore = done;
        // The refresh times before the group, an invalid time meaning none, so that a rollback can
        // undo them.
        QHash<QString, QDateTime> lastBefore;
        // Resets the cursor, the count and the refresh times to their state before the group.
        auto restore = [&] {
            m_nextSignal = groupStart;
            done = doneBefore;
            for (auto it = lastBefore.cbegin(); it != lastBefore.cend(); ++it) {
                if (it.value().isValid())
                    m_lastRefresh.insert(it.key(), it.value());
                else
                    m_lastRefresh.remove(it.key());
            }
        };
        const bool ok = guarded(QStringLiteral("telemechanics"), [&] {
            // Each attempt starts from the group's first signal and restores any refresh times an
            // earlier attempt changed.
            restore();
            // A group holds at most 10 signals, so one transaction stays a few dozen rows.
            for (int k = 0; k < 10 && done < maxSignals && done < m_tmSignals.size(); ++k) {
                if (m_nextSignal >= m_tmSignals.size())
                    m_nextSignal = 0;
                const TmSignal &signal = m_tmSignals.at(m_nextSignal++);
                // Signals written by polling are passed over, but still count toward the step.
                if (!m_polledSignals.contains(signal.tma)) {
                    if (!lastBefore.contains(signal.tma))
                        lastBefore.insert(signal.tma, m_lastRefresh.value(signal.tma));
                    refreshSignal(signal, now);
                }
                // Counted only after a refresh succeeds, so a failing signal is not counted by the
                // loop.
                ++done;
                if (budget.elapsed() >= m_options.stepBudgetMs)
                    break;
            }
        });
        // Reached after guarded() gave up, whether from errors or from repeated conflicts.
        if (!ok) {
            // The failed signal is skipped, and the refresh times of the group are rolled back, so
            // those signals write their hours again later. For example, with a group from 30
            // failing on 33, done counts 30 to 32 and the cursor moves on to 34.
            const int reached = done > doneBefore ? done : doneBefore + 1;
            const int next = m_nextSignal;
            restore();   // the signals keep their last refresh: their hours are written again
            done = reached;
            m_nextSignal = next;
        }
        // The step ends when its budget is spent, or when pause() reports a stop.
        if (budget.elapsed() >= m_options.stepBudgetMs || !pause())
            break;
    }
    return done;
}

} // namespace sim
