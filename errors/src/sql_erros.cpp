#include "korva/errors/sql_erros.h"

namespace korva::errors::sql {

const char* const kMensagemErro = "select korva.pkg_erro.mensagem_erro(:1) mensagem from dual";

// Each block is one text made of its lines joined with nothing between, as the server receives it.
const char* const kGravaInconsistencia =
    "BEGIN"
    "  KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;"
    "END;";

const char* const kZeraInconsistencia =
    "BEGIN"
    "  KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;"
    "  DELETE KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO;"
    "END;";

const char* const kInconsistencia = R"SQL(select i.*,
       substr(i.DESCRICAO_ERRO, 1, 250) DESCRICAO
  from KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO i
 order by i.DATA, i.ESPECIE)SQL";

const char* const kDemoFalhaComum = "select 1 / 0 valor from dual";

const char* const kDemoFalhaContabil = "BEGIN KORVA_FIS.PKG_CONTABILIZACAO.VALIDA_LANCAMENTOS; END;";

}  // namespace korva::errors::sql
