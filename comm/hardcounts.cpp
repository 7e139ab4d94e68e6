/*
 * Reads the meter bindings, meters and commands for the binding dialog from query results into
 * plain structs, and writes or deletes one binding. Each reader builds its statement, opens its
 * own dataset, walks it to eof and returns the rows it collected. The two writers each run a
 * single statement and commit it at once.
 */
#include "comm/hardcounts.h"

#include "app/notequery.h"
#include "app/writeunit.h"

#include <QtCore/QSet>

namespace comm {

QList<BindingRow> readBindings(int kind, const QString &nodeText, int idPoint)
{
    TNoteDataSet q;
    const Statement st = LoadBindings(kind, nodeText, idPoint);
    applyStatement(q, st);
    q.OpenMain();
    QList<BindingRow> rows;
    for (; !q.eof(); q.next()) {
        BindingRow r;
        r.meter = q.fieldAsString(QStringLiteral("NAME_COUNT"));
        r.command = q.fieldAsString(QStringLiteral("NAME_COMMANDER"));
        r.data.idCount = int(q.fieldAsInteger(QStringLiteral("ID_COUNT")));
        r.data.idCommander = int(q.fieldAsInteger(QStringLiteral("ID_COMMANDER")));
        r.data.hTma = q.fieldAsString(QStringLiteral("H_TMA"));
        // PAR_DATE_TIME can be null, so it is looked up by index to test for null first; a null
        // leaves parDateTime default-constructed.
        const int date = q.fieldIndex(QStringLiteral("PAR_DATE_TIME"));
        if (!q.fieldIsNull(date))
            r.data.parDateTime = q.fieldAsDate(date);
        r.data.intervalSec = int(q.fieldAsInteger(QStringLiteral("INTERVALSEC")));
        r.data.complexity = int(q.fieldAsInteger(QStringLiteral("COMPLEXITY")));
        rows << r;
    }
    return rows;
}

QList<MeterItem> readMeters(int kind, const QString &nodeText, int idPoint)
{
    TNoteDataSet q;
    applyStatement(q, meterListStatement(kind, nodeText, idPoint));
    q.OpenMain();
    // "SELECT *" over several tables: the meter's columns come first.
    const int id = q.fieldIndex(QStringLiteral("ID_COUNT"));
    const int type = q.fieldIndex(QStringLiteral("ID_COUNT_TYPE"));
    const int name = q.fieldIndex(QStringLiteral("NAME"));
    QList<MeterItem> meters;
    // The join can return the same meter on several rows; only its first row is kept, so the list
    // has one item per ID_COUNT, in first-seen order.
    QSet<int> seen;
    for (; !q.eof(); q.next()) {
        MeterItem m;
        m.idCount = int(q.fieldAsInteger(id));
        if (seen.contains(m.idCount))
            continue;
        seen.insert(m.idCount);
        // A negative index means the result has no ID_COUNT_TYPE column; the type is then 0.
        m.idCountType = type < 0 ? 0 : int(q.fieldAsInteger(type));
        m.name = q.fieldAsString(name);
        meters << m;
    }
    return meters;
}

QList<CommandItem> readCommands(int idCountType)
{
    TNoteDataSet q;
    applyStatement(q, commandListStatement(idCountType));
    q.OpenMain();
    QList<CommandItem> commands;
    for (; !q.eof(); q.next())
        commands << CommandItem{int(q.fieldAsInteger(QStringLiteral("ID_COMMANDER"))),
                                q.fieldAsString(QStringLiteral("NAME"))};
    return commands;
}

void writeBinding(const TComData &values, const TComData *oldValues)
{
    const Statement st = SaveBinding(values, oldValues);
    TWriteUnit unit;
    const int rows = unit.execute(st);
    // With oldValues the statement edits the old row; zero affected rows means that row changed or
    // is gone, so the throw comes before commit and nothing from this unit is committed.
    if (oldValues && rows == 0)
        throw db::DbError(kMsgBindingRowGone, st.text);
    unit.commit();
}

void removeBinding(const TComData &row)
{
    // A plan of exactly one statement.
    ExecutePlan({deleteBindingStatement(row)});
}

} // namespace comm
