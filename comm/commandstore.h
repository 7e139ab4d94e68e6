#pragma once
// Database side of the device command window: new keys, the check that a
// command is no longer used before it goes, and the group writes, each
// all or nothing. Statements run through the query wrappers.

#include "comm/commandrules.h"

#include <QtCore/QString>

namespace comm {

// AllocateCommandId over every command of every version. Throws db::DbError.
int nextCommandId();
// The next telecontrol key; -1 when the query gives no row. Throws db::DbError.
int nextTelecontrolId();
// The next free profile number (largest + 1). Throws db::DbError.
int nextProfileId();

// The first user of a command that "Групповое удаление" would leave
// dangling: a meter binding, a polling profile, or a formula of another
// version; empty when none. Throws db::DbError.
QString firstUserOfCommand(int idCommander, int idCountType);
QString commandInUseMessage(const QString &user);

// "Групповое удаление" of the command and its formulas of the version, in
// one transaction. Throws db::DbError naming the failing statement.
void deleteCommandWithFormulas(int idCommander, int idCountType);
// "Групповая вставка" of the buffer under the command, in one transaction.
// Throws db::DbError naming the failing statement.
void pasteFormulas(const FormulaBuffer &buffer, int targetCommand);

} // namespace comm
