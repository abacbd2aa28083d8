// Statements other than queries: DML, DDL, blocks and calls, session statements, and the
// splitting of scripts.
#include <gtest/gtest.h>

#include "translate_fixture.h"

namespace korva::engine::testing {
namespace {

// Unlike the query suite, the catalog and database are rebuilt for each test, since these tests
// insert, update, create and drop.
class StatementTest : public ::testing::Test {
protected:
    void SetUp() override {
        catalog_.addTables(R"(
S.EMP: ID N, NOME T, ADMISSAO D, SALARIO N
S.LOG: ID N, TEXTO T
KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO: CODIGO_EMPRESA N, DESCRICAO_ERRO T
)");
        // Routines flagged false are used only as statements: the tests expect calling one inside
        // SELECT to fail, and calling the routine flagged true as a statement to fail too.
        catalog_.addRoutine("KORVA.SET_NLS_PARAMETERS", false, SqlType::Unknown);
        catalog_.addRoutine("KORVA.PKG_KORVA.SET_EMPRESA", false, SqlType::Unknown);
        catalog_.addRoutine("KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA", false, SqlType::Unknown);
        catalog_.addRoutine("KORVA.PKG_KORVA.GET_EMPRESA", true, SqlType::Number);
        database_ = std::make_unique<FixtureDatabase>(catalog_);
        // The columns are ID, NOME, ADMISSAO, SALARIO, so Ana has SALARIO 10, and Bia has no
        // ADMISSAO and SALARIO 20.
        database_->exec("INSERT INTO \"S.EMP\" VALUES (1, 'Ana', 45000, 10), (2, 'Bia', NULL, 20)");
    }

    // Each call uses this test's own catalog, so tables created in one test never reach another.
    Translation translate(const std::string& sql) { return translateStatement(sql, catalog_); }

    // Returns 0 when the statement translates, so a case expecting an error code fails showing 0
    // rather than passing.
    int errorCode(const std::string& sql) {
        try {
            translate(sql);
        } catch (const Error& e) {
            return e.code();
        }
        return 0;
    }

