// Oracle's built-in functions as SQLite functions (registered on every
// connection of the SQLite backend).

#include "platform/db/sqlfunctions.h"

#include "platform/db/db.h"
#include "platform/db/oraformat.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>

#include <array>
#include <cmath>
#include <optional>

namespace db::sqlite {

namespace {

// Only NULL counts here; an empty text is a TEXT value, so callers that must treat '' as NULL
// check its length separately.
bool isNull(sqlite3_value *v) { return sqlite3_value_type(v) == SQLITE_NULL; }

// Only SQLite's storage types count, so a text such as '12' is not numeric here; callers that
// accept numbers written as text parse them through numberOf or ora::parseNumber.
bool isNumeric(sqlite3_value *v)
{
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

// Oracle converts numbers to text without ".0".
QString textOf(sqlite3_value *v)
{
    // NULL gives a null QString, which resultText turns back into SQL NULL. Integers print
    // plainly, so 7 gives "7". Floats go through ora::numberText. Text and blob values are decoded
    // from UTF-8 using their byte count.
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return ora::numberText(sqlite3_value_double(v));
    default:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    }
}

// Numbers in text form convert implicitly, other texts are an error.
std::optional<double> numberOf(sqlite3_context *ctx, sqlite3_value *v)
{
    // NULL gives nullopt with no error, so most callers test isNull first and return NULL
    // themselves. A text that does not parse also gives nullopt, but it sets ORA-01722 on ctx
    // first. So every caller must return at once on nullopt, without setting another result.
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return std::nullopt;
    case SQLITE_INTEGER: return double(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    default: {
        const auto n = ora::parseNumber(textOf(v));
        if (!n) sqlite3_result_error(ctx, "ORA-01722: invalid number", -1);
        return n;
    }
    }
}

void resultText(sqlite3_context *ctx, const QString &s)
{
    if (s.isEmpty()) {   // Oracle: an empty text is NULL
        sqlite3_result_null(ctx);
        return;
    }
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because u is destroyed when this function
    // returns.
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

void resultNumber(sqlite3_context *ctx, double v)
{
    // Whole values below 9e15 in magnitude are returned as integers, so 3.0 is stored and compared
    // as 3. A value with a fraction, such as 2.5, or a larger one stays a double. The bound is
    // below 2^53, so every whole double under it converts to int64 exactly.
    if (v == std::floor(v) && std::fabs(v) < 9e15)
        sqlite3_result_int64(ctx, sqlite3_int64(v));
    else
        sqlite3_result_double(ctx, v);
}

// Dates travel as day numbers from toDayNumber. SYSDATE, date TRUNC and ROUND, TO_DATE and the
// month functions all return through here, so their results compare with stored dates as plain
// numbers.
void resultDate(sqlite3_context *ctx, const QDateTime &dt) { sqlite3_result_double(ctx, toDayNumber(dt)); }

// Serves the functions whose result is NULL as soon as any argument is NULL, whatever its
// position.
bool anyNull(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (isNull(argv[i])) return true;
    return false;
}

// A date argument: a day number, or a text in the client's format.
std::optional<QDateTime> dateOf(sqlite3_context *ctx, sqlite3_value *v)
{
    // A number is taken as a day number without any check. A text first tries the format with a
    // time of day, then the date-only one, so a text holding only day, month and year fails the
    // first and matches the second.
    if (isNull(v)) return std::nullopt;
    if (isNumeric(v)) return fromDayNumber(sqlite3_value_double(v));
    QString err;
    auto d = ora::parseDate(textOf(v), QStringLiteral("DD.MM.YYYY HH24:MI:SS"), &err);
    if (!d) d = ora::parseDate(textOf(v), QStringLiteral("DD.MM.YYYY"), &err);
    // err holds the message of the second attempt only, because each parse overwrites it. As in
    // numberOf, a failure leaves the error set on ctx, and the caller must only return.
    if (!d) {
        const QByteArray e = err.toUtf8();
        sqlite3_result_error(ctx, e.constData(), int(e.size()));
    }
    return d;
}

// ---------------------------------------------------------------- functions

void fSysdate(sqlite3_context *ctx, int, sqlite3_value **)
{
    // Milliseconds are dropped so that the value holds whole seconds like a stored DATE and
    // compares equal to a date of the same second. This entry is registered as non-deterministic,
    // so SQLite does not treat two calls as one value.
    QDateTime now = QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    resultDate(ctx, now);
}

// Serves both CONCAT with two arguments and the variadic OZ_CONCAT. It appends UTF-8 bytes
// directly, without building a QString, so text arguments are never decoded; numbers are printed
// as textOf prints them.
void fConcat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // Oracle's ||: NULL is an empty text, an empty result is NULL
    QByteArray out;
    for (int i = 0; i < argc; ++i) {
        switch (sqlite3_value_type(argv[i])) {
        case SQLITE_NULL: break;
        case SQLITE_INTEGER: out += QByteArray::number(sqlite3_value_int64(argv[i])); break;
        case SQLITE_FLOAT: out += ora::numberText(sqlite3_value_double(argv[i])).toUtf8(); break;
        default: out.append(reinterpret_cast<const char *>(sqlite3_value_text(argv[i])), sqlite3_value_bytes(argv[i])); break;
        }
    }
    if (out.isEmpty()) sqlite3_result_null(ctx);
    else sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// DECODE compares like Oracle: NULL matches NULL; a number with a number
// numerically; otherwise the texts.
bool decodeMatch(sqlite3_value *a, sqlite3_value *b)
{
    const bool an = isNull(a), bn = isNull(b);
    // Here NULL equals only NULL, unlike SQL's =. This lets DECODE(x, NULL, 'none', ...) take the
    // NULL branch.
    if (an || bn) return an && bn;
    if (isNumeric(a) && isNumeric(b)) return sqlite3_value_double(a) == sqlite3_value_double(b);
    // When only one side is a number, both are parsed from their text. If the text side does not
    // parse, the pair simply does not match; no error is raised, so 5 against 'x' falls through to
    // the next search value.
    if (isNumeric(a) || isNumeric(b)) {
        const auto x = ora::parseNumber(textOf(a));
        const auto y = ora::parseNumber(textOf(b));
        return x && y && *x == *y;
    }
    return textOf(a) == textOf(b);
}

void fDecode(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // argv[0] is the expression, followed by search/result pairs and an optional default; fewer
    // than three arguments leaves no pair.
    if (argc < 3) {
        sqlite3_result_error(ctx, "ORA-00938: not enough arguments for function DECODE", -1);
        return;
    }
    int i = 1;
    // i stops at the first index without a partner. With 4 arguments (expr, s1, r1, default) only
    // s1 is tested, and i ends at 3, the default. With 5 arguments two pairs are tested and i ends
    // at 5, equal to argc, so the result is NULL.
    for (; i + 1 < argc; i += 2) {
        if (decodeMatch(argv[0], argv[i])) {
            // sqlite3_result_value returns the chosen argument with its own type, so a numeric
            // result stays a number and a date stays a day number.
            sqlite3_result_value(ctx, argv[i + 1]);
            return;
        }
    }
    if (i < argc) sqlite3_result_value(ctx, argv[i]);
    else sqlite3_result_null(ctx);
}

void fNvl(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // When the first argument is NULL the second is returned as it is, even if it is NULL as well.
    sqlite3_result_value(ctx, isNull(argv[0]) ? argv[1] : argv[0]);
}

void fNvl2(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // The second argument is chosen when the first is non-NULL, and the third when it is NULL. The
    // first argument's own value is never returned.
    sqlite3_result_value(ctx, isNull(argv[0]) ? argv[2] : argv[1]);
}

// The format is upper-cased and matched against fixed groups of names, and a new QDateTime is
// built at the start of that unit. *ok is false only when no group matches; dt then comes back
// unchanged for the caller to reject.
QDateTime truncDate(const QDateTime &dt, const QString &fmtIn, bool *ok)
{
    const QString f = fmtIn.toUpper();
    const QDate d = dt.date();
    const QTime t = dt.time();
    *ok = true;
    if (f == QLatin1String("DD") || f == QLatin1String("DDD") || f == QLatin1String("J")) return QDateTime(d, QTime(0, 0));
    if (f == QLatin1String("MM") || f == QLatin1String("MON") || f == QLatin1String("MONTH") || f == QLatin1String("RM"))
        return QDateTime(QDate(d.year(), d.month(), 1), QTime(0, 0));
    if (f == QLatin1String("YYYY") || f == QLatin1String("YYY") || f == QLatin1String("YY") || f == QLatin1String("Y")
        || f == QLatin1String("YEAR") || f == QLatin1String("SYYYY") || f == QLatin1String("RRRR") || f == QLatin1String("RR"))
        return QDateTime(QDate(d.year(), 1, 1), QTime(0, 0));
    // Quarters start in months 1, 4, 7 and 10. For month 8, (8 - 1) / 3 * 3 + 1 = 2 * 3 + 1 = 7.
    if (f == QLatin1String("Q")) return QDateTime(QDate(d.year(), (d.month() - 1) / 3 * 3 + 1, 1), QTime(0, 0));
    if (f == QLatin1String("HH") || f == QLatin1String("HH24") || f == QLatin1String("HH12"))
        return QDateTime(d, QTime(t.hour(), 0));
    if (f == QLatin1String("MI")) return QDateTime(d, QTime(t.hour(), t.minute()));
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so % 7 makes Sunday 0. A Wednesday (3)
    // goes back 3 days to Sunday, and a Sunday goes back 0 days.
    if (f == QLatin1String("D") || f == QLatin1String("DY") || f == QLatin1String("DAY"))   // week starting Sunday
        return QDateTime(d.addDays(-(d.dayOfWeek() % 7)), QTime(0, 0));
    // IW goes back to Monday instead: a Wednesday goes back 2 days and a Sunday 6.
    if (f == QLatin1String("IW"))
        return QDateTime(d.addDays(-(d.dayOfWeek() - 1)), QTime(0, 0));
    *ok = false;
    return dt;
}

void fTrunc(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // A NULL value or a NULL second argument makes the result NULL before TRUNC decides between
    // dates and numbers.
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) { sqlite3_result_null(ctx); return; }
    // A second argument is taken as a date format only when it is a text that does not parse as a
    // number. So TRUNC(x, '2') still truncates to two decimals, and every other call takes the
    // numeric path.
    if (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_TEXT && !ora::parseNumber(textOf(argv[1]))) {
        const auto d = dateOf(ctx, argv[0]);
        if (!d) return;
        bool ok = false;
        const QDateTime r = truncDate(*d, textOf(argv[1]), &ok);
        if (!ok) { sqlite3_result_error(ctx, "ORA-01898: too many precision specifiers (TRUNC format)", -1); return; }
        resultDate(ctx, r);
        return;
    }
    const auto v = numberOf(ctx, argv[0]);
    if (!v) return;
    double digits = 0;
    if (argc > 1) {
        const auto n = numberOf(ctx, argv[1]);
        if (!n) return;
        // Digits are cut to a whole number, so 1.7 acts as 1. Negative digits cut to the left of
        // the point: TRUNC(1234, -2) scales by 0.01 to 12.34, truncates to 12 and divides back to
        // 1200.
        digits = std::trunc(*n);
    }
    const double scale = std::pow(10.0, digits);
    double x = *v * scale;
    // 0.29 * 100 is 28.999...: Oracle's decimal NUMBER has no such error
    if (digits != 0) x += x >= 0 ? 1e-9 : -1e-9;
    // After the nudge, 28.999... reaches at least 29, so TRUNC(0.29, 2) gives 29 / 100 = 0.29.
    // With zero digits no nudge is added, so 2.9999999999 still truncates to 2.
    const double r = std::trunc(x) / scale;
    resultNumber(ctx, r);
}

// 10^n; whole n from a table (every inserted number passes here twice).
double powerOfTen(double n)
{
    // Built once on first use. It holds 10^-40 through 10^40 at index exponent + 40, so n = 3
    // reads table[43]. A fractional exponent, or one outside that range, goes to std::pow.
    static const auto table = [] {
        std::array<double, 81> t{};
        for (int i = 0; i < 81; ++i)
            t[size_t(i)] = std::pow(10.0, double(i - 40));
        return t;
    }();
    if (n == std::trunc(n) && n >= -40 && n <= 40)
        return table[size_t(int(n) + 40)];
    return std::pow(10.0, n);
}

// Scales by 10^digits, rounds to a whole number and scales back. Rounding half away from zero
// means 2.5 gives 3 and -2.5 gives -3.
double roundHalfAway(double v, double digits)
{
    const double scale = powerOfTen(digits);
    const double x = v * scale;
    double r = std::round(x);
    // a value printed as ...5 but stored as ...4999 rounds away from zero like Oracle's decimal NUMBER
    if (std::fabs(std::fabs(x - std::trunc(x)) - 0.5) < 1e-9)
        r = std::trunc(x) + (x >= 0 ? 1 : -1);
    return r / scale;
}

void fRound(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // The same split as TRUNC: a non-numeric text second argument selects date rounding, and
    // anything else selects number rounding.
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) { sqlite3_result_null(ctx); return; }
    if (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_TEXT && !ora::parseNumber(textOf(argv[1]))) {
        const auto d = dateOf(ctx, argv[0]);
        if (!d) return;
        const QString f = textOf(argv[1]).toUpper();
        if (f == QLatin1String("DD")) {
            // DD rounds to the nearest midnight: from 12:00 onward the date moves to the next day,
            // and before that it stays.
            resultDate(ctx, QDateTime(d->date().addDays(d->time().hour() >= 12 ? 1 : 0), QTime(0, 0)));
            return;
        }
        if (f == QLatin1String("HH") || f == QLatin1String("HH24")) {
            // HH rounds at 30 minutes and MI at 30 seconds. addSecs carries over hour, day, month
            // and year boundaries, so 23:45 rounds to midnight of the next day.
            resultDate(ctx, QDateTime(d->date(), QTime(d->time().hour(), 0)).addSecs(d->time().minute() >= 30 ? 3600 : 0));
            return;
        }
        if (f == QLatin1String("MI")) {
            resultDate(ctx, QDateTime(d->date(), QTime(d->time().hour(), d->time().minute())).addSecs(d->time().second() >= 30 ? 60 : 0));
            return;
        }
        // Only DD, HH, HH24 and MI are handled for dates; any other format, including month or
        // year, is refused with ORA-01898.
        sqlite3_result_error(ctx, "ORA-01898: unsupported ROUND format", -1);
        return;
    }
    const auto v = numberOf(ctx, argv[0]);
    if (!v) return;
    double digits = 0;
    if (argc > 1) {
        const auto n = numberOf(ctx, argv[1]);
        if (!n) return;
        digits = std::trunc(*n);
    }
    // Digits are truncated as in TRUNC, so ROUND(2.567, 1.9) rounds to one decimal and gives 2.6;
    // a whole result goes back as an integer.
    resultNumber(ctx, roundHalfAway(*v, digits));
}

void fToDate(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0])) { sqlite3_result_null(ctx); return; }
    // A single numeric argument is already a day number and is passed through unchanged.
    if (argc == 1 && isNumeric(argv[0])) { sqlite3_result_value(ctx, argv[0]); return; }
    const QString text = textOf(argv[0]);
    QString err;
    std::optional<QDateTime> d;
    // A non-NULL format is used alone. Without one, the two default formats are tried in the same
    // order as in dateOf, and the last parse error is reported.
    if (argc > 1 && !isNull(argv[1])) {
        d = ora::parseDate(text, textOf(argv[1]), &err);
    } else {
        d = ora::parseDate(text, QStringLiteral("DD.MM.YYYY HH24:MI:SS"), &err);
        if (!d) d = ora::parseDate(text, QStringLiteral("DD.MM.YYYY"), &err);
    }
    if (!d) {
        const QByteArray e = err.toUtf8();
        sqlite3_result_error(ctx, e.constData(), int(e.size()));
        return;
    }
    resultDate(ctx, *d);
}

