/*
 * Builds the pieces a form needs to add a free device (a C_COUNTS row) and a device state (a
 * C_COUNT_CONDITIONS row): role names, number parsing, enable rules, confirmation texts and insert
 * statements. A caller checks canApplyAddCount or canApplyCondition, asks the matching question,
 * then takes the statement. addCountStatement either returns the message for the first number
 * field that does not parse or a statement whose values are all bound with their types. Both
 * inserts compute their new key inside the SQL as the table's maximum plus one.
 */
#include "devices/countcreation.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>

#include <cmath>

namespace devices {

// The list index is the LOG_TYPE value that addCountStatement stores, so reordering the entries
// changes the meaning of rows already written; entry 0 is also what a negative role is stored as.
QStringList deviceRoles()
{
    return {QStringLiteral("<Неопределен>"),         QStringLiteral("Счетчик - основной"),
            QStringLiteral("УТМ - основной"),        QStringLiteral("Счетчик - резервный"),
            QStringLiteral("УТМ - резервный"),       QStringLiteral("Счетчик - подчиненный"),
            QStringLiteral("УТМ - подчиненный")};
}

std::optional<double> parseNumber(const QString &text)
{
    bool ok = false;
    // The C locale fixes "." as the decimal separator whatever the user's locale, and trimming
    // lets " 1.5 " give 1.5.
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    // A text that converts to infinity or NaN is refused as well, so only finite values reach a
    // Float bind.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<qint64> parseInteger(const QString &text)
{
    bool ok = false;
    const qint64 v = QLocale::c().toLongLong(text.trimmed(), &ok);
    // Fails on fractions such as "4.2" and on values outside the qint64 range, both giving
    // nullopt.
    if (!ok)
        return std::nullopt;
    return v;
}

QString notANumberMessage(const QString &field, const QString &text)
{
    return QStringLiteral("Поле \"%1\": \"%2\" не является числом.").arg(field, text);
}

bool canApplyAddCount(const NewCountInput &in)
{
    // Only emptiness of the raw texts is tested here; whether they are numbers is decided later by
    // addCountStatement.
    return in.versionId && in.realTypeId && in.conditionId && !in.factoryNumber.isEmpty() && !in.accession.isEmpty() &&
           !in.factor.isEmpty() && !in.name.isEmpty();
}

QString addCountQuestion(const QString &name)
{
    return QStringLiteral("Добавить новое устройство %1 ?").arg(name);
}

std::variant<db::Statement, QString> addCountStatement(const NewCountInput &in)
{
    // An empty number edit binds NULL; anything else must be a number.
    QVariant factory, accession, factor;
    // The fields are checked in this order and the first text that fails ends the function with
    // its message, so later fields are not examined.
    if (!in.factoryNumber.trimmed().isEmpty()) {
        const std::optional<qint64> v = parseInteger(in.factoryNumber);
        if (!v)
            return notANumberMessage(QStringLiteral("Заводской номер"), in.factoryNumber);
        factory = *v;
    }
    if (!in.accession.trimmed().isEmpty()) {
        const std::optional<qint64> v = parseInteger(in.accession);
        if (!v)
            return notANumberMessage(QStringLiteral("Идентификатор"), in.accession);
        accession = *v;
    }
    if (!in.factor.trimmed().isEmpty()) {
        const std::optional<double> v = parseNumber(in.factor);
        if (!v)
            return notANumberMessage(QStringLiteral("Коэффициент"), in.factor);
        factor = *v;
    }
    // An unset key binds NULL; a set date is bound as that day at 00:00.
    const auto key = [](const std::optional<qint64> &v) { return v ? QVariant(*v) : QVariant(); };
    const auto date = [](const std::optional<QDate> &d) { return d ? QVariant(QDateTime(*d, QTime(0, 0))) : QVariant(); };
    db::Statement s;
    // ID_COUNT comes from the insert itself: DECODE gives 1 when the table is empty (MAX is NULL),
    // otherwise MAX+1, e.g. a highest ID_COUNT of 7 gives 8.
    s.text = QStringLiteral("INSERT INTO C_COUNTS(\n"
                            "NAME, INSTALL_PLEACE, ID_COUNT, ID_COUNT_TYPE, FACTORY_NUMBER,\n"
                            "NUMBERACCESSION, FACTORTRANSFORMATION, PASSWORD_, DATE_INSTALL,\n"
                            "DATE_CONTROL, CONDITION, ID_COUNT_REAL_TYPE, LOG_TYPE)\n"
                            "VALUES(:NAME,:INSTALL_PLEACE,\n"
                            "(SELECT DECODE(MAX(ID_COUNT),NULL,1,MAX(ID_COUNT)+1) FROM C_COUNTS),\n"
                            ":ID_COUNT_TYPE, :FACTORY_NUMBER,:NUMBERACCESSION,:FACTORTRANSFORMATION,\n"
                            ":PASSWORD, :DATE_INSTALL, :DATE_CONTROL, :CONDITION, :ID_COUNT_REAL_TYPE, :LOG_TYPE)");
    s.binds = {
        {QStringLiteral("NAME"), db::VarType::String, in.name},
        {QStringLiteral("INSTALL_PLEACE"), db::VarType::String, in.place},
        {QStringLiteral("ID_COUNT_TYPE"), db::VarType::Integer, key(in.versionId)},
        {QStringLiteral("FACTORY_NUMBER"), db::VarType::Integer, factory},
        {QStringLiteral("NUMBERACCESSION"), db::VarType::Integer, accession},
        {QStringLiteral("FACTORTRANSFORMATION"), db::VarType::Float, factor},
        {QStringLiteral("PASSWORD"), db::VarType::String, in.password},
        {QStringLiteral("DATE_INSTALL"), db::VarType::Date, date(in.dateInstall)},
        {QStringLiteral("DATE_CONTROL"), db::VarType::Date, date(in.dateControl)},
        {QStringLiteral("CONDITION"), db::VarType::Integer, key(in.conditionId)},
        {QStringLiteral("ID_COUNT_REAL_TYPE"), db::VarType::Integer, key(in.realTypeId)},
        {QStringLiteral("LOG_TYPE"), db::VarType::Integer, in.role < 0 ? 0 : in.role},
    };
    return s;
}

bool canApplyCondition(const QString &name)
{
    // A name of blanks only, such as "  ", is refused.
    return !name.trimmed().isEmpty();
}

QString addConditionQuestion(const QString &name)
{
    return QStringLiteral("Добавить новый вид состояния счетчика %1 ?").arg(name);
}

db::Statement addConditionStatement(const QString &name)
{
    // Same key rule as C_COUNTS: 1 for an empty table, else the highest ID plus one.
    return {QStringLiteral("INSERT INTO C_COUNT_CONDITIONS(ID,CONDITION) \n"
                           "VALUES((SELECT DECODE(MAX(ID),NULL,1,MAX(ID)+1) FROM C_COUNT_CONDITIONS),\n"
                           ":CONDITION) "),
            {{QStringLiteral("CONDITION"), db::VarType::String, name}}};
}

} // namespace devices
