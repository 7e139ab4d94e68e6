/*
 * Builds the SQL statements and input checks behind the meter data binding window. Each statement
 * is returned as text plus a list of typed binds, so callers run it without splicing values into
 * the SQL. LoadBindings and meterListStatement start from a fixed select and join, then
 * addNodeCondition appends the filter and variable for the selected tree node kind.
 * ValidateBinding and the two character checks test dialog input before SaveBinding builds an
 * insert or update. CheckAddressUniqueness reports duplicate addresses among the listed rows.
 */
#include "comm/bindingrules.h"

namespace comm {

namespace {

// Each helper pairs a bind name with its database type and value, the three parts every Bind here
// is built from.
Bind intBind(const QString &name, int value) { return {name, db::VarType::Integer, value}; }
Bind textBind(const QString &name, const QString &value) { return {name, db::VarType::String, value}; }
Bind dateBind(const QString &name, const QDateTime &value) { return {name, db::VarType::Date, value}; }

// The condition of a tree node and its variable (none for the root).
void addNodeCondition(QStringList &lines, QList<Bind> &binds, int kind, const QString &nodeText, int idPoint,
                      const QStringList &organisationLines)
{
    // Kinds 1 to 3 each add their filter line or lines and exactly one bind. Kind 0 (root) or any
    // other value adds neither, so the statement then lists everything its joins give. Kind 1
    // takes its lines from the caller because the two statements order the organisation join and
    // name match differently.
    switch (kind) {
    case 1:
        lines << organisationLines;
        binds << textBind(QStringLiteral("SEL_DIVISION"), nodeText);
        break;
    case 2:
        // The substation name is compared with LIKE, so the node text acts as a pattern rather
        // than an exact value.
        lines << QStringLiteral("AND NAME_CP.NAME LIKE :SEL_CP");
        binds << textBind(QStringLiteral("SEL_CP"), nodeText);
        break;
    case 3:
        // Only the point kind uses idPoint; the other kinds ignore it.
        lines << QStringLiteral("AND C_POINTS.ID_POINT = :SEL_POINT");
        binds << intBind(QStringLiteral("SEL_POINT"), idPoint);
        break;
    default:
        break;
    }
}

// Returns six binds in a fixed order, each named prefix plus column, e.g. prefix "S_" gives
// S_ID_COUNT for the :S_ID_COUNT placeholder. The prefix lets new and old values share one
// statement.
QList<Bind> bindingValues(const TComData &v, const QString &prefix)
{
    return {intBind(prefix + QStringLiteral("ID_COUNT"), v.idCount),
            intBind(prefix + QStringLiteral("ID_COMMANDER"), v.idCommander),
            textBind(prefix + QStringLiteral("H_TMA"), v.hTma),
            dateBind(prefix + QStringLiteral("PAR_DATE_TIME"), v.parDateTime),
            intBind(prefix + QStringLiteral("INTERVALSEC"), v.intervalSec),
            intBind(prefix + QStringLiteral("COMPLEXITY"), v.complexity)};
}

} // namespace

QStringList bindingIntervalItems()
{
    // Nine fixed choices, kept as text for the list; the first, 60, is the default.
    return {QStringLiteral("60"),  QStringLiteral("120"),  QStringLiteral("180"),
            QStringLiteral("240"), QStringLiteral("300"),  QStringLiteral("600"),
            QStringLiteral("1800"), QStringLiteral("3600"), QStringLiteral("21600")};
}

Statement LoadBindings(int kind, const QString &nodeText, int idPoint)
{
    // NAME_COUNT joins the substation and meter names with '->', e.g. substation 'A' and meter
    // 'M1' give 'A->M1'.
    QStringList lines{QStringLiteral("SELECT DISTINCT"),
                      QStringLiteral("  C_COUNTS.ID_COUNT,"),
                      QStringLiteral("  NAME_CP.NAME || '->' || C_COUNTS.NAME NAME_COUNT,"),
                      QStringLiteral("  C_COMMANDER.ID_COMMANDER,"),
                      QStringLiteral("  C_COMMANDER.NAME NAME_COMMANDER,"),
                      QStringLiteral("  C_HARD_COUNTS_COMMANDER.H_TMA,"),
                      QStringLiteral("  C_HARD_COUNTS_COMMANDER.PAR_DATE_TIME,"),
                      QStringLiteral("  C_HARD_COUNTS_COMMANDER.INTERVALSEC,"),
                      QStringLiteral("  C_HARD_COUNTS_COMMANDER.COMPLEXITY")};
    if (kind == 1)
        lines << QStringLiteral("FROM C_HARD_COUNTS_COMMANDER, C_COUNTS, C_POINTS_COUNTS, C_POINTS, NAME_CP, "
                                "C_COMMANDER, NAME_DIVISION");
    else
        lines << QStringLiteral("FROM C_HARD_COUNTS_COMMANDER, C_COUNTS, C_POINTS_COUNTS, C_POINTS, NAME_CP, "
                                "C_COMMANDER,  NAME_DIVISION");
    // These joins tie each binding to its meter, point, substation and command; the node filter
    // appended below narrows them further.
    lines << QStringLiteral("WHERE C_HARD_COUNTS_COMMANDER.ID_COUNT = C_COUNTS.ID_COUNT")
          << QStringLiteral("AND C_COUNTS.ID_COUNT = C_POINTS_COUNTS.ID_COUNT")
          << QStringLiteral("AND C_POINTS_COUNTS.ID_POINT = C_POINTS.ID_POINT")
          << QStringLiteral("AND C_POINTS.CP = NAME_CP.CP")
          << QStringLiteral("AND C_HARD_COUNTS_COMMANDER.ID_COMMANDER = C_COMMANDER.ID_COMMANDER");
    QList<Bind> binds;
    // For an organisation node the division name is matched first, then joined to the substation.
    addNodeCondition(lines, binds, kind, nodeText, idPoint,
                     {QStringLiteral("AND NAME_DIVISION.NAME LIKE :SEL_DIVISION"),
                      QStringLiteral("AND NAME_DIVISION.DIVISION = NAME_CP.DIVISION")});
    return {lines.join(QLatin1Char('\n')), binds};
}

// Kind 1 joins up to divisions and kind 2 up to substations; kind 3 and the root use only the
// meter and point tables. The root adds no filter, so every meter with a point is listed.
Statement meterListStatement(int kind, const QString &nodeText, int idPoint)
{
    QStringList lines;
    switch (kind) {
    case 1:
        lines << QStringLiteral("SELECT * FROM C_COUNTS, C_POINTS_COUNTS, C_POINTS, NAME_CP, NAME_DIVISION");
        break;
    case 2:
        lines << QStringLiteral("SELECT * FROM C_COUNTS, C_POINTS_COUNTS, C_POINTS, NAME_CP");
        break;
    default:
        lines << QStringLiteral("SELECT * FROM C_COUNTS, C_POINTS_COUNTS, C_POINTS");
        break;
    }
    lines << QStringLiteral("WHERE C_COUNTS.ID_COUNT = C_POINTS_COUNTS.ID_COUNT")
          << QStringLiteral("AND C_POINTS_COUNTS.ID_POINT = C_POINTS.ID_POINT");
    // The substation join is added only where NAME_CP is in the FROM list, that is for kinds 1 and
    // 2.
    if (kind == 1 || kind == 2)
        lines << QStringLiteral("AND C_POINTS.CP = NAME_CP.CP");
    QList<Bind> binds;
    addNodeCondition(lines, binds, kind, nodeText, idPoint,
                     {QStringLiteral("AND NAME_CP.DIVISION = NAME_DIVISION.DIVISION"),
                      QStringLiteral("AND NAME_DIVISION.NAME LIKE :SEL_DIVISION")});
    // Ordering is appended after the node filter so the filter lines stay inside WHERE.
    lines << QStringLiteral("ORDER BY C_COUNTS.NAME");
    return {lines.join(QLatin1Char('\n')), binds};
}

Statement commandListStatement(int idCountType)
{
    // A single integer bind fills the :sel_count_type placeholder.
    return {QStringLiteral("select * from c_commander\nwhere id_count_type = :sel_count_type"),
            {intBind(QStringLiteral("sel_count_type"), idCountType)}};
}

bool isAddressText(const QString &text)
{
    // An empty string passes here; ValidateBinding rejects it through its length check. Any
    // character outside ASCII hex fails, including non-Latin letters.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f')))
            return false;
    }
    return true;
}

