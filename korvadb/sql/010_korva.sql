-- KORVA: bookkeeping of the database itself, server settings and shared reference data.

CREATE TABLE KORVA.VERSAO_ESQUEMA (
    VERSAO           NUMBER(6)      NOT NULL,
    DATA_APLICACAO   DATE           NOT NULL,
    DESCRICAO        VARCHAR2(200),
    CONSTRAINT PK_VERSAO_ESQUEMA PRIMARY KEY (VERSAO)
);

-- Server-wide settings by name (for example the clock offset of the server, in seconds).
CREATE TABLE KORVA.PARAMETRO_SERVIDOR (
    NOME             VARCHAR2(60)   NOT NULL,
    VALOR_NUMERO     NUMBER,
    VALOR_TEXTO      VARCHAR2(400),
    DESCRICAO        VARCHAR2(200),
    CONSTRAINT PK_PARAMETRO_SERVIDOR PRIMARY KEY (NOME)
);

CREATE TABLE KORVA.CIDADE (
    CODIGO_CIDADE    NUMBER(7)      NOT NULL,
    NOME             VARCHAR2(80)   NOT NULL,
    UF               CHAR(2)        NOT NULL,
    CONSTRAINT PK_CIDADE PRIMARY KEY (CODIGO_CIDADE)
);
