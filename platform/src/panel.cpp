/*
 * Panel is a QFrame that paints its own outer and inner bevels around a border gap, plus an
 * optional single-line caption in the space left inside. updateMargins sets contents margins that
 * match exactly how far paintEvent shrinks the rectangle, so child widgets sit inside the bevels.
 * The colour accessors read and write the widget palette, which the auto-filled background paints
 * with.
 */
#include "korva/platform/panel.h"

#include <QPainter>

namespace korva::platform {

namespace {

void drawBevel(QPainter& painter, QRect& rect, Bevel bevel, const QPalette& palette) {
    if (bevel == Bevel::None) {
        return;
    }
    const QColor light = palette.color(QPalette::Light);
    const QColor dark = palette.color(QPalette::Dark);
    const QColor topLeft = bevel == Bevel::Raised ? light : dark;
    const QColor bottomRight = bevel == Bevel::Raised ? dark : light;
    painter.setPen(topLeft);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
    // Each bevel that is drawn takes one dot off every side, so the next layer is painted inside
    // it. A None bevel returns before this point and takes no room.
    rect.adjust(1, 1, -1, -1);
}

}  // namespace

Panel::Panel(QWidget* parent) : QFrame(parent) {
    setAutoFillBackground(true);
    updateMargins();
}

void Panel::setCaption(const QString& caption) {
    caption_ = caption;
    update();
}

void Panel::setCaptionAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void Panel::setBevels(Bevel outer, Bevel inner, int borderWidth) {
    outer_ = outer;
    inner_ = inner;
    borderWidth_ = borderWidth;
    updateMargins();
    update();
}

QColor Panel::color() const {
    return palette().color(QPalette::Window);
}

void Panel::setColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
}

QColor Panel::fontColor() const {
    return palette().color(QPalette::WindowText);
}

void Panel::setFontColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

void Panel::updateMargins() {
    // One dot per bevel that is present, plus the border: outer Raised, border 2 and inner Lowered
    // give 1 + 2 + 1 = 4 on each side.
    const int edge = (outer_ != Bevel::None ? 1 : 0) + borderWidth_ + (inner_ != Bevel::None ? 1 : 0);
    setContentsMargins(edge, edge, edge, edge);
}

void Panel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRect rect = this->rect().adjusted(0, 0, -1, -1);
    drawBevel(painter, rect, outer_, palette());
    rect.adjust(borderWidth_, borderWidth_, -borderWidth_, -borderWidth_);
    drawBevel(painter, rect, inner_, palette());
    if (!caption_.isEmpty()) {
        painter.setPen(fontColor());
        painter.setFont(font());
        painter.drawText(rect, static_cast<int>(alignment_) | Qt::TextSingleLine, caption_);
    }
}

}  // namespace korva::platform
