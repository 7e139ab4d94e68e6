/*
 * Applies the client's write and mirror rules to every statement and stored-routine call. A
 * statement or routine classed as reading simply runs. While WriteEnabled is false, any other is
 * skipped without error. While MirrorWrites is on, a statement write runs on its own session and
 * then on FOracleBase->BDatabase, whereas a routine call goes to the reserve first and then to the
 * main session. Reserve failures go to FOracleBase->NoteMirrorFailure, and the Note methods turn
 * errors into false with LastError set.
 */
#include "app/notequery.h"

#include "app/oraclebase.h"

namespace {

// Returns true only so that it can initialise kReadingRoutinesDeclared; the names reach the
// database layer exactly as listed.
bool declareReadingRoutines()
{
    for (const char *name : {"GETHOURDELTA", "TRUNC_MIN", "GETSTRQUALITY", "COUNT_ONE_BALANS", "RMT_QUERY*",
                             "DBMS_APPLICATION_INFO*"})
        db::declareReadingRoutine(QString::fromLatin1(name));
    return true;
}

// Dynamic initialisation of this constant is complete before any function of this file is first
// used, so IsReadStatement never classifies a statement before the routines are declared.
const bool kReadingRoutinesDeclared = declareReadingRoutines();

} // namespace

bool IsReadStatement(const QString &sql)
{
    (void)kReadingRoutinesDeclared;
    return db::isReadingStatement(sql);
}

namespace {
// Both give null while no TFOracleBase exists, so a query built then has no session.
db::Session *mainSession() { return FOracleBase ? &FOracleBase->ADatabase : nullptr; }
db::Session *reserveSession() { return FOracleBase ? &FOracleBase->BDatabase : nullptr; }
}

TNoteQuery::TNoteQuery()
    : db::Query(mainSession())
{
}

void TNoteQuery::bindMain()
{
    if (session() != mainSession())
        setSession(mainSession());
}

// Resets m_mainRows, so rowsProcessed reports the plain count unless a mirror ran. A write always
// runs first on the session the query holds, so an error there propagates before the reserve is
// touched. The mirror is skipped when there is no reserve or the query already sits on it, and the
// query's own session is restored whether the reserve succeeded or failed.
void TNoteQuery::runWithRules()
{
    m_mainRows = -1;
    const QString statement = text();
    const bool read = IsReadStatement(statement);
    if (!WriteEnabled) {
        if (read)
            db::Query::execute();
        return;   // a write is skipped without error
    }
    db::Query::execute();
    if (read)
        return;
    if (!MirrorWrites) {
        if (FOracleBase)
            FOracleBase->NoteUnmirroredWrite();
        return;
    }
    db::Session *reserve = reserveSession();
    db::Session *own = session();
    if (!reserve || reserve == own)
        return;
    // Saved before the reserve run overwrites the count: an UPDATE that changes 5 rows on the main
    // and 4 on the reserve still reports 5.
    m_mainRows = db::Query::rowsProcessed();
    setSession(reserve);
    try {
        db::Query::execute();
    } catch (const db::DbError &e) {
        FOracleBase->NoteMirrorFailure(statement, e.message);
    }
    setSession(own);
}

void TNoteQuery::Execute()
{
    runWithRules();
}

// Final, so code holding a db::Query & also runs under the rules.
void TNoteQuery::execute()
{
    runWithRules();
}

int TNoteQuery::rowsProcessed() const
{
    return m_mainRows >= 0 ? m_mainRows : db::Query::rowsProcessed();
}

// Only db::DbError and std::exception are caught; any other exception passes through without a
// rollback. Errors from the rollback itself are swallowed, so LastError keeps the original
// message.
bool TNoteQuery::NoteExecSQL(bool commitAfter)
{
    LastError.clear();
    try {
        bindMain();
        Execute();
        if (commitAfter && FOracleBase)
            FOracleBase->Commit();
        return true;
    } catch (const db::DbError &e) {
        LastError = e.message;
    } catch (const std::exception &e) {
        LastError = QString::fromLocal8Bit(e.what());
    }
    try {
        if (FOracleBase)
            FOracleBase->Rollback();
    } catch (...) {
    }
    return false;
}

// Advances on the current session without rebinding; only db::DbError becomes false.
bool TNoteQuery::NoteNext()
{
    LastError.clear();
    try {
        next();
        return true;
    } catch (const db::DbError &e) {
        LastError = e.message;
        return false;
    }
}

// Unlike NoteExecSQL, a failure here rolls nothing back.
bool TNoteQuery::NoteOpen()
{
    LastError.clear();
    try {
        bindMain();
        Execute();
        return true;
    } catch (const db::DbError &e) {
        LastError = e.message;
        return false;
    }
}

// A read runs directly on the main session, outside runWithRules.
void TNoteDataSet::OpenMain()
{
    bindMain();
    if (IsReadStatement(text()))
        db::Query::execute();
    else
        runWithRules();   // opening a write is still a write
}

bool TNoteDataSet::NoteOpen()
{
    LastError.clear();
    try {
        OpenMain();
        return true;
    } catch (const db::DbError &e) {
        LastError = e.message;
        return false;
    }
}

TNotePackage::TNotePackage()
    : db::Package(mainSession())
{
}

// Runs the call on the reserve only; the caller makes the main call afterwards. A failure is
// recorded under the package-qualified name.
void TNotePackage::mirrorCall(const QString &name, const QVariantList &params, bool function)
{
    if (!MirrorWrites) {
        if (FOracleBase)
            FOracleBase->NoteUnmirroredWrite();
        return;
    }
    db::Session *reserve = reserveSession();
    db::Session *own = session();
    if (!reserve || reserve == own)
        return;
    setSession(reserve);
    try {
        if (function)
            db::Package::callFunction(name, params);
        else
            db::Package::callProcedure(name, params);
    } catch (const db::DbError &e) {
        const QString routine = packageName.isEmpty() ? name : packageName + QLatin1Char('.') + name;
        FOracleBase->NoteMirrorFailure(routine, e.message);
    }
    setSession(own);
}

QVariant TNotePackage::ExecIntegerFunction(const QString &name, const QVariantList &params)
{
    if (!WriteEnabled)
        return QVariant(-1);
    return QVariant(callIntegerFunction(name, params));
}

void TNotePackage::ExecProcedure(const QString &name, const QVariantList &params)
{
    callProcedure(name, params);
}

// Classification uses the qualified name: with an empty packageName and name GETHOURDELTA it is
// GETHOURDELTA, with packageName P it is P.GETHOURDELTA. Because the reserve is called first, the
// value returned is the main session's.
QVariant TNotePackage::callFunction(const QString &name, const QVariantList &args)
{
    const QString routine = packageName.isEmpty() ? name : packageName + QLatin1Char('.') + name;
    if (db::routineOnlyReads(routine))
        return db::Package::callFunction(name, args);
    if (!WriteEnabled)
        return QVariant(-1);
    mirrorCall(name, args, true);
    return db::Package::callFunction(name, args);
}

void TNotePackage::callProcedure(const QString &name, const QVariantList &args)
{
    const QString routine = packageName.isEmpty() ? name : packageName + QLatin1Char('.') + name;
    if (db::routineOnlyReads(routine)) {
        db::Package::callProcedure(name, args);
        return;
    }
    if (!WriteEnabled)
        return;
    mirrorCall(name, args, false);
    db::Package::callProcedure(name, args);
}
