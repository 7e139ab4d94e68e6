/*
 * Reads the tariff schedule and the special-day lists into their in-memory holders, and runs
 * prepared statement lists, all on one query passed in by the caller. Each loader reopens that
 * query for every statement and walks its rows to eof, handing each row's fields to the holder, so
 * the holder sees rows in the statements' order. In LoadTariffs, clear() runs first and
 * finishLoading() last.
 */
#include "tariffs/tariffstore.h"

namespace tariffs {

namespace {

void open(db::Query &q, const QString &sql)
{
    // Closes the previous result and drops bound variables before setting the new text, so each
    // statement starts from an empty query.
    q.close();
    q.deleteVariables();
    q.setSql(sql);
    q.execute();
}

int intField(db::Query &q, const char *name)
{
    const QString field = QString::fromLatin1(name);
    // NULL reads as -1 rather than 0, so a missing value cannot pass as the first season, month or
    // id.
    return q.fieldIsNull(field) ? -1 : int(q.fieldAsInteger(field));
}

} // namespace

void LoadTariffs(db::Query &q, TariffSchedule &schedule)
{
    schedule.clear();
    open(q, kLoadSeasonNamesSql);
    for (; !q.eof(); q.next())
        schedule.loadSeasonName(q.fieldAsString(QStringLiteral("NAME")));
    open(q, kLoadMonthsSql);
    for (; !q.eof(); q.next())
        schedule.loadMonth(intField(q, "SEASON"), intField(q, "NMONTH"));
    open(q, kLoadTariffsSql);
    for (; !q.eof(); q.next())
        schedule.loadCell(intField(q, "SEASON"), intField(q, "KINDDAY"), intField(q, "ZONE"),
                          q.fieldIsNull(QStringLiteral("TARIFF")) ? 0 : intField(q, "TARIFF"));
    open(q, kLoadDayNamesSql);
    for (; !q.eof(); q.next())
        schedule.loadDayName(intField(q, "ID"), q.fieldAsString(QStringLiteral("NAME")));
    open(q, kLoadTariffNamesSql);
    for (; !q.eof(); q.next())
        schedule.loadTariffName(intField(q, "ID"), q.fieldAsString(QStringLiteral("NAME")));
    q.close();
    // Reached only when all five statements succeeded; if one throws, the caller has to finish the
    // loading (TFtariffs::LoadTariffs does).
    schedule.finishLoading();
}

void LoadInverseDays(db::Query &q, InverseDays &days)
{
    days.clear();
    open(q, kLoadInverseDaysSql);
    for (; !q.eof(); q.next()) {
        // Rows without a date are skipped.
        if (!q.fieldIsNull(QStringLiteral("NDAY")))
            days.loadDate(intField(q, "KINDDAY"), q.fieldAsDate(QStringLiteral("NDAY")).date());
    }
    open(q, kLoadDayNamesAllSql);
    for (; !q.eof(); q.next())
        days.loadName(intField(q, "ID"), q.fieldAsString(QStringLiteral("NAME")));
    q.close();
}

void executeStatements(db::Query &q, const QList<Statement> &plan)
{
    for (const Statement &st : plan) {
        applyStatement(q, st);
        // applyStatement prepares the query for each statement; the statements run in list order,
        // and the first exception stops the rest.
        q.execute();
    }
    q.close();
}

} // namespace tariffs
