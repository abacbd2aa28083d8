// The four lookup dialogs over the demo database, as a screen of the client would call them.
#include "pesquisas_demo.h"

#include <QStringList>
#include <cstring>

#include "korva/library/lifecycle.h"
#include "korva/lookup/grade_consulta.h"
#include "korva/lookup/instancias.h"
#include "korva/lookup/pesquisa_global.h"
#include "korva/lookup/pesquisa_global2.h"
#include "korva/lookup/pesquisa_global5.h"
#include "korva/lookup/pesquisa_global5_report.h"
#include "korva/platform/guard.h"

namespace {

using namespace korva::lookup;

// What each demo lookup searches.
const char* const kProdutosPorPalavra =
    "SELECT CODIGO_PRODUTO, DESCRICAO, DIAS_VALIDADE FROM KORVA_VEN.PRODUTO "
    "WHERE UPPER(DESCRICAO) LIKE :WordSearch ORDER BY CODIGO_PRODUTO";
// The full product list, with no filter, for the second dialog.
const char* const kProdutos =
    "SELECT CODIGO_PRODUTO, DESCRICAO, TIPO_CLASSIFICACAO, DIAS_VALIDADE, PESO_MEDIO_CAIXA FROM "
    "KORVA_VEN.PRODUTO";
// ROWID is read along with the box columns.
const char* const kCaixas =
    "SELECT ROWID, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, DATA_PRODUCAO FROM KORVA_PCP.LOTE_ENTRADA";
// The constant 0 column is named SEL, and it heads each row of the multiple-selection dialog.
const char* const kContas =
    "SELECT 0 SEL, CONTA_CONTABIL, DESCRICAO, CODIGO_EMPRESA, ATIVA ATIVO FROM KORVA_FIS.PLANO_CONTAS";

// A null value, meaning nothing was chosen, prints as "(nada)" rather than as empty text.
QString texto(const korva::engine::Value& valor) {
    return valor.isNull() ? QStringLiteral("(nada)") : textoValor(valor);
}

// Returns -1 when a dialog instance is missing or qual is outside 1 to 4. Otherwise it returns 1
// or 0 depending on whether the dialog gave back a value, and it writes a readable form of that
// value into saida.
int32_t abrir(int32_t qual, QString& saida) {
    switch (qual) {
        case 1: {
            if (!F_PesquisaGlobal) {
                return -1;
            }
            // Any query text the shared instance already holds is cleared before the lookup's own
            // text is added.
            F_PesquisaGlobal->Query.SQL().Clear();
            F_PesquisaGlobal->Query.SQL().Add(kProdutosPorPalavra);
            F_PesquisaGlobal->ResultField = 2;
            F_PesquisaGlobal->WordSearch = true;
            const auto valor = F_PesquisaGlobal->Open();
            saida = texto(valor);
            if (!valor.isNull()) {
                // When something is chosen, the text also carries GetResults(1) in brackets. For
                // example, a result of "X" and a code of 7 give "X (código 7)".
                saida +=
                    QStringLiteral(" (código ") + texto(F_PesquisaGlobal->GetResults(1)) + QLatin1Char(')');
            }
            return valor.isNull() ? 0 : 1;
        }
        case 2: {
            if (!F_PesquisaGlobal2) {
                return -1;
            }
            const auto valor = F_PesquisaGlobal2->Open(QString::fromUtf8(kProdutos), 2, 2, 1, pgWordSearch);
            saida = texto(valor);
            return valor.isNull() ? 0 : 1;
        }
        case 3: {
            if (!F_PesquisaGlobal5) {
                return -1;
            }
            const auto valor = F_PesquisaGlobal5->Open(QString::fromUtf8(kCaixas), 2, 2, 4, pgWordSearch,
                                                       QStringLiteral("NUMERO_CAIXA"));
            saida = texto(valor);
            return valor.isNull() ? 0 : 1;
        }
        case 4: {
            if (!F_PesquisaGlobal5Report) {
                return -1;
            }
            // This dialog takes its settings from its parametrosPesquisa member rather than from
            // arguments, so they are set before Open.
            auto& parametros = F_PesquisaGlobal5Report->parametrosPesquisa;
            parametros.Sql = QString::fromUtf8(kContas);
            parametros.utilizaMultiplasSelecao = true;
            parametros.ResultField = 1;
            parametros.DefaultField = 2;
            const std::optional<QStringList> lista = F_PesquisaGlobal5Report->Open();
            // The chosen entries are joined as "[a, b]". When Open gives nothing back, the text is
            // "(nada)".
            saida = lista ? QStringLiteral("[") + lista->join(QStringLiteral(", ")) + QLatin1Char(']')
                          : QStringLiteral("(nada)");
            return lista ? 1 : 0;
        }
        default:
            return -1;
    }
}

}  // namespace

// aceito starts at -1 and changes only when abrir returns inside runEntryPoint, so in every other
// case the caller gets -1.
extern "C" __attribute__((visibility("default"))) int32_t KorvaAbrirPesquisa(int32_t qual, char* saida,
                                                                             int32_t tamanho) {
    QString resultado;
    int32_t aceito = -1;
    auto corpo = [&] { aceito = abrir(qual, resultado); };
    korva::library::runEntryPoint("KorvaAbrirPesquisa", corpo);
    // A null saida or a tamanho of zero or less writes nothing; the return code is still given.
    if (saida && tamanho > 0) {
        const QByteArray utf8 = resultado.toUtf8();
        // At most tamanho - 1 bytes are copied, so the zero byte always fits. For example, tamanho
        // 8 with 12 bytes of UTF-8 copies 7 bytes and puts the zero at saida[7].
        const auto copiados = std::min<qsizetype>(utf8.size(), tamanho - 1);
        std::memcpy(saida, utf8.constData(), static_cast<size_t>(copiados));
        saida[copiados] = '\0';
    }
    return aceito;
}