bool isIntervalText(const QString &text)
{
    // Empty text passes here too; ValidateBinding tests emptiness separately.
    for (QChar c : text) {
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    }
    return true;
}

bool ValidateBinding(const BindingInput &input)
{
    if (!input.meterChosen || !input.commandChosen)
        return false;
    // The length must be 8, 9 or 10: "1A2B3C4D" (8) passes, while "1A2B3C4" (7) and any
    // 11-character text fail.
    if (input.address.size() <= 7 || input.address.size() > 10 || !isAddressText(input.address))
        return false;
    bool ok = false;
    // toInt also fails on digit strings too large for int, e.g. "99999999999", which
    // isIntervalText alone would accept.
    input.interval.toInt(&ok);
    if (input.interval.isEmpty() || !isIntervalText(input.interval) || !ok)
        return false;
    // An invalid date and the exact value 1899-12-30 00:00 both count as not set.
    return input.date.isValid() && input.date != QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

QStringList CheckAddressUniqueness(const QList<QPair<QString, QString>> &rows)
{
    QStringList messages;
    // Each unordered pair is compared once, so an address shared by three rows gives three
    // messages (pairs 0-1, 0-2, 1-2). Captions appear in list order.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        for (qsizetype j = i + 1; j < rows.size(); ++j) {
            if (rows.at(i).second == rows.at(j).second)
                messages << QStringLiteral("Найдены одинаковые адреса: ") + rows.at(i).second + QStringLiteral(" : ")
                                + QLatin1Char('"') + rows.at(i).first + QLatin1Char('"') + QStringLiteral(" и ")
                                + QLatin1Char('"') + rows.at(j).first + QLatin1Char('"');
        }
    }
    // The closing message is always appended, so an empty or duplicate-free list returns only it.
    messages << kMsgCheckFinished;
    return messages;
}

