#pragma once
// The database session object: the main and the reserve session, the
// choice of the main server at start-up, and the process-wide flags that
// every query wrapper (app/notequery.h) obeys.

#include "platform/db/db.h"

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

// Process-wide session flags (single bytes, written without locks).
extern bool WriteEnabled;       // statements other than reads may run
extern bool FullAccess;         // WriteEnabled and the server's access level RO is 0
extern bool MirrorWrites;       // every write is repeated on BDatabase
extern int ClientMode;          // 2: the client works against the autonomous server, else 0
extern bool ReserveConfigured;  // vexu.ini [Mode] N_Server = 2

// A mode or access level that is not known (no row, no connection).
inline constexpr int ModeUnknown = -10;

// Settings file read at creation, in the application directory.
inline const QString SettingsFileName = QStringLiteral("vexu.ini");

// Built-in value of [Alias] PASSWORD_ (and [Alias_1] PASSWORD_): a scrambled
// password (app/scrambler.h), used when vexu.ini has no such key.
// Installations set their own value in vexu.ini. Never log the clear text.
extern const QString DefaultScrambledPassword;

// Result of reading the SRV row.
struct ServerModes {
    bool ok = false;
    int mainMode = ModeUnknown;
    int secondMode = ModeUnknown;
    int access = ModeUnknown;
};

// The first mirrored write that failed during this run. From then on
// the reserve server misses every write; the client keeps working on the
// main server.
struct MirrorDivergence {
    bool diverged = false;
    QDateTime time;          // local time of the failure
    QString server;          // logon database of the reserve session
    QString statement;       // the statement or routine that failed on the reserve
    QString error;           // the reserve's error text
    int unmirroredWrites = 0;// writes run on the main server only since then (the failed one included)
};

class TFOracleBase : public QObject {
    Q_OBJECT
public:
    // Reads vexu.ini in applicationDirectory (empty: the current
    // directory), logs on and decides the main server (OnCreateProc).
    // Publishes itself as FOracleBase. A malformed scrambled password is
    // shown through the prompt service and leaves Connected false.
    explicit TFOracleBase(const QString &applicationDirectory = {}, QObject *owner = nullptr);
    ~TFOracleBase() override;   // StopSession

    db::Session ADatabase;      // main session: every wrapper and window uses it
    db::Session BDatabase;      // reserve session: mirrored writes and checks only

    bool TwoServers = false;
    qint32 UserTabNum = 0;      // set by the login
    bool Connected = false;
    qint32 RefreshInterval = 3000;
    QStringList ServerModeNames;  // "Основной", "Резерв", "Автономный" for codes 0, 1, 2
    bool MainOk = false;
    bool ReserveOk = false;
    bool Busy = false;
    // ADatabase points at the server configured in [Alias_1] (after SwapServers).
    bool Swapped = false;

    QString applicationDirectory() const { return m_appDir; }
    QString settingsFilePath() const;

    void OnCreateProc();
    void ConfigureSession(db::Session &session, int number);   // throws EConvertError
    bool StartSession(bool twoServers);
    void StopSession();
    bool CheckServers();
    bool CheckReserve();
    bool SwapServers();
    ServerModes ReadServerModes(db::Session &session);
    void Commit();
    void Rollback();
    static void LogOffQuietly(db::Session &session);
    void SessionAfterLogOn(db::Session &session);
    static QString GetHostAddress();

    // Mirror divergence: recorded by the wrappers when a mirrored write
    // fails, kept here, written to the divergence log and announced once.
    const MirrorDivergence &mirrorDivergence() const { return m_divergence; }
    void NoteMirrorFailure(const QString &statement, const QString &error);
    void NoteUnmirroredWrite();
    QString divergenceLogPath() const;          // <application directory>/zolv-mirror.log
    QString divergenceText() const;             // empty while the servers agree

    // One line on the server in use and the write mode, for the status bar.
    QString statusText() const;

Q_SIGNALS:
    void mirrorFailed();

private:
    QString m_appDir;
    MirrorDivergence m_divergence;
};

// The session object of the running client (the last one created).
extern TFOracleBase *FOracleBase;
