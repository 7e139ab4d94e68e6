#pragma once
// Reading the tariff schedule and the special-day lists from the database.
// The query may be any query on the main session (a TNoteQuery in the
// windows); errors propagate as db::DbError for ShowOraError. Saving runs
// the statements of TariffSchedule::saveStatements / InverseDays::saveStatements
// through applyStatement and commits.

#include "tariffs/inversedays.h"
#include "tariffs/tariffschedule.h"

namespace tariffs {

// LoadTariffs: clears the schedule, then runs the loading statements in
// order and fills it; a failing statement stops the loading there.
void LoadTariffs(db::Query &query, TariffSchedule &schedule);

// Loading of the inverse days window.
void LoadInverseDays(db::Query &query, InverseDays &days);

// Runs the statements one after another on the query, without committing.
void executeStatements(db::Query &query, const QList<Statement> &plan);

} // namespace tariffs
