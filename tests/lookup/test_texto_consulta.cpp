// The query texts the dialogs write: the comparison of a search, the WHERE entry by case mode, the
// marked regions, and the cut of the column-title sort.
#include <gtest/gtest.h>

#include "korva/lookup/texto_consulta.h"
#include "korva/platform/gtest_printers.h"

namespace korva::lookup {
namespace {

// Traced from the cases: Predicado trims spaces, tabs and line breaks from the value, doubles each
// single quote and ends with one space. The three like-operator constants become LIKE with % at
// both ends, at the end, or at the start. A % or _ typed in the value is not escaped, so it keeps
// its LIKE meaning. Doubling the quotes keeps the whole value one literal. A plain "contendo" is
// not one of the constants, so it is written out as the operator.
TEST(Predicado, QuotesTheTrimmedValueAndKeepsLikeMeanings) {
    const struct {
        QString operador, valor, esperado;
    } casos[] = {
        {kContendo, QStringLiteral(" silva "), QStringLiteral("LIKE '%silva%' ")},
        {kIniciado, QStringLiteral("ab"), QStringLiteral("LIKE 'ab%' ")},
        {kFinalizado, QStringLiteral("ab"), QStringLiteral("LIKE '%ab' ")},
        {kContendo, QStringLiteral("50%_"), QStringLiteral("LIKE '%50%_%' ")},
        {QStringLiteral("="), QStringLiteral("O'BRIEN"), QStringLiteral("= 'O''BRIEN' ")},
        {QStringLiteral(">="), QStringLiteral("\t10\r\n"), QStringLiteral(">= '10' ")},
        {QStringLiteral("<>"), QStringLiteral("'"), QStringLiteral("<> '''' ")},
        {QStringLiteral("="), QStringLiteral("x' OR '1'='1"), QStringLiteral("= 'x'' OR ''1''=''1' ")},
        {QStringLiteral("="), QStringLiteral("'; DELETE FROM PRODUTO; --"),
         QStringLiteral("= '''; DELETE FROM PRODUTO; --' ")},
        {QStringLiteral("contendo"), QStringLiteral("v"), QStringLiteral("contendo 'v' ")},
    };
    for (const auto& caso : casos) {
        // SCOPED_TRACE labels any failure with the operator and value of its case.
        SCOPED_TRACE(caso.operador.toStdString() + " " + caso.valor.toStdString());
        EXPECT_EQ(Predicado(caso.operador, caso.valor), caso.esperado);
    }
}

// The case mode sets both sides: Maiusculas wraps the column in Upper() and upper-cases the value,
// Minusculas uses Lower() and lower-cases it, and Identico changes neither. The column goes in
// double quotes with inner quotes doubled, so Nome "x" gives "Nome ""x""". The value gets the text
// Predicado would write, e.g. " silva " with contains gives '%SILVA%'.
TEST(EntradaWhere, CaseModeChoosesTheColumnFunctionAndTheValuesLetters) {
    const struct {
        QString campo;
        TModoCaixa modo;
        QString operador, valor, esperado;
    } casos[] = {
        {QStringLiteral("NOME"), TModoCaixa::Maiusculas, kContendo, QStringLiteral(" silva "),
         QStringLiteral("WHERE Upper(\"NOME\") LIKE '%SILVA%' ")},
        // Only a to z change: accented letters stay as typed.
        {QStringLiteral("NOME"), TModoCaixa::Maiusculas, kIniciado, QStringLiteral("acém"),
         QStringLiteral("WHERE Upper(\"NOME\") LIKE 'ACéM%' ")},
        {QStringLiteral("NOME"), TModoCaixa::Minusculas, kFinalizado, QStringLiteral("ÁBC"),
         QStringLiteral("WHERE Lower(\"NOME\") LIKE '%Ábc' ")},
        {QStringLiteral("Nome \"x\""), TModoCaixa::Identico, QStringLiteral("="), QStringLiteral("Ab"),
         QStringLiteral("WHERE \"Nome \"\"x\"\"\" = 'Ab' ")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.valor.toStdString());
        EXPECT_EQ(entradaWhere(caso.campo, caso.modo, caso.operador, caso.valor), caso.esperado);
    }
}

// The layout has five entries: the opening of an outer SELECT, the query as one entry despite its
// newline, the closing parenthesis, and each marker on its own. The WHERE and ORDER BY writes
// alternate, so each must find its own marker and replace only the entry after it. Five writes
// leave seven entries: the last WHERE text and the last column, which escreverOrderBy quotes after
// ORDER BY.
TEST(RegioesMarcadas, SearchesAndTitleClicksEachReplaceOnlyTheirOwnRegion) {
    data::TStrings texto;
    montarLayoutMarcado(texto, QStringLiteral("SELECT CODIGO,\nNOME FROM PRODUTO"));
    const std::vector<std::string> inicial = {"SELECT * FROM (", "SELECT CODIGO,\nNOME FROM PRODUTO", ")",
                                              "/* Clausula WHERE */", "/* Clausula ORDER BY */"};
    EXPECT_EQ(texto.Lines(), inicial);

    escreverWhere(texto, QStringLiteral("WHERE A"));
    escreverOrderBy(texto, QStringLiteral("NOME"));
    escreverWhere(texto, QStringLiteral("WHERE B"));
    escreverOrderBy(texto, QStringLiteral("CODIGO"));
    escreverWhere(texto, QStringLiteral("WHERE C"));
    const std::vector<std::string> esperado = {"SELECT * FROM (",
                                               "SELECT CODIGO,\nNOME FROM PRODUTO",
                                               ")",
                                               "/* Clausula WHERE */",
                                               "WHERE C",
                                               "/* Clausula ORDER BY */",
                                               "ORDER BY \"CODIGO\""};
    EXPECT_EQ(texto.Lines(), esperado);
}

// entradaDoMarcador gives the index of the last entry containing the marker text. So the marker
// written inside the query in entry 0 is passed over for the standalone one in entry 1, and a
// marker found nowhere gives 0, the first entry, rather than an error value.
TEST(RegioesMarcadas, TheLastEntryHoldingAMarkerCountsAndNoneMeansTheFirst) {
    data::TStrings texto;
    texto.Add("SELECT * FROM (SELECT 1 X FROM DUAL /* Clausula WHERE */)");
    texto.Add("/* Clausula WHERE */");
    texto.Add("/* Clausula ORDER BY */");
    EXPECT_EQ(entradaDoMarcador(texto, kMarcadorWhere), 1);
    EXPECT_EQ(entradaDoMarcador(texto, QStringLiteral("/* nada */")), 0);
}

TEST(OrdenaGridTexto, CutsAtTheFirstWhereAndOrderByAndTogglesTheDirection) {
    const struct {
        const char* nome;
        std::string texto;
        QString campo;
        std::string esperado;
    } casos[] = {
        {"neither", "SELECT A FROM T\r\n", QStringLiteral("A"),
         "SELECT A FROM T\r\n order by \"A\" ASC /* ORDER ASC */"},
        {"where only", "SELECT A FROM T WHERE A > 1\r\n", QStringLiteral("A"),
         "SELECT A FROM T  where A > 1 order by \"A\" ASC /* ORDER ASC */"},
        {"order by only", "SELECT A FROM T ORDER BY B\r\n", QStringLiteral("A"),
         "SELECT A FROM T  order by \"A\" ASC /* ORDER ASC */"},
        {"second click", "SELECT A FROM T  where A > 1 order by \"A\" ASC /* ORDER ASC */\r\n",
         QStringLiteral("A"), "SELECT A FROM T   where A > 1 order by \"A\" DESC /* ORDER DESC */"},
        {"third click", "SELECT A FROM T  where A > 1 order by \"A\" DESC /* ORDER DESC */\r\n",
         QStringLiteral("A"), "SELECT A FROM T   where A > 1 order by \"A\" ASC /* ORDER ASC */"},
        {"another column", "SELECT A, B FROM T order by \"A\" ASC /* ORDER ASC */\r\n", QStringLiteral("B"),
         "SELECT A, B FROM T  order by \"B\" ASC /* ORDER ASC */"},
        {"ordered by exactly the column", "SELECT A FROM T ORDER BY \"A\"\r\n", QStringLiteral("A"),
         "SELECT A FROM T "},
        {"where inside a word", "SELECT NOME AS SOMEWHERE FROM T\r\n", QStringLiteral("NOME"),
         "SELECT NOME AS SOME where FROM T order by \"NOME\" ASC /* ORDER ASC */"},
        {"where of a subquery", "SELECT A FROM (SELECT A FROM T WHERE A > 1) X ORDER BY A\r\n",
         QStringLiteral("A"),
         "SELECT A FROM (SELECT A FROM T  where A > 1) X order by \"A\" ASC /* ORDER ASC */"},
        {"quote in the name", "SELECT 1 \"A\"\"B\" FROM T\r\n", QStringLiteral("A\"B"),
         "SELECT 1 \"A\"\"B\" FROM T\r\n order by \"A\"\"B\" ASC /* ORDER ASC */"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(textoOrdenado(caso.texto, caso.campo), caso.esperado);
    }
}

}  // namespace
}  // namespace korva::lookup
