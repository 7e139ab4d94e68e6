// Oracle's built-in functions and date arithmetic on PostgreSQL, created in
// the database by the backend at log-on (or by "zolvdb init"). The dialect
// layer's PostgreSQL target calls them by these names.

#include "platform/db/dialect.h"

namespace db::dialect {

namespace {

// Bumped whenever a definition below changes; the backend re-creates the
// library when the database holds an older one.
constexpr int kVersion = 2;

// Statements separated by lines holding only "--;". The library replaces
// timestamp - timestamp for the client's statements, so its own bodies
// name PostgreSQL's operator explicitly.
const char *const kLibrary = R"SQL(
CREATE OR REPLACE FUNCTION oz_sysdate() RETURNS timestamp LANGUAGE sql STABLE PARALLEL SAFE AS
$$SELECT date_trunc('second', statement_timestamp()::timestamp)$$
--;
CREATE OR REPLACE FUNCTION oz_date_add(timestamp, numeric) RETURNS timestamp LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT $1 + make_interval(secs => round($2 * 86400)::double precision)$$
--;
CREATE OR REPLACE FUNCTION oz_date_add(numeric, timestamp) RETURNS timestamp LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT $2 + make_interval(secs => round($1 * 86400)::double precision)$$
--;
CREATE OR REPLACE FUNCTION oz_date_sub(timestamp, numeric) RETURNS timestamp LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT $1 - make_interval(secs => round($2 * 86400)::double precision)$$
--;
CREATE OR REPLACE FUNCTION oz_date_diff(timestamp, timestamp) RETURNS numeric LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT EXTRACT(EPOCH FROM ($1 OPERATOR(pg_catalog.-) $2)) / 86400$$
--;
DO $$BEGIN
  CREATE OPERATOR + (LEFTARG = timestamp, RIGHTARG = numeric, FUNCTION = oz_date_add);
EXCEPTION WHEN duplicate_function THEN NULL; END$$
--;
DO $$BEGIN
  CREATE OPERATOR + (LEFTARG = numeric, RIGHTARG = timestamp, FUNCTION = oz_date_add);
EXCEPTION WHEN duplicate_function THEN NULL; END$$
--;
DO $$BEGIN
  CREATE OPERATOR - (LEFTARG = timestamp, RIGHTARG = numeric, FUNCTION = oz_date_sub);
EXCEPTION WHEN duplicate_function THEN NULL; END$$
--;
DO $$BEGIN
  CREATE OPERATOR - (LEFTARG = timestamp, RIGHTARG = timestamp, FUNCTION = oz_date_diff);
EXCEPTION WHEN duplicate_function THEN NULL; END$$
--;
-- A number compared with a text compares numbers, as Oracle converts the text.
CREATE OR REPLACE FUNCTION oz_eq(numeric, text) RETURNS boolean LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT $1 OPERATOR(pg_catalog.=) trim($2)::numeric$$
--;
CREATE OR REPLACE FUNCTION oz_eq(text, numeric) RETURNS boolean LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT trim($1)::numeric OPERATOR(pg_catalog.=) $2$$
--;
DO $$BEGIN
  CREATE OPERATOR = (LEFTARG = numeric, RIGHTARG = text, FUNCTION = oz_eq);
  CREATE OPERATOR = (LEFTARG = text, RIGHTARG = numeric, FUNCTION = oz_eq);
EXCEPTION WHEN duplicate_function THEN NULL; END$$
--;
CREATE OR REPLACE FUNCTION oz_ne(numeric, text) RETURNS boolean LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT $1 OPERATOR(pg_catalog.<>) trim($2)::numeric$$
--;
CREATE OR REPLACE FUNCTION oz_ne(text, numeric) RETURNS boolean LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT trim($1)::numeric OPERATOR(pg_catalog.<>) $2$$
--;
DO $$BEGIN
  CREATE OPERATOR <> (LEFTARG = numeric, RIGHTARG = text, FUNCTION = oz_ne);
  CREATE OPERATOR <> (LEFTARG = text, RIGHTARG = numeric, FUNCTION = oz_ne);
EXCEPTION WHEN duplicate_function THEN NULL; END$$
--;
CREATE OR REPLACE FUNCTION oz_lt(numeric, text) RETURNS boolean LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT $1 OPERATOR(pg_catalog.<) trim($2)::numeric$$
--;
CREATE OR REPLACE FUNCTION oz_lt(text, numeric) RETURNS boolean LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT trim($1)::numeric OPERATOR(pg_catalog.<) $2$$
--;
DO $$BEGIN
  CREATE OPERATOR < (LEFTARG = numeric, RIGHTARG = text, FUNCTION = oz_lt);
  CREATE OPERATOR < (LEFTARG = text, RIGHTARG = numeric, FUNCTION = oz_lt);
EXCEPTION WHEN duplicate_function THEN NULL; END$$
--;
CREATE OR REPLACE FUNCTION oz_gt(numeric, text) RETURNS boolean LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT $1 OPERATOR(pg_catalog.>) trim($2)::numeric$$
--;
CREATE OR REPLACE FUNCTION oz_gt(text, numeric) RETURNS boolean LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT trim($1)::numeric OPERATOR(pg_catalog.>) $2$$
--;
DO $$BEGIN
  CREATE OPERATOR > (LEFTARG = numeric, RIGHTARG = text, FUNCTION = oz_gt);
  CREATE OPERATOR > (LEFTARG = text, RIGHTARG = numeric, FUNCTION = oz_gt);
EXCEPTION WHEN duplicate_function THEN NULL; END$$
--;
CREATE OR REPLACE FUNCTION oz_le(numeric, text) RETURNS boolean LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT $1 OPERATOR(pg_catalog.<=) trim($2)::numeric$$
--;
CREATE OR REPLACE FUNCTION oz_le(text, numeric) RETURNS boolean LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT trim($1)::numeric OPERATOR(pg_catalog.<=) $2$$
--;
DO $$BEGIN
  CREATE OPERATOR <= (LEFTARG = numeric, RIGHTARG = text, FUNCTION = oz_le);
  CREATE OPERATOR <= (LEFTARG = text, RIGHTARG = numeric, FUNCTION = oz_le);
EXCEPTION WHEN duplicate_function THEN NULL; END$$
--;
CREATE OR REPLACE FUNCTION oz_ge(numeric, text) RETURNS boolean LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT $1 OPERATOR(pg_catalog.>=) trim($2)::numeric$$
--;
CREATE OR REPLACE FUNCTION oz_ge(text, numeric) RETURNS boolean LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT trim($1)::numeric OPERATOR(pg_catalog.>=) $2$$
--;
DO $$BEGIN
  CREATE OPERATOR >= (LEFTARG = numeric, RIGHTARG = text, FUNCTION = oz_ge);
  CREATE OPERATOR >= (LEFTARG = text, RIGHTARG = numeric, FUNCTION = oz_ge);
EXCEPTION WHEN duplicate_function THEN NULL; END$$
--;
CREATE OR REPLACE FUNCTION trunc(timestamp) RETURNS timestamp LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT date_trunc('day', $1)$$
--;
CREATE OR REPLACE FUNCTION trunc(timestamp, text) RETURNS timestamp LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS
$$BEGIN
  CASE upper($2)
  WHEN 'DD', 'DDD', 'J' THEN RETURN date_trunc('day', $1);
  WHEN 'MM', 'MON', 'MONTH', 'RM' THEN RETURN date_trunc('month', $1);
  WHEN 'YYYY', 'YYY', 'YY', 'Y', 'YEAR', 'SYYYY', 'SYEAR', 'RRRR', 'RR' THEN RETURN date_trunc('year', $1);
  WHEN 'Q' THEN RETURN date_trunc('quarter', $1);
  WHEN 'HH', 'HH12', 'HH24' THEN RETURN date_trunc('hour', $1);
  WHEN 'MI' THEN RETURN date_trunc('minute', $1);
  WHEN 'IW' THEN RETURN date_trunc('week', $1);
  ELSE RAISE EXCEPTION 'ORA-01898: too many precision specifiers (%)', $2 USING ERRCODE = '22023';
  END CASE;
END$$
--;
CREATE OR REPLACE FUNCTION oz_txt(text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT $1$$
--;
CREATE OR REPLACE FUNCTION oz_txt(numeric) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT regexp_replace(trim_scale($1)::text, '^(-?)0\.', '\1.')$$
--;
CREATE OR REPLACE FUNCTION oz_txt(double precision) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT oz_txt($1::numeric)$$
--;
CREATE OR REPLACE FUNCTION oz_txt(bigint) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT $1::text$$
--;
CREATE OR REPLACE FUNCTION oz_txt(integer) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT $1::text$$
--;
CREATE OR REPLACE FUNCTION oz_txt(timestamp) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT to_char($1, 'DD.MM.YYYY HH24:MI:SS')$$
--;
CREATE OR REPLACE FUNCTION oz_to_char(text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT $1$$
--;
CREATE OR REPLACE FUNCTION oz_to_char(numeric) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT oz_txt($1)$$
--;
CREATE OR REPLACE FUNCTION oz_to_char(double precision) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT oz_txt($1)$$
--;
CREATE OR REPLACE FUNCTION oz_to_char(timestamp) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT oz_txt($1)$$
--;
CREATE OR REPLACE FUNCTION oz_to_number(text) RETURNS numeric LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT trim($1)::numeric$$
--;
CREATE OR REPLACE FUNCTION oz_to_number(numeric) RETURNS numeric LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT $1$$
--;
CREATE OR REPLACE FUNCTION oz_to_date(text, text) RETURNS timestamp LANGUAGE sql STABLE STRICT PARALLEL SAFE AS
$$SELECT to_timestamp($1, $2)::timestamp$$
--;
CREATE OR REPLACE FUNCTION oz_to_date(text) RETURNS timestamp LANGUAGE sql STABLE STRICT PARALLEL SAFE AS
$$SELECT to_timestamp($1, 'DD.MM.YYYY HH24:MI:SS')::timestamp$$
--;
CREATE OR REPLACE FUNCTION oz_to_date(timestamp, text) RETURNS timestamp LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT $1$$
--;
CREATE OR REPLACE FUNCTION oz_to_date(timestamp) RETURNS timestamp LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT $1$$
--;
CREATE OR REPLACE FUNCTION oz_substr(text, numeric) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT NULLIF(CASE WHEN trunc($2) >= 0 THEN substr($1, greatest(trunc($2)::int, 1))
                     WHEN -trunc($2) > length($1) THEN NULL
                     ELSE right($1, (-trunc($2))::int) END, '')$$
--;
CREATE OR REPLACE FUNCTION oz_substr(text, numeric, numeric) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT CASE WHEN trunc($3) < 1 THEN NULL ELSE NULLIF(substr(oz_substr($1, $2), 1, trunc($3)::int), '') END$$
--;
CREATE OR REPLACE FUNCTION oz_instr(s text, sub text, pos numeric, occ numeric) RETURNS numeric LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS
$$DECLARE
  n int := 0;
  i int;
  ls int;
  lsub int;
BEGIN
  IF s IS NULL OR sub IS NULL OR pos IS NULL OR occ IS NULL THEN RETURN NULL; END IF;
  IF occ < 1 THEN RAISE EXCEPTION 'ORA-01428: argument ''%'' is out of range', occ USING ERRCODE = '22023'; END IF;
  ls := length(s);
  lsub := length(sub);
  IF trunc(pos) = 0 THEN RETURN 0; END IF;
  IF pos > 0 THEN
    i := trunc(pos);
    WHILE i <= ls - lsub + 1 LOOP
      IF substr(s, i, lsub) = sub THEN
        n := n + 1;
        IF n = occ THEN RETURN i; END IF;
      END IF;
      i := i + 1;
    END LOOP;
  ELSE
    i := least(ls + trunc(pos)::int + 1, ls - lsub + 1);
    WHILE i >= 1 LOOP
      IF substr(s, i, lsub) = sub THEN
        n := n + 1;
        IF n = occ THEN RETURN i; END IF;
      END IF;
      i := i - 1;
    END LOOP;
  END IF;
  RETURN 0;
END$$
--;
CREATE OR REPLACE FUNCTION oz_instr(text, text) RETURNS numeric LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT strpos($1, $2)::numeric$$
--;
CREATE OR REPLACE FUNCTION oz_instr(text, text, numeric) RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT oz_instr($1, $2, $3, 1)$$
--;
CREATE OR REPLACE FUNCTION oz_mod(numeric, numeric) RETURNS numeric LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT CASE WHEN $2 = 0 THEN $1 ELSE mod($1, $2) END$$
--;
CREATE OR REPLACE FUNCTION last_day(timestamp) RETURNS timestamp LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT date_trunc('month', $1) + interval '1 month' - interval '1 day' + ($1 OPERATOR(pg_catalog.-) date_trunc('day', $1))$$
--;
CREATE OR REPLACE FUNCTION add_months(timestamp, numeric) RETURNS timestamp LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT CASE WHEN date_trunc('day', $1) = date_trunc('month', $1) + interval '1 month' - interval '1 day'
              THEN date_trunc('month', $1) + make_interval(months => trunc($2)::int + 1) - interval '1 day'
                   + ($1 OPERATOR(pg_catalog.-) date_trunc('day', $1))
              ELSE $1 + make_interval(months => trunc($2)::int) END$$
--;
CREATE OR REPLACE FUNCTION months_between(timestamp, timestamp) RETURNS numeric LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT CASE WHEN extract(day FROM $1) = extract(day FROM $2)
                   OR ($1::date = last_day($1)::date AND $2::date = last_day($2)::date)
              THEN ((extract(year FROM $1) - extract(year FROM $2)) * 12 + extract(month FROM $1) - extract(month FROM $2))::numeric
              ELSE ((extract(year FROM $1) - extract(year FROM $2)) * 12 + extract(month FROM $1) - extract(month FROM $2))::numeric
                   + (extract(day FROM $1) - extract(day FROM $2)
                      + extract(EPOCH FROM (($1 OPERATOR(pg_catalog.-) date_trunc('day', $1)) - ($2 OPERATOR(pg_catalog.-) date_trunc('day', $2)))) / 86400) / 31 END$$
--;
CREATE OR REPLACE FUNCTION trunc_min(timestamp, numeric) RETURNS timestamp LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$SELECT CASE WHEN $2 IS NULL OR $2 <= 0 THEN $1
              ELSE date_trunc('day', $1) + make_interval(mins =>
                   (extract(hour FROM $1)::int * 60 + extract(minute FROM $1)::int)
                   - mod(extract(hour FROM $1)::int * 60 + extract(minute FROM $1)::int, trunc($2)::int)) END$$
--;
CREATE OR REPLACE FUNCTION getstrquality(numeric) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS
$$SELECT NULLIF(CASE WHEN ($1::bigint & 1) <> 0 THEN 'Н' ELSE '' END
              || CASE WHEN ($1::bigint & 2) <> 0 THEN 'Ф' ELSE '' END
              || CASE WHEN ($1::bigint & 15794196) <> 0 THEN 'К' ELSE '' END
              || CASE WHEN ($1::bigint & 168) <> 0 THEN 'С' ELSE '' END
              || CASE WHEN ($1::bigint & 64) <> 0 THEN 'П' ELSE '' END, '')$$
--;
CREATE OR REPLACE FUNCTION oz_library_version() RETURNS integer LANGUAGE sql IMMUTABLE AS
$$SELECT %VERSION%$$
)SQL";

} // namespace

QStringList postgresLibrary()
{
    // Decoded as UTF-8 because getstrquality returns Cyrillic letters; reading the bytes as
    // Latin-1 would turn each of them into two wrong characters.
    QString all = QString::fromUtf8(kLibrary);
    // The placeholder occurs only in the body of oz_library_version. With kVersion 2, that body
    // becomes SELECT 2, so the database reports the same number that postgresLibraryVersion
    // returns.
    all.replace(QLatin1String("%VERSION%"), QString::number(kVersion));
    // Each element is one statement with no trailing separator, ready to be sent on its own.
    QStringList out;
    // The separator must be a line holding exactly "--;" with a newline on both sides. A "--;"
    // followed by spaces or a carriage return would not split, and the two statements would go out
    // as one. DO blocks that hold two CREATE OPERATOR statements stay whole because they contain
    // no separator line.
    for (const QString &part : all.split(QStringLiteral("\n--;\n"))) {
        // Trimming removes the newline after the raw string's opening and the one before its
        // close, so the first and last statements carry no stray blank lines.
        const QString t = part.trimmed();
        // Skipping empty pieces means a separator at the very end, or two in a row, never produces
        // an empty statement.
        if (!t.isEmpty())
            out << t;
    }
    // The returned statements define Oracle-style date arithmetic in days. oz_date_add rounds to
    // whole seconds, so 1.5 days adds round(1.5*86400) = 129600 s. timestamp - timestamp yields
    // days as numeric, so two stamps 36 hours apart give 1.5. add_months keeps month ends at month
    // ends: Jan 31 plus 1 month goes to the first of March minus one day.
    return out;
}

// Gives the same constant that a database built from postgresLibrary returns from
// oz_library_version(), so the two can be compared without running or parsing the statements.
int postgresLibraryVersion()
{
    // Text helpers in the library behave as follows. oz_txt(0.50) trims the scale to 0.5 and drops
    // the leading zero, giving ".5". oz_substr('abcdef', -2) counts from the end and gives 'ef'.
    // An empty substring comes back as NULL. oz_mod(7, 0) returns 7 instead of failing.
    return kVersion;
}

} // namespace db::dialect
