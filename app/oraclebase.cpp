/*
 * Keeps the client's pair of database sessions, ADatabase for work and BDatabase as reserve,
 * together with the global flags that gate writes and mirroring. The constructor reads the
 * settings file in the application directory, configures the sessions from its Alias sections and
 * calls StartSession. StartSession's CheckServers reads the SRV rows, may swap the two sessions'
 * logon details, and sets WriteEnabled, FullAccess and MirrorWrites. Commit and Rollback act on
 * both sessions. A reserve failure switches mirroring off, is appended to zolv-mirror.log and
 * shows in statusText.
 */
#include "app/oraclebase.h"

#include "app/appframe.h"
#include "app/erroraform.h"
#include "app/notequery.h"
#include "app/writeunit.h"
#include "app/scrambler.h"
#include "app/sessionuser.h"
#include "platform/ini/inifile.h"
#include "platform/ui/prompt.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTextStream>

#include <netdb.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

// StartSession and StopSession clear these; CheckServers sets the first three, and
// NoteMirrorFailure clears MirrorWrites.
bool WriteEnabled = false;
bool FullAccess = false;
bool MirrorWrites = false;
int ClientMode = 0;
bool ReserveConfigured = false;

TFOracleBase *FOracleBase = nullptr;

// Used when a section has no PASSWORD_ entry; it is descrambled like a stored entry.
const QString DefaultScrambledPassword = QStringLiteral("00596DDF996D7CFF8BB769");

namespace {
const QString kDefaultServer = QStringLiteral("SERVER_LIR");
const QString kDefaultUser = QStringLiteral("USER_LIR");
}

// An empty directory means the current one. An error from OnCreateProc, such as a password that
// cannot be descrambled, is shown and leaves the object with Connected false instead of
// propagating.
TFOracleBase::TFOracleBase(const QString &applicationDirectory, QObject *owner)
    : QObject(owner),
      m_appDir(applicationDirectory.isEmpty() ? QDir::currentPath() : QDir(applicationDirectory).absolutePath())
{
    setObjectName(QStringLiteral("FOracleBase"));
    // Set before OnCreateProc, because the TNoteQuery built in SessionAfterLogOn binds through
    // this pointer.
    FOracleBase = this;
    UserTabNum = 0;
    RefreshInterval = 3000;
    ServerModeNames = {QStringLiteral("Основной"), QStringLiteral("Резерв"), QStringLiteral("Автономный")};
    ADatabase.baseDirectory = m_appDir;
    BDatabase.baseDirectory = m_appDir;
    try {
        OnCreateProc();
    } catch (const EConvertError &e) {
        // A malformed scrambled password: the session is not started and
        // start-up goes on as with no server.
        Busy = false;
        Connected = false;
        ui::message(nullptr, AppTitle, e.message, ui::Icon::Error);
    } catch (const std::exception &e) {
        Busy = false;
        Connected = false;
        ui::message(nullptr, AppTitle, QString::fromLocal8Bit(e.what()), ui::Icon::Error);
    }
}

// Sessions are logged off first; a run whose mirror failed then ends its log with the count of
// writes that reached the main server only.
TFOracleBase::~TFOracleBase()
{
    StopSession();
    if (m_divergence.diverged) {
        QFile f(divergenceLogPath());
        if (f.open(QIODevice::Append | QIODevice::Text)) {
            QTextStream out(&f);
            out << QDateTime::currentDateTime().toString(Qt::ISODate) << "\tend of run: "
                << m_divergence.unmirroredWrites << " write(s) reached the main server only\n";
        }
    }
    if (FOracleBase == this)
        FOracleBase = nullptr;
}

QString TFOracleBase::settingsFilePath() const
{
    return QDir(m_appDir).filePath(SettingsFileName);
}

