-- KORVA_SYS: logins and roles. Never readable by a logged-in session; passwords are kept only as
-- salted PBKDF2 hashes (hex), with the iteration count used for each.

CREATE TABLE KORVA_SYS.USUARIO (
    NOME_USUARIO            VARCHAR2(30)   NOT NULL,
    ALGORITMO               VARCHAR2(30)   NOT NULL,
    ITERACOES               NUMBER(9)      NOT NULL,
    SAL                     VARCHAR2(64)   NOT NULL,
    HASH_SENHA              VARCHAR2(128)  NOT NULL,
    CODIGO_EMPRESA_PADRAO   NUMBER(4)      NOT NULL,
    ATIVO                   NUMBER(1)      NOT NULL,
    DATA_CRIACAO            DATE           NOT NULL,
    CONSTRAINT PK_USUARIO PRIMARY KEY (NOME_USUARIO)
);

CREATE TABLE KORVA_SYS.PAPEL (
    NOME_PAPEL              VARCHAR2(30)   NOT NULL,
    ALGORITMO               VARCHAR2(30)   NOT NULL,
    ITERACOES               NUMBER(9)      NOT NULL,
    SAL                     VARCHAR2(64)   NOT NULL,
    HASH_SENHA              VARCHAR2(128)  NOT NULL,
    DATA_ALTERACAO          DATE           NOT NULL,
    CONSTRAINT PK_PAPEL PRIMARY KEY (NOME_PAPEL)
);

CREATE TABLE KORVA_SYS.PAPEL_USUARIO (
    NOME_USUARIO            VARCHAR2(30)   NOT NULL,
    NOME_PAPEL              VARCHAR2(30)   NOT NULL,
    CONSTRAINT PK_PAPEL_USUARIO PRIMARY KEY (NOME_USUARIO, NOME_PAPEL)
);
