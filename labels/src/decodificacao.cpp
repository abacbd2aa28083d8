#include "korva/labels/decodificacao.h"

namespace korva::labels {

namespace {

bool ehBrancoOuControle(QChar c) {
    return c.unicode() <= 32;
}

}  // namespace

QString aparar(const QString& texto) {
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && ehBrancoOuControle(texto[inicio])) {
        ++inicio;
    }
    while (fim > inicio && ehBrancoOuControle(texto[fim - 1])) {
        --fim;
    }
    return texto.mid(inicio, fim - inicio);
}

std::optional<QString> extrairNumeroCaixa(const QString& leitura, const CampoNumeroCaixa& campo) {
    int digitos = campo.digitos;
    if (campo.imprimeEmpresa == 1) {
        digitos += campo.digitosFabrica;
    }
    const qsizetype inicio = campo.posicao < 1 ? 0 : campo.posicao - 1;
    QString numero;
    if (digitos > 0 && inicio < leitura.size()) {
        numero = leitura.mid(inicio, digitos);
    }
    // The length check is what tells a read that does not fit its layout; a negative length
    // never matches and is invalid too.
    if (numero.size() != digitos) {
        return std::nullopt;
    }
    return numero;
}

}  // namespace korva::labels
