#pragma once
// The grid's database executor of this client: grids read on the main
// session and write through the query wrappers, so read-only operation
// and mirroring to the reserve server apply to grid edits as to every
// other statement; commit and roll-back are those of FOracleBase.
// Grids edit only while writes are enabled and the user holds the
// configuration right.
//
// Also: the check that a row about to be deleted is not used by rows of
// other tables. Header-only so that every window folder can use it.

#include "app/erroraform.h"
#include "app/notequery.h"
#include "app/oraclebase.h"
#include "app/sessionuser.h"
#include "app/writeunit.h"
#include "platform/grid/gridexecutor.h"
#include "schema/schema.h"

#include <QtCore/QList>
#include <QtCore/QString>

class TNoteGridExecutor : public grid::Executor {
public:
    db::Session *readSession() override { return &FOracleBase->ADatabase; }
    bool canWrite() const override
    {
        return FOracleBase && ConfigurationEditable();
    }
    std::unique_ptr<grid::WriteScope> openUnit() override
    {
        struct Unit : grid::WriteScope {
            TWriteUnit unit;
            int execute(const grid::Statement &statement) override { return unit.execute(statement); }
            void commit() override { unit.commit(); }
        };
        return std::make_unique<Unit>();
    }
    QString checkNames(const QString &table, const QStringList &columns) const override
    {
        if (!schema::isTable(table))
            return QStringLiteral("Нет такой таблицы в схеме базы данных: ") + table;
        for (const QString &c : columns)
            if (!schema::isColumn(table, c))
                return QStringLiteral("Нет такого поля в схеме базы данных: ") + table + u'.' + c;
        return {};
    }
    void showError(QWidget *, const QString &message, const QString &statement) override
    {
        ShowOraError(message, statement);
    }
};

// A table whose rows refer to a key: "SELECT <nameExpr> FROM <table>
// WHERE <column> = :ID" finds them; what names such a row in a message.
// Table and column must be names of the schema, or the check fails;
// nameExpr is written by the caller's code (a column or a subquery naming
// the row), never taken from input.
struct UsageRef {
    QString table;
    QString column;
    QString nameExpr;     // a column or expression naming the using row
    QString what;         // "точка учета", "трансформатор напряжения", ...
};

// The first row that still uses the key, as "<what> <name>", or empty.
// A failing check counts as a use (the message says so), so that a
// delete never proceeds on a check that did not run.
inline QString FirstUserOf(const QList<UsageRef> &refs, const QVariant &id)
{
    for (const UsageRef &r : refs) {
        // The names go into the text: only a table and a column of the schema.
        if (!schema::isColumn(r.table, r.column))
            return QStringLiteral("(проверка не выполнена: нет ") + r.table + u'.' + r.column
                   + QStringLiteral(" в схеме)");
        TNoteQuery q;
        q.setSql(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :ID").arg(r.nameExpr, r.table, r.column));
        q.declareVariable(QStringLiteral("ID"), db::VarType::Float);
        q.setVariable(QStringLiteral("ID"), id);
        try {
            q.Execute();
            if (!q.eof())
                return r.what + QStringLiteral(" \"") + q.fieldAsString(0) + QLatin1Char('"');
        } catch (const db::DbError &e) {
            return QStringLiteral("(проверка не выполнена: ") + e.message + QLatin1Char(')');
        }
    }
    return {};
}
