#pragma once
// Software versions of devices and the parameters each version delivers:
// the statements of creating a version, changing its parameters and
// deleting it, with the checks that keep points and devices consistent.
// Reads go through the query wrappers on the main session and throw
// db::DbError; writes are returned as plans for one TWriteUnit (app/writeunit.h).

#include "platform/db/statement.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace devices {

// A parameter of the common list (ID > 0).
struct ParameterItem {
    qint64 id = 0;
    QString name;         // NAME, "Полное имя"
    QString littleName;   // LITTLE_NAME, "Краткое имя"
};

// " SELECT * FROM C_COUNT_ALL_PARAMETERS WHERE ID>0 ORDER BY ID"
inline const QString AllParametersSql = QStringLiteral(" SELECT * FROM C_COUNT_ALL_PARAMETERS WHERE ID>0 ORDER BY ID");
QList<ParameterItem> loadAllParameters();

// Parameters of a version, as the device windows list them.
QList<ParameterItem> loadVersionParameters(qint64 versionId);

// --- creating a version ----------------------------------------------------

inline bool canApplyAddVersion(const QString &name) { return !name.isEmpty(); }
QString addVersionQuestion(const QString &name);
// The version row and one C_COUNT_TYPE_PARAMETERS row per checked id, in
// list order. The name is bound.
QList<db::Statement> addVersionPlan(qint64 newId, const QString &name, const QList<qint64> &checkedIds);

// --- changing a version's parameters ---------------------------------------

struct VersionParameter {
    ParameterItem parameter;
    bool loaded = false;    // in the version when the list was read
    bool checked = false;   // as the user left it
};

inline bool canApplyEditVersion(std::optional<qint64> versionId) { return versionId.has_value(); }
// Every parameter (ID > 0), checked and loaded when the version delivers it.
QList<VersionParameter> loadVersionChoice(qint64 versionId);
// The first point that takes the parameter from a device of the version,
// or nullopt.
std::optional<QString> pointUsingParameter(qint64 idParameter, qint64 versionId);
QString parameterInUseMessage(const QString &pointName, const QString &parameterCaption);
// The first removal that a point still needs, as its message; empty when
// every removal may go ahead. Checks in list order.
QString refuseParameterRemoval(qint64 versionId, const QList<VersionParameter> &items);
// Inserts for newly checked, deletes for newly unchecked items; nothing
// for items back at their loaded state.
QList<db::Statement> editVersionPlan(qint64 versionId, const QList<VersionParameter> &items);

// --- deleting versions -----------------------------------------------------

struct VersionRow {
    qint64 id = 0;
    QString name;
    bool hasDevices = false;
    QString firstDevice;
};
// "SELECT * FROM C_COUNT_TYPE ORDER BY NAME" with the devices of each.
QList<VersionRow> loadVersionsForDeletion();
// FindVersionDevice: the first device of the version.
std::optional<QString> firstVersionDevice(qint64 versionId);
// Why the version may not be deleted (devices, commands, formulas use
// it), as the message to show; empty when it may.
QString refuseVersionDeletion(qint64 versionId, const QString &versionName);
QList<db::Statement> deleteVersionPlan(qint64 versionId);

} // namespace devices
