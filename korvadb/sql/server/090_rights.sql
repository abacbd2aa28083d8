-- The rights of the plant on a PostgreSQL server, given once the tables and routines exist (see
-- 010_security.sql): the plant schemas to korva_user alone, read-only except the session's
-- accounting work table; the session table and session routines of KORVA to every login.
DO $$
DECLARE
  esquema text;
BEGIN
  FOREACH esquema IN ARRAY ARRAY['korva', 'korva_pcp', 'korva_pec', 'korva_ven', 'korva_mat',
                                 'korva_fis', 'korva_fin', 'korva_nfe'] LOOP
    EXECUTE format('REVOKE ALL ON SCHEMA %I FROM PUBLIC', esquema);
    EXECUTE format('GRANT USAGE ON SCHEMA %I TO korva_user', esquema);
    EXECUTE format('GRANT SELECT ON ALL TABLES IN SCHEMA %I TO korva_user', esquema);
    EXECUTE format('REVOKE ALL ON ALL ROUTINES IN SCHEMA %I FROM PUBLIC', esquema);
    EXECUTE format('GRANT EXECUTE ON ALL ROUTINES IN SCHEMA %I TO korva_user', esquema);
  END LOOP;
END $$;

REVOKE ALL ON SCHEMA korva_sys FROM PUBLIC;
REVOKE ALL ON ALL TABLES IN SCHEMA korva_sys FROM PUBLIC;

GRANT SELECT, INSERT, UPDATE, DELETE ON korva_fis.inconsistencia_contabilizacao TO korva_user;
GRANT USAGE ON SCHEMA korva TO korva_login;
GRANT SELECT, INSERT, UPDATE, DELETE ON korva.korva_session TO korva_login, korva_user;
GRANT EXECUTE ON PROCEDURE korva.set_nls_parameters() TO korva_login;
GRANT EXECUTE ON PROCEDURE korva."pkg_korva.set_empresa"(numeric) TO korva_login;
GRANT EXECUTE ON FUNCTION korva."pkg_korva.get_empresa"() TO korva_login;
GRANT EXECUTE ON FUNCTION korva."pkg_erro.mensagem_erro"(text) TO korva_login;
GRANT EXECUTE ON FUNCTION korva."pkg_erro.objeto"(text) TO korva_login;
