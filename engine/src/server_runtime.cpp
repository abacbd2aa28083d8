// The runtime schema korva_rt on a PostgreSQL server: the dialect's functions and operators
// where PostgreSQL's own differ. Text results are never empty: the generated text turns them
// into null. Dates are timestamp(0); a number added to a date counts days.
#include "korva/engine/server_dialect.h"

namespace korva::engine {

namespace {

// Text run as one script: each statement uses IF NOT EXISTS or CREATE OR REPLACE, so running it
// again over an installed schema replaces the bodies in place. PostgreSQL refuses a CREATE OR
// REPLACE that changes a return type, and a changed argument list makes a new overload beside the
// old one, so such an edit also needs a DROP here. The text must never contain )SQL" or the raw
// literal ends early. Worked numbers: txt(-0.250) trims to -0.25 and prints '-.25';
// substr('abcdef', -2) starts at 6-2+1=5 and gives 'ef'; instr('abcabc','b',1,2) finds b at 2,
// then searches from 3 and returns 3+3-1=5.
constexpr std::string_view kRuntime = R"SQL(
-- Names in the bodies are bound now, against the server's own catalogue, whatever the path of
-- the session that calls them later: the bodies are SQL-standard (RETURN ...), the one
-- procedural function pins its path.
SET LOCAL search_path = pg_catalog, pg_temp;
CREATE SCHEMA IF NOT EXISTS korva_rt;
GRANT USAGE ON SCHEMA korva_rt TO PUBLIC;

-- Plain expressions, declared as volatile as what they call and no more, so that the planner
-- writes them into the statement instead of calling them for each row.
CREATE OR REPLACE FUNCTION korva_rt.runtime_version() RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE RETURN 4;

-- The session's date format (NLS_DATE_FORMAT); RR is the two-digit year.
CREATE OR REPLACE FUNCTION korva_rt.mask(fmt text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN replace(replace(fmt, 'RRRR', 'YYYY'), 'RR', 'YY');
CREATE OR REPLACE FUNCTION korva_rt.date_format() RETURNS text LANGUAGE sql STABLE PARALLEL SAFE
  RETURN korva_rt.mask(COALESCE(NULLIF(current_setting('korva.date_format', true), ''), 'DD-MON-RR'));

-- SYSDATE: the server's clock shifted by the plant's offset in seconds.
CREATE OR REPLACE FUNCTION korva_rt.sysdate() RETURNS timestamp(0) LANGUAGE sql STABLE PARALLEL SAFE
  RETURN (LOCALTIMESTAMP + COALESCE(NULLIF(current_setting('korva.clock_offset', true), ''), '0')::numeric
          * interval '1 second')::timestamp(0);

-- A value as the dialect prints it: numbers without trailing zeros nor a leading zero.
CREATE OR REPLACE FUNCTION korva_rt.txt(v text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE RETURN v;
CREATE OR REPLACE FUNCTION korva_rt.txt(v numeric) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN regexp_replace(trim_scale(v)::text, '^(-?)0\.', '\1.');
CREATE OR REPLACE FUNCTION korva_rt.txt(v timestamp) RETURNS text LANGUAGE sql STABLE PARALLEL SAFE
  RETURN to_char(v, korva_rt.date_format());

CREATE OR REPLACE FUNCTION korva_rt.to_char(v text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE RETURN v;
CREATE OR REPLACE FUNCTION korva_rt.to_char(v numeric) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN korva_rt.txt(v);
CREATE OR REPLACE FUNCTION korva_rt.to_char(v timestamp) RETURNS text LANGUAGE sql STABLE PARALLEL SAFE
  RETURN korva_rt.txt(v);
-- A number too long for its mask is all '#', the sign's place too.
CREATE OR REPLACE FUNCTION korva_rt.to_char(v numeric, fmt text) RETURNS text LANGUAGE sql STABLE PARALLEL SAFE
  RETURN CASE WHEN strpos(to_char(v, fmt), '#') > 0 THEN repeat('#', char_length(to_char(v, fmt)))
              ELSE to_char(v, fmt) END;
CREATE OR REPLACE FUNCTION korva_rt.to_char(v timestamp, fmt text) RETURNS text LANGUAGE sql STABLE PARALLEL SAFE
  RETURN to_char(v, korva_rt.mask(fmt));

CREATE OR REPLACE FUNCTION korva_rt.to_date(s text, fmt text) RETURNS timestamp(0) LANGUAGE sql STABLE PARALLEL SAFE
  RETURN to_timestamp(s, korva_rt.mask(fmt))::timestamp(0);
CREATE OR REPLACE FUNCTION korva_rt.to_date(s text) RETURNS timestamp(0) LANGUAGE sql STABLE PARALLEL SAFE
  RETURN to_timestamp(s, korva_rt.date_format())::timestamp(0);
CREATE OR REPLACE FUNCTION korva_rt.to_number(s text) RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN s::numeric;
CREATE OR REPLACE FUNCTION korva_rt.to_number(v numeric) RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN v;

CREATE OR REPLACE FUNCTION korva_rt.trunc(v numeric) RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN trunc(v);
CREATE OR REPLACE FUNCTION korva_rt.trunc(v numeric, n numeric) RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN trunc(v, n::integer);
CREATE OR REPLACE FUNCTION korva_rt.trunc(v timestamp) RETURNS timestamp(0) LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN date_trunc('day', v)::timestamp(0);
CREATE OR REPLACE FUNCTION korva_rt.trunc(v timestamp, fmt text) RETURNS timestamp(0) LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN date_trunc(CASE upper(fmt) WHEN 'MM' THEN 'month' WHEN 'MON' THEN 'month' WHEN 'MONTH' THEN 'month'
                                    WHEN 'YYYY' THEN 'year' WHEN 'YY' THEN 'year' WHEN 'YEAR' THEN 'year'
                                    WHEN 'Q' THEN 'quarter' WHEN 'HH' THEN 'hour' WHEN 'HH24' THEN 'hour'
                                    WHEN 'MI' THEN 'minute' ELSE 'day' END, v)::timestamp(0);
CREATE OR REPLACE FUNCTION korva_rt.round(v numeric) RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN round(v);
CREATE OR REPLACE FUNCTION korva_rt.round(v numeric, n numeric) RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN round(v, n::integer);

CREATE OR REPLACE FUNCTION korva_rt.plus(a numeric, b numeric) RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN a + b;
CREATE OR REPLACE FUNCTION korva_rt.plus(a timestamp, b numeric) RETURNS timestamp(0) LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN (a + b * interval '1 day')::timestamp(0);
CREATE OR REPLACE FUNCTION korva_rt.plus(a numeric, b timestamp) RETURNS timestamp(0) LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN (b + a * interval '1 day')::timestamp(0);
CREATE OR REPLACE FUNCTION korva_rt.times(a numeric, b numeric) RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN (a::double precision * b::double precision)::numeric;
CREATE OR REPLACE FUNCTION korva_rt.minus(a numeric, b numeric) RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN a - b;
CREATE OR REPLACE FUNCTION korva_rt.minus(a timestamp, b numeric) RETURNS timestamp(0) LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN (a - b * interval '1 day')::timestamp(0);
CREATE OR REPLACE FUNCTION korva_rt.minus(a timestamp, b timestamp) RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN extract(epoch FROM a - b) / 86400;

CREATE OR REPLACE FUNCTION korva_rt.length(s text) RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN char_length(s);
CREATE OR REPLACE FUNCTION korva_rt.length(v numeric) RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN char_length(korva_rt.txt(v));
CREATE OR REPLACE FUNCTION korva_rt.replace(s text, a text, b text DEFAULT NULL) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN CASE WHEN a IS NULL THEN s ELSE replace(s, a, COALESCE(b, '')) END;

-- SUBSTR counts from 1 (0 is 1); a negative start counts from the end.
CREATE OR REPLACE FUNCTION korva_rt.substr(s text, p numeric, n numeric DEFAULT NULL) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN CASE
    WHEN s IS NULL OR p IS NULL OR (n IS NOT NULL AND trunc(n) < 1) THEN NULL
    WHEN trunc(p) < 0 AND -trunc(p) > char_length(s) THEN NULL
    ELSE substr(s, CASE WHEN trunc(p) = 0 THEN 1
                        WHEN trunc(p) < 0 THEN char_length(s) + trunc(p)::integer + 1
                        ELSE trunc(p)::integer END,
                COALESCE(trunc(n)::integer, 2147483647))
  END;
CREATE OR REPLACE FUNCTION korva_rt.substr(v numeric, p numeric, n numeric DEFAULT NULL) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE RETURN korva_rt.substr(korva_rt.txt(v), p, n);

-- INSTR: the position of the n-th occurrence from a start; 0 when there is none.
CREATE OR REPLACE FUNCTION korva_rt.instr(s text, sub text, start numeric DEFAULT 1, nth numeric DEFAULT 1)
  RETURNS numeric LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  at integer := start::integer;
  found integer := 0;
  rel integer;
BEGIN
  IF s IS NULL OR sub IS NULL THEN RETURN NULL; END IF;
  IF at < 1 THEN RETURN 0; END IF;
  LOOP
    rel := strpos(substr(s, at), sub);
    IF rel = 0 THEN RETURN 0; END IF;
    found := found + 1;
    IF found >= nth THEN RETURN at + rel - 1; END IF;
    at := at + rel;
  END LOOP;
END $$;

CREATE OR REPLACE FUNCTION korva_rt.add_months(v timestamp, n numeric) RETURNS timestamp(0)
  LANGUAGE sql IMMUTABLE PARALLEL SAFE RETURN (v + make_interval(months => n::integer))::timestamp(0);
CREATE OR REPLACE FUNCTION korva_rt.last_day(v timestamp) RETURNS timestamp(0) LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN (v + (date_trunc('month', v) + interval '1 month - 1 day' - date_trunc('day', v)))::timestamp(0);

-- The key of a session's rows in a session-private table: the backend and when it started, so
-- that a later session given the same process number never sees them.
CREATE OR REPLACE FUNCTION korva_rt.session_key_of(backend integer, started timestamptz) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE RETURN backend::text || '@' || extract(epoch FROM started)::text;
-- This session's key. With the owner's rights: under SET ROLE the server hides the session's own
-- start from it.
CREATE OR REPLACE FUNCTION korva_rt.session_key() RETURNS text LANGUAGE sql STABLE SECURITY DEFINER
  SET search_path = pg_catalog, pg_temp
  AS $$ SELECT korva_rt.session_key_of(pid, backend_start) FROM pg_stat_activity WHERE pid = pg_backend_pid() $$;

-- Rows of sessions that have ended, which no session can see any more, are deleted (each new
-- session calls this). A row stays while its backend runs or while the server hides when that
-- backend started from the owner; a table the owner may not clean, or rows another session is
-- deleting at the same moment, wait for the next session.
CREATE OR REPLACE FUNCTION korva_rt.purge_ended_sessions() RETURNS void LANGUAGE plpgsql VOLATILE SECURITY DEFINER
  SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  private_table regclass;
BEGIN
  FOR private_table IN
    SELECT a.attrelid::regclass FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid
     WHERE a.attname = 'korva$sessao' AND NOT a.attisdropped AND c.relkind = 'r'
  LOOP
    BEGIN
      EXECUTE format('DELETE FROM %s s WHERE NOT EXISTS (SELECT 1 FROM pg_stat_activity a '
                     'WHERE a.pid = split_part(s.%I, ''@'', 1)::integer '
                     'AND (a.backend_start IS NULL OR korva_rt.session_key_of(a.pid, a.backend_start) = s.%I))',
                     private_table, 'korva$sessao', 'korva$sessao');
    EXCEPTION WHEN insufficient_privilege OR deadlock_detected OR lock_not_available THEN
      NULL;
    END;
  END LOOP;
END $$;
)SQL";

}  // namespace

// Hands out the SQL that installs korva_rt. The view points into a string literal with static
// storage, so it stays valid for the whole program and needs no freeing, and every call returns
// the same text. The text starts with a newline, since one follows the raw string's opening
// delimiter. The SET LOCAL at its head lasts only until its transaction ends, and outside a
// transaction block PostgreSQL ignores it with a warning, so the bodies bind against pg_catalog
// only when the script runs inside a transaction block.
std::string_view serverRuntimeSql() {
    // More worked numbers: minus of two timestamps 36 hours apart gives 129600/86400 = 1.5 days;
    // plus(ts, 0.5) adds 12 hours, and the cast to timestamp(0) rounds away fractional seconds.
    // to_char(123, '99') gets ' ##' from PostgreSQL, and the CASE turns all 3 characters into
    // '###'. substr(s, 1, 0.9) truncates n to 0 and returns null. instr with start 0 returns 0
    // before any search. In purge_ended_sessions, a row whose pid is running but whose key holds
    // another start time counts as ended and is deleted.
    return kRuntime;
}

}  // namespace korva::engine