void fToChar(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0])) { sqlite3_result_null(ctx); return; }
    // Without a format, or with a NULL one, the plain text of the value comes back, so a day
    // number stays digits and is not shown as a date.
    if (argc == 1 || isNull(argv[1])) {
        resultText(ctx, textOf(argv[0]));
        return;
    }
    const QString fmt = textOf(argv[1]);
    // The format decides the path. A format that ora::isDateFormat accepts reads the value as a
    // date, either a day number or a date text. Any other format is a number format, and one that
    // ora::formatNumber rejects raises ORA-01481.
    if (ora::isDateFormat(fmt)) {
        const auto d = dateOf(ctx, argv[0]);
        if (!d) return;
        resultText(ctx, ora::formatDate(*d, fmt));
        return;
    }
    const auto v = numberOf(ctx, argv[0]);
    if (!v) return;
    const auto s = ora::formatNumber(*v, fmt);
    if (!s) { sqlite3_result_error(ctx, "ORA-01481: invalid number format model", -1); return; }
    resultText(ctx, *s);
}

// A number passes through resultNumber, so 3.0 comes back as 3. A text must parse as a number,
// otherwise numberOf raises ORA-01722.
void fToNumber(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) { sqlite3_result_null(ctx); return; }
    const auto v = numberOf(ctx, argv[0]);
    if (v) resultNumber(ctx, *v);
}

void fSubstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) { sqlite3_result_null(ctx); return; }
    const QString s = textOf(argv[0]);
    const auto p = numberOf(ctx, argv[1]);
    if (!p) return;
    // Positions are 1-based and count QString's UTF-16 units. Position 0 acts as 1, and a negative
    // position counts from the end: in 'abcdef', -2 becomes 6 - 2 + 1 = 5, which is the 'e'. A
    // position that is still outside 1..size gives NULL.
    long long pos = (long long)std::trunc(*p);
    if (pos == 0) pos = 1;
    if (pos < 0) pos = (long long)s.size() + pos + 1;
    if (pos < 1 || pos > s.size()) { sqlite3_result_null(ctx); return; }
    // By default the length is the rest of the text. An explicit length below 1 gives NULL, and a
    // longer one is capped, so SUBSTR('abcdef', 5, 10) is 'ef'.
    long long len = (long long)s.size() - pos + 1;
    if (argc > 2) {
        const auto l = numberOf(ctx, argv[2]);
        if (!l) return;
        if (*l < 1) { sqlite3_result_null(ctx); return; }
        len = std::min(len, (long long)std::trunc(*l));
    }
    resultText(ctx, s.mid(pos - 1, len));
}

void fInstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) { sqlite3_result_null(ctx); return; }
    const QString s = textOf(argv[0]);
    const QString sub = textOf(argv[1]);
    long long pos = 1, occ = 1;
    // The optional position and occurrence are cut toward zero by the cast, so 2.9 acts as 2.
    if (argc > 2) { const auto p = numberOf(ctx, argv[2]); if (!p) return; pos = (long long)*p; }
    if (argc > 3) { const auto o = numberOf(ctx, argv[3]); if (!o) return; occ = (long long)*o; }
    // Position 0, or an occurrence below 1, returns 0 (not found) instead of an error.
    if (pos == 0 || occ < 1) { sqlite3_result_int64(ctx, 0); return; }
    long long found = 0;
    if (pos > 0) {
        // The forward search starts at pos. Each further occurrence is searched from one character
        // after the previous match, so matches may overlap: INSTR('aaa', 'aa', 1, 2) finds
        // position 2.
        qsizetype from = pos - 1;
        for (long long k = 0; k < occ; ++k) {
            const qsizetype f = s.indexOf(sub, from);
            if (f < 0) { found = 0; break; }
            found = f + 1;
            from = f + 1;
        }
    } else {
        // A negative pos searches backward from index size + pos, so -1 starts at the last
        // character. Each further search starts one character before the previous match.
        qsizetype from = s.size() + pos;
        for (long long k = 0; k < occ; ++k) {
            // from below 0 means the search has passed the start. QString::lastIndexOf would read
            // a negative from as counted from the end, so the search stops here with 0.
            if (from < 0) { found = 0; break; }
            const qsizetype f = s.lastIndexOf(sub, from);
            if (f < 0) { found = 0; break; }
            found = f + 1;
            from = f - 1;
        }
    }
    sqlite3_result_int64(ctx, found);
}

