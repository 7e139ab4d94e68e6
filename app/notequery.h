#pragma once
// Query wrappers: every statement of the client goes through one of them.
// They bind to the main session of FOracleBase, let only reads through
// while writes are not enabled, and repeat each write on the reserve
// session while MirrorWrites is on.
//
// The rules apply to the wrapper's own operations (Execute, ExecSQL,
// Note*, ExecIntegerFunction, ExecProcedure). Calling them through a
// db::Query / db::Package reference bypasses the rules.

#include "platform/db/db.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

// True for statements that only read: the trimmed text starts with
// "SELECT" (any case), or the text names RMT_QUERY or AUTO_HOUR.
bool IsReadStatement(const QString &sql);

class TNoteQuery : public db::Query {
public:
    TNoteQuery();   // bound to FOracleBase->ADatabase

    // Runs the statement under the write and mirror rules. Errors of the
    // main session propagate (db::DbError); a failing mirror switches
    // mirroring off and is recorded on FOracleBase.
    void Execute();
    void execute() { Execute(); }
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

private:
    void mirrorCall(const QString &name, const QVariantList &params, bool function);
};
