#pragma once
// The fixed statements of the label query screen, in the server's dialect.
namespace korva::labels::sql {

// Barcode layout fields of one barcode length (:campo_chave) and field name
// (:coluna_relacionada; empty selects every field). Several matches: the lowest layout id, then
// the lowest field id, comes first.
extern const char* const kParametroCodigoBarras;

// The company's label numbering flag: two lines, as the query sends them.
extern const char* const kImprimeEmpresaLinha1;
extern const char* const kImprimeEmpresaLinha2;

// The box among the current and the reversed boxes (:numero_caixa), newest label text first.
extern const char* const kLoteEntrada;

// The operation history of a box (:NUMERO_CAIXA), latest first, numbered oldest = 1.
extern const char* const kOperacoes;

}  // namespace korva::labels::sql