void fLength(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) { sqlite3_result_null(ctx); return; }
    // The length counts UTF-16 units of the value's text, so the integer 12345 has length 5.
    const QString s = textOf(argv[0]);
    if (s.isEmpty()) sqlite3_result_null(ctx);
    else sqlite3_result_int64(ctx, s.size());
}

// Upper case without leaving UTF-8, for texts of ASCII and Russian letters
// (and the signs of Latin-1 that have no case): a search for a typed part of
// a name runs UPPER on every row of a large table. False for anything else,
// which goes the general way.
bool upperUtf8(const unsigned char *s, int n, QByteArray &out)
{
    // out always has n bytes, because every handled case maps one byte to one byte, or a two-byte
    // sequence to another two-byte sequence. out is a reused buffer that is resized on each call.
    out.resize(n);
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    for (int i = 0; i < n;) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            o[i] = c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
            ++i;
            continue;
        }
        // A lead byte with no following byte cannot be one of the handled two-byte letters, so the
        // general path takes it.
        if (i + 1 >= n)
            return false;
        const unsigned char d = s[i + 1];
        unsigned char c2 = c, d2 = d;
        if (c == 0xD0 && d >= 0x80 && d <= 0xAF) {
            // U+0400..U+042F: capitals already
        } else if (c == 0xD0 && d >= 0xB0 && d <= 0xBF) {
            d2 = d - 0x20;   // а..п (U+0430..U+043F) -> А..П
        } else if (c == 0xD1 && d >= 0x80 && d <= 0x8F) {
            c2 = 0xD0;       // р..я (U+0440..U+044F) -> Р..Я (U+0420..U+042F)
            d2 = d + 0x20;
        } else if (c == 0xD1 && d >= 0x90 && d <= 0x9F) {
            c2 = 0xD0;       // ѐ..џ (U+0450..U+045F) -> Ѐ..Џ (U+0400..U+040F)
            d2 = d - 0x10;
        } else if (c == 0xC2 && d >= 0x80 && d <= 0xBF && d != 0xB5) {
            // U+0080..U+00BF but µ: no case
        } else {
            return false;
        }
        // Only pairs that were accepted are written. On a false return out holds partial output,
        // which fUpper ignores.
        o[i] = c2;
        o[i + 1] = d2;
        i += 2;
    }
    return true;
}

