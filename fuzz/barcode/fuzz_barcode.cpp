// A read goes through the steps of the label screen: trimmed, its layout row chosen by its
// length, the box number cut out. The plant's own rows are always there; the input may add rows
// of its own and set the company flag.
//
// Input: byte 0 holds the company flag (bit 0) and the number of extra rows (bits 1-2); each
// extra row is 4 signed bytes (read length, position, box digits, factory digits); the rest is
// the read as UTF-8 bytes, as the serial port and the keyboard hand it over.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>

#include "korva/labels/decodificacao.h"

namespace {

using korva::labels::CampoNumeroCaixa;

struct LayoutRow {
    int posicao = 0;
    int digitos = 0;
    int digitosFabrica = 0;
};

// The demo plant's layouts: the 10-character box label and the 44-character label.
std::map<int, LayoutRow> plantRows() {
    return {{10, {1, 10, 4}}, {44, {35, 10, 4}}, {14, {3, 10, 4}}};
}

void check(bool ok) {
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const bool imprimeEmpresa = (data[0] & 1) != 0;
    std::size_t extra = (data[0] >> 1) & 3;
    std::size_t at = 1;
    std::map<int, LayoutRow> rows = plantRows();
    for (; extra > 0 && at + 4 <= size; --extra, at += 4) {
        const auto* row = reinterpret_cast<const int8_t*>(data + at);
        rows[row[0]] = {row[1], row[2], row[3]};
    }
    const QString read =
        QString::fromUtf8(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(size - at));

    const QString trimmed = korva::labels::aparar(read);
    check(trimmed.size() <= read.size());
    check(trimmed.isEmpty() || (trimmed.front().unicode() > 32 && trimmed.back().unicode() > 32));

    // No row for the length: the screen's query finds nothing and every field reads as 0.
    const auto found = rows.find(static_cast<int>(trimmed.size()));
    const LayoutRow row = found == rows.end() ? LayoutRow{} : found->second;
    CampoNumeroCaixa campo;
    campo.posicao = row.posicao;
    campo.digitos = row.digitos;
    campo.digitosFabrica = row.digitosFabrica;
    campo.imprimeEmpresa = imprimeEmpresa ? 1 : 0;

    const auto numero = korva::labels::extrairNumeroCaixa(trimmed, campo);
    if (numero) {
        const int digitos = campo.digitos + (imprimeEmpresa ? campo.digitosFabrica : 0);
        check(numero->size() == digitos);
        check(trimmed.contains(*numero));
    }
    return 0;
}
