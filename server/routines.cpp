/*
 * Provides the server's own versions of the database routines the client calls by name.
 * registerStandIns hands each function in standIns to db::registerRoutine, which then calls it
 * with the session and the argument list. Most routines first log the call through recordCall into
 * STANDIN_CALLS, which recordedCalls reads back. The statement routines recompute HOUR_REP
 * interval by interval: slotOf aligns times to intervals of hourDelta days, readHours and
 * writeHour move values, and countIntegral, averageToHour and countBalance build on them, with
 * accountBalans chaining all three. The interval length, set by setHourDelta, is the only shared
 * state.
 */
#include "server/routines.h"

#include "platform/db/db.h"
#include "schema/schema.h"
#include "signals/formula.h"

#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

namespace server {

namespace {

// Statement interval length in days, one hour by default; it is atomic, so it can be set and read
// from different threads without a data race.
std::atomic<double> g_hourDelta{1.0 / 24.0};

// Statement recomputations refuse ranges longer than this many intervals.
constexpr qint64 kMaxSlots = 200000;
// Dates are whole seconds (Oracle's DATE); a statement time is matched
// within a second either side.

bool isNumber(const QVariant &v)
{
    // Only numeric metatypes count: bool and string values are not numbers here, so toDateTime
    // parses strings itself.
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Double: case QMetaType::Float:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isNull(const QVariant &v)
{
    // Also covers arguments past the end of the list, because QVariantList::value returns an
    // invalid QVariant there.
    return !v.isValid() || v.isNull();
}

QDateTime toDateTime(const QVariant &v)
{
    // Conversions are tried in order: a date-time as is, a date at the start of its day, a number
    // as a day number for db::fromDayNumber, the text formats below, and finally text holding a
    // number.
    if (isNull(v))
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    if (isNumber(v))
        return db::fromDayNumber(v.toDouble());
    const QString text = v.toString().trimmed();
    // The first format that parses wins; text with a time but no seconds matches none of them and
    // ends invalid.
    for (const char *format : {"yyyy-MM-dd hh:mm:ss", "yyyy-MM-ddThh:mm:ss", "dd.MM.yyyy hh:mm:ss",
                               "yyyy-MM-dd", "dd.MM.yyyy"}) {
        const QDateTime dt = QDateTime::fromString(text, QLatin1String(format));
        if (dt.isValid())
            return dt;
    }
    bool ok = false;
    const double days = text.toDouble(&ok);
    return ok ? db::fromDayNumber(days) : QDateTime();
}

qint64 toInteger(const QVariant &v)
{
    if (isNull(v))
        return 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    // Rounds half away from zero, so 2.5 gives 3; null and non-numeric values give 0.
    return ok ? qint64(std::llround(d)) : 0;
}

QString upperText(const QVariant &v)
{
    // Signal codes are compared trimmed and upper-cased; null gives an empty string.
    return isNull(v) ? QString() : v.toString().trimmed().toUpper();
}

// The record of a routine that only reads is written like an autonomous
// transaction: when the caller had nothing pending, it is committed at
// once, so a read that calls a routine (or the session tagging after
// log-on) never leaves a write lock behind that would block the polling
// server. Any other record belongs to the caller's transaction, which the
// routine's writes open if nothing was pending: the caller commits or
// rolls back the call with the rest of its work.
void recordCall(db::Session &session, const QString &routine, const QVariantList &args)
{
    // Only a read-only routine called outside a transaction is committed here; every other record
    // waits for the caller's commit or rollback.
    const bool callerPending = session.inTransaction() || !db::routineOnlyReads(routine);
    QStringList texts;
    for (const QVariant &arg : args)
        texts << argumentText(arg);
    db::Query q(&session);
    if (session.backendName() == QLatin1String("postgres")) {
        // two sessions would read the same maximum: they take turns
        q.setSql(QStringLiteral("LOCK TABLE STANDIN_CALLS IN EXCLUSIVE MODE"));
        q.execute();
    }
    // The new ID is the current maximum plus one, computed inside the INSERT; NVL makes the first
    // row 1.
    q.setSql(QStringLiteral(
        "INSERT INTO STANDIN_CALLS (ID, ROUTINE, ARGS, CALL_TIME)\n"
        "VALUES ((SELECT NVL(MAX(ID),0)+1 FROM STANDIN_CALLS), :ROUTINE_, :ARGS_, :TIME_)"));
    q.declareVariable(QStringLiteral("ROUTINE_"), db::VarType::String);
    q.declareVariable(QStringLiteral("ARGS_"), db::VarType::String);
    q.declareVariable(QStringLiteral("TIME_"), db::VarType::Date);
    q.setVariable(QStringLiteral("ROUTINE_"), routine);
    q.setVariable(QStringLiteral("ARGS_"), texts.join(QLatin1Char('|')));
    q.setVariable(QStringLiteral("TIME_"), QDateTime::currentDateTime());
    q.execute();
    if (!callerPending)
        session.commit();
}

// ------------------------------------------------------------ statement slots

qint64 stepSeconds()
{
    // Interval length in seconds: the default 1/24 day gives 3600, and a value that rounds to zero
    // or less falls back to one hour.
    const qint64 step = std::llround(hourDelta() * 86400.0);
    return step > 0 ? step : 3600;
}

qint64 toSeconds(const QDateTime &dt)
{
    // The day number times 86400, rounded to the nearest second.
    return std::llround(db::toDayNumber(dt) * 86400.0);
}

QDateTime fromSeconds(qint64 seconds)
{
    return db::fromDayNumber(double(seconds) / 86400.0);
}

// Start of the statement interval holding dt, in seconds since 1899-12-30.
qint64 slotOf(const QDateTime &dt)
{
    const qint64 step = stepSeconds();
    const qint64 s = toSeconds(dt);
    // Floor division: C++ truncates toward zero, so a negative time with a remainder steps one
    // interval back. With step 3600, s = 7300 gives 7200 and s = -100 gives -3600.
    qint64 q = s / step;
    if (s % step < 0)
        --q;
    return q * step;
}

// One statement value with its quality bit flags, which qualityText turns into letters.
struct HourValue {
    double value = 0;
    qint64 quality = 0;
};

// Statement values of one signal in [from, to] (slot starts, seconds).
QMap<qint64, HourValue> readHours(db::Session &session, const QString &tma, qint64 from, qint64 to)
{
    QMap<qint64, HourValue> result;
    db::Query q(&session);
    q.setSql(QStringLiteral(
        "SELECT PAR_DATE_TIME, PAR_VALUE, QUALITY FROM HOUR_REP\n"
        "WHERE TMA = :TMA_ AND PAR_DATE_TIME >= :B_ AND PAR_DATE_TIME < :E_\n"
        "ORDER BY PAR_DATE_TIME"));
    q.declareVariable(QStringLiteral("TMA_"), db::VarType::String);
    q.declareVariable(QStringLiteral("B_"), db::VarType::Date);
    q.declareVariable(QStringLiteral("E_"), db::VarType::Date);
    q.setVariable(QStringLiteral("TMA_"), tma);
    // The window reaches one second either side of the slot starts, [from - 1 s, to + 1 s),
    // because values are stored at slot starts.
    q.setVariable(QStringLiteral("B_"), fromSeconds(from).addSecs(-1));
    q.setVariable(QStringLiteral("E_"), fromSeconds(to).addSecs(1));
    q.execute();
    for (; !q.eof(); q.next()) {
        // Rows lacking a time or a value are skipped, so those intervals read as missing.
        if (q.fieldIsNull(1) || q.fieldIsNull(0))
            continue;
        HourValue v;
        v.value = q.fieldAsFloat(1);
        // A null quality counts as 0, no flags.
        v.quality = q.fieldIsNull(2) ? 0 : q.fieldAsInteger(2);
        // Half a second is added before slotting, so a time stored just under a slot start lands
        // in that slot: 09:59:59.6 becomes 10:00:00.1, slot 10:00. Rows sharing a slot overwrite
        // each other, and the latest time wins.
        result.insert(slotOf(q.fieldAsDate(0).addMSecs(500)), v);
    }
    return result;
}

void writeHour(db::Session &session, const QString &tma, qint64 slot, const HourValue &v,
               int hand, qint64 tabNumber)
{
    // Replaces rather than updates: any row within a second of the slot start is deleted, then one
    // row is inserted, so repeated writes to a slot leave one row. Nothing is committed here.
    const QDateTime at = fromSeconds(slot);
    db::Query del(&session);
    del.setSql(QStringLiteral(
        "DELETE FROM HOUR_REP WHERE TMA = :TMA_ AND PAR_DATE_TIME >= :B_ AND PAR_DATE_TIME < :E_"));
    del.declareVariable(QStringLiteral("TMA_"), db::VarType::String);
    del.declareVariable(QStringLiteral("B_"), db::VarType::Date);
    del.declareVariable(QStringLiteral("E_"), db::VarType::Date);
    del.setVariable(QStringLiteral("TMA_"), tma);
    del.setVariable(QStringLiteral("B_"), at.addSecs(-1));
    del.setVariable(QStringLiteral("E_"), at.addSecs(1));
    del.execute();

    db::Query ins(&session);
    ins.setSql(QStringLiteral(
        "INSERT INTO HOUR_REP (TMA, PAR_DATE_TIME, PAR_VALUE, QUALITY, F_HAND, OPERATOR_TABNUM)\n"
        "VALUES (:TMA_, :DT_, :VAL_, :Q_, :HAND_, :TAB_)"));
    ins.declareVariable(QStringLiteral("TMA_"), db::VarType::String);
    ins.declareVariable(QStringLiteral("DT_"), db::VarType::Date);
    ins.declareVariable(QStringLiteral("VAL_"), db::VarType::Float);
    ins.declareVariable(QStringLiteral("Q_"), db::VarType::Integer);
    ins.declareVariable(QStringLiteral("HAND_"), db::VarType::Integer);
    ins.declareVariable(QStringLiteral("TAB_"), db::VarType::Integer);
    ins.setVariable(QStringLiteral("TMA_"), tma);
    ins.setVariable(QStringLiteral("DT_"), at);
    ins.setVariable(QStringLiteral("VAL_"), v.value);
    ins.setVariable(QStringLiteral("Q_"), v.quality);
    // hand goes to F_HAND and tabNumber to OPERATOR_TABNUM; the recomputations pass 0 as hand.
    ins.setVariable(QStringLiteral("HAND_"), hand);
    ins.setVariable(QStringLiteral("TAB_"), tabNumber);
    ins.execute();
}

// Slots [first, last] of a period, or nullopt when it is empty, invalid or too long.
std::optional<std::pair<qint64, qint64>> slotRange(const QDateTime &start, const QDateTime &end)
{
    // Rejects an invalid bound and an end before the start.
    if (!start.isValid() || !end.isValid() || end < start)
        return std::nullopt;
    const qint64 first = slotOf(start);
    const qint64 last = slotOf(end);
    // Slots are counted inclusively: 00:00 to 23:00 at an hourly step is 23 + 1 = 24 slots.
    if ((last - first) / stepSeconds() + 1 > kMaxSlots)
        return std::nullopt;
    return std::make_pair(first, last);
}

// Runs sql with the key bound to :K_ and returns column 0 of the first row, trimmed; no row or a
// null value gives nullopt.
std::optional<QString> singleText(db::Session &session, const QString &sql, const QString &key)
{
    db::Query q(&session);
    q.setSql(sql);
    q.declareVariable(QStringLiteral("K_"), db::VarType::String);
    q.setVariable(QStringLiteral("K_"), key);
    q.execute();
    if (q.eof() || q.fieldIsNull(0))
        return std::nullopt;
    return q.fieldAsString(0).trimmed();
}

// Error numbers of the statement routines.
enum HourError : qint64 { Done = 0, UnknownSignal = 1, BadPeriod = 2, EvaluationFailed = 3 };

// The integral of a source over each interval: its statement value times
// the interval in hours.
qint64 countIntegral(db::Session &session, const QString &source, const QString &integral,
                     qint64 tab, const QDateTime &start, const QDateTime &end)
{
    // Empty codes mean an unknown signal, and nothing is read.
    if (source.isEmpty() || integral.isEmpty())
        return UnknownSignal;
    const auto range = slotRange(start, end);
    if (!range)
        return BadPeriod;
    // Hours per interval: 1.0 at the default step and 0.5 at 1800 s, where a value of 10 becomes
    // 5.
    const double hours = double(stepSeconds()) / 3600.0;
    const auto values = readHours(session, source, range->first, range->second);
    // Only intervals where the source has a value are written; the others keep whatever the
    // integral held, and the source's quality is carried over.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        HourValue v = it.value();
        v.value *= hours;
        writeHour(session, integral, it.key(), v, 0, tab);
    }
    return Done;
}

// An averaged signal: in each interval the mean of the source's last DEPTH
// statement values (those present).
qint64 averageToHour(db::Session &session, const QString &average, qint64 tab,
                     const QDateTime &start, const QDateTime &end)
{
    db::Query q(&session);
    q.setSql(QStringLiteral("SELECT A_TMA, DEPTH FROM AVERAGE_TMA WHERE TMA = :K_"));
    q.declareVariable(QStringLiteral("K_"), db::VarType::String);
    q.setVariable(QStringLiteral("K_"), average);
    q.execute();
    // The averaged signal must have an AVERAGE_TMA row that names its source.
    if (q.eof() || q.fieldIsNull(0))
        return UnknownSignal;
    const QString source = q.fieldAsString(0).trimmed();
    // Depth is clamped to 1..60 intervals, and null means 1.
    const qint64 depth = std::clamp<qint64>(q.fieldIsNull(1) ? 1 : q.fieldAsInteger(1), 1, 60);
    q.close();
    const auto range = slotRange(start, end);
    if (!range)
        return BadPeriod;
    const qint64 step = stepSeconds();
    // Reading starts depth - 1 intervals before the period, so the first slot's window is
    // complete.
    const auto values = readHours(session, source, range->first - (depth - 1) * step, range->second);
    for (qint64 slot = range->first; slot <= range->second; slot += step) {
        double sum = 0;
        int count = 0;
        qint64 quality = 0;
        // Looks back over slot, slot - step and so on, depth values in all. With depth 3 and only
        // values 4 and 6 present, the slot gets 5 and the OR of their qualities.
        for (qint64 k = 0; k < depth; ++k) {
            const auto it = values.constFind(slot - k * step);
            if (it == values.cend())
                continue;
            sum += it->value;
            quality |= it->quality;
            ++count;
        }
        // A slot with no source value in its window is not written and keeps its old row.
        if (count > 0)
            writeHour(session, average, slot, HourValue{sum / count, quality}, 0, tab);
    }
    return Done;
}

// A calculated signal: its formula over the operands' statement values,
// interval by interval. Intervals where an operand has no value are left out.
qint64 countBalance(db::Session &session, const QString &code, qint64 tab,
                    const QDateTime &start, const QDateTime &end)
{
    const auto formula = singleText(
        session, QStringLiteral("SELECT FORMULA FROM BAL_FORM WHERE BAL_CODE = :K_"), code);
    if (!formula)
        return UnknownSignal;
    const auto range = slotRange(start, end);
    if (!range)
        return BadPeriod;
    // Each operand's values are read once, on its first use, over the whole range, and reused for
    // later slots.
    QHash<QString, QMap<qint64, HourValue>> series;
    qint64 result = Done;
    for (qint64 slot = range->first; slot <= range->second; slot += stepSeconds()) {
        bool missing = false;
        qint64 quality = 0;
        // Built anew for each slot, so it sees this slot and its own missing and quality flags;
        // quality ORs the flags of every operand the formula reads.
        const auto valueOf = [&](const QString &tma) -> std::optional<double> {
            auto it = series.find(tma);
            if (it == series.end())
                it = series.insert(tma, readHours(session, tma, range->first, range->second));
            const auto v = it->constFind(slot);
            if (v == it->cend()) {
                missing = true;
                return std::nullopt;
            }
            quality |= v->quality;
            return v->value;
        };
        const auto value = sig::evaluateFormula(*formula, valueOf);
        // A missing operand skips the slot silently; any other evaluation failure sets the result,
        // but later slots are still computed.
        if (value)
            writeHour(session, code, slot, HourValue{*value, quality}, 0, tab);
        else if (!missing)
            result = EvaluationFailed;
    }
    return result;
}

// ------------------------------------------------------------------ routines

QVariant getNextId(db::Session &session, const QVariantList &args)
{
    // The call is logged before the names are checked, so rejected calls are recorded too.
    recordCall(session, QStringLiteral("GET_NEXT_ID"), args);
    const QString table = upperText(args.value(0));
    const QString column = upperText(args.value(1));
    // Both names go into the statement text: only names of our own tables
    // and their columns pass.
    static const QRegularExpression identifier(QStringLiteral("^[A-Z][A-Z0-9_]{0,29}$"));
    const auto &tables = schema::tableColumns();
    // A name must be 1 to 30 characters long, start with a letter and be a table in tableColumns;
    // the error quotes the argument as it was given.
    if (!identifier.match(table).hasMatch() || !tables.contains(table))
        throw db::DbError(QStringLiteral("GET_NEXT_ID: no table named \"%1\"").arg(args.value(0).toString()));
    if (!identifier.match(column).hasMatch() || !tables.value(table).contains(column))
        throw db::DbError(QStringLiteral("GET_NEXT_ID: table %1 has no column \"%2\"")
                              .arg(table, args.value(1).toString()));
    if (session.backendName() == QLatin1String("postgres")) {
        // rows are locked one by one there: two callers would read the same
        // maximum; the table lock makes them take turns until commit
        db::Query lock(&session);
        lock.setSql(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(table));
        lock.execute();
    }
    db::Query insert(&session);
    // Inserts one row with only the key column set and the others left to their defaults; an empty
    // table gets key 1.
    insert.setSql(QStringLiteral("INSERT INTO %1 (%2) SELECT NVL(MAX(%2),0)+1 FROM %1").arg(table, column));
    insert.execute();
    // The insert holds the database's write lock until the caller's commit,
    // so the maximum is the key just inserted.
    db::Query read(&session);
    read.setSql(QStringLiteral("SELECT MAX(%2) ID_ FROM %1").arg(table, column));
    read.execute();
    return read.fieldAsInteger(0);
}

QVariant getHourDelta(db::Session &session, const QVariantList &args)
{
    recordCall(session, QStringLiteral("GETHOURDELTA"), args);
    // The interval length in days, as setHourDelta last set it.
    return hourDelta();
}

QVariant truncMinRoutine(db::Session &, const QVariantList &args)
{
    // Not logged; a null or unparsable first argument gives null.
    const QVariant value = args.value(0);
    const QDateTime dt = toDateTime(value);
    if (!dt.isValid())
        return QVariant();
    // The second argument is the step in minutes; zero or less leaves the time unchanged.
    const QDateTime result = truncMin(dt, int(toInteger(args.value(1))));
    // Answers in the caller's type: a date-time gives a date-time, and anything else (date,
    // number, text) gives a day number.
    if (value.typeId() == QMetaType::QDateTime)
        return result;
    return db::toDayNumber(result);
}

QVariant getStrQuality(db::Session &, const QVariantList &args)
{
    // Not logged; null gives an empty string.
    if (isNull(args.value(0)))
        return QString();
    return qualityText(toInteger(args.value(0)));
}

QVariant countIntegralToHour(db::Session &session, const QVariantList &args)
{
    recordCall(session, QStringLiteral("COUNT_INTEGRAL_TO_HOUR"), args);
    // Arguments used: 0 the source code, 1 the integral code, 2 the operator number, 4 and 5 the
    // period; the result is an HourError number.
    return countIntegral(session, upperText(args.value(0)), upperText(args.value(1)),
                         toInteger(args.value(2)), toDateTime(args.value(4)),
                         toDateTime(args.value(5)));
}

QVariant averageToHourRoutine(db::Session &session, const QVariantList &args)
{
    recordCall(session, QStringLiteral("AVERAGE_TO_HOUR"), args);
    // Arguments used: 0 the averaged signal, 1 the operator number, 3 and 4 the period.
    return averageToHour(session, upperText(args.value(0)), toInteger(args.value(1)),
                         toDateTime(args.value(3)), toDateTime(args.value(4)));
}

QVariant countBalansToHour(db::Session &session, const QVariantList &args)
{
    recordCall(session, QStringLiteral("COUNT_BALANS_TO_HOUR"), args);
    // Arguments used: 0 the balance code, 1 the operator number, 3 and 4 the period.
    return countBalance(session, upperText(args.value(0)), toInteger(args.value(1)),
                        toDateTime(args.value(3)), toDateTime(args.value(4)));
}

// One signal to recompute: its code, the integral fed from it (INTEGRAL_TMA.I_TMA = code), the
// average fed from it (AVERAGE_TMA.A_TMA = code) and its balance priority, which is -1 for the
// starting signal.
struct Dependent {
    QString code;
    QString integral;   // empty when none
    QString average;    // empty when none
    qint64 priority = -1;
};

// Every non-null value of column 0, trimmed and upper-cased; value(0) on the result gives the
// first one or an empty string.
QStringList textColumn(db::Session &session, const QString &sql, const QString &key)
{
    QStringList result;
    db::Query q(&session);
    q.setSql(sql);
    q.declareVariable(QStringLiteral("K_"), db::VarType::String);
    q.setVariable(QStringLiteral("K_"), key);
    q.execute();
    for (; !q.eof(); q.next())
        if (!q.fieldIsNull(0))
            result << q.fieldAsString(0).trimmed().toUpper();
    return result;
}

// Recomputes every statement signal that depends on tma, directly or
// through other balances, from start to end, balances by priority.
QVariant accountBalans(db::Session &session, const QVariantList &args)
{
    recordCall(session, QStringLiteral("AUTO_HOUR.ACCOUNT_BALANS"), args);
    // Arguments used: 0 the signal, 2 and 3 the period, 4 the operator number.
    const QString tma = upperText(args.value(0));
    const QDateTime start = toDateTime(args.value(2));
    const QDateTime end = toDateTime(args.value(3));
    const qint64 tab = toInteger(args.value(4));

    const auto dependentOf = [&](const QString &code, qint64 priority) {
        Dependent d;
        d.code = code;
        d.priority = priority;
        d.integral = textColumn(session, QStringLiteral("SELECT TMA FROM INTEGRAL_TMA WHERE I_TMA = :K_"), code).value(0);
        d.average = textColumn(session, QStringLiteral("SELECT TMA FROM AVERAGE_TMA WHERE A_TMA = :K_"), code).value(0);
        return d;
    };
    // The starting signal is always first and stays first after sorting.
    QList<Dependent> list{dependentOf(tma, -1)};
    // Adds every balance that has the signal as an operand (BALANS.TMA), with its PRIOR_ (null as
    // 0), unless it is already listed, so each code appears once.
    const auto collect = [&](const QString &signal) {
        db::Query q(&session);
        q.setSql(QStringLiteral("SELECT BAL_FORM.BAL_CODE, PRIOR_ FROM BAL_FORM, BALANS\n"
                                "WHERE BALANS.TMA = :K_ AND BALANS.BAL_CODE = BAL_FORM.BAL_CODE\n"
                                "ORDER BY BAL_FORM.BAL_CODE"));
        q.declareVariable(QStringLiteral("K_"), db::VarType::String);
        q.setVariable(QStringLiteral("K_"), signal);
        q.execute();
        QList<std::pair<QString, qint64>> found;
        for (; !q.eof(); q.next())
            found << std::make_pair(q.fieldAsString(0).trimmed().toUpper(),
                                    q.fieldIsNull(1) ? 0 : q.fieldAsInteger(1));
        // Rows are buffered and the query closed before dependentOf issues its own queries on the
        // session.
        q.close();
        for (const auto &entry : found) {
            const QString &code = entry.first;
            const bool known = std::any_of(list.cbegin(), list.cend(),
                                           [&code](const Dependent &d) { return d.code == code; });
            if (!known)
                list << dependentOf(code, entry.second);
        }
    };
    // Breadth-first: entries appended by collect are visited later in this same loop. Integrals
    // and averages are followed too, since balances can use them. The walk stops once 10000
    // entries are listed.
    for (int i = 0; i < list.size() && list.size() < 10000; ++i) {
        const Dependent entry = list.at(i);
        collect(entry.code);
        if (!entry.integral.isEmpty())
            collect(entry.integral);
        if (!entry.average.isEmpty())
            collect(entry.average);
    }
    // The sort is stable, so equal priorities keep their discovery order.
    std::stable_sort(list.begin() + 1, list.end(),
                     [](const Dependent &a, const Dependent &b) { return a.priority < b.priority; });
    for (int i = 0; i < list.size(); ++i) {
        const Dependent &d = list.at(i);
        // Only codes starting with '8' are recomputed by formula, and never the starting signal;
        // each entry's integral and then its average follow its own recomputation.
        if (i > 0 && d.code.startsWith(QLatin1Char('8')))
            countBalance(session, d.code, tab, start, end);
        if (!d.integral.isEmpty())
            countIntegral(session, d.code, d.integral, tab, start, end);
        if (!d.average.isEmpty())
            averageToHour(session, d.average, tab, start, end);
    }
    // The results of the recomputations are not checked; the routine returns null.
    return QVariant();
}

// Carries a hand-input mode into the statement from start to now: mode 1
// writes the constant (the signal's current value) into every interval,
// mode 4 the sign-adjusted values of the replacement source, and every
// mode marks the existing values from start with the mode and the operator.
QVariant handInputToHour(db::Session &session, const QVariantList &args)
{
    recordCall(session, QStringLiteral("HAND_INPUT_TO_HOUR"), args);
    // Arguments used: 0 the signal, 1 the operator number, 2 the mode, 4 the start.
    const QString tma = upperText(args.value(0));
    const qint64 tab = toInteger(args.value(1));
    const int mode = int(toInteger(args.value(2)));
    const QDateTime start = toDateTime(args.value(4));

    db::Query q(&session);
    q.setSql(QStringLiteral("SELECT SOFT_VAL FROM MAIN WHERE TMA = :K_"));
    q.declareVariable(QStringLiteral("K_"), db::VarType::String);
    q.setVariable(QStringLiteral("K_"), tma);
    q.execute();
    // A signal without a MAIN row is unknown; a null SOFT_VAL only means there is no constant.
    if (q.eof())
        return qint64(UnknownSignal);
    const bool hasConstant = !q.fieldIsNull(0);
    const double constant = hasConstant ? q.fieldAsFloat(0) : 0.0;
    q.close();

    // The period runs to the current time, so a start in the future gives BadPeriod.
    const auto range = slotRange(start, QDateTime::currentDateTime());
    if (!range)
        return qint64(BadPeriod);
    const qint64 step = stepSeconds();
    // Mode 1 with a null constant writes nothing, though the marking below still runs.
    if (mode == 1 && hasConstant) {
        for (qint64 slot = range->first; slot <= range->second; slot += step)
            writeHour(session, tma, slot, HourValue{constant, 0}, mode, tab);
    } else if (mode == 4) {
        db::Query alter(&session);
        alter.setSql(QStringLiteral("SELECT TMA_FROM, SIGNAL FROM HAND_ALTER WHERE TMA_TO = :K_"));
        alter.declareVariable(QStringLiteral("K_"), db::VarType::String);
        alter.setVariable(QStringLiteral("K_"), tma);
        alter.execute();
        // Without a HAND_ALTER row, mode 4 only marks. SIGNAL "-" negates the source, and any
        // other value keeps its sign.
        if (!alter.eof() && !alter.fieldIsNull(0)) {
            const QString source = alter.fieldAsString(0).trimmed().toUpper();
            const double sign = alter.fieldAsString(1).trimmed() == QLatin1String("-") ? -1.0 : 1.0;
            alter.close();
            const auto values = readHours(session, source, range->first, range->second);
            // Only slots where the source has a value are written, each with the source's quality.
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                writeHour(session, tma, it.key(), HourValue{sign * it->value, it->quality}, mode, tab);
        }
    }
    db::Query mark(&session);
    // There is no upper bound: every row from the first slot start on is marked, including the
    // rows written above.
    mark.setSql(QStringLiteral("UPDATE HOUR_REP SET F_HAND = :HAND_, OPERATOR_TABNUM = :TAB_\n"
                               "WHERE TMA = :K_ AND PAR_DATE_TIME >= :B_"));
    mark.declareVariable(QStringLiteral("HAND_"), db::VarType::Integer);
    mark.declareVariable(QStringLiteral("TAB_"), db::VarType::Integer);
    mark.declareVariable(QStringLiteral("K_"), db::VarType::String);
    mark.declareVariable(QStringLiteral("B_"), db::VarType::Date);
    mark.setVariable(QStringLiteral("HAND_"), mode);
    mark.setVariable(QStringLiteral("TAB_"), tab);
    mark.setVariable(QStringLiteral("K_"), tma);
    mark.setVariable(QStringLiteral("B_"), fromSeconds(range->first).addSecs(-1));
    mark.execute();
    return qint64(Done);
}

// Only logs the call.
QVariant refreshTma(db::Session &session, const QVariantList &args)
{
    recordCall(session, QStringLiteral("REFRESH_TMA"), args);
    return QVariant();
}

// The current value of a calculated signal: its formula over the current
// values of its operands in MAIN.
QVariant countOneBalans(db::Session &session, const QVariantList &args)
{
    recordCall(session, QStringLiteral("COUNT_ONE_BALANS"), args);
    const QString code = upperText(args.value(0));
    const auto formula = singleText(
        session, QStringLiteral("SELECT FORMULA FROM BAL_FORM WHERE BAL_CODE = :K_"), code);
    if (!formula)
        throw db::DbError(QStringLiteral("COUNT_ONE_BALANS: no formula for %1").arg(code));
    // Each operand reference queries MAIN afresh; a missing row or a null value reaches the
    // evaluator as absent.
    const auto valueOf = [&](const QString &tma) -> std::optional<double> {
        db::Query q(&session);
        q.setSql(QStringLiteral("SELECT SOFT_VAL FROM MAIN WHERE TMA = :K_"));
        q.declareVariable(QStringLiteral("K_"), db::VarType::String);
        q.setVariable(QStringLiteral("K_"), tma);
        q.execute();
        if (q.eof() || q.fieldIsNull(0))
            return std::nullopt;
        return q.fieldAsFloat(0);
    };
    QString error;
    const auto value = sig::evaluateFormula(*formula, valueOf, &error);
    // Unlike the statement routines, this routine throws on failure, with the evaluator's message.
    if (!value)
        throw db::DbError(QStringLiteral("COUNT_ONE_BALANS: %1: %2").arg(code, error));
    return *value;
}

// Only logs the call, under the name of the Oracle package procedure.
QVariant setModule(db::Session &session, const QVariantList &args)
{
    recordCall(session, QStringLiteral("DBMS_Application_Info.set_module"), args);
    return QVariant();
}

// Only logs the call, under the name of the Oracle package procedure.
QVariant setClientInfo(db::Session &session, const QVariantList &args)
{
    recordCall(session, QStringLiteral("DBMS_Application_Info.set_client_info"), args);
    return QVariant();
}

// A routine name and the function registered under it.
struct StandIn {
    const char *name;
    db::Routine routine;
};

const QList<StandIn> &standIns()
{
    // Built once; the names are the ones the client calls, package-qualified where the client
    // calls a package.
    static const QList<StandIn> list{
        {"GET_NEXT_ID", getNextId},
        {"GETHOURDELTA", getHourDelta},
        {"TRUNC_MIN", truncMinRoutine},
        {"GETSTRQUALITY", getStrQuality},
        {"COUNT_INTEGRAL_TO_HOUR", countIntegralToHour},
        {"AVERAGE_TO_HOUR", averageToHourRoutine},
        {"COUNT_BALANS_TO_HOUR", countBalansToHour},
        {"AUTO_HOUR.ACCOUNT_BALANS", accountBalans},
        {"HAND_INPUT_TO_HOUR", handInputToHour},
        {"REFRESH_TMA", refreshTma},
        {"COUNT_ONE_BALANS", countOneBalans},
        {"DBMS_Application_Info.set_module", setModule},
        {"DBMS_Application_Info.set_client_info", setClientInfo},
    };
    return list;
}

} // namespace

void registerStandIns()
{
    // Each name is registered as written, mixed case included.
    for (const StandIn &s : standIns())
        db::registerRoutine(QLatin1String(s.name), s.routine);
}

QStringList standInNames()
{
    QStringList names;
    for (const StandIn &s : standIns())
        names << QLatin1String(s.name);
    return names;
}

void setHourDelta(double days)
{
    // Non-positive values are ignored and the previous length is kept; 1.0 / 48 gives 1800-second
    // intervals.
    if (days > 0)
        g_hourDelta = days;
}

double hourDelta()
{
    return g_hourDelta;
}

QList<QStringList> recordedCalls(db::Session &session, const QString &routine)
{
    QList<QStringList> calls;
    db::Query q(&session);
    // Routine names compare case-insensitively, and rows come back in ID order, which is the order
    // they were recorded.
    q.setSql(QStringLiteral("SELECT ARGS FROM STANDIN_CALLS WHERE UPPER(ROUTINE) = :R_ ORDER BY ID"));
    q.declareVariable(QStringLiteral("R_"), db::VarType::String);
    q.setVariable(QStringLiteral("R_"), routine.toUpper());
    q.execute();
    for (; !q.eof(); q.next())
        calls << (q.fieldIsNull(0) ? QStringList() : q.fieldAsString(0).split(QLatin1Char('|')));
    return calls;
}

QDateTime truncMin(const QDateTime &dt, int stepMinutes)
{
    if (!dt.isValid() || stepMinutes <= 0)
        return dt;
    const QTime t = dt.time();
    // Floors the minutes since midnight to a multiple of the step and drops the seconds. 10:47:30
    // with step 15 is 647 minutes; 647 - 2 = 645, giving 10:45. A step over 1440 gives midnight.
    const int minutes = t.hour() * 60 + t.minute();
    const int start = minutes - minutes % stepMinutes;
    return QDateTime(dt.date(), QTime(start / 60, start % 60));
}

QString qualityText(qint64 quality)
{
    // One letter per kind of unreliability, as the statement tables show
    // them: Н not updated, Ф out of physical limits, К link with the
    // control point (and the control point's own flags), С link with the
    // hardware, device or channel, П exchange program not running.
    struct Letter { qint64 mask; const char *letter; };
    static const Letter letters[] = {
        {0x1, "Н"},
        {0x2, "Ф"},
        {0x4 | 0x10 | 0x10000 | 0x100000 | 0x200000 | 0x400000 | 0x800000, "К"},
        {0x8 | 0x20 | 0x80, "С"},
        {0x40, "П"},
    };
    QString text;
    // Letters come in table order, each at most once: 0x41 gives "НП".
    for (const Letter &l : letters)
        if (quality & l.mask)
            text += QString::fromUtf8(l.letter);
    return text;
}

QString argumentText(const QVariant &value)
{
    // Null and invalid values are written as NULL.
    if (isNull(value))
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float:
        // Uses 15 significant digits, so 0.1 stays "0.1".
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}

} // namespace server