void fUpper(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) { sqlite3_result_null(ctx); return; }
    // Only stored texts take the byte path. Numbers, blobs and texts with other letters go through
    // textOf and QString::toUpper.
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        const auto *text = sqlite3_value_text(argv[0]);
        const int n = sqlite3_value_bytes(argv[0]);
        // thread_local keeps one buffer per thread across calls, so scanning many rows does not
        // allocate each time. SQLITE_TRANSIENT copies the buffer before the next call reuses it.
        thread_local QByteArray upper;
        if (n == 0) {   // Oracle: an empty text is NULL
            sqlite3_result_null(ctx);
            return;
        }
        if (upperUtf8(text, n, upper)) {
            // n bytes is the correct length, because upperUtf8 keeps the byte length of the input.
            sqlite3_result_text(ctx, upper.constData(), n, SQLITE_TRANSIENT);
            return;
        }
    }
    resultText(ctx, textOf(argv[0]).toUpper());
}

void fLower(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) { sqlite3_result_null(ctx); return; }
    resultText(ctx, textOf(argv[0]).toLower());
}

void fInitcap(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) { sqlite3_result_null(ctx); return; }
    // Everything is lower-cased first. Then each letter or digit that begins the text, or follows
    // a character that is neither, is raised: 'hELLO wORLD-x1' becomes 'Hello World-X1'. A digit
    // also ends the word start, so '1st' stays '1st'.
    QString s = textOf(argv[0]).toLower();
    bool start = true;
    for (QChar &c : s) {
        if (c.isLetterOrNumber()) {
            if (start) c = c.toUpper();
            start = false;
        } else {
            start = true;
        }
    }
    resultText(ctx, s);
}

// Each character of set is removed on its own, not as a sequence: trimming 'xyxa' with 'xy' from
// the left gives 'a'. b and e never cross, so a text made only of set characters becomes empty,
// and resultText returns it as NULL.
QString trimSet(const QString &s, const QString &set, bool left, bool right)
{
    qsizetype b = 0, e = s.size();
    if (left) while (b < e && set.contains(s[b])) ++b;
    if (right) while (e > b && set.contains(s[e - 1])) --e;
    return s.mid(b, e - b);
}

