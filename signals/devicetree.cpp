/*
 * Builds the statements that fill the address window's device tree one level at a time: divisions
 * by name, the NAME_CP rows of a division, the C_POINTS of a substation, and the devices linked to
 * a point. A last statement walks the other way, from a device to the places where it sits. Each
 * function only returns SQL text with its named binds; running it is up to the caller.
 */
#include "signals/devicetree.h"

namespace sig {

db::Statement deviceTreeDivisionsStatement()
{
    return db::Statement{QStringLiteral("SELECT * FROM NAME_DIVISION \nORDER BY NAME"), {}};
}

db::Statement deviceTreeCpsStatement(const QString &division)
{
    return db::Statement{QStringLiteral("SELECT * FROM NAME_CP WHERE DIVISION=:DIVISION ORDER BY NAME "),
                         {db::Bind{QStringLiteral("DIVISION"), db::VarType::String, division}}};
}

db::Statement deviceTreePointsStatement(const QString &cp)
{
    return db::Statement{QStringLiteral("SELECT * FROM C_POINTS WHERE CP=:CP ORDER BY NAME"),
                         {db::Bind{QStringLiteral("CP"), db::VarType::String, cp}}};
}

// Devices are reached through the C_POINTS_COUNTS link table. A device linked to several points is
// listed under each of them.
db::Statement deviceTreeDevicesStatement(qint64 point)
{
    return db::Statement{
        QStringLiteral(
            "SELECT C_COUNTS.ID_COUNT, C_COUNTS.ID_COUNT_TYPE, C_COUNTS.NAME, C_COUNTS.ID_COUNT_REAL_TYPE, "
            "C_COUNTS.ID_PO\nFROM C_POINTS_COUNTS, C_COUNTS\nWHERE C_POINTS_COUNTS.ID_COUNT = C_COUNTS.ID_COUNT\n"
            "AND C_POINTS_COUNTS.ID_POINT = :CUR_ID_POINT\nORDER BY NAME"),
        {db::Bind{QStringLiteral("CUR_ID_POINT"), db::VarType::Integer, point}}};
}

// Returns one row for each point the device is linked to, sorted by division, substation and point
// names. The first row is therefore the device's first place in tree order.
db::Statement deviceTreePlaceStatement(qint64 device)
{
    return db::Statement{QStringLiteral("SELECT NAME_CP.DIVISION, C_POINTS.CP, C_POINTS.ID_POINT\n"
                                        "FROM C_POINTS_COUNTS, C_POINTS, NAME_CP, NAME_DIVISION\n"
                                        "WHERE C_POINTS_COUNTS.ID_COUNT = :ID_COUNT\n"
                                        "AND C_POINTS.ID_POINT = C_POINTS_COUNTS.ID_POINT\n"
                                        "AND NAME_CP.CP = C_POINTS.CP\n"
                                        "AND NAME_DIVISION.DIVISION = NAME_CP.DIVISION\n"
                                        "ORDER BY NAME_DIVISION.NAME, NAME_CP.NAME, C_POINTS.NAME"),
                         {db::Bind{QStringLiteral("ID_COUNT"), db::VarType::Integer, device}}};
}

} // namespace sig
