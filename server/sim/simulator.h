#pragma once
// The simulated polling server: everything the client expects of the real
// one, done through the tables it shares with the client.
//
//   liveness        C_ON_LINE.LAST_TIME stamped with the database clock
//   notifications   words appended to ON_LINE.RETURN_ of its gate row
//                   (GATE_ID = its number) are read and cut off; "REFR"
//                   re-reads the configuration
//   direct requests C_LIVE_RAW rows with ERROR_ = -1 of its ID_SRV_PPD go to
//                   -2 while "executing", then get a final code and the
//                   answer in PAR_VALUE; every update checks that the row is
//                   still in the expected state, so a row the client deleted
//                   stays deleted
//   polling         one C_POINTS_STAT row per exchange, PAR_DATE_TIME_C of the
//                   link, hourly readings (C_HOUR_RAW) and meter journals of
//                   the link's parameters from their PAR_DATE_TIME on (moving
//                   it back makes the server read those hours again), the
//                   hourly statement (HOUR_REP), samples in the archive table
//                   of the day (BASES / BASE_nn, a new table each day), and
//                   the current values, qualities and times in MAIN
//   telemechanics   telesignals, measurements, link states, derived and
//                   calculated signals of its substations in MAIN
//
// Values already stored are never overwritten: an hourly value or a
// statement row is written only where none exists for that signal and hour,
// so a value entered by hand stays.
//
// Every step commits (or rolls back) before it returns; the steps are
// short so that the client never waits long for the database. The work of
// a step goes in batches of a bounded number of rows and a bounded time
// (several exchanges in one batch, or a part of one long backfill), each
// committed; between batches the step calls the work set with
// setBetweenBatches (the runner answers direct requests there) and ends at
// once when the stop check set with setStopCheck says so.

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace db { class Session; class Query; }

namespace sim {

struct Options {
    int serverNumber = 1;        // C_PORT.ID_SRV_PPD served, and the gate row of ON_LINE
    bool liveness = true;        // stamp C_ON_LINE
    int backfillDays = 3;        // readings, statement and archive reach this far back at the first exchange
    int maxRereadDays = 45;      // a PAR_DATE_TIME moved further back is read from this many days ago
    int executionMs = 800;       // a direct request stays at -2 this long
    int stepBudgetMs = 150;      // polling and telemechanics steps stop after this much work
    int batchRows = 4000;        // rows written between two commits of the exchanges (about)
    int batchMs = 60;            // ... and the longest time a batch holds the database
};

struct Stats {
    qint64 livenessStamps = 0;
    qint64 notifications = 0;
    qint64 configurationReads = 0;
    qint64 requestsTaken = 0;
    qint64 requestsAnswered = 0;
    qint64 requestsLost = 0;      // deleted by the client before the answer
    qint64 exchanges = 0;         // C_POINTS_STAT rows
    qint64 hourValues = 0;        // C_HOUR_RAW rows (readings and journal events)
    qint64 statementRows = 0;     // HOUR_REP rows
    qint64 archiveRows = 0;
    qint64 signalUpdates = 0;     // MAIN rows updated
    qint64 errors = 0;            // database errors met (each logged)
    qint64 conflictsRetried = 0;  // deadlocks and serialization failures whose unit ran again (each logged)
};

// A bind variable of the simulator's statements.
struct Bind {
    const char *name;
    QVariant value;
};

class PollingSimulator {
public:
    using Log = std::function<void(const QString &line)>;

    PollingSimulator(db::Session &session, const Options &options, Log log = {});
    ~PollingSimulator();

    const Options &options() const { return m_options; }
    const Stats &stats() const { return m_stats; }
    int deviceLinkCount() const { return int(m_links.size()); }
    int telemechanicsSignalCount() const { return int(m_tmSignals.size()); }
    // Complete passes over the device links (the first one carries the backfill).
    int pollRounds() const { return m_pollRounds; }

