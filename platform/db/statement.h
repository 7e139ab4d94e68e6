#pragma once
// A statement of a write plan (a save of a window): its text and the typed bind variables to
// declare and set before it runs (db::Query::declareVariable/setVariable).

#include "platform/db/db.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

namespace db {

struct Bind {
    QString name;            // without the colon
    db::VarType type = db::VarType::String;
    QVariant value;          // null QVariant = NULL
    bool operator==(const Bind &) const = default;
};

struct Statement {
    QString text;
    QList<Bind> binds;
    QVariant bind(const QString &name) const
    {
        for (const Bind &b : binds) {
            if (b.name == name)
                return b.value;
        }
        return {};
    }
};

// Puts the statement into a query: its text and its declared, set
// variables (text, variables and substitutions set before are dropped).
// The caller executes it; in the client, writes go through a write unit
// (app/writeunit.h), which applies the write and mirror rules and commits.
inline void applyStatement(db::Query &query, const Statement &statement)
{
    query.clear();
    query.setSql(statement.text);
    for (const Bind &b : statement.binds) {
        query.declareVariable(b.name, b.type);
        query.setVariable(b.name, b.value);
    }
}

} // namespace db
