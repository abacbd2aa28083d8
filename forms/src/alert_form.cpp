/*
 * Builds the shared alert box: a borderless form of fixed size with one panel filling it. The
 * panel holds the headline at its top, and the three answer buttons sit at fixed pixel positions
 * along a single row. Each showing centres the box on a screen and then plays the error sound.
 * Each answer first stores its code in resultado and then closes the form with a modal result. The
 * Sim and Não answers also clear the focus, and Esc reaches Não through a hidden menu item.
 */
#include "korva/forms/alert_form.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "glyphs.h"
#include "korva/platform/colors.h"
#include "korva/platform/guard.h"
#include "korva/platform/panel.h"
#include "korva/platform/settings.h"
#include "korva/platform/sound.h"

namespace korva::forms {

// As a QPointer it reads null as soon as the form is deleted.
QPointer<TF_ImpressaoEtiquetasMensagem> F_ImpressaoEtiquetasMensagem;

namespace {

const QColor kDarkRed(191, 0, 0);

// Heights are in pixels, not points, so the letters keep the same size on screen whatever the
// screen's resolution.
QFont timesNewRoman(int pixelHeight, bool bold) {
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

// Setting both WindowText and ButtonText lets a single call colour either a label or a push
// button.
void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

// The buttons are placed by geometry and are not added to the panel's layout, so their positions
// stay fixed. At y 94 with a height of 28 they end at 122, inside the form's height of 130.
QPushButton* answerButton(QWidget* parent, const QString& name, const QString& caption, const QIcon& glyph,
                          int left, const QColor& textColor) {
    auto* button = new QPushButton(glyph, caption, parent);
    button->setObjectName(name);
    button->setGeometry(left, 94, 137, 28);
    button->setFont(timesNewRoman(19, false));
    setTextColor(button, textColor);
    return button;
}

}  // namespace

TF_ImpressaoEtiquetasMensagem::TF_ImpressaoEtiquetasMensagem(QWidget* owner) : platform::Form(owner) {
    setObjectName(QStringLiteral("F_ImpressaoEtiquetasMensagem"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, platform::systemColor(platform::SystemColor::ButtonFace));
    setPalette(palette);
    setAutoFillBackground(true);
    setFixedSize(896, 130);

    Panel1 = new platform::Panel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setCaption(QStringLiteral("Panel1"));
    Panel1->setBevels(platform::Bevel::Raised, platform::Bevel::Lowered, 4);
    Panel1->setColor(platform::systemColor(platform::SystemColor::Menu));
    Panel1->setFont(timesNewRoman(21, true));
    Panel1->setFontColor(kDarkRed);
    // The zero-margin layout makes Panel1 cover the whole form.
    auto* formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->addWidget(Panel1);

    Label1 = new QLabel(Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setWordWrap(true);
    Label1->setFont(timesNewRoman(24, true));
    setTextColor(Label1, kDarkRed);
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(10, 10, 10, 0);
    panelLayout->addWidget(Label1);
    // The stretch below the headline takes up the spare height, so a wrapped headline grows
    // downwards from the top.
    panelLayout->addStretch(1);

    // Sim on the left, OK in the middle, Não on the right; tab order Sim, Não, OK.
    SpeedButton2 = answerButton(Panel1, QStringLiteral("SpeedButton2"), QStringLiteral("&Sim"),
                                glyphs::accept(), 247, platform::kBlack);
    SpeedButton1 = answerButton(Panel1, QStringLiteral("SpeedButton1"), QStringLiteral("&OK"),
                                glyphs::accept(), 385, platform::kBlack);
    SpeedButton3 =
        answerButton(Panel1, QStringLiteral("SpeedButton3"), QStringLiteral("&Não"), glyphs::refuse(), 522,
                     platform::systemColor(platform::SystemColor::MenuText));
    // Without these calls the tab order would follow creation order: Sim, OK, Não.
    setTabOrder(SpeedButton2, SpeedButton3);
    setTabOrder(SpeedButton3, SpeedButton1);
    platform::connectGuarded(SpeedButton2, &QPushButton::clicked, this,
                             &TF_ImpressaoEtiquetasMensagem::SpeedButton2Click);
    platform::connectGuarded(SpeedButton1, &QPushButton::clicked, this,
                             &TF_ImpressaoEtiquetasMensagem::BitBtn1Click);
    platform::connectGuarded(SpeedButton3, &QPushButton::clicked, this,
                             &TF_ImpressaoEtiquetasMensagem::SpeedButton3Click);

    PlayerErro = new platform::SoundPlayer(this);
    PlayerErro->setObjectName(QStringLiteral("PlayerErro"));
    PlayerErro->setFileName(platform::settingValue(platform::settings::errorSound));
    // The player starts disabled. SomErro enables it again on each call, according to whether the
    // file exists at that moment.
    PlayerErro->setEnabled(false);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    No2 = PopupMenu1->addAction(QStringLiteral("&Não"));
    No2->setObjectName(QStringLiteral("No2"));
    No2->setShortcut(QKeySequence(Qt::Key_Escape));
    // Hidden, so the menu never lists the item, while its shortcut stays set to Esc.
    No2->setVisible(false);
    platform::connectGuarded(No2, &QAction::triggered, this,
                             &TF_ImpressaoEtiquetasMensagem::SpeedButton3Click);
    bindMenuShortcut(No2);
    // The popup menu is given to the form, the panel, Sim and Não, but not to OK.
    setPopupMenu(PopupMenu1);
    setPopupMenu(Panel1, PopupMenu1);
    setPopupMenu(SpeedButton2, PopupMenu1);
    setPopupMenu(SpeedButton3, PopupMenu1);
}

void TF_ImpressaoEtiquetasMensagem::FormCreate() {}

// The box is centred on the owner's screen when it has an owner, and otherwise on its own screen.
// On a 1920 by 1080 screen at the origin, the centre is (960, 540), and subtracting half of 896 by
// 130 moves the box to (512, 475). The move happens before the base handler runs.
void TF_ImpressaoEtiquetasMensagem::showEvent(QShowEvent* event) {
    // Centred on the screen, not over its owner: the operator looks for it in the same place
    // whichever screen raised it.
    QScreen* target = parentWidget() ? parentWidget()->screen() : screen();
    if (target) {
        move(target->geometry().center() - QPoint(width() / 2, height() / 2));
    }
    platform::Form::showEvent(event);
}

void TF_ImpressaoEtiquetasMensagem::FormShow() {
    SomErro();
}

void TF_ImpressaoEtiquetasMensagem::SomErro() {
    // An operator must never be stopped by a missing sound device or a damaged file.
    platform::ignoreFailures([this] {
        // The file is checked on every showing, so a sound file that appears or disappears while
        // the program runs changes the outcome from the next alert on.
        PlayerErro->setEnabled(PlayerErro->fileExists());
        if (PlayerErro->isEnabled()) {
            PlayerErro->open();
            PlayerErro->play();
        } else {
            platform::beep();
        }
    });
}

void TF_ImpressaoEtiquetasMensagem::takeFocusAway() {
    if (QWidget* focused = focusWidget()) {
        focused->clearFocus();
    }
}

// resultado becomes mrYes while the modal result is mrOk, so a caller that needs to tell Sim from
// OK has to read resultado.
void TF_ImpressaoEtiquetasMensagem::SpeedButton2Click() {
    takeFocusAway();
    resultado = platform::mrYes;
    closeWithResult(platform::mrOk);
}

// Não and Esc both end here, giving resultado mrNo and the modal result mrCancel.
void TF_ImpressaoEtiquetasMensagem::SpeedButton3Click() {
    takeFocusAway();
    resultado = platform::mrNo;
    closeWithResult(platform::mrCancel);
}

// Unlike the other two answers, this one leaves the focus as it is.
void TF_ImpressaoEtiquetasMensagem::BitBtn1Click() {
    resultado = platform::mrOk;
    closeWithResult(platform::mrOk);
}

}  // namespace korva::forms
