#pragma once
// The error box's pictures, drawn by the library itself.
#include <QPixmap>
#include <QSize>

namespace korva::errors::imagens {

// The background: a white field in a thin blue frame, with a blue band over the left third that
// carries KORVA in white bold italic letters.
QPixmap fundoErro(const QSize& tamanho);

// The icon: a navy disc with a white exclamation mark, on a transparent ground.
QPixmap iconeErro(const QSize& tamanho);

}  // namespace korva::errors::imagens
