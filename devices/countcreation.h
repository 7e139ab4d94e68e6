#pragma once
// A new device that belongs to no point yet (a C_COUNTS row) and a new
// device state (a C_COUNT_CONDITIONS row): the rules of the "Применить"
// buttons and the statements, with every typed value bound.

#include "platform/db/statement.h"

#include <QtCore/QDate>
#include <QtCore/QString>

#include <optional>
#include <variant>

namespace devices {

// Roles of a device (C_COUNTS.LOG_TYPE), the index is the stored value.
QStringList deviceRoles();

struct NewCountInput {
    std::optional<qint64> versionId;     // lcbtc
    std::optional<qint64> realTypeId;    // lcrtc
    std::optional<qint64> conditionId;   // lcbc
    QString name;                        // eName
    QString factoryNumber;               // nefn, as typed
    QString accession;                   // nein ("Идентификатор")
    QString factor;                      // nef
    QString password;                    // ePassword
    QString place;                       // eip
    std::optional<QDate> dateInstall;    // dtedi
    std::optional<QDate> dateControl;    // dtedc
    int role = 0;                        // cbFictitious
};

// A version, a type and a state are chosen and the factory number, the
// identifier, the factor and the name are not empty.
bool canApplyAddCount(const NewCountInput &in);
QString addCountQuestion(const QString &name);
// The insert with its binds, or the message about a number field whose
// text is not a number.
std::variant<db::Statement, QString> addCountStatement(const NewCountInput &in);

// Names longer than this are cut by the edit.
constexpr int ConditionNameLength = 40;
bool canApplyCondition(const QString &name);   // not empty without surrounding blanks
QString addConditionQuestion(const QString &name);
db::Statement addConditionStatement(const QString &name);

// The number in a typed text ("." as decimal separator, blanks around are
// ignored); nullopt when the text is not a number.
std::optional<double> parseNumber(const QString &text);
std::optional<qint64> parseInteger(const QString &text);
QString notANumberMessage(const QString &field, const QString &text);

} // namespace devices