// N_Server 2 configures the reserve from Alias_1; any other value, default 1, leaves one server.
// C_Server 2 sets ClientMode 2, and any other value sets 0.
void TFOracleBase::OnCreateProc()
{
    ini::IniFile ini(settingsFilePath());
    ini.load();
    const int nServer = ini.readInteger(QStringLiteral("Mode"), QStringLiteral("N_Server"), 1);
    const int cServer = ini.readInteger(QStringLiteral("Mode"), QStringLiteral("C_Server"), 0);
    ReserveConfigured = (nServer == 2);
    ClientMode = (cServer == 2) ? 2 : 0;
    ConfigureSession(ADatabase, 0);
    if (ReserveConfigured)
        ConfigureSession(BDatabase, 1);
    StartSession(ReserveConfigured);
}

// Session 0 reads section Alias and session 1 reads Alias_1. Logging off first makes the new
// details take effect at the next logon; the file is reloaded on every call.
void TFOracleBase::ConfigureSession(db::Session &session, int number)
{
    LogOffQuietly(session);
    const QString section = number == 0 ? QStringLiteral("Alias") : QStringLiteral("Alias_") + QString::number(number);
    ini::IniFile ini(settingsFilePath());
    ini.load();
    session.logonDatabase = ini.readString(section, QStringLiteral("SERVER_NAME"), kDefaultServer);
    session.logonUser = ini.readString(section, QStringLiteral("USER_NAME"), kDefaultUser);
    session.logonPassword = DescramblePassword(ini.readString(section, QStringLiteral("PASSWORD_"), DefaultScrambledPassword));
}

void TFOracleBase::LogOffQuietly(db::Session &session)
{
    try {
        if (session.connected())
            session.logOff();
    } catch (...) {
    }
}

// Reads only the first SRV row; on any error the session is logged off and the fields keep their
// ServerModes defaults. ok is false when both modes are negative or MAIN is 2: MAIN 0 with SECOND
// 1 gives ok, MAIN 2 does not.
ServerModes TFOracleBase::ReadServerModes(db::Session &session)
{
    ServerModes m;
    try {
        db::Query q(&session);
        if (!session.connected())
            session.logOn();
        q.setSql(QStringLiteral("SELECT MAIN,SECOND,RO FROM SRV"));
        q.execute();
        if (!q.eof()) {
            m.mainMode = int(q.fieldAsInteger(QStringLiteral("MAIN")));
            m.secondMode = int(q.fieldAsInteger(QStringLiteral("SECOND")));
            m.access = int(q.fieldAsInteger(QStringLiteral("RO")));
        }
        q.close();
    } catch (...) {
        LogOffQuietly(session);
    }
    m.ok = !(m.mainMode < 0 && m.secondMode < 0) && m.mainMode != 2;
    return m;
}

// True when the reserve answers and its SRV table has at least one row; any error logs it off and
// gives false.
bool TFOracleBase::CheckReserve()
{
    try {
        db::Query q(&BDatabase);
        if (!BDatabase.connected())
            BDatabase.logOn();
        q.setSql(QStringLiteral("SELECT MAIN,SECOND FROM SRV"));
        q.execute();
        const bool any = !q.eof();
        q.close();
        return any;
    } catch (...) {
        LogOffQuietly(BDatabase);
        return false;
    }
}

// Exchanges the logon details, so ADatabase reaches the other server while queries stay bound to
// the same session objects. Swapped tracks this for statusText. Logon errors are swallowed, and
// the result is whether ADatabase is connected.
bool TFOracleBase::SwapServers()
{
    LogOffQuietly(ADatabase);
    // A reserve check would run on a worker; workers are not kept (nothing
    // wakes them during a run), so there is nothing to wait for here.
    LogOffQuietly(BDatabase);
    std::swap(ADatabase.logonDatabase, BDatabase.logonDatabase);
    std::swap(ADatabase.logonPassword, BDatabase.logonPassword);
    std::swap(ADatabase.logonUser, BDatabase.logonUser);
    Swapped = !Swapped;
    try {
        ADatabase.logOn();
    } catch (...) {
    }
    if (MirrorWrites) {
        try {
            BDatabase.logOn();
        } catch (...) {
        }
    }
    return ADatabase.connected();
}

