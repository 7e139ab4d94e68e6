#pragma once
// Query wrappers: every statement of the client goes through one of them.
// They bind to the main session of FOracleBase, let only reads through
// while writes are not enabled, and repeat each write on the reserve
// session while MirrorWrites is on.
//
// The rules belong to the execution path itself: db::Query::execute and
// db::Package::callFunction/callProcedure are virtual and the wrappers
// override them as final, so a wrapper handed to code that takes a
// db::Query & or db::Package & still obeys them. A save of more than one
// statement runs in a write unit (app/writeunit.h).

#include "platform/db/db.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

// True for statements that only read (db::isReadingStatement): a query,
// or a block or call of routines that only read. The stored routines of
// the installation that only read are declared to the database layer
// here: GETHOURDELTA, TRUNC_MIN, GETSTRQUALITY, COUNT_ONE_BALANS, the
// remote-query routines (RMT_QUERY...) and DBMS_APPLICATION_INFO.
bool IsReadStatement(const QString &sql);

class TNoteQuery : public db::Query {
public:
    TNoteQuery();   // bound to FOracleBase->ADatabase

    // Runs the statement under the write and mirror rules. Errors of the
    // main session propagate (db::DbError); a failing mirror switches
    // mirroring off and is recorded on FOracleBase.
    void Execute();
    void execute() final;
    // Rows fetched, or rows changed by the write on the main session
    // (not by its mirror).
    int rowsProcessed() const;

    // Rebinds to ADatabase, Execute, optionally FOracleBase->Commit();
    // on any error FOracleBase->Rollback() and false. Shows nothing.
    bool NoteExecSQL(bool commitAfter);
    bool NoteNext();
    bool NoteOpen();

    // Text of the error behind the last false result of a Note operation,
    // for ShowOraError(LastError, text()).
    QString LastError;

protected:
    void bindMain();
    void runWithRules();

private:
    int m_mainRows = -1;
};

// The dataset flavour: the same rules for statements, plus OpenMain for
// reading on the main session.
class TNoteDataSet : public TNoteQuery {
public:
    TNoteDataSet() = default;
    void ExecSQL() { Execute(); }
    void OpenMain();       // errors propagate
    bool NoteOpen();       // OpenMain, errors turned into false
};

// Stored routines. While mirroring, each call goes to the reserve first,
// then to the main session.
class TNotePackage : public db::Package {
public:
    TNotePackage();   // bound to FOracleBase->ADatabase

    // -1 without calling when writes are not enabled.
    QVariant ExecIntegerFunction(const QString &name, const QVariantList &params);
    void ExecProcedure(const QString &name, const QVariantList &params);

    // The same rules for calls made through the generic interface: a
    // routine declared as reading runs on the main session only; any
    // other is skipped while writes are not enabled (a function then
    // gives -1) and mirrored, reserve first, while mirroring is on.
    QVariant callFunction(const QString &name, const QVariantList &args) final;
    void callProcedure(const QString &name, const QVariantList &args) final;

private:
    void mirrorCall(const QString &name, const QVariantList &params, bool function);
};