    // Asked between batches and while reading; once it returns true every
    // step ends at once (rolling back its open batch) and stopping() holds.
    void setStopCheck(std::function<bool()> stopRequested) { m_stopRequested = std::move(stopRequested); }
    // Done between two committed batches of a long step (never inside a
    // transaction); may call the steps for direct requests.
    void setBetweenBatches(std::function<void()> work) { m_betweenBatches = std::move(work); }
    bool stopping() const { return m_stopping; }
    // Cell values written for bindings.
    qint64 cellUpdates() const { return m_cellUpdates; }

    // Reads the configuration: the device links of the server's polling
    // points, the substations they belong to and their other signals.
    void loadConfiguration();

    // Each step runs its own short transactions and never throws: database
    // errors are counted, logged and rolled back.
    void stampLiveness();
    QStringList consumeNotifications();                 // the words acted on
    int takeDirectRequests(const QDateTime &now);       // -1 -> -2 (or a refusal)
    int finishDirectRequests(const QDateTime &now);     // due requests get their final code
    int pendingRequests() const { return int(m_pending.size()); }
    // Exchanges with up to maxLinks links in turn, in batches; ends early
    // when the step budget is spent or a pass over all links is complete.
    // The links done.
    int pollDevices(const QDateTime &now, int maxLinks);
    int refreshTelemechanics(const QDateTime &now, int maxSignals);

    // The archive table holding samples of the day; created (with its
    // BASES row) when missing and create is true. Empty when none.
    QString archiveTable(const QDate &day, bool create);

    // Hand input, as MAIN.F_HAND and its companion tables set it (read at
    // the start of every polling and telemechanics step): the value a
    // signal on hand input shows instead of the measured one. A constant
    // (1) keeps the SOFT_VAL the operator wrote; a graph (2) gives the
    // value of the catalogue graph at that time; an alternative
    // replacement (4) gives the replacing signal's current value with its
    // sign. The hardware value and the quality still follow the device.
    void readHandModes();
    int handMode(const QString &tma) const;
    // The value of graph id of the hand-input catalogue at a time of day.
    static double handGraphValue(int graphId, const QDateTime &when);

private:
    struct Link {
        qint64 idPc;
        qint64 idCount;
        qint64 idPoint;
        int version;
        QString linkTma;        // link-state signal of the device, may be empty
        QString commandName;    // shown in C_POINTS_STAT
        qint64 idQuestionPoint = 0;
    };
    struct CellBinding {
        qint64 idCount;
        qint64 idCommander;
        QString cell;           // H_TMA
        QDateTime from;
        int intervalSec;
        int complexity;
    };
    struct TmSignal {
        QString tma;
        QString cp;
        int kind;
        bool archive;
        bool hourly;
    };
    struct Pending {
        qint64 id;
        qint64 idCount;
        qint64 idCommander;
        QString command;
        QDateTime workDate;
        QDateTime due;
    };

    struct Stop {};   // thrown inside a step when the stop check says so

    template <typename F> bool guarded(const QString &what, F &&work);
    void log(const QString &line) const;
    void commit();
    // Throws Stop when the server is to stop (cheap: for reading loops).
    void checkStop();
    // After a committed batch: the work between batches, then checkStop().
    void batchDone();
    // Outside a transaction: the work between batches; false when stopping.
    bool pause();

    QString answerFor(const Pending &p, const QDateTime &now, int *code);
    void pollLink(int index, const QDateTime &now);
    void writeHourly(const QString &tma, int kind, double factor, const QDateTime &from, const QDateTime &to,
                     double *lastValue, QDateTime *lastHour);
    // stored: the hours of the signal the statement holds, read before
    // (nullptr: the row looks for itself)
    void writeStatement(const QString &tma, const QDateTime &hour, double value, const QSet<qint64> *stored = nullptr);
    void writeSample(const QString &tma, const QDateTime &when, double value, int quality);
    void updateSignal(const QString &tma, double value, const QDateTime &when, int quality);
    void refreshSignal(const TmSignal &s, const QDateTime &now);
    void readLinkStates();
    // The link states, bindings and hand modes, read at the start of the
    // steps; at most every few seconds when reading them takes long.
    void readStepState(const QDateTime &now);
    // Runs a statement of the exchanges with a query kept for it (prepared
    // once per session, rebound for every row); the rows it changed.
    int run(int slot, const QString &sql, std::initializer_list<Bind> binds);
    // The hours from..to (as hour numbers) a table holds for a signal.
    QSet<qint64> storedHours(int slot, const QString &sql, const QString &tma, const QDateTime &from, const QDateTime &to);
    // Commits the batch when it has enough rows or time (inside a long backfill).
    void maybeBatchDone();
    bool batchFull() const;
    struct Param {
        qint64 id;
        QString tma;
        QDateTime last;
        bool raw;
        int kind;
        QString name;
        double factor;   // the value of its factor (C_FACTORS), 1 without one
    };
    struct LinkData {
        QList<Param> params;
    };
    // The parameters of the link at index i of m_links with their
    // factors, read for a run of links at once.
    LinkData linkData(int index);
    void writeCells(const Link &link, const QHash<QString, double> &delivered, const QDateTime &now);
    void closeChannelRound(const QDateTime &now);
    double currentValue(const QString &tma);
    // The replacing value of a signal on hand input; nullopt for mode 1
    // (the stored constant stays) and for signals not on hand input.
    std::optional<double> handValue(const QString &tma, const QDateTime &when);
    std::optional<double> currentOfSignal(const QString &tma);

