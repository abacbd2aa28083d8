-- Session-private tables, created on every connection: one terminal can never read or delete
-- another's rows.

-- Connection parameters handed from the host client to the plug-in in the same session.
CREATE GLOBAL TEMPORARY TABLE KORVA.KORVA_SESSION (
    NAME                    VARCHAR2(100)   NOT NULL,
    C_VALUE                 VARCHAR2(4000),
    N_VALUE                 NUMBER
) ON COMMIT PRESERVE ROWS;

-- The accounting inconsistencies recorded for this session by
-- KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA.
CREATE GLOBAL TEMPORARY TABLE KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO (
    CODIGO_EMPRESA          NUMBER(4),
    DATA                    DATE,
    CHAVE                   NUMBER(12),
    ESPECIE                 VARCHAR2(30),
    DOCUMENTO               VARCHAR2(40),
    DESCRICAO_ERRO          VARCHAR2(4000),
    ID_LANCAMENTO           NUMBER(12)
) ON COMMIT PRESERVE ROWS;
