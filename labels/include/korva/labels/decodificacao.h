#pragma once
// Turning a barcode read into the box number by the plant's layout for the read's length.
//
// The database part (which layout, which company flag) lives in the label query screen; these
// are the pure steps, kept apart so the edge cases of the layout arithmetic can be checked
// without a screen.
#include <QString>
#include <optional>

namespace korva::labels {

// The read as the screen keeps it: leading and trailing blanks and control characters removed
// (every character up to the blank, code 32).
QString aparar(const QString& texto);

// Where the box number sits in a read of one length, as the layout gives it.
struct CampoNumeroCaixa {
    int posicao = 0;            // first character, from 1; 0 or less counts as 1
    int digitos = 0;            // the box number's characters
    int digitosFabrica = 0;     // the factory code's characters
    double imprimeEmpresa = 0;  // the company flag: 1 widens the box number by the factory code
};

// The box number of a read, or nothing when the read does not hold the field the layout
// describes (too short, or a negative length).
std::optional<QString> extrairNumeroCaixa(const QString& leitura, const CampoNumeroCaixa& campo);

}  // namespace korva::labels