Statement SaveBinding(const TComData &values, const TComData *oldValues)
{
    // A null oldValues means a new binding. Otherwise the update locates the row by all six old
    // values.
    if (!oldValues) {
        return {QStringLiteral("INSERT INTO C_HARD_COUNTS_COMMANDER (ID_COUNT, ID_COMMANDER, H_TMA, PAR_DATE_TIME, "
                               "INTERVALSEC, COMPLEXITY)\n"
                               "VALUES (:S_ID_COUNT, :S_ID_COMMANDER, :S_H_TMA, :S_PAR_DATE_TIME, :S_INTERVALSEC, "
                               ":S_COMPLEXITY)"),
                bindingValues(values, QStringLiteral("S_"))};
    }
    // The row is changed only if it still holds all six old values. The binds are the six S_
    // values followed by the six NS_ values, twelve in all.
    return {QStringLiteral("UPDATE C_HARD_COUNTS_COMMANDER SET ID_COUNT = :S_ID_COUNT, ID_COMMANDER = "
                           ":S_ID_COMMANDER, H_TMA = :S_H_TMA, PAR_DATE_TIME = :S_PAR_DATE_TIME, INTERVALSEC = "
                           ":S_INTERVALSEC, COMPLEXITY = :S_COMPLEXITY\n"
                           "WHERE ID_COUNT = :NS_ID_COUNT AND ID_COMMANDER = :NS_ID_COMMANDER AND H_TMA = :NS_H_TMA "
                           "AND PAR_DATE_TIME = :NS_PAR_DATE_TIME AND INTERVALSEC = :NS_INTERVALSEC AND COMPLEXITY = "
                           ":NS_COMPLEXITY"),
            bindingValues(values, QStringLiteral("S_")) + bindingValues(*oldValues, QStringLiteral("NS_"))};
}

// Only meter, command and address identify the row; date, interval and complexity are not
// compared, so every row sharing those three values is deleted.
Statement deleteBindingStatement(const TComData &row)
{
    // "=" rather than LIKE: an address holding "_" or "%" must not take
    // other rows with it.
    return {QStringLiteral("DELETE FROM C_HARD_COUNTS_COMMANDER WHERE\n"
                           "ID_COUNT = :S_ID_COUNT\n"
                           "AND ID_COMMANDER = :S_ID_COMMANDER\n"
                           "AND H_TMA = :S_H_TMA"),
            {intBind(QStringLiteral("S_ID_COUNT"), row.idCount),
             intBind(QStringLiteral("S_ID_COMMANDER"), row.idCommander),
             textBind(QStringLiteral("S_H_TMA"), row.hTma)}};
}

} // namespace comm
