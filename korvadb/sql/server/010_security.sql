-- Logins and the application role on a PostgreSQL server (PostgreSQL's own SQL, run as is).
--
-- Logins are the server's LOGIN roles with SCRAM passwords, members of korva_login, which reaches
-- the session table and the session routines of KORVA and nothing else of the plant. The plant's
-- rights belong to the NOLOGIN role korva_user, which nobody is a member of: SET ROLE KORVA_USER
-- IDENTIFIED BY ... runs korva_sec.habilita_papel, which checks the role password against its
-- salted hash in KORVA_SYS.PAPEL (readable by the owner alone) and makes the login a member for
-- the running transaction; the session takes the role and korva_sec.retira_papel ends the
-- membership before the commit. Roles belong to the whole server; everything else to this
-- database.

DO $$
BEGIN
  BEGIN
    CREATE ROLE korva_user NOLOGIN;
  EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL;
  END;
  BEGIN
    CREATE ROLE korva_login NOLOGIN;
  EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL;
  END;
END $$;

CREATE SCHEMA IF NOT EXISTS korva_sec;
REVOKE ALL ON SCHEMA korva_sec FROM PUBLIC;
CREATE EXTENSION IF NOT EXISTS pgcrypto SCHEMA korva_sec;

-- Whether the session's login may take the role: the owner of the database holds every role.
CREATE OR REPLACE FUNCTION korva_sec.papel_concedido(o_papel text) RETURNS boolean
  LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = session_user AND rolsuper)
      OR session_user = (SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = current_database())
      OR EXISTS (SELECT 1 FROM korva_sys.papel_usuario
                 WHERE nome_usuario = upper(session_user) AND nome_papel = upper(o_papel))
$$;

CREATE OR REPLACE FUNCTION korva_sec.habilita_papel(o_papel text, a_senha text) RETURNS void
  LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  nome text := upper(o_papel);
  guardado text;
BEGIN
  SELECT hash_senha INTO guardado FROM korva_sys.papel WHERE nome_papel = nome AND algoritmo = 'bcrypt';
  IF guardado IS NULL OR a_senha IS NULL OR NOT korva_sec.papel_concedido(nome)
     OR korva_sec.crypt(a_senha, guardado) IS DISTINCT FROM guardado THEN
    RAISE EXCEPTION USING MESSAGE = format('ORA-01924: role ''%s'' not granted or invalid password', nome);
  END IF;
  -- Logins of one name taking the role at once would meet on the same membership row.
  PERFORM pg_advisory_xact_lock(7263002, hashtext(session_user));
  EXECUTE format('GRANT %I TO %I', lower(nome), session_user);
END $$;

CREATE OR REPLACE FUNCTION korva_sec.retira_papel(o_papel text) RETURNS void
  LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF EXISTS (SELECT 1 FROM korva_sys.papel WHERE nome_papel = upper(o_papel))
     AND pg_has_role(session_user, lower(o_papel), 'MEMBER') THEN
    EXECUTE format('REVOKE %I FROM %I', lower(o_papel), session_user);
  END IF;
END $$;

-- The owner's: a role's password, kept as a salted bcrypt hash.
CREATE OR REPLACE FUNCTION korva_sec.define_senha_papel(o_papel text, a_senha text) RETURNS void
  LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  sal text := korva_sec.gen_salt('bf', 9);
BEGIN
  DELETE FROM korva_sys.papel WHERE nome_papel = upper(o_papel);
  INSERT INTO korva_sys.papel (nome_papel, algoritmo, iteracoes, sal, hash_senha, data_alteracao)
  VALUES (upper(o_papel), 'bcrypt', 512, sal, korva_sec.crypt(a_senha, sal), korva_rt.sysdate());
END $$;

-- The owner's: a login with its SCRAM verifier (made by the client; the clear password never
-- reaches the server), granted the application role and starting in its default company.
CREATE OR REPLACE FUNCTION korva_sec.define_login(usuario text, verificador text, empresa numeric) RETURNS void
  LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  nome text := lower(usuario);
  existente pg_roles%ROWTYPE;
BEGIN
  IF verificador NOT LIKE 'SCRAM-SHA-256$%' THEN
    RAISE EXCEPTION 'a login''s password is given as its SCRAM verifier';
  END IF;
  SELECT * INTO existente FROM pg_roles WHERE rolname = nome;
  IF FOUND AND (existente.rolsuper OR existente.rolcreaterole OR nome IN ('korva_user', 'korva_login')
                OR nome = current_user) THEN
    RAISE EXCEPTION 'the name % belongs to an administrator or to the plant''s roles', nome;
  END IF;
  IF FOUND THEN
    EXECUTE format('ALTER ROLE %I LOGIN PASSWORD %L', nome, verificador);
  ELSE
    EXECUTE format('CREATE ROLE %I LOGIN PASSWORD %L', nome, verificador);
  END IF;
  EXECUTE format('GRANT korva_login TO %I', nome);
  EXECUTE format('ALTER ROLE %I IN DATABASE %I SET korva.empresa = %L', nome, current_database(), empresa::text);
  DELETE FROM korva_sys.papel_usuario WHERE nome_usuario = upper(usuario) AND nome_papel = 'KORVA_USER';
  INSERT INTO korva_sys.papel_usuario (nome_usuario, nome_papel) VALUES (upper(usuario), 'KORVA_USER');
END $$;

REVOKE ALL ON ALL FUNCTIONS IN SCHEMA korva_sec FROM PUBLIC;
GRANT USAGE ON SCHEMA korva_sec TO korva_login, korva_user;
GRANT EXECUTE ON FUNCTION korva_sec.habilita_papel(text, text) TO korva_login, korva_user;
GRANT EXECUTE ON FUNCTION korva_sec.retira_papel(text) TO korva_login, korva_user;

-- The owner's: the plant's clock offset (SYSDATE runs this many seconds ahead of the server's
-- clock) for every new session of this database, and for this one at once.
CREATE OR REPLACE FUNCTION korva_sec.define_deslocamento_relogio(segundos numeric) RETURNS void
  LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  EXECUTE format('ALTER DATABASE %I SET korva.clock_offset = %L', current_database(), segundos::text);
  PERFORM set_config('korva.clock_offset', segundos::text, false);
END $$;
REVOKE ALL ON FUNCTION korva_sec.define_deslocamento_relogio(numeric) FROM PUBLIC;
