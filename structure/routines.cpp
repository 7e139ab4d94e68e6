/*
 * Database routines for editing the structure: reading a table's highest id, inserting and
 * deleting the links between points, meters, parameters and factors, inserting signals into MAIN
 * and choosing free signal addresses (TMA). Each routine builds its own TNoteDataSet and catches
 * db::DbError itself, showing it through ShowOraError. A failure reaches the caller as false,
 * nullopt or a default value, never as an exception. InsertPointCount takes MAX + 1 as the new id
 * and hands it back through an out parameter for the factor and parameter inserts. GenerateTma
 * tries a narrow serial search and otherwise falls back to GenerateTmaWide.
 */
#include "structure/routines.h"

#include "app/erroraform.h"
#include "app/notequery.h"
#include "platform/ui/prompt.h"
#include "schema/schema.h"
#include "signals/signalclass.h"

#include <QtCore/QStringList>

namespace structure {

namespace {

QString num(qint64 v) { return QString::number(v); }

// Runs a write; on failure shows the error and returns false.
bool execShowing(TNoteDataSet &q)
{
    try {
        q.ExecSQL();
        return true;
    } catch (const db::DbError &e) {
        ShowOraError(e.message, q.text());
        return false;
    }
}

} // namespace

QString sqlText(const QString &value)
{
    // Doubles each single quote so the value can sit inside a quoted SQL literal, without adding
    // the enclosing quotes. For example, d'A becomes d''A.
    QString s = value;
    s.replace(u'\'', QStringLiteral("''"));
    return s;
}

QString likePrefix(const QString &prefix)
{
    // The backslash is escaped first so that the escapes added for % and _ are not doubled again.
    // For example, "5_1" becomes "5\_1%", for use with ESCAPE '\'.
    QString s = prefix;
    s.replace(u'\\', QStringLiteral("\\\\"));
    s.replace(u'%', QStringLiteral("\\%"));
    s.replace(u'_', QStringLiteral("\\_"));
    return s + u'%';
}

std::optional<qint64> GetMaxId(const QString &table, const QString &column)
{
    // The table and column names are pasted into the statement text, so they are checked against
    // the schema first. An unknown name is reported and no statement runs.
    if (!schema::isColumn(table, column)) {
        ShowOraError(MsgUnknownName, table + u'.' + column);
        return std::nullopt;
    }
    TNoteDataSet q;
    q.setSql(QStringLiteral("SELECT MAX(") + column + QStringLiteral(") FROM ") + table);
    try {
        q.OpenMain();
        // An empty table gives a NULL maximum, returned as 0, so the first id allocated from it is
        // 1.
        if (q.eof() || q.fieldIsNull(0))
            return 0;
        return q.fieldAsInteger(0);
    } catch (const db::DbError &e) {
        ShowOraError(e.message, q.text());
        return std::nullopt;
    }
}

bool InsertFactors(qint64 idPc, const TFactorValues &values)
{
    TNoteDataSet q;
    q.addLine(QStringLiteral("INSERT INTO C_FACTORS(ID_FACTOR, ID_PC, VALUE_)"));
    q.addLine(QStringLiteral("VALUES(:ID_FACTOR, :ID_PC, :VALUE)"));
    q.declareVariable(QStringLiteral("ID_PC"), db::VarType::Integer);
    q.declareVariable(QStringLiteral("ID_FACTOR"), db::VarType::Integer);
    q.declareVariable(QStringLiteral("VALUE"), db::VarType::Float);
    q.setVariable(QStringLiteral("ID_PC"), idPc);
    // Writes five rows for the one ID_PC, factor kinds 0 to 4. The variables are declared once and
    // only rebound per row. The first failing insert stops the loop and leaves the earlier rows
    // written.
    for (int f = 0; f < 5; ++f) {
        q.setVariable(QStringLiteral("ID_FACTOR"), f);
        // Kind 0 is "no factor": its value is 1.0 whatever the caller holds.
        q.setVariable(QStringLiteral("VALUE"), f == 0 ? 1.0 : values[f]);
        if (!execShowing(q))
            return false;
    }
    return true;
}

bool InsertPointCount(qint64 idPoint, qint64 idCount, qint64 &idPc)
{
    // Cleared first so that a failed call never leaves an earlier id in the caller's variable.
    idPc = 0;
    const std::optional<qint64> max = GetMaxId(QStringLiteral("C_POINTS_COUNTS"), QStringLiteral("ID_PC"));
    if (!max)
        return false;
    // The new id is one past the current maximum: MAX 41 gives 42.
    idPc = *max + 1;
    TNoteDataSet q;
    q.addLine(QStringLiteral("INSERT INTO C_POINTS_COUNTS(ID_PC,ID_POINT, ID_COUNT)"));
    q.addLine(QStringLiteral("VALUES(:ID_PC,:ID_POINT,:ID_COUNT)"));
    q.declareVariable(QStringLiteral("ID_PC"), db::VarType::Integer);
    q.declareVariable(QStringLiteral("ID_POINT"), db::VarType::Integer);
    q.declareVariable(QStringLiteral("ID_COUNT"), db::VarType::Integer);
    q.setVariable(QStringLiteral("ID_PC"), idPc);
    q.setVariable(QStringLiteral("ID_POINT"), idPoint);
    q.setVariable(QStringLiteral("ID_COUNT"), idCount);
    return execShowing(q);
}

bool InsertPointParameter(qint64 idPc, qint64 idParameter, const QString &tma)
{
    TNoteDataSet q;
    q.addLine(QStringLiteral("INSERT INTO C_POINTS_PARAMETERS(ID_PC, ID_PARAMETERS, TMA)"));
    q.addLine(QStringLiteral("VALUES(:ID_PC, :ID_PARAMETERS, :TMA)"));
    q.declareVariable(QStringLiteral("ID_PC"), db::VarType::Integer);
    q.declareVariable(QStringLiteral("ID_PARAMETERS"), db::VarType::Integer);
    q.declareVariable(QStringLiteral("TMA"), db::VarType::String);
    q.setVariable(QStringLiteral("ID_PC"), idPc);
    q.setVariable(QStringLiteral("ID_PARAMETERS"), idParameter);
    q.setVariable(QStringLiteral("TMA"), tma);
    return execShowing(q);
}

void GetParameterTypeSign(qint64 idParameter, QString &sign)
{
    // The default sign stays when no row matches the parameter and is restored after an error.
    sign = DefaultParameterSign;
    TNoteDataSet q;
    q.addLine(QStringLiteral("SELECT NAME_KND.ID_TYPE FROM C_COUNT_ALL_PARAMETERS, NAME_KND"));
    q.addLine(QStringLiteral("WHERE C_COUNT_ALL_PARAMETERS.KIND=NAME_KND.KIND AND ID=") + num(idParameter));
    try {
        q.OpenMain();
        if (!q.eof()) {
            const qint64 type = q.fieldAsInteger(0);
            // The sign is the first digit of the kind's ID_TYPE, so type 37 gives "3". A negative
            // type gives an empty sign, which GenerateTma reports.
            sign = type < 0 ? QString() : QString::number(type).left(1);
        }
    } catch (const db::DbError &e) {
        ShowOraError(e.message, q.text());
        sign = DefaultParameterSign;
    }
}

void GenerateTma(qint64 idParameter, const QString &middle, QString &tma, const QString &forcedSign)
{
    QString sign;
    // Only a one-character forcedSign skips the database lookup; any other length, including
    // empty, looks the sign up.
    if (forcedSign.size() == 1)
        sign = forcedSign;
    else
        GetParameterTypeSign(idParameter, sign);
    // An empty sign is reported, but generation goes on with the middle alone.
    if (sign.isEmpty())
        ShowOraError(MsgBadParameterKind, QStringLiteral("ID=") + num(idParameter));

    tma = sign + middle;
    // Only a four-character middle gets the narrow search, over addresses starting with sign +
    // middle.
    if (middle.size() == 4) {
        TNoteDataSet q;
        q.addLine(QStringLiteral("SELECT TMA FROM MAIN "));
        q.addLine(QStringLiteral("WHERE TMA LIKE :PREFIX ESCAPE '\\' "));
        q.addLine(QStringLiteral("ORDER BY TMA "));
        q.declareVariable(QStringLiteral("PREFIX"), db::VarType::String);
        q.setVariable(QStringLiteral("PREFIX"), likePrefix(tma));
        try {
            q.OpenMain();
            // One pass over the rows: mark the serials in use, then take the
            // lowest free one.
            sig::SerialMap serials(tma, sig::SerialMap::Form::Normal);
            for (; !q.eof(); q.next())
                serials.add(q.fieldAsString(0));
            // When SerialMap finds no free serial, or the query fails, control falls through to
            // the wide search.
            if (const std::optional<QString> free = serials.lowestFree()) {
                tma = *free;
                return;
            }
        } catch (const db::DbError &e) {
            ShowOraError(e.message, q.text());
        }
    }
    // The wide search keeps only the sign and the first character of the middle as its prefix.
    GenerateTmaWide(sign + middle.left(1), tma);
}

void GenerateTmaWide(const QString &prefix, QString &tma)
{
    // Preset so that when no serial is free, or the query fails, the caller gets the bare prefix
    // back.
    tma = prefix;
    TNoteDataSet q;
    q.setSql(QStringLiteral("SELECT TMA FROM MAIN WHERE TMA LIKE :PREFIX ESCAPE '\\'"));
    q.declareVariable(QStringLiteral("PREFIX"), db::VarType::String);
    q.setVariable(QStringLiteral("PREFIX"), likePrefix(prefix));
    try {
        q.OpenMain();
        sig::SerialMap serials(prefix, sig::SerialMap::Form::Wide);
        for (; !q.eof(); q.next())
            serials.add(q.fieldAsString(0));
        if (const std::optional<QString> free = serials.lowestFree())
            tma = *free;
        else
            ShowOraError(MsgNoFreeTma, QStringLiteral("TMA=") + prefix + QStringLiteral("??????"));
    } catch (const db::DbError &e) {
        ShowOraError(e.message, q.text());
    }
}

bool InsertMainSignal(const QString &tma, const QString &name, qint64 idParameter, const QString &cp)
{
    // Addresses shorter than eight characters after trimming are rejected before any statement is
    // built.
    if (tma.trimmed().size() < 8) {
        ShowOraError(MsgBadTma, QStringLiteral("TMA=") + tma);
        return false;
    }
    TNoteDataSet q;
    q.addLine(QStringLiteral("INSERT INTO MAIN (TMA, NAME, CP, H_CP, KIND, F_HOUR, F_WRITING ,ACTION_ON, ACTION_OFF)"));
    q.addLine(QStringLiteral("VALUES(:TMA,:NAME,:CP,:H_CP,"));
    // The two link parameters get fixed kind literals. Any other parameter takes its KIND through
    // a subquery, which gives NULL for an unknown id.
    if (idParameter == ParameterChannelLink)
        q.addLine(QStringLiteral("906,"));
    else if (idParameter == ParameterDeviceLink)
        q.addLine(QStringLiteral("905,"));
    else
        q.addLine(QStringLiteral("(SELECT KIND FROM C_COUNT_ALL_PARAMETERS WHERE ID=") + num(idParameter) +
                  QStringLiteral("),"));
    // Every new signal gets the same F_HOUR, F_WRITING and ACTION flags, and H_CP is bound to the
    // same value as CP.
    q.addLine(QStringLiteral("'T','T',1,1)"));
    q.declareVariable(QStringLiteral("TMA"), db::VarType::String);
    q.declareVariable(QStringLiteral("NAME"), db::VarType::String);
    q.declareVariable(QStringLiteral("CP"), db::VarType::String);
    q.declareVariable(QStringLiteral("H_CP"), db::VarType::String);
    q.setVariable(QStringLiteral("TMA"), tma);
    q.setVariable(QStringLiteral("NAME"), name);
    q.setVariable(QStringLiteral("CP"), cp);
    q.setVariable(QStringLiteral("H_CP"), cp);
    return execShowing(q);
}

bool DeleteByTma(const QString &table, const QString &tma)
{
    // The table name is checked the same way as in GetMaxId, then trimmed and upper-cased into the
    // statement.
    if (!schema::isColumn(table, QStringLiteral("TMA"))) {
        ShowOraError(MsgUnknownName, table + QStringLiteral(".TMA"));
        return false;
    }
    TNoteDataSet q;
    q.setSql(QStringLiteral("DELETE FROM ") + table.trimmed().toUpper() + QStringLiteral(" WHERE TMA =:TMA"));
    q.declareVariable(QStringLiteral("TMA"), db::VarType::String);
    q.setVariable(QStringLiteral("TMA"), tma);
    return execShowing(q);
}

bool DeletePointCount(qint64 idCount, qint64 idPoint)
{
    TNoteDataSet q;
    // The factors go first, through a subquery on the link row that the second statement deletes;
    // the reverse order would leave the factors behind. If this step fails, the link row stays.
    q.addLine(QStringLiteral("DELETE FROM C_FACTORS WHERE ID_PC="));
    q.addLine(QStringLiteral("(SELECT ID_PC FROM C_POINTS_COUNTS WHERE ID_COUNT="));
    q.addLine(num(idCount) + QStringLiteral(" AND ID_POINT=") + num(idPoint) + QStringLiteral(")"));
    if (!execShowing(q))
        return false;
    q.clear();
    q.addLine(QStringLiteral("DELETE FROM C_POINTS_COUNTS WHERE ID_COUNT="));
    q.addLine(num(idCount) + QStringLiteral(" AND ID_POINT=") + num(idPoint));
    return execShowing(q);
}

void GetPointCountNames(qint64 idPoint, QString &names)
{
    names.clear();
    TNoteDataSet q;
    q.addLine(QStringLiteral("SELECT NAME FROM C_POINTS_COUNTS, C_COUNTS"));
    q.addLine(QStringLiteral("WHERE C_POINTS_COUNTS.ID_COUNT = C_COUNTS.ID_COUNT"));
    q.addLine(QStringLiteral("AND ID_POINT=") + num(idPoint));
    try {
        q.OpenMain();
        for (; !q.eof(); q.next())
            names += q.fieldAsString(0) + QStringLiteral(",");
    } catch (const db::DbError &e) {
        ShowOraError(e.message, q.text());
    }
    // Drops the trailing comma of the joined names. After an error, the names read so far are
    // kept.
    if (!names.isEmpty())
        names.chop(1);
}

bool DeletePoint(qint64 idPoint)
{
    TNoteDataSet q;
    q.setSql(QStringLiteral("SELECT COUNT(*) CNT FROM C_POINTS_COUNTS WHERE ID_POINT=") + num(idPoint));
    try {
        q.OpenMain();
        // A point that still has meter links is refused with a warning, and nothing is changed.
        if (!q.eof() && q.fieldAsInteger(0) > 0) {
            ui::message(nullptr, QString(), MsgPointHasLinks, ui::Icon::Warning, ui::Ok, ui::Ok);
            return false;
        }
    } catch (const db::DbError &e) {
        ShowOraError(e.message, q.text());
        return false;
    }
    const QStringList statements = {
        QStringLiteral("DELETE FROM C_POINTS_PROFIL WHERE ID_POINT=") + num(idPoint),
        QStringLiteral("UPDATE C_TRANS_VOLTAGE SET ID_POINT=NULL WHERE ID_POINT=") + num(idPoint),
        QStringLiteral("UPDATE C_TRANS_CURRENT SET ID_POINT=NULL WHERE ID_POINT=") + num(idPoint),
        QStringLiteral("DELETE FROM C_POINTS WHERE  ID_POINT=") + num(idPoint),
    };
    // The dependent rows come before the point: its profile rows are deleted and the transformer
    // references cleared. The first failure stops the sequence, and the statements before it have
    // already run.
    for (const QString &s : statements) {
        q.clear();
        q.setSql(s);
        if (!execShowing(q))
            return false;
    }
    return true;
}

} // namespace structure
