#pragma once
// The demonstration installation: a deterministic, realistic set of
// organisations, substations, metering points, devices, signals,
// communications, tariffs and users, written into a database that holds
// the schema. Its size grows linearly with the scale: scale N gives 10*N
// substations with 100 metering points each and about 310 signals per
// substation (N = 100: 1,000 substations, 100,000 points, ~310,000 signals).
//
// Signal addresses (TMA) are allocated by the client's own rule: the class
// digit is the first character of NAME_KND.ID_TYPE of the signal's kind,
// then the second sign, the substation code and the lowest free serial
// (sig::lowestFreeNormalTma, falling back to sig::lowestFreeWideTma);
// channel and device link states take the forced sign "9" and the polling
// server's number as second sign.

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

namespace db { class Session; }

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

struct Options {
    int scale = 1;                        // 1 .. 100 (codes are three digits: at most 1,000 substations)
    QString password = DefaultPassword;   // of every demo user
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

// Fills the database and commits once at the end. Refuses (db::DbError,
// nothing written) a database whose NAME_CP already has rows, and a scale
// outside 1..100. On failure rolls back and rethrows.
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