// With one server, writes follow RO (0 or 1 allows them, 0 gives full access) and nothing is
// mirrored. In ClientMode 2, a MAIN other than 2 causes a swap and a reread, and the session works
// only when MAIN is 2. With two servers, ADatabase serves when M is 0; otherwise there is a swap
// when S is 0.
bool TFOracleBase::CheckServers()
{
    ServerModes sm = ReadServerModes(ADatabase);
    int M = sm.mainMode, S = sm.secondMode, R = sm.access;

    if (!TwoServers) {
        const bool result = ADatabase.connected();
        WriteEnabled = result && (R == 0 || R == 1);
        FullAccess = WriteEnabled && R == 0;
        MirrorWrites = false;
        return result;
    }

    if (ClientMode == 2) {
        if (M != 2 && SwapServers()) {
            sm = ReadServerModes(ADatabase);
            M = sm.mainMode;
            S = sm.secondMode;
            R = sm.access;
        }
        const bool result = (M == 2);
        WriteEnabled = result && (R == 0 || R == 1);
        MirrorWrites = false;
        FullAccess = WriteEnabled && R == 0;
        return result;
    }

    // The reserve's row supplies S from its MAIN and R from its RO; M is then set to ModeUnknown.
    if (!sm.ok) {
        // The reserve's row: its MAIN is its own mode, its SECOND ours.
        const ServerModes rs = ReadServerModes(BDatabase);
        S = rs.mainMode;
        M = rs.secondMode;
        R = rs.access;
        M = ModeUnknown;
        MirrorWrites = false;
    }

    bool result;
    if (M == 0)
        result = true;
    else if (S == 0)
        result = SwapServers();
    else
        result = false;

    // M 0, S 1, R 0 gives a working session with writes, full access and mirroring. M 1, S 0, R 1
    // swaps and, if that connects, allows writes without full access and mirrors. M 1, S 1 fails
    // with every flag off.
    WriteEnabled = result && (R == 0 || R == 1) && (M == 0 || S == 0);
    FullAccess = WriteEnabled && R == 0;
    MirrorWrites = WriteEnabled && (M == 1 || S == 1 || (M == 0 && S == 0));
    return result;
}

// All flags are cleared first, so a failed check leaves no writes allowed. A mirror chosen by
// CheckServers is kept only if CheckReserve confirms the reserve. The afterLogOn hook re-runs
// SessionAfterLogOn on every later logon of ADatabase, and it is also called once for the current
// connection.
bool TFOracleBase::StartSession(bool twoServers)
{
    Busy = true;
    MirrorWrites = WriteEnabled = FullAccess = false;
    Connected = ReserveOk = MainOk = false;
    TwoServers = twoServers;

    MainOk = CheckServers();
    if (MirrorWrites) {
        ReserveOk = CheckReserve();
        MirrorWrites = ReserveOk;
    }
    ADatabase.afterLogOn = [this](db::Session &s) { SessionAfterLogOn(s); };
    SessionAfterLogOn(ADatabase);
    // The session workers (re-running CheckServers / CheckReserve when
    // woken) are not kept: nothing wakes them during a run.
    Connected = MainOk;
    Busy = false;
    return MainOk;
}

void TFOracleBase::StopSession()
{
    Busy = true;
    MirrorWrites = WriteEnabled = FullAccess = false;
    Connected = MainOk = ReserveOk = false;
    ADatabase.afterLogOn = nullptr;
    LogOffQuietly(ADatabase);
    LogOffQuietly(BDatabase);
    Busy = false;
}

