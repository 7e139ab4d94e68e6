/*
 * Reads and builds write plans for device versions (C_COUNT_TYPE) and the parameters each one
 * delivers (C_COUNT_TYPE_PARAMETERS). Reads open a TNoteDataSet with OpenMain and walk it to eof;
 * writes are only returned as lists of db::Statement for the caller to run together. To edit a
 * version, its parameters are loaded with matching loaded and checked flags. The user then changes
 * the checked flags, refuseParameterRemoval vets the removals, and editVersionPlan emits only the
 * differences. Deletion follows the same order: refuseVersionDeletion first, then
 * deleteVersionPlan.
 */
#include "devices/versions.h"

#include "app/notequery.h"
#include "app/gridexec.h"

#include <QtCore/QSet>

namespace devices {

namespace {

// Builds one integer bind; the value is widened to qint64 inside the QVariant.
db::Bind intBind(const QString &name, qint64 v) { return {name, db::VarType::Integer, QVariant(v)}; }

// Opens the prepared query and walks every row; the columns are read by name, so any select
// listing ID, NAME and LITTLE_NAME fits.
QList<ParameterItem> readParameters(TNoteDataSet &q)
{
    QList<ParameterItem> out;
    q.OpenMain();
    for (; !q.eof(); q.next())
        out.append({q.fieldAsInteger(QStringLiteral("ID")), q.fieldAsString(QStringLiteral("NAME")),
                    q.fieldAsString(QStringLiteral("LITTLE_NAME"))});
    return out;
}

} // namespace

QList<ParameterItem> loadAllParameters()
{
    TNoteDataSet q;
    q.setSql(AllParametersSql);
    return readParameters(q);
}

// Joins the common parameter list with this version's links; a version with no links gives an
// empty list.
QList<ParameterItem> loadVersionParameters(qint64 versionId)
{
    TNoteDataSet q;
    q.addLine(QStringLiteral("SELECT NAME, LITTLE_NAME, ID"));
    q.addLine(QStringLiteral("FROM C_COUNT_ALL_PARAMETERS, C_COUNT_TYPE_PARAMETERS"));
    q.addLine(QStringLiteral("WHERE  ID_COUNT_PARAMETER=ID AND ID_COUNT_TYPE=:ID_COUNT_TYPE"));
    q.declareVariable(QStringLiteral("ID_COUNT_TYPE"), db::VarType::Integer);
    q.setVariable(QStringLiteral("ID_COUNT_TYPE"), versionId);
    return readParameters(q);
}

QString addVersionQuestion(const QString &name)
{
    return QStringLiteral("Вы действительно хотите добавить тип устройства %1 ?").arg(name);
}

QList<db::Statement> addVersionPlan(qint64 newId, const QString &name, const QList<qint64> &checkedIds)
{
    QList<db::Statement> plan;
    // The version row comes first, so the link rows that follow refer to an existing version.
    // Example: newId 12 and checked ids [3, 5] give three statements: the version, then (12,3) and
    // (12,5).
    plan.append({QStringLiteral("INSERT INTO C_COUNT_TYPE(NAME,ID_COUNT_TYPE)\nVALUES(:NAME,:ID_COUNT_TYPE)"),
                 {{QStringLiteral("NAME"), db::VarType::String, name}, intBind(QStringLiteral("ID_COUNT_TYPE"), newId)}});
    // An empty list leaves only the version row; a repeated id gives a repeated insert.
    for (qint64 id : checkedIds)
        plan.append({QStringLiteral("INSERT INTO C_COUNT_TYPE_PARAMETERS(ID_COUNT_TYPE,ID_COUNT_PARAMETER)\n"
                                    "VALUES(:ID_COUNT_TYPE,:ID_COUNT_PARAMETER)"),
                     {intBind(QStringLiteral("ID_COUNT_TYPE"), newId), intBind(QStringLiteral("ID_COUNT_PARAMETER"), id)}});
    return plan;
}

QList<VersionParameter> loadVersionChoice(qint64 versionId)
{
    // One read of the version's rows instead of one per parameter.
    TNoteDataSet q;
    q.addLine(QStringLiteral("SELECT ID_COUNT_PARAMETER FROM C_COUNT_TYPE_PARAMETERS"));
    q.addLine(QStringLiteral("WHERE ID_COUNT_TYPE=:ID_COUNT_TYPE"));
    q.declareVariable(QStringLiteral("ID_COUNT_TYPE"), db::VarType::Integer);
    q.setVariable(QStringLiteral("ID_COUNT_TYPE"), versionId);
    q.OpenMain();
    QSet<qint64> in;
    for (; !q.eof(); q.next())
        in.insert(q.fieldAsInteger(0));
    QList<VersionParameter> out;
    for (const ParameterItem &p : loadAllParameters()) {
        const bool member = in.contains(p.id);
        // Both flags start equal, so editVersionPlan returns nothing until the user toggles an
        // item. A linked parameter outside the ID>0 list does not appear.
        out.append({p, member, member});
    }
    return out;
}

std::optional<QString> pointUsingParameter(qint64 idParameter, qint64 versionId)
{
    TNoteDataSet q;
    q.addLine(QStringLiteral("SELECT C_POINTS.NAME NAME"));
    // The joins go from parameter rows through the point–device links to the devices of this
    // version and on to the point names.
    q.addLine(QStringLiteral("  FROM C_POINTS_PARAMETERS, C_POINTS_COUNTS, C_COUNTS, C_POINTS"));
    q.addLine(QStringLiteral(" WHERE C_POINTS_PARAMETERS.ID_PC = C_POINTS_COUNTS.ID_PC"));
    q.addLine(QStringLiteral("       AND C_POINTS_COUNTS.ID_COUNT = C_COUNTS.ID_COUNT"));
    q.addLine(QStringLiteral("       AND C_POINTS_COUNTS.ID_POINT = C_POINTS.ID_POINT"));
    q.addLine(QStringLiteral("       AND C_POINTS_PARAMETERS.ID_PARAMETERS=") + QString::number(idParameter));
    q.addLine(QStringLiteral("\t    AND C_COUNTS.ID_COUNT_TYPE=") + QString::number(versionId));
    q.OpenMain();
    if (q.eof())
        return std::nullopt;
    // Only the first matching point is reported, whatever the number of matches.
    return q.fieldAsString(0);
}

QString parameterInUseMessage(const QString &pointName, const QString &parameterCaption)
{
    return QStringLiteral("Не могу удалить параметр, так как со счетчиков этой версии\rснимаются данные. "
                          "Смотри точку учета \r") +
           pointName + QStringLiteral(". Параметр ") + parameterCaption + QStringLiteral("\r") +
           QStringLiteral("Удалите параметр с указанной точки учета!");
}

QString refuseParameterRemoval(qint64 versionId, const QList<VersionParameter> &items)
{
    for (const VersionParameter &v : items) {
        // Only items loaded into the version and now unchecked are removals; additions and
        // untouched items need no check.
        if (!v.loaded || v.checked)
            continue;
        // Stops at the first removal still in use, so at most one message is produced; every
        // removal checked before it costs one query.
        if (const std::optional<QString> point = pointUsingParameter(v.parameter.id, versionId))
            return parameterInUseMessage(*point, v.parameter.name);
    }
    return {};
}

QList<db::Statement> editVersionPlan(qint64 versionId, const QList<VersionParameter> &items)
{
    QList<db::Statement> plan;
    for (const VersionParameter &v : items) {
        // Example: loaded true, checked false gives a DELETE; loaded false, checked true gives an
        // INSERT; equal flags give nothing.
        if (v.checked == v.loaded)
            continue;
        const QString type = QString::number(versionId);
        const QString param = QString::number(v.parameter.id);
        // The ids are written into the text as numbers, so these statements carry no binds.
        if (v.checked)
            plan.append({QStringLiteral("INSERT INTO C_COUNT_TYPE_PARAMETERS(ID_COUNT_TYPE,ID_COUNT_PARAMETER)\n"
                                        "VALUES(") + type + QStringLiteral(",") + param + QStringLiteral(")"),
                         {}});
        else
            plan.append({QStringLiteral("DELETE FROM C_COUNT_TYPE_PARAMETERS\nWHERE ID_COUNT_TYPE=") + type +
                             QStringLiteral("\nAND ID_COUNT_PARAMETER=") + param,
                         {}});
    }
    return plan;
}

std::optional<QString> firstVersionDevice(qint64 versionId)
{
    TNoteDataSet q;
    q.addLine(QStringLiteral("SELECT NAME FROM C_COUNTS "));
    q.addLine(QStringLiteral("WHERE ID_COUNT_TYPE=") + QString::number(versionId));
    q.OpenMain();
    if (q.eof())
        return std::nullopt;
    // Only the first device's name is returned, for the message.
    return q.fieldAsString(0);
}

QList<VersionRow> loadVersionsForDeletion()
{
    TNoteDataSet q;
    q.setSql(QStringLiteral("SELECT * FROM C_COUNT_TYPE ORDER BY NAME"));
    q.OpenMain();
    QList<VersionRow> out;
    for (; !q.eof(); q.next())
        out.append({q.fieldAsInteger(QStringLiteral("ID_COUNT_TYPE")), q.fieldAsString(QStringLiteral("NAME")), false, {}});
    // Runs one device query per version after the list is read, so hasDevices stays false for a
    // version with none.
    for (VersionRow &v : out) {
        if (const std::optional<QString> device = firstVersionDevice(v.id)) {
            v.hasDevices = true;
            v.firstDevice = *device;
        }
    }
    return out;
}

QString refuseVersionDeletion(qint64 versionId, const QString &versionName)
{
    // Devices are checked before other references, so a version that has both reports its devices.
    if (const std::optional<QString> device = firstVersionDevice(versionId))
        return QStringLiteral("Не могу удалить ") + versionName + QStringLiteral(", так как есть счетчики этой версии") +
               QStringLiteral("\r") + QStringLiteral("Счетчик - ") + *device + QStringLiteral("... Удалите сначала счетчики!");
    const QString user = FirstUserOf(
        {
            {QStringLiteral("C_COMMANDER"), QStringLiteral("ID_COUNT_TYPE"), QStringLiteral("NAME"),
             QStringLiteral("команда")},
            {QStringLiteral("C_COMMANDER_TU"), QStringLiteral("ID_COUNT_TYPE"), QStringLiteral("NAME"),
             QStringLiteral("команда ТУ")},
            {QStringLiteral("C_COM_FORMULA"), QStringLiteral("ID_COUNT_TYPE"), QStringLiteral("PARMETER"),
             QStringLiteral("формула параметра")},
        },
        versionId);
    // An empty name from FirstUserOf is taken to mean no table references the version.
    if (user.isEmpty())
        return {};
    return QStringLiteral("Не могу удалить ") + versionName + QStringLiteral(", так как ее использует ") + user +
           QStringLiteral(". Удалите сначала эту ссылку!");
}

QList<db::Statement> deleteVersionPlan(qint64 versionId)
{
    const QString id = QString::number(versionId);
    // Two statements: the version row, then all of its parameter links.
    return {
        {QStringLiteral("DELETE FROM C_COUNT_TYPE\nWHERE ID_COUNT_TYPE=") + id, {}},
        {QStringLiteral("DELETE FROM C_COUNT_TYPE_PARAMETERS\nWHERE ID_COUNT_TYPE=") + id, {}},
    };
}

} // namespace devices
