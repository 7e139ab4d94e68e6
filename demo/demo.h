#pragma once
// The demonstration installation: a deterministic, realistic set of
// organisations, substations, metering points, devices, signals,
// communications, tariffs and users, written into a database that holds
// the schema. Its size grows linearly with the scale: up to scale 100, scale
// N gives 10*N substations with 100 metering points each and about 310
// signals per substation (N = 100: 1,000 substations, 100,000 points,
// ~310,000 signals). Substation codes have three digits, so above 100 the
// 1,000 substations grow instead: N points each (N = 1,000: 1,000,000
// points, ~2,700,000 signals). The meters of a large substation are split
// into sections of 399 points, each section with its own second sign
// ("2", "3", ...), which leaves three serials of a prefix free; in every
// fiftieth substation the sections have 420 points, so their serials run
// out and the last signals of each section take the wide form.
//
// Signal addresses (TMA) are allocated by the client's own rule: the class
// digit is the first character of NAME_KND.ID_TYPE of the signal's kind,
// then the second sign, the substation code and the lowest free serial
// (sig::lowestFreeNormalTma, falling back to sig::lowestFreeWideTma);
// channel and device link states take the forced sign "9" and the polling
// server's number as second sign.

#include <QtCore/QList>
#include <QtCore/QVariant>
#include <QtCore/QPair>
#include <QtCore/QString>

#include "platform/db/db.h"

#include <functional>

namespace demo {

// Demo settings, documented in the README and printed by "zolvdb demo".
inline const QString DefaultAdminName = QStringLiteral("admin");
inline const QString DefaultPassword = QStringLiteral("demo");
// Second sign of generated addresses (the client's default LOGTMA2).
inline const QString SecondSign = QStringLiteral("2");

// Polling servers of the demo: substations whose index ends in 9 are
// polled by server 2, all others by server 1.
constexpr int MainServer = 1;
constexpr int SecondServer = 2;

constexpr int MaxScale = 1000;

// Receives every row the demo inserts, as well, for a comparison with
// another way of writing the same rows (zolvdb demo times raw SQLite with it).
class RowSink {
public:
    virtual ~RowSink() = default;
    // An insert statement with bind variables :COLUMN; returns its handle.
    virtual int prepare(const QString &sql, const QList<db::VarType> &types) = 0;
    virtual void row(int statement, const QVariantList &values) = 0;
    virtual void commit() = 0;
};

struct Progress {
    int substationsDone = 0;
    int substations = 0;
    qint64 rows = 0;
};

struct Options {
    int scale = 1;                        // 1 .. MaxScale (codes are three digits: at most 1,000 substations)
    QString password = DefaultPassword;   // of every demo user
    // Rows written between two commits (the substation being written is
    // always finished first); 0 = one transaction for the whole demo.
    qint64 batchRows = 0;
    std::function<void(const Progress &)> progress;   // after every substation
    RowSink *sink = nullptr;
};

struct Summary {
    QList<QPair<QString, qint64>> rows;   // table, rows written, in writing order
    qint64 totalRows = 0;
    qint64 substations = 0;
    qint64 points = 0;
    qint64 signalCount = 0;
    QString adminName;
    QString password;
};

// Fills the database, committing once at the end or after every batch of
// options.batchRows rows. Refuses (db::DbError, nothing written) a database
// whose NAME_CP already has rows, and a scale outside 1..MaxScale. On
// failure rolls back the current batch and rethrows (the batches committed
// before it stay).
Summary buildDemo(db::Session &session, const Options &options);

// The demo users: login name, full name, group, rights (USER_PROP codes)
// and whether the account is enabled.
struct DemoUser {
    int tabNum;
    QString name;
    QString allName;
    QString group;
    QList<int> rights;
    bool enabled;
};
const QList<DemoUser> &demoUsers();

} // namespace demo
