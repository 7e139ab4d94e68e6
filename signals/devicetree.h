#pragma once
// Statements of the device tree of the address window: organisations,
// their substations, the points of a substation and the devices of a
// point, and the place of a device in that tree.

#include "platform/db/statement.h"

namespace sig {

db::Statement deviceTreeDivisionsStatement();
db::Statement deviceTreeCpsStatement(const QString &division);
db::Statement deviceTreePointsStatement(const QString &cp);
// ID_COUNT, ID_COUNT_TYPE, NAME, ID_COUNT_REAL_TYPE, ID_PO of a point's devices.
db::Statement deviceTreeDevicesStatement(qint64 point);
// DIVISION, CP, ID_POINT of the links of a device, in tree order.
db::Statement deviceTreePlaceStatement(qint64 device);

} // namespace sig
