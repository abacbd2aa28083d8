/*
 * Paints the error box's two pictures into pixmaps of the size asked for, with antialiasing. One
 * is the background with its band, name and frame. The other is the icon, scaled to the smaller
 * side of its size.
 */
#include "imagens.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "korva/platform/colors.h"

namespace korva::errors::imagens {

namespace {

const QColor kAzul(0, 84, 166);
const QColor kAzulClaro(58, 132, 204);

}  // namespace

QPixmap fundoErro(const QSize& tamanho) {
    QPixmap imagem(tamanho);
    imagem.fill(platform::kWhite);
    QPainter pintor(&imagem);
    pintor.setRenderHint(QPainter::Antialiasing);

    // The band over the left third, a little lighter towards its right edge.
    const QRectF faixa(0, 0, tamanho.width() / 3.0 - 8, tamanho.height());
    QLinearGradient gradiente(faixa.topLeft(), faixa.topRight());
    gradiente.setColorAt(0, kAzul);
    gradiente.setColorAt(1, kAzulClaro);
    pintor.fillRect(faixa, gradiente);

    QFont fonte(QStringLiteral("Liberation Sans"));
    fonte.setBold(true);
    fonte.setItalic(true);
    fonte.setPixelSize(30);
    pintor.setFont(fonte);
    pintor.setPen(platform::kWhite);
    // The name is centred inside the band, not the whole field.
    pintor.drawText(faixa, Qt::AlignCenter, QStringLiteral("KORVA"));

    // The thin frame around the whole field.
    QPen moldura(kAzul);
    moldura.setWidth(2);
    pintor.setPen(moldura);
    pintor.setBrush(Qt::NoBrush);
    // A 2-pixel pen is centred on its path, so a rectangle inset by 1 keeps the whole stroke
    // inside the pixmap.
    pintor.drawRect(QRectF(1, 1, tamanho.width() - 2, tamanho.height() - 2));
    return imagem;
}

QPixmap iconeErro(const QSize& tamanho) {
    QPixmap imagem(tamanho);
    imagem.fill(Qt::transparent);
    QPainter pintor(&imagem);
    pintor.setRenderHint(QPainter::Antialiasing);

    // 4 pixels are kept as a margin. At 53 by 57 the disc is 49 across, with 2 pixels to each side
    // and 4 above and below.
    const double lado = std::min(tamanho.width(), tamanho.height()) - 4.0;
    const QRectF disco((tamanho.width() - lado) / 2, (tamanho.height() - lado) / 2, lado, lado);
    pintor.setPen(Qt::NoPen);
    pintor.setBrush(platform::kNavy);
    pintor.drawEllipse(disco);

    // The exclamation mark: a tapering bar and a dot.
    pintor.setBrush(platform::kWhite);
    const QPointF centro = disco.center();
    // Every position is a fraction of lado, so the mark scales with the disc.
    const double barraTopo = disco.top() + lado * 0.18;
    const double barraBase = disco.top() + lado * 0.62;
    QPainterPath barra;
    // The bar is 0.15 of lado wide at its top and 0.08 at its base.
    barra.moveTo(centro.x() - lado * 0.075, barraTopo);
    barra.lineTo(centro.x() + lado * 0.075, barraTopo);
    barra.lineTo(centro.x() + lado * 0.04, barraBase);
    barra.lineTo(centro.x() - lado * 0.04, barraBase);
    barra.closeSubpath();
    pintor.drawPath(barra);
    const double ponto = lado * 0.13;
    // The dot has radius 0.065 of lado and its centre at 0.76, so it starts at 0.695, leaving a
    // gap below the bar's base at 0.62.
    pintor.drawEllipse(QPointF(centro.x(), disco.top() + lado * 0.76), ponto / 2, ponto / 2);
    return imagem;
}

}  // namespace korva::errors::imagens