void fLtrim(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) { sqlite3_result_null(ctx); return; }
    // Without a set only spaces are trimmed. A NULL set makes the result NULL through anyNull,
    // like a NULL text.
    resultText(ctx, trimSet(textOf(argv[0]), argc > 1 ? textOf(argv[1]) : QStringLiteral(" "), true, false));
}

void fRtrim(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) { sqlite3_result_null(ctx); return; }
    resultText(ctx, trimSet(textOf(argv[0]), argc > 1 ? textOf(argv[1]) : QStringLiteral(" "), false, true));
}

void fTrim(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) { sqlite3_result_null(ctx); return; }
    resultText(ctx, trimSet(textOf(argv[0]), argc > 1 ? textOf(argv[1]) : QStringLiteral(" "), true, true));
}

void padText(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool left)
{
    if (anyNull(argc, argv)) { sqlite3_result_null(ctx); return; }
    const QString s = textOf(argv[0]);
    const auto nn = numberOf(ctx, argv[1]);
    if (!nn) return;
    // The target length is cut to a whole number, and 0 or below gives NULL.
    const long long n = (long long)std::trunc(*nn);
    if (n <= 0) { sqlite3_result_null(ctx); return; }
    const QString p = argc > 2 ? textOf(argv[2]) : QStringLiteral(" ");
    // A text that is already at least n long is cut to its first n units for both LPAD and RPAD,
    // so either gives 'abc' for ('abcdef', 3).
    if (s.size() >= n) { resultText(ctx, s.left(n)); return; }
    QString fill;
    while (fill.size() < n - s.size()) fill += p;
    fill.truncate(n - s.size());
    resultText(ctx, left ? fill + s : s + fill);
}

void fLpad(sqlite3_context *ctx, int argc, sqlite3_value **argv) { padText(ctx, argc, argv, true); }
void fRpad(sqlite3_context *ctx, int argc, sqlite3_value **argv) { padText(ctx, argc, argv, false); }

void fReplace(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0])) { sqlite3_result_null(ctx); return; }
    QString s = textOf(argv[0]);
    // A NULL search text leaves the text unchanged. Without a third argument, or with a NULL one,
    // every match is removed.
    if (isNull(argv[1])) { resultText(ctx, s); return; }
    const QString with = argc > 2 ? textOf(argv[2]) : QString();
    // QString::replace replaces every non-overlapping occurrence, left to right, and is
    // case-sensitive.
    s.replace(textOf(argv[1]), with);
    resultText(ctx, s);
}

void fMod(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) { sqlite3_result_null(ctx); return; }
    const auto a = numberOf(ctx, argv[0]);
    if (!a) return;
    const auto b = numberOf(ctx, argv[1]);
    if (!b) return;
    // MOD(a, 0) returns a itself rather than raising an error.
    if (*b == 0) { resultNumber(ctx, *a); return; }
    // Division is truncated, so the sign follows a: MOD(-7, 3) is -7 - 3 * trunc(-2.33) = -7 + 6 =
    // -1, and MOD(7, -3) is 7 - 6 = 1.
    resultNumber(ctx, *a - *b * std::trunc(*a / *b));
}

// Each function pointer gives its own instance, so every table entry is a plain function. Results
// pass through resultNumber, so FLOOR(2.7) comes back as the integer 2.
template <double (*F)(double)>
void unaryMath(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) { sqlite3_result_null(ctx); return; }
    const auto v = numberOf(ctx, argv[0]);
    if (v) resultNumber(ctx, F(*v));
}

double signOf(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }
double absOf(double v) { return std::fabs(v); }
double floorOf(double v) { return std::floor(v); }
double ceilOf(double v) { return std::ceil(v); }
double sqrtOf(double v) { return std::sqrt(v); }

void fPower(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) { sqlite3_result_null(ctx); return; }
    const auto a = numberOf(ctx, argv[0]);
    if (!a) return;
    const auto b = numberOf(ctx, argv[1]);
    if (!b) return;
    // The result of std::pow passes through resultNumber, so POWER(2, 10) comes back as the
    // integer 1024 and POWER(2, -1) as 0.5.
    resultNumber(ctx, std::pow(*a, *b));
}

void fAddMonths(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) { sqlite3_result_null(ctx); return; }
    const auto d = dateOf(ctx, argv[0]);
    if (!d) return;
    const auto n = numberOf(ctx, argv[1]);
    if (!n) return;
    const QDate date = d->date();
    // The month count is cut to a whole number. QDate::addMonths clamps a day beyond the end of
    // the target month, so the 30th of a 31-day month plus one month into February lands on
    // February's last day.
    QDate r = date.addMonths(int(std::trunc(*n)));
    // Oracle: the last day of a month maps to the last day of the result month
    if (date.day() == date.daysInMonth())
        r = QDate(r.year(), r.month(), r.daysInMonth());
    // The time of day is kept; only the date moves.
    resultDate(ctx, QDateTime(r, d->time()));
}

void fLastDay(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) { sqlite3_result_null(ctx); return; }
    const auto d = dateOf(ctx, argv[0]);
    if (!d) return;
    const QDate date = d->date();
    // Only the day changes, to the last day of the same month; the time of day is kept.
    resultDate(ctx, QDateTime(QDate(date.year(), date.month(), date.daysInMonth()), d->time()));
}