    FixtureCatalog catalog_;
    std::unique_ptr<FixtureDatabase> database_;
};

// The cases run in order on one database, so each sees the changes of the ones before it.
// tablesRead lists only the tables read, not the one written.
TEST_F(StatementTest, DmlRunsAndNamesItsTables) {
    struct Case {
        const char* sql;
        std::map<std::string, Value> params;
        std::vector<std::string> read;
    };
    const Case cases[] = {
        {"INSERT INTO s.emp (id, nome) VALUES (:id, 'Caio')", {{"ID", Value(3)}}, {}},
        {"insert into s.emp values (4, 'Duda', '15-MAR-23', '12.5')", {}, {}},
        {"INSERT INTO s.log SELECT id, nome FROM s.emp WHERE salario IS NOT NULL", {}, {"S.EMP"}},
        {"UPDATE s.emp e SET e.salario = salario * 2, nome = upper(nome) WHERE e.id = 1", {}, {}},
        {"update s.emp set salario = (select count(*) from s.log) where id = 2", {}, {"S.LOG"}},
        {"DELETE s.emp WHERE nome LIKE 'D%'", {}, {}},
        {"DELETE FROM s.log l WHERE NOT EXISTS (SELECT 1 FROM s.emp e WHERE e.id = l.id AND e.id = 2)", {}, {"S.EMP"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        Translation t = translate(c.sql);
        EXPECT_EQ(t.kind, Translation::Kind::Dml);
        EXPECT_EQ(t.tablesRead, c.read);
        EXPECT_FALSE(t.tableWritten.empty());
        database_->run(t, c.params);
    }
    // Trace: Caio and Duda are inserted, with Duda's quoted date and '12.5' converted. S.LOG gets
    // ids 1, 2 and 4, the ones with a SALARIO. Ana's SALARIO doubles to 20 and her name is
    // upper-cased. Bia's SALARIO becomes 3, the row count of S.LOG. Duda is deleted. Finally S.LOG
    // keeps only id 2, the one row with a matching employee where e.id = 2.
    EXPECT_EQ(database_->runSql("SELECT id, nome, admissao, salario FROM \"S.EMP\" ORDER BY id", {}),
              (Rows{{"1", "ANA", "45000", "20"}, {"2", "Bia", "NULL", "3"}, {"3", "Caio", "NULL", "NULL"}}));
    EXPECT_EQ(database_->runSql("SELECT id, texto FROM \"S.LOG\" ORDER BY id", {}), (Rows{{"2", "Bia"}}));
    // The written table is named in its upper-cased SCHEMA.TABLE form.
    EXPECT_EQ(translate("UPDATE s.emp SET nome = 'x'").tableWritten, "S.EMP");
}

// These errors are raised during translation. More values than columns gives 913 and fewer gives
// 947, whether the values come from a list or a SELECT. A repeated target column gives 957, an
// unknown column anywhere gives 904, and an unknown table gives 942, DUAL included as a DELETE
// target.
TEST_F(StatementTest, DmlErrors) {
    struct Case {
        const char* sql;
        int code;
    };
    const Case cases[] = {
        {"INSERT INTO s.emp (id, nome) VALUES (1, 'a', 'b')", 913},
        {"INSERT INTO s.emp (id, nome) VALUES (1)", 947},
        {"INSERT INTO s.emp VALUES (1, 'a')", 947},
        {"INSERT INTO s.emp (id, id) VALUES (1, 2)", 957},
        {"INSERT INTO s.emp (id, nada) VALUES (1, 2)", 904},
        {"INSERT INTO s.emp (id) SELECT id, nome FROM s.emp", 913},
        {"INSERT INTO s.nada VALUES (1)", 942},
        {"UPDATE s.emp SET nada = 1", 904},
        {"UPDATE s.emp e SET x.nome = 'a'", 904},
        {"DELETE FROM s.emp WHERE nada = 1", 904},
        {"DELETE FROM dual", 942},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(errorCode(c.sql), c.code);
    }
}

// Type names and sizes are kept, with BYTE and CHAR qualifiers dropped, FLOAT written as NUMBER
// and a SYSDATE default written as (k_sysdate()). NOME gains NOT NULL because it is part of the
// primary key.
TEST_F(StatementTest, CreateTableKeepsServerTypesAndKeys) {
    Translation t = translate(
        "CREATE TABLE korva.novo (\n"
        "  id NUMBER(10) NOT NULL, valor number(12, 2) default 0, nome VARCHAR2(40 BYTE) DEFAULT 'x',\n"
        "  sigla CHAR(2 CHAR), quando DATE DEFAULT SYSDATE, texto CLOB, n INTEGER UNIQUE, f float,\n"
        "  CONSTRAINT pk_novo PRIMARY KEY (id, nome), UNIQUE (sigla))");
    EXPECT_EQ(t.kind, Translation::Kind::Ddl);
    EXPECT_TRUE(t.changesSchema);
    EXPECT_EQ(t.tableWritten, "KORVA.NOVO");
    EXPECT_EQ(t.sqlite,
              "CREATE TABLE \"KORVA.NOVO\" (\"ID\" NUMBER(10) NOT NULL, \"VALOR\" NUMBER(12,2) DEFAULT 0, "
              "\"NOME\" VARCHAR2(40) NOT NULL DEFAULT 'x', \"SIGLA\" CHAR(2), \"QUANDO\" DATE DEFAULT (k_sysdate()), "
              "\"TEXTO\" CLOB, \"N\" INTEGER UNIQUE, \"F\" NUMBER, CONSTRAINT \"PK_NOVO\" PRIMARY KEY (\"ID\", \"NOME\"), "
              "UNIQUE (\"SIGLA\"))");
    database_->run(t);
    database_->exec("INSERT INTO \"KORVA.NOVO\" (ID, NOME) VALUES (1, 'a')");
    // The unlisted columns take their defaults: VALOR gets 0, and QUANDO gets the current time,
    // stored as a real day count above 40000.
    Rows rows = database_->runSql("SELECT valor, quando > 40000, typeof(quando) FROM \"KORVA.NOVO\"", {});
    EXPECT_EQ(rows, (Rows{{"0", "1", "real"}}));

    Translation temp = translate(
        "CREATE GLOBAL TEMPORARY TABLE korva.korva_session (name VARCHAR2(100) NOT NULL, c_value VARCHAR2(4000), "
        "n_value NUMBER) ON COMMIT PRESERVE ROWS");
    // rfind from position 0 checks only that the text starts with the TEMP form.
    EXPECT_EQ(temp.sqlite.rfind("CREATE TEMP TABLE \"KORVA.KORVA_SESSION\" (", 0), 0u) << temp.sqlite;
    database_->run(temp);
}

TEST_F(StatementTest, IndexesAndDrops) {
    Translation index = translate("CREATE UNIQUE INDEX s.ix_emp_nome ON s.emp (nome, id DESC)");
    // Index and table names are quoted with their schema, and column order and DESC are kept.
    EXPECT_EQ(index.sqlite, "CREATE UNIQUE INDEX \"S.IX_EMP_NOME\" ON \"S.EMP\" (\"NOME\", \"ID\" DESC)");
    EXPECT_EQ(index.kind, Translation::Kind::Ddl);
    database_->run(index);
    EXPECT_EQ(translate("DROP INDEX s.ix_emp_nome").sqlite, "DROP INDEX \"S.IX_EMP_NOME\"");
    Translation drop = translate("DROP TABLE s.log CASCADE CONSTRAINTS PURGE");
    // CASCADE CONSTRAINTS and PURGE are dropped from the translated text.
    EXPECT_EQ(drop.sqlite, "DROP TABLE \"S.LOG\"");
    EXPECT_TRUE(drop.changesSchema);
}

// The codes cover an existing table (955), a repeated column (957), an unsupported type (902), a
// second primary key (2260), and a key or index column that does not exist (904). They also cover
// a parameter as a default (1027), a reference, index or drop on a missing table (942), and CREATE
// VIEW (901).
TEST_F(StatementTest, DdlErrors) {
    struct Case {
        const char* sql;
        int code;
    };
    const Case cases[] = {
        {"CREATE TABLE s.emp (id NUMBER)", 955},
        {"CREATE TABLE s.x (id NUMBER, id NUMBER)", 957},
        {"CREATE TABLE s.x (id BLOB)", 902},
        {"CREATE TABLE s.x (id NUMBER PRIMARY KEY, n NUMBER, PRIMARY KEY (n))", 2260},
        {"CREATE TABLE s.x (id NUMBER, PRIMARY KEY (nada))", 904},
        {"CREATE TABLE s.x (id NUMBER DEFAULT :p)", 1027},
        {"CREATE TABLE s.x (id NUMBER REFERENCES s.nada (id))", 942},
        {"CREATE INDEX s.i ON s.emp (nada)", 904},
        {"CREATE INDEX s.i ON s.nada (id)", 942},
        {"DROP TABLE s.nada", 942},
        {"CREATE VIEW s.v AS SELECT 1 FROM dual", 901},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(errorCode(c.sql), c.code);
    }
}

TEST_F(StatementTest, BlocksHoldCallsAndDml) {
    Translation nls = translate("BEGIN KORVA.SET_NLS_PARAMETERS; END;");
    EXPECT_EQ(nls.kind, Translation::Kind::Block);
    ASSERT_EQ(nls.steps.size(), 1u);
    EXPECT_EQ(nls.steps[0].kind, Translation::Kind::Call);
    EXPECT_EQ(nls.steps[0].routine, "KORVA.SET_NLS_PARAMETERS");
    // A routine called with no arguments needs no argument query.
    EXPECT_TRUE(nls.steps[0].argumentsSelect.empty());

    Translation empresa = translate("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;");
    ASSERT_EQ(empresa.steps.size(), 1u);
    EXPECT_EQ(empresa.steps[0].routine, "KORVA.PKG_KORVA.SET_EMPRESA");
    // The arguments become a SELECT over renumbered parameters; running it, as the test does next,
    // yields the values to pass.
    EXPECT_EQ(empresa.steps[0].argumentsSelect, "SELECT ?1");
    EXPECT_EQ(empresa.steps[0].paramNames, std::vector<std::string>{"EMPRESA"});
    EXPECT_EQ(database_->runSql(empresa.steps[0].argumentsSelect, empresa.steps[0].paramNames,
                                {{"EMPRESA", Value(3.0)}}),
              (Rows{{"3"}}));

    // Written as the error form writes it: the lines joined with nothing between.
    Translation reset = translate(
        "BEGIN  KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  "
        "DELETE KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;");
    // The ';END;' with no space still closes the block, and the call and the DELETE become two
    // steps.
    ASSERT_EQ(reset.steps.size(), 2u);
    EXPECT_EQ(reset.steps[0].kind, Translation::Kind::Call);
    EXPECT_EQ(reset.steps[0].routine, "KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA");
    EXPECT_EQ(reset.steps[1].kind, Translation::Kind::Dml);
    EXPECT_EQ(reset.steps[1].tableWritten, "KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO");
    database_->run(reset.steps[1]);

    Translation mixed = translate(
        "begin\n  null;\n  begin korva.set_nls_parameters; end;\n  update s.emp set nome = :n where id = :id;\n"
        "  korva.pkg_korva.set_empresa(korva.pkg_korva.get_empresa() + :id, 'x');\n  commit;\nend;\n/");
    // NULL; gives no step, and the nested block's call is lifted into the outer list. The steps
    // are therefore the call, the UPDATE, the second call and COMMIT, and the trailing slash line
    // is accepted.
    ASSERT_EQ(mixed.steps.size(), 4u);
    EXPECT_EQ(mixed.steps[0].routine, "KORVA.SET_NLS_PARAMETERS");
    EXPECT_EQ(mixed.steps[1].paramNames, (std::vector<std::string>{"N", "ID"}));
    // A function call among the arguments becomes k_call, and :id is ?1 within this step even
    // though it is the second name in the block.
    EXPECT_EQ(mixed.steps[2].argumentsSelect, "SELECT k_call('KORVA.PKG_KORVA.GET_EMPRESA') + ?1, 'x'");
    EXPECT_EQ(mixed.steps[2].paramNames, std::vector<std::string>{"ID"});
    EXPECT_EQ(mixed.steps[3].kind, Translation::Kind::Commit);
    EXPECT_EQ(mixed.steps[3].sqlite, "COMMIT");
    // The block's names merge its steps' names once each, in order of first appearance.
    EXPECT_EQ(mixed.paramNames, (std::vector<std::string>{"N", "ID"}));

    // A bare call, without BEGIN or CALL, is a Call statement of its own.
    Translation call = translate("korva.pkg_korva.set_empresa(1)");
    EXPECT_EQ(call.kind, Translation::Kind::Call);
    EXPECT_EQ(call.argumentsSelect, "SELECT 1");
    EXPECT_EQ(translate("CALL korva.set_nls_parameters()").routine, "KORVA.SET_NLS_PARAMETERS");
}

// Every failure here carries code 6550 and is told apart by the text in detail(). The causes are
// an undeclared name, a function used as a statement, a procedure used in a SELECT, a missing
// semicolon, a missing END, or a SELECT, IF or DECLARE section inside a block.
TEST_F(StatementTest, BlockAndCallErrors) {
    struct Case {
        const char* sql;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {"BEGIN korva.nada; END;", 6550, "PLS-00201: identifier 'KORVA.NADA' must be declared"},
        {"BEGIN korva.pkg_korva.get_empresa; END;", 6550, "PLS-00221"},
        {"SELECT korva.set_nls_parameters() FROM dual", 6550, "PLS-00222"},
        {"BEGIN korva.set_nls_parameters END;", 6550, "PLS-00103: Encountered the symbol \"END\""},
        {"BEGIN korva.set_nls_parameters;", 6550, "end-of-file"},
        {"BEGIN SELECT 1 FROM dual; END;", 6550, "PLS-00103"},
        {"BEGIN IF 1 = 1 THEN NULL; END IF; END;", 6550, "PLS-00103: Encountered the symbol \"IF\""},
        {"DECLARE x NUMBER; BEGIN NULL; END;", 6550, "declarations"},
        {"nada.proc(1)", 6550, "identifier 'NADA.PROC' must be declared"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            translate(c.sql);
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), c.code) << e.what();
            EXPECT_NE(e.detail().find(c.text), std::string::npos) << e.detail();
        }
    }
}

// The role name is upper-cased but the password keeps its case, and double quotes only delimit it,
// so the space inside is kept. A trailing semicolon is accepted, and nothing is produced for
// SQLite.
TEST_F(StatementTest, SessionStatements) {
    struct Case {
        const char* sql;
        const char* role;
        const char* password;
    };
    const Case roles[] = {
        {"SET ROLE KORVA_USER IDENTIFIED BY AB12CD34", "KORVA_USER", "AB12CD34"},
        {"set role korva_user identified by \"s3cret Pass\";", "KORVA_USER", "s3cret Pass"},
        {"SET ROLE korva_user IDENTIFIED BY 9X7Y", "KORVA_USER", "9X7Y"},
        {"SET ROLE korva_user IDENTIFIED BY MixedCase", "KORVA_USER", "MixedCase"},
    };
    for (const Case& c : roles) {
        SCOPED_TRACE(c.sql);
        Translation t = translate(c.sql);
        EXPECT_EQ(t.kind, Translation::Kind::SetRole);
        EXPECT_EQ(t.roleName, c.role);
        EXPECT_EQ(t.rolePassword.str(), c.password);
        EXPECT_TRUE(t.sqlite.empty());
    }
    EXPECT_EQ(translate("COMMIT").kind, Translation::Kind::Commit);
    EXPECT_EQ(translate("commit work;").kind, Translation::Kind::Commit);
    EXPECT_EQ(translate("ROLLBACK").kind, Translation::Kind::Rollback);
    EXPECT_EQ(translate("rollback work").kind, Translation::Kind::Rollback);
    // A missing role name and a missing password fail with different codes.
    EXPECT_EQ(errorCode("SET ROLE"), 931);
    EXPECT_EQ(errorCode("SET ROLE x IDENTIFIED BY"), 988);
}

// A statement ends at a semicolon that closes its line, trailing comments aside. A semicolon
// inside quotes or comments, or one followed by more SQL on the same line, does not end it. A
// BEGIN or DECLARE block keeps its inner semicolons and ends at a line holding only a slash,
// spaces allowed; such a line also ends plain SQL. The last statement needs no terminator, and
// text holding only comments gives nothing.
TEST(SplitScript, StatementsEndAtLineEndSemicolonsAndBlocksAtSlashLines) {
    struct Case {
        const char* script;
        std::vector<std::string> statements;
    };
    const Case cases[] = {
        {"SELECT 1 FROM dual;\nSELECT 2\n  FROM dual;\n", {"SELECT 1 FROM dual", "SELECT 2\n  FROM dual"}},
        {"SELECT ';\n' FROM dual;\n", {"SELECT ';\n' FROM dual"}},
        {"SELECT 1 FROM dual; SELECT 2 FROM dual;\n", {"SELECT 1 FROM dual; SELECT 2 FROM dual"}},
        {"INSERT INTO t VALUES (1); -- first\n/* a;\n b; */ DELETE t;\r\n",
         {"INSERT INTO t VALUES (1)", "/* a;\n b; */ DELETE t"}},
        {"BEGIN\n  p;\n  q;\nEND;\n/\nSELECT 1 FROM dual;\n", {"BEGIN\n  p;\n  q;\nEND;", "SELECT 1 FROM dual"}},
        {"-- set up\ndeclare\n  x number;\nbegin\n  null;\nend;\n  /  \n", {"-- set up\ndeclare\n  x number;\nbegin\n  null;\nend;"}},
        {"SELECT 1 FROM dual\n/\n", {"SELECT 1 FROM dual"}},
        {"SELECT 1 FROM dual", {"SELECT 1 FROM dual"}},
        {"BEGIN p; END;", {"BEGIN p; END;"}},
        {"\n\n-- only a comment\n/* and another */\n", {}},
        {"SELECT \"a;\" FROM t;\n", {"SELECT \"a;\" FROM t"}},
        {"SELECT 1 FROM dual /* x\n/\n*/ ;\n", {"SELECT 1 FROM dual /* x\n/\n*/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(splitScript(c.script), c.statements);
    }
}

}  // namespace
}  // namespace korva::engine::testing
