#pragma once
// The fixed statements of the label screens, in the server's dialect. Each one is the file of the
// same name in labels/sql (lote_entrada.sql is kLoteEntrada), embedded at build time; tests and
// benchmarks read those files, never a copy.
namespace korva::labels::sql {

// Barcode layout fields of one barcode length (:campo_chave) and field name
// (:coluna_relacionada; empty selects every field). The statement itself sets no order; its
// ORDER BY makes the first row the same on every server and plan when layouts share a key or a
// layout names a field twice: the lowest layout id, then the lowest field id.
extern const char* const kParametroCodigoBarras;

// The company's label numbering flag (:codigo_empresa), in two lines.
extern const char* const kImprimeEmpresa;

// The box among the current and the reversed boxes (:numero_caixa), newest label text first.
extern const char* const kLoteEntrada;

// The operation history of a box (:NUMERO_CAIXA), latest first, numbered oldest = 1. Every
// branch gives OPERACAO, NUMERO_CAIXA, ID_LOTE_ENTRADA, DATA_OPERACAO, LINHA_1 .. LINHA_6, STATUS,
// COR, PESO_OPERACAO.
extern const char* const kOperacoes;

// Where the meat of a box came from (:id_lote_entrada, :data_abate, the box's production day):
// supplier receptions of the quarters its production table boned, then the own slaughter lots
// (bone-in quarters, boneless by print day when the box itself traces to none, offal by the
// production day), ordered by date, lot or reception, origin.
extern const char* const kLoteEntradaDetalhe;

// The storage addressing records of a box (:id_lote_entrada), oldest first. Each record shows its
// own address, else the box's current one; its own chamber, else its address's.
extern const char* const kEnderecamento;

}  // namespace korva::labels::sql