void fMonthsBetween(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) { sqlite3_result_null(ctx); return; }
    const auto a = dateOf(ctx, argv[0]);
    if (!a) return;
    const auto b = dateOf(ctx, argv[1]);
    if (!b) return;
    const QDate x = a->date(), y = b->date();
    // The whole months come from year and month alone. The result is positive when the first date
    // is the later one.
    double months = (x.year() - y.year()) * 12 + (x.month() - y.month());
    const bool bothLast = x.day() == x.daysInMonth() && y.day() == y.daysInMonth();
    // Equal days, or two month-ends, give a whole number. Otherwise the difference in day plus
    // time of day is divided by 31: from day 1 to day 16 of the next month gives 1 + 15 / 31,
    // about 1.484.
    if (x.day() != y.day() && !bothLast) {
        const double xs = x.day() + a->time().msecsSinceStartOfDay() / 86400000.0;
        const double ys = y.day() + b->time().msecsSinceStartOfDay() / 86400000.0;
        months += (xs - ys) / 31.0;
    }
    resultNumber(ctx, months);
}

// Two numbers compare numerically. If either side is text, both compare as texts with
// QString::compare, so GREATEST(10, '9') picks '9', because "9" sorts after "10".
int compareValues(sqlite3_value *a, sqlite3_value *b)
{
    if (isNumeric(a) && isNumeric(b)) {
        const double x = sqlite3_value_double(a), y = sqlite3_value_double(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(textOf(a), textOf(b));
}

// Only a strictly greater value (or, with sign -1, a strictly smaller one) replaces best, so among
// equal values the first wins. It is returned with its own type.
void extreme(sqlite3_context *ctx, int argc, sqlite3_value **argv, int sign)
{
    if (anyNull(argc, argv)) { sqlite3_result_null(ctx); return; }
    int best = 0;
    for (int i = 1; i < argc; ++i)
        if (compareValues(argv[i], argv[best]) * sign > 0) best = i;
    sqlite3_result_value(ctx, argv[best]);
}

void fGreatest(sqlite3_context *ctx, int argc, sqlite3_value **argv) { extreme(ctx, argc, argv, 1); }
void fLeast(sqlite3_context *ctx, int argc, sqlite3_value **argv) { extreme(ctx, argc, argv, -1); }

void fChr(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) { sqlite3_result_null(ctx); return; }
    const auto v = numberOf(ctx, argv[0]);
    if (!v) return;
    // The number is cut to an int and becomes a single UTF-16 unit, so CHR(65) is 'A'.
    resultText(ctx, QString(QChar(char16_t(int(*v)))));
}

void fAscii(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) { sqlite3_result_null(ctx); return; }
    const QString s = textOf(argv[0]);
    // The code of the first UTF-16 unit is returned. A number is measured through its text, so
    // ASCII(5) is 53.
    if (s.isEmpty()) sqlite3_result_null(ctx);
    else sqlite3_result_int64(ctx, s[0].unicode());
}

// A value stored into a NUMBER(p,s) column: rounded to the scale, refused
// when it has more integer digits than the column allows.
void fNumberColumn(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // The arguments are the value, the column's precision, its scale, and a name that is used only
    // in the error message.
    if (isNull(argv[0])) { sqlite3_result_null(ctx); return; }
    const double precision = sqlite3_value_double(argv[1]);
    const double scale = sqlite3_value_double(argv[2]);
    // The shortcut needs a scale of 0 or more and a magnitude below 2^53, where the int64 converts
    // to a double exactly. In NUMBER(5,2), 999 passes because 999 < 10^(5-2) = 1000, and it is
    // returned unchanged.
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && scale >= 0) {
        // a whole number needs no rounding, only the test of its digits
        const sqlite3_int64 i = sqlite3_value_int64(argv[0]);
        if (i > -(sqlite3_int64(1) << 53) && i < (sqlite3_int64(1) << 53)
            && std::fabs(double(i)) < powerOfTen(precision - scale)) {
            sqlite3_result_int64(ctx, i);
            return;
        }
    }
    const auto v = numberOf(ctx, argv[0]);
    if (!v) return;
    // Other values are rounded half away from zero to the scale, and the result must stay below
    // 10^(precision - scale). In NUMBER(5,2), 999.994 rounds to 999.99 and fits, while 999.995
    // rounds to 1000 and raises ORA-01438.
    const double r = roundHalfAway(*v, scale);
    if (std::fabs(r) >= powerOfTen(precision - scale)) {
        const QByteArray m = QStringLiteral("ORA-01438: value larger than specified precision allowed for this column (%1)")
                                 .arg(textOf(argv[3])).toUtf8();
        sqlite3_result_error(ctx, m.constData(), int(m.size()));
        return;
    }
    resultNumber(ctx, r);
}

