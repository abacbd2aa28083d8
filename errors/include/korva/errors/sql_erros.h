#pragma once
// The fixed statements of the exception translator and the accounting inconsistency report, in
// the server's dialect.
namespace korva::errors::sql {

// The readable text of a failure's message (:1); one column, "mensagem".
extern const char* const kMensagemErro;

// Records the current accounting inconsistencies in KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO.
extern const char* const kGravaInconsistencia;

// Resets what was recorded and empties the work table.
extern const char* const kZeraInconsistencia;

// The work table's rows with DESCRICAO, the first 250 characters of DESCRICAO_ERRO, by DATA and
// ESPECIE.
extern const char* const kInconsistencia;

// What the demonstration provokes: a statement the server refuses, and the online posting check
// of the current company's pending accounting entries.
extern const char* const kDemoFalhaComum;
extern const char* const kDemoFalhaContabil;

}  // namespace korva::errors::sql