void TFOracleBase::Commit()
{
    // While a write unit is open, the commit waits for the whole action.
    if (!WriteEnabled || WriteUnitOpen())
        return;   // an open write unit commits when the whole action is done
    if (ADatabase.inTransaction())
        ADatabase.commit();
    // The main session has already committed, so a failing reserve commit is recorded as COMMIT
    // and the main's commit stands.
    if (MirrorWrites && BDatabase.inTransaction()) {
        try {
            BDatabase.commit();
        } catch (const db::DbError &e) {
            // The main server has committed; the reserve now lags behind.
            NoteMirrorFailure(QStringLiteral("COMMIT"), e.message);
        }
    }
}

void TFOracleBase::Rollback()
{
    // Called before the WriteEnabled test, so the write unit learns of every rollback.
    WriteUnitRolledBack();
    if (!WriteEnabled)
        return;
    if (ADatabase.inTransaction())
        ADatabase.rollback();
    if (MirrorWrites && BDatabase.inTransaction()) {
        try {
            BDatabase.rollback();
        } catch (const db::DbError &e) {
            NoteMirrorFailure(QStringLiteral("ROLLBACK"), e.message);
        }
    }
}

// Once a user has logged in, his USER_PSW row is checked on each logon: WENABLED 'F' shows a
// message and ends the application. A failing check shows the error and goes on to tagging the
// session with the host address and tab number.
void TFOracleBase::SessionAfterLogOn(db::Session &session)
{
    if (!session.connected())
        return;
    if (UserTabNum > 0) {
        TNoteQuery q;
        // Built on ADatabase and moved to the session being checked; the statement reads, so it
        // runs even while writes are disabled.
        q.setSession(&session);
        q.setSql(QStringLiteral("SELECT * FROM USER_PSW WHERE (TABNUM =") + QString::number(UserTabNum)
                 + QStringLiteral(") AND (WENABLED = 'F')"));
        try {
            q.Execute();
            if (!q.eof()) {
                ShowOraError(QStringLiteral("Вам запрещена работа с сервером. Сеанс прекращен."),
                             QStringLiteral("Обратитесь к администратору ЛИР за допуском к работе."));
                q.close();
                TerminateApplication();
                return;
            }
        } catch (const db::DbError &e) {
            ShowOraError(q.text(), e.message);
        }
    }
    // DBMS_Application_Info opens no transaction on Oracle; a stand-in that
    // records its calls does, and that record is committed on its own.
    const bool hadTransaction = session.inTransaction();
    try {
        db::Package pkg(&session);
        pkg.packageName = QStringLiteral("DBMS_Application_Info");
        pkg.callProcedure(QStringLiteral("set_module"), {AppTitle, GetHostAddress()});
        pkg.callProcedure(QStringLiteral("set_client_info"), {QString::number(UserTabNum)});
        // Commits only a transaction the tagging itself opened, so a caller's open work is not
        // committed here.
        if (!hadTransaction && session.inTransaction())
            session.commit();
    } catch (const db::DbError &e) {
        // Tagging the session is a courtesy to the database administrator.
        static bool warned = false;
        if (!warned) {
            warned = true;
            qWarning("session tagging failed: %s", qPrintable(e.message));
        }
    }
}

// Gives the first IPv4 address of the host name, or "Неизвестный" when the name cannot be resolved
// or has none. Passing sizeof name - 1 keeps a terminating zero after truncation.
QString TFOracleBase::GetHostAddress()
{
    char name[256] = {0};
    if (gethostname(name, sizeof name - 1) != 0)
        name[0] = 0;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo *res = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &res) != 0 || !res)
        return QStringLiteral("Неизвестный");
    QString text = QStringLiteral("Неизвестный");
    for (addrinfo *p = res; p; p = p->ai_next) {
        if (p->ai_family == AF_INET && p->ai_addr) {
            const auto *in = reinterpret_cast<const sockaddr_in *>(p->ai_addr);
            const auto *b = reinterpret_cast<const unsigned char *>(&in->sin_addr.s_addr);
            text = QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
            break;
        }
    }
    freeaddrinfo(res);
    return text;
}