// A value stored into a VARCHAR2(n)/CHAR(n) column: refused when too long.
void fVarcharColumn(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) { sqlite3_result_null(ctx); return; }
    // The arguments are the value, the maximum length, and the column name for the message.
    const qint64 max = sqlite3_value_int64(argv[1]);
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        // UTF-8 has at least as many bytes as the text has UTF-16 units, so
        // a text of at most max bytes fits without being decoded
        const int bytes = sqlite3_value_bytes(argv[0]);
        if (bytes == 0) { sqlite3_result_null(ctx); return; }   // Oracle: an empty text is NULL
        if (bytes <= max) { sqlite3_result_value(ctx, argv[0]); return; }
    }
    // Longer byte strings, and non-text values through their printed form, are decoded and
    // measured in UTF-16 units. With max 5, a six-byte text of three two-byte letters passes as
    // length 3, while the integer 123456 fails with actual 6. A value that passes is returned as
    // text.
    const QString s = textOf(argv[0]);
    if (s.size() > max) {
        const QByteArray m = QStringLiteral("ORA-12899: value too large for column %1 (actual: %2, maximum: %3)")
                                 .arg(textOf(argv[2])).arg(s.size()).arg(max).toUtf8();
        sqlite3_result_error(ctx, m.constData(), int(m.size()));
        return;
    }
    resultText(ctx, s);
}

// args is a fixed argument count, or -1 for any count. SQLite uses the entry whose count matches
// the call, which is why TRUNC, ROUND and others are listed once for each count they accept.
struct FunctionDef {
    const char *name;
    int args;
    void (*fn)(sqlite3_context *, int, sqlite3_value **);
    // Adds SQLITE_DETERMINISTIC. This lets SQLite factor out calls with constant arguments and use
    // the function in expression indexes. OZ_SYSDATE and TO_DATE leave it off.
    bool deterministic;
};

// SQLite matches function names case-insensitively. Entries that share a name and argument count
// with SQLite's own built-ins, such as UPPER, SUBSTR, REPLACE, ABS or TRIM, take their place on
// this connection.
const FunctionDef kFunctions[] = {
    {"OZ_SYSDATE", 0, fSysdate, false},
    {"OZ_CONCAT", -1, fConcat, true},
    {"OZ_NUMBER", 4, fNumberColumn, true},
    {"OZ_VARCHAR", 3, fVarcharColumn, true},
    {"CONCAT", 2, fConcat, true},
    {"DECODE", -1, fDecode, true},
    {"NVL", 2, fNvl, true},
    {"NVL2", 3, fNvl2, true},
    {"TRUNC", 1, fTrunc, true}, {"TRUNC", 2, fTrunc, true},
    {"ROUND", 1, fRound, true}, {"ROUND", 2, fRound, true},
    {"TO_DATE", 1, fToDate, false}, {"TO_DATE", 2, fToDate, false},
    {"TO_CHAR", 1, fToChar, true}, {"TO_CHAR", 2, fToChar, true},
    {"TO_NUMBER", 1, fToNumber, true},
    {"SUBSTR", 2, fSubstr, true}, {"SUBSTR", 3, fSubstr, true},
    {"INSTR", 2, fInstr, true}, {"INSTR", 3, fInstr, true}, {"INSTR", 4, fInstr, true},
    {"LENGTH", 1, fLength, true},
    {"UPPER", 1, fUpper, true}, {"LOWER", 1, fLower, true}, {"INITCAP", 1, fInitcap, true},
    {"LTRIM", 1, fLtrim, true}, {"LTRIM", 2, fLtrim, true},
    {"RTRIM", 1, fRtrim, true}, {"RTRIM", 2, fRtrim, true},
    {"TRIM", 1, fTrim, true},
    {"LPAD", 2, fLpad, true}, {"LPAD", 3, fLpad, true},
    {"RPAD", 2, fRpad, true}, {"RPAD", 3, fRpad, true},
    {"REPLACE", 2, fReplace, true}, {"REPLACE", 3, fReplace, true},
    {"MOD", 2, fMod, true},
    {"ABS", 1, unaryMath<absOf>, true},
    {"SIGN", 1, unaryMath<signOf>, true},
    {"FLOOR", 1, unaryMath<floorOf>, true},
    {"CEIL", 1, unaryMath<ceilOf>, true},
    {"SQRT", 1, unaryMath<sqrtOf>, true},
    {"POWER", 2, fPower, true},
    {"ADD_MONTHS", 2, fAddMonths, true},
    {"LAST_DAY", 1, fLastDay, true},
    {"MONTHS_BETWEEN", 2, fMonthsBetween, true},
    {"GREATEST", -1, fGreatest, true},
    {"LEAST", -1, fLeast, true},
    {"CHR", 1, fChr, true},
    {"ASCII", 1, fAscii, true},
};

} // namespace

void registerOracleFunctions(sqlite3 *db)
{
    for (const FunctionDef &f : kFunctions) {
        int flags = SQLITE_UTF8;
        if (f.deterministic) flags |= SQLITE_DETERMINISTIC;
        // Each entry is registered as a scalar function, with only xFunc given and no user data,
        // because every function works from its arguments alone.
        sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.fn, nullptr, nullptr, nullptr);
    }
}

} // namespace db::sqlite
