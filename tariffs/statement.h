#pragma once
// Write-plan statements of this subsystem are the database layer's.

#include "platform/db/statement.h"

namespace tariffs {

using db::Bind;
using db::Statement;
using db::applyStatement;

} // namespace tariffs