QString TFOracleBase::divergenceLogPath() const
{
    return QDir(m_appDir).filePath(QStringLiteral("zolv-mirror.log"));
}

// Every failure switches mirroring off and drops the reserve's open transaction, but only the
// first is recorded. Its count starts at 1 for the failing write itself, and escaped newlines keep
// each record on one log line.
void TFOracleBase::NoteMirrorFailure(const QString &statement, const QString &error)
{
    MirrorWrites = false;
    // Whatever the reserve holds of the current transaction is dropped, so
    // it never commits half of an operation.
    try {
        if (BDatabase.inTransaction())
            BDatabase.rollback();
    } catch (...) {
    }
    if (m_divergence.diverged)
        return;
    m_divergence.diverged = true;
    m_divergence.time = QDateTime::currentDateTime();
    m_divergence.server = BDatabase.logonDatabase;
    m_divergence.statement = statement;
    m_divergence.error = error;
    m_divergence.unmirroredWrites = 1;
    qWarning("mirroring to %s switched off: %s", qPrintable(m_divergence.server), qPrintable(error));
    QFile f(divergenceLogPath());
    if (f.open(QIODevice::Append | QIODevice::Text)) {
        QTextStream out(&f);
        QString stmt = statement;
        stmt.replace(QLatin1Char('\n'), QLatin1String("\\n")).replace(QLatin1Char('\r'), QLatin1String("\\r"));
        QString err = error;
        err.replace(QLatin1Char('\n'), QLatin1String("\\n")).replace(QLatin1Char('\r'), QLatin1String("\\r"));
        out << m_divergence.time.toString(Qt::ISODate) << "\tmirroring to " << m_divergence.server
            << " switched off\terror: " << err << "\tstatement: " << stmt << "\n";
    }
    Q_EMIT mirrorFailed();
}

void TFOracleBase::NoteUnmirroredWrite()
{
    // Counts only after a divergence has been recorded.
    if (m_divergence.diverged)
        ++m_divergence.unmirroredWrites;
}

QString TFOracleBase::divergenceText() const
{
    if (!m_divergence.diverged)
        return {};
    return QStringLiteral("Резервный сервер %1 отстает с %2: %3 (записей без резерва: %4)")
        .arg(m_divergence.server, m_divergence.time.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
             m_divergence.error)
        .arg(m_divergence.unmirroredWrites);
}

// The user shows as AllName (Name) when AllName is set and differs from Name; otherwise just Name.
QString TFOracleBase::statusText() const
{
    // Which server answers, whether it takes writes, and who works.
    QString s = QStringLiteral("Сервер: ") + ADatabase.logonDatabase
        + (Swapped ? QStringLiteral(" (резервный)") : QStringLiteral(" (основной)"));
    if (!Connected)
        s += QStringLiteral("; нет связи");
    else if (!WriteEnabled)
        s += QStringLiteral("; только чтение");
    else if (!FullAccess)
        s += QStringLiteral("; запись разрешена, ручной ввод значений закрыт");
    else
        s += QStringLiteral("; запись разрешена");
    if (MirrorWrites)
        s += QStringLiteral("; зеркало: ") + BDatabase.logonDatabase;
    if (ClientMode == 2)
        s += QStringLiteral("; автономный режим");
    const TSessionUser &user = SessionUser();
    if (!user.Name.isEmpty())
        s += QStringLiteral("; пользователь: ")
            + (user.AllName.isEmpty() || user.AllName == user.Name ? user.Name
                                                                  : user.AllName + QStringLiteral(" (") + user.Name
                                                                        + QLatin1Char(')'));
    const QString d = divergenceText();
    if (!d.isEmpty())
        s += QStringLiteral("; ") + d;
    return s;
}