    struct Hand {
        int mode = 0;
        int graphId = 0;
        QString source;     // mode 4
        double sign = 1;
    };
    QHash<QString, Hand> m_hand;                   // signals on hand input

    db::Session &m_session;
    Options m_options;
    Log m_log;
    Stats m_stats;

    QList<Link> m_links;
    int m_nextLink = 0;
    QList<TmSignal> m_tmSignals;
    int m_nextSignal = 0;
    QHash<QString, QString> m_integralSource, m_averageSource, m_diffSource, m_formula;
    QHash<QString, int> m_averageDepth;
    QHash<QString, QDateTime> m_lastRefresh;
    QSet<QString> m_failingCps;            // substations whose controller does not answer
    QList<Pending> m_pending;
    QHash<qint64, QString> m_linkTmaOfPc;          // ID_PC -> link-state signal
    QHash<qint64, QString> m_channelTma;           // ID_QUESTION_POINT -> link-state signal
    QSet<qint64> m_channelAnswered;                // polling points with an answer in this pass
    QList<CellBinding> m_bindings;
    QHash<qint64, QList<int>> m_bindingsOfCount;   // ID_COUNT -> its bindings
    QHash<QString, QDateTime> m_cellWritten;       // binding -> last write
    QStringList m_boundCells;                      // H_TMA of the bindings, upper case, sorted
    QHash<QString, QStringList> m_cellSignals;     // bound cell -> signals with that physical address
    QSet<QString> m_polledSignals;                 // written by exchanges, not by telemechanics
    qint64 m_cellUpdates = 0;
    QHash<QDate, QString> m_archiveTables;
    QDate m_archiveStart;
    qint64 m_exchange = 0;
    bool m_requeued = false;
    int m_pollRounds = 0;
    std::function<bool()> m_stopRequested;
    std::function<void()> m_betweenBatches;
    bool m_stopping = false;
    qint64 m_batches = 0;   // batches committed by batchDone()
    bool m_inBetween = false;
    qint64 m_batchRows = 0;                        // rows written since the last commit
    QElapsedTimer m_batchTime;                     // since the last commit
    std::vector<std::unique_ptr<db::Query>> m_hot; // kept queries, by slot
    std::vector<QStringList> m_hotNames;           // their variables, in the order bound
    QHash<QString, int> m_sampleSlots;             // archive table -> its insert's slot
    QHash<QString, QString> m_sampleSql;           // archive table -> its insert
    QHash<int, LinkData> m_linkData;               // read ahead, by index in m_links
    int m_readAhead = 64;                          // links read at once
    int m_batchLinks = 64;                         // links in the last batch
    QDateTime m_timesOf;                           // the time of the exchanges the next three are for
    QDateTime m_backfillFrom, m_oldest, m_nextHour;
    struct Throttle {                              // a reading at the start of a step
        QDateTime at;                              // the last one (step clock)
        qint64 ms = 0;                             // how long it took
        bool due(const QDateTime &now) const;
    };
    Throttle m_linkStatesRead, m_handRead;
};

} // namespace sim
