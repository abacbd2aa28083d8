-- The session routines of KORVA on a PostgreSQL server: the session's date format, its current
-- company and the wording of failures. The session keeps them in its own settings (korva.*).

CREATE OR REPLACE PROCEDURE korva.set_nls_parameters() LANGUAGE plpgsql AS $$
BEGIN
  PERFORM set_config('korva.date_format', 'DD/MM/YYYY HH24:MI:SS', false);
  PERFORM set_config('korva.numeric_characters', ',.', false);
END $$;

CREATE OR REPLACE PROCEDURE korva."pkg_korva.set_empresa"(empresa numeric) LANGUAGE plpgsql AS $$
BEGIN
  IF empresa IS NULL THEN
    RAISE EXCEPTION 'ORA-20001: Empresa não informada.';
  END IF;
  PERFORM set_config('korva.empresa', round(empresa)::bigint::text, false);
END $$;

-- A login starts in its default company (set for the login in this database).
CREATE OR REPLACE FUNCTION korva."pkg_korva.get_empresa"() RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT COALESCE(NULLIF(current_setting('korva.empresa', true), '')::numeric, 1)
$$;

-- The object a message names: the last ": "-separated word, else the quoted (dotted) name.
CREATE OR REPLACE FUNCTION korva."pkg_erro.objeto"(detalhe text) RETURNS text
  LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  invertido integer := strpos(reverse(detalhe), ' :');
  cauda text;
  aspa text;
  abre integer;
  fecha integer;
  ultimo integer;
  proximo integer;
BEGIN
  IF invertido > 0 THEN
    cauda := btrim(substr(detalhe, length(detalhe) - invertido + 2), E' \t\r\n');
    IF cauda <> '' AND strpos(cauda, ' ') = 0 THEN
      RETURN cauda;
    END IF;
  END IF;
  abre := length(substring(detalhe from '^[^"'']*')) + 1;
  IF abre > length(detalhe) THEN
    RETURN '';
  END IF;
  aspa := substr(detalhe, abre, 1);
  fecha := strpos(substr(detalhe, abre + 1), aspa);
  IF fecha = 0 THEN
    RETURN '';
  END IF;
  ultimo := abre + fecha;
  WHILE ultimo + 2 <= length(detalhe) AND substr(detalhe, ultimo + 1, 1) = '.'
        AND substr(detalhe, ultimo + 2, 1) = aspa LOOP
    proximo := strpos(substr(detalhe, ultimo + 3), aspa);
    EXIT WHEN proximo = 0;
    ultimo := ultimo + 2 + proximo;
  END LOOP;
  RETURN replace(substr(detalhe, abre, ultimo - abre + 1), aspa, '');
END $$;

CREATE OR REPLACE FUNCTION korva."pkg_erro.mensagem_erro"(mensagem text) RETURNS text
  LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  digitos text := (regexp_match(mensagem, 'ORA-([0-9]{5})'))[1];
  codigo integer;
  resto text;
  detalhe text;
  objeto text;
  frase text;
BEGIN
  IF mensagem IS NULL OR digitos IS NULL THEN
    RETURN NULLIF(mensagem, '');
  END IF;
  codigo := digitos::integer;
  resto := substr(mensagem, strpos(mensagem, 'ORA-' || digitos) + 9);
  IF left(resto, 1) = ':' THEN
    resto := substr(resto, 2);
  END IF;
  IF codigo BETWEEN 20000 AND 20999 THEN
    IF strpos(resto, E'\nORA-') > 0 THEN
      resto := left(resto, strpos(resto, E'\nORA-') - 1);
    END IF;
    RETURN NULLIF(btrim(resto, E' \t\r\n'), '');
  END IF;
  detalhe := btrim(split_part(resto, E'\n', 1), E' \t\r\n');
  objeto := korva."pkg_erro.objeto"(detalhe);
  frase := CASE codigo
    WHEN 3114 THEN 'Não há conexão com o banco de dados. Verifique a rede e conecte-se novamente.'
    WHEN 3113 THEN 'A conexão com o banco de dados foi perdida. Conecte-se novamente.'
    WHEN 1017 THEN 'Usuário ou senha inválidos. Acesso negado.'
    WHEN 28000 THEN 'O usuário está bloqueado. Procure o administrador do sistema.'
    WHEN 1924 THEN 'Não foi possível habilitar o papel de acesso do sistema: papel não concedido ou senha do papel inválida.'
    WHEN 1979 THEN 'Não foi possível habilitar o papel de acesso do sistema: papel não concedido ou senha do papel inválida.'
    WHEN 942 THEN CASE WHEN objeto = '' THEN 'A tabela ou visão não existe no banco de dados.'
                       ELSE 'A tabela ou visão não existe no banco de dados: ' || objeto || '.' END
    WHEN 904 THEN CASE WHEN objeto = '' THEN 'A coluna informada não existe no banco de dados.'
                       ELSE 'A coluna não existe no banco de dados: ' || objeto || '.' END
    WHEN 1031 THEN CASE WHEN objeto = '' THEN 'Usuário sem permissão para esta operação.'
                        ELSE 'Usuário sem permissão para esta operação em ' || objeto || '.' END
    WHEN 6550 THEN CASE WHEN objeto = '' THEN 'Rotina não encontrada no banco de dados.'
                        ELSE 'Rotina não encontrada no banco de dados: ' || objeto || '.' END
    WHEN 1 THEN 'Registro duplicado: já existe um registro com esta chave.'
    WHEN 1400 THEN CASE WHEN objeto = '' THEN 'Campo obrigatório não informado.'
                        ELSE 'Campo obrigatório não informado: ' || objeto || '.' END
    WHEN 2291 THEN 'Registro relacionado não encontrado: verifique os códigos informados.'
    WHEN 2292 THEN 'O registro não pode ser excluído porque existem outros registros ligados a ele.'
    WHEN 54 THEN 'O registro está em uso por outro usuário. Aguarde alguns instantes e tente novamente.'
    WHEN 1722 THEN 'Número inválido: o valor informado não é um número.'
    WHEN 1476 THEN 'Divisão por zero.'
    WHEN 1861 THEN 'Data inválida: o valor informado não corresponde ao formato de data esperado.'
    WHEN 1843 THEN 'Data inválida: o valor informado não corresponde ao formato de data esperado.'
    WHEN 1847 THEN 'Data inválida: o valor informado não corresponde ao formato de data esperado.'
    WHEN 1858 THEN 'Data inválida: o valor informado não corresponde ao formato de data esperado.'
    WHEN 1008 THEN 'Nem todos os parâmetros da consulta foram informados.'
    WHEN 1115 THEN 'Erro de leitura no arquivo do banco de dados.'
    WHEN 900 THEN 'Comando SQL inválido.'
    WHEN 933 THEN 'Comando SQL inválido.'
    WHEN 936 THEN 'Comando SQL inválido.'
    WHEN 600 THEN 'Erro interno do banco de dados. Informe o suporte.'
  END;
  RETURN COALESCE(frase, mensagem);
END $$;
