#pragma once
// Stand-ins for the database's stored routines on the embedded backend.

namespace server {

// Registers every stand-in with the database layer (db::registerRoutine).
// Idempotent; call once at process start before sessions log on.
void registerStandIns();

} // namespace server
