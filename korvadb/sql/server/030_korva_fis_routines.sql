-- The accounting routines of KORVA_FIS on a PostgreSQL server. They run with the caller's rights
-- (the application role reads the entries and writes the session's own work table): the work
-- table's rows are the session's alone.

-- "1.234,56": money as the plant reads it.
CREATE OR REPLACE FUNCTION korva_fis."pkg_contabilizacao.valor"(valor numeric) RETURNS text
  LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN valor < 0 AND round(abs(valor) * 100) <> 0 THEN '-' ELSE '' END
         || translate(to_char(round(abs(valor) * 100) / 100, 'FM999,999,999,999,990.00'), ',.', '.,')
$$;

-- What is wrong with one side of an entry; null when nothing is.
CREATE OR REPLACE FUNCTION korva_fis."pkg_contabilizacao.conta"(lado text, conta text, cadastrada text,
                                                                 ativa numeric, descricao text) RETURNS text
  LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE
    WHEN conta IS NULL THEN 'Conta contábil a ' || lado || ' não informada.'
    WHEN cadastrada IS NULL THEN 'Conta contábil a ' || lado || ' ' || conta
                                 || ' não cadastrada no plano de contas da empresa.'
    WHEN COALESCE(ativa, 0) <> 1 THEN 'Conta contábil a ' || lado || ' ' || conta || ' ('
                                      || COALESCE(descricao, '') || ') está inativa no plano de contas.'
  END
$$;

-- The pending entries of the session's company that cannot be posted, and why.
CREATE OR REPLACE FUNCTION korva_fis."pkg_contabilizacao.inconsistencias"()
  RETURNS TABLE (codigo_empresa numeric, data timestamp(0), chave numeric, especie varchar,
                 documento varchar, descricao_erro text, id_lancamento numeric)
  LANGUAGE sql STABLE AS $$
  SELECT codigo_empresa, data, chave, especie, documento, descricao_erro, id_lancamento
  FROM (
    SELECT l.codigo_empresa, l.data, l.chave, l.especie, l.documento, l.id_lancamento,
           NULLIF(concat_ws(E'\n',
             korva_fis."pkg_contabilizacao.conta"('débito', l.conta_debito, d.conta_contabil, d.ativa, d.descricao),
             korva_fis."pkg_contabilizacao.conta"('crédito', l.conta_credito, c.conta_contabil, c.ativa, c.descricao),
             CASE WHEN round(COALESCE(l.valor_debito, 0) * 100) <> round(COALESCE(l.valor_credito, 0) * 100)
               THEN 'Valor a débito (R$ ' || korva_fis."pkg_contabilizacao.valor"(COALESCE(l.valor_debito, 0))
                    || ') difere do valor a crédito (R$ ' || korva_fis."pkg_contabilizacao.valor"(COALESCE(l.valor_credito, 0))
                    || '): diferença de R$ '
                    || korva_fis."pkg_contabilizacao.valor"(COALESCE(l.valor_debito, 0) - COALESCE(l.valor_credito, 0)) || '.'
             END), '') AS descricao_erro
    FROM korva_fis.lancamento_contabil l
    LEFT JOIN korva_fis.plano_contas d ON d.codigo_empresa = l.codigo_empresa AND d.conta_contabil = l.conta_debito
    LEFT JOIN korva_fis.plano_contas c ON c.codigo_empresa = l.codigo_empresa AND c.conta_contabil = l.conta_credito
    WHERE l.codigo_empresa = korva."pkg_korva.get_empresa"() AND l.situacao = 'P'
  ) e
  WHERE descricao_erro IS NOT NULL
  ORDER BY data, id_lancamento
$$;

CREATE OR REPLACE PROCEDURE korva_fis."pkg_inconsistencia_contabil.grava_inconsistencia"() LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM korva_fis.inconsistencia_contabilizacao;
  INSERT INTO korva_fis.inconsistencia_contabilizacao
    (codigo_empresa, data, chave, especie, documento, descricao_erro, id_lancamento)
  SELECT * FROM korva_fis."pkg_contabilizacao.inconsistencias"();
END $$;

CREATE OR REPLACE PROCEDURE korva_fis."pkg_inconsistencia_contabil.zera_inconsistencia"() LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM korva_fis.inconsistencia_contabilizacao WHERE id_lancamento IS NOT NULL;
END $$;

CREATE OR REPLACE PROCEDURE korva_fis."pkg_contabilizacao.valida_lancamentos"() LANGUAGE plpgsql AS $$
DECLARE
  quantos integer := (SELECT count(*) FROM korva_fis."pkg_contabilizacao.inconsistencias"());
BEGIN
  IF quantos > 0 THEN
    RAISE EXCEPTION USING MESSAGE = format(
      'ORA-20100: CTB_ONLINE - Contabilização online não realizada: %s %s na empresa %s.', quantos,
      CASE WHEN quantos = 1 THEN 'lançamento inconsistente' ELSE 'lançamentos inconsistentes' END,
      korva."pkg_korva.get_empresa"());
  END IF;
END $$;
