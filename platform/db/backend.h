#pragma once
// Internal interface between the session/query classes and the concrete
// database backends (embedded SQLite, PostgreSQL through libpq, Qt SQL
// drivers for Oracle/ODBC).

#include "platform/db/db.h"

#include <QtCore/QHash>

#include <memory>
#include <vector>

namespace db {

struct BindValue {
    QString name;        // upper case, without the colon
    VarType type = VarType::String;
    QVariant value;      // null/invalid = NULL
};

// The result of one executed statement. A select is positioned on its first
// row right after execution (eof() when there is none).
class Cursor {
public:
    virtual ~Cursor();
    virtual bool isSelect() const = 0;
    virtual bool eof() const = 0;
    virtual void next() = 0;                    // throws DbError
    virtual int rowsAffected() const = 0;
    virtual int columnCount() const = 0;
    virtual QString columnName(int index) const = 0;
    virtual bool columnIsDate(int index) const = 0;
    virtual bool isNull(int index) const = 0;
    virtual QVariant value(int index) const = 0;   // dates as QDateTime
    virtual QString asString(int index) const;
    virtual qint64 asInteger(int index) const;
    virtual double asFloat(int index) const;
    virtual QDateTime asDate(int index) const;
    // Values assigned to variables by an anonymous block (":R := F(...)").
    virtual QHash<QString, QVariant> outValues() const { return {}; }
};

class Backend {
public:
    virtual ~Backend();
    virtual QString name() const = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;
    // Runs one statement in Oracle text; binds are the declared variables.
    virtual std::unique_ptr<Cursor> execute(const QString &oracleText,
                                            const std::vector<BindValue> &binds) = 0;
    // Checks a statement without running it (translation and preparation).
    virtual void prepare(const QString &oracleText) = 0;
    virtual QVariant callRoutine(const QString &name, const QVariantList &args, bool function) = 0;
    virtual QString translate(const QString &oracleText) { return oracleText; }
    // The declared type of a table column as written in its definition
    // ("NUMBER(10)", "VARCHAR2(60)"), upper case; empty when not known.
    virtual QString declaredType(const QString &table, const QString &column)
    {
        Q_UNUSED(table);
        Q_UNUSED(column);
        return {};
    }
};

// The registered stand-in of a stored routine, or an empty function.
Routine findRoutine(const QString &name);

std::unique_ptr<Backend> openSqliteBackend(Session *session, const QString &path);   // throws DbError
std::unique_ptr<Backend> openQtSqlBackend(Session *session);                         // throws DbError
std::unique_ptr<Backend> openPgBackend(Session *session, const QString &logonDatabase); // throws DbError


} // namespace db
