-- KORVA_NFE: electronic invoices as authorised by the tax authority.

CREATE TABLE KORVA_NFE.NOTA_FISCAL (
    ID_NOTA_FISCAL          NUMBER(12)      NOT NULL,
    CHAVE_ACESSO            VARCHAR2(44),
    SITUACAO                VARCHAR2(20),
    DATA_CRIACAO            DATE            NOT NULL,
    CODIGO_EMPRESA          NUMBER(4)       NOT NULL,
    CONSTRAINT PK_NOTA_FISCAL PRIMARY KEY (ID_NOTA_FISCAL)
);
