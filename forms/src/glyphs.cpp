/*
 * Paints the 16-pixel button icons at run time instead of loading image files. drawn runs one
 * painting function twice, once for the enabled look and once for the disabled one, and stores
 * both pictures in a single QIcon under the Normal and Disabled modes. Each public icon passes a
 * lambda that picks its colours through shade, so the disabled picture keeps the same shape in
 * flat grey.
 */
#include "glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace korva::forms::glyphs {

namespace {

constexpr int kSize = 16;

// The pixmap is cleared to transparent first, so any pixel the lambda leaves unpainted shows
// whatever lies behind the button.
QIcon drawn(const std::function<void(QPainter&, bool)>& draw) {
    QIcon icon;
    for (const bool enabled : {true, false}) {
        QPixmap pixmap(kSize, kSize);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter, enabled);
        // Painting is ended before the pixmap is handed to the icon, so the icon stores the
        // finished picture.
        painter.end();
        icon.addPixmap(pixmap, enabled ? QIcon::Normal : QIcon::Disabled);
    }
    return icon;
}

QColor shade(const QColor& color, bool enabled) {
    // Every colour becomes the same grey (160, 160, 160) when the icon is disabled, whatever
    // colour was asked for.
    return enabled ? color : QColor(160, 160, 160);
}

}  // namespace

QIcon exit() {
    return drawn([](QPainter& painter, bool enabled) {
        painter.setPen(QPen(shade(QColor(0, 0, 128), enabled), 1.5));
        painter.setBrush(shade(QColor(150, 100, 50), enabled));
        painter.drawRect(QRectF(2, 1.5, 7, 13));
        painter.setPen(QPen(shade(QColor(200, 0, 0), enabled), 2));
        // The arrow's shaft and both head strokes meet at (15, 8), near the right edge, with the
        // shaft starting just inside the door's right side at x 9.
        painter.drawLine(QPointF(8, 8), QPointF(15, 8));
        painter.drawLine(QPointF(12, 5), QPointF(15, 8));
        painter.drawLine(QPointF(12, 11), QPointF(15, 8));
    });
}

QIcon accept() {
    return drawn([](QPainter& painter, bool enabled) {
        painter.setPen(QPen(shade(QColor(0, 140, 0), enabled), 2.5, Qt::SolidLine, Qt::RoundCap));
        QPainterPath tick;
        tick.moveTo(2.5, 8.5);
        tick.lineTo(6.5, 12.5);
        tick.lineTo(13.5, 3.5);
        painter.drawPath(tick);
    });
}

QIcon refuse() {
    return drawn([](QPainter& painter, bool enabled) {
        painter.setPen(QPen(shade(QColor(200, 0, 0), enabled), 2.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        painter.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    });
}

}  // namespace korva::forms::glyphs
