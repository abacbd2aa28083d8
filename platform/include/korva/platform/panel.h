#pragma once
// A panel: a coloured area with optional outer and inner bevels and a caption drawn on one line
// in its middle. Child controls sit inside the bevels.
#include <QColor>
#include <QFrame>
#include <QString>

namespace korva::platform {

enum class Bevel { None, Lowered, Raised };

class Panel : public QFrame {
    Q_OBJECT
    // Readable by name, so that a process holding another copy of this layer can read it too.
    Q_PROPERTY(QString caption READ caption WRITE setCaption)

public:
    explicit Panel(QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);

    Qt::Alignment captionAlignment() const { return alignment_; }
    void setCaptionAlignment(Qt::Alignment alignment);

    Bevel bevelOuter() const { return outer_; }
    Bevel bevelInner() const { return inner_; }
    int borderWidth() const { return borderWidth_; }
    void setBevels(Bevel outer, Bevel inner, int borderWidth);

    QColor color() const;
    void setColor(const QColor& color);
    QColor fontColor() const;
    void setFontColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateMargins();

    QString caption_;
    Qt::Alignment alignment_ = Qt::AlignCenter;
    Bevel outer_ = Bevel::Raised;
    Bevel inner_ = Bevel::None;
    int borderWidth_ = 0;
};

}  // namespace korva::platform
