/*
 * Builds the base screens. The root form stacks a white toolbar strip of fixed height over a
 * client area that takes the rest of the height. The strip places its spacer, toolbar and bevel
 * line by hand each time it is resized. The single form turns the fixed dialog into a resizable
 * window and adds the exit button and an Esc menu item. With key preview on, it also gets Enter
 * first, to move the focus or the selected grid column.
 */
#include "korva/forms/base_forms.h"

#include <QAction>
#include <QFont>
#include <QFrame>
#include <QMenu>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "glyphs.h"
#include "korva/platform/application.h"
#include "korva/platform/colors.h"
#include "korva/platform/controls.h"
#include "korva/platform/guard.h"
#include "korva/platform/panel.h"

namespace korva::forms {

namespace {

using platform::Bevel;
using platform::Panel;

// The strip is 37 high. The spacer takes rows 0 to 4, the toolbar rows 5 to 34, and the bevel rows
// 34 to 36.
constexpr int kToolBarPanelHeight = 37;
constexpr int kTopSpacerHeight = 5;
constexpr int kToolBarHeight = 30;
constexpr int kBevelHeight = 3;

// The toolbar strip lays its parts out as the platform aligns them: the spacer at the top, the
// toolbar under it, the bevel line along the bottom edge (drawn over the toolbar's last pixel).
class ToolBarStrip : public Panel {
public:
    using Panel::Panel;
    QWidget* top = nullptr;
    QWidget* bar = nullptr;
    QWidget* bottom = nullptr;

protected:
    // The children are placed by hand because the strip has no layout. The three pointers have to
    // be set before the first resize, and the constructor sets them before the form is laid out.
    void resizeEvent(QResizeEvent* event) override {
        Panel::resizeEvent(event);
        const int w = width();
        top->setGeometry(0, 0, w, kTopSpacerHeight);
        bar->setGeometry(0, kTopSpacerHeight, w, kToolBarHeight);
        bottom->setGeometry(0, height() - kBevelHeight, w, kBevelHeight);
        // Raising the bevel draws it above the toolbar's last row where the two overlap.
        bottom->raise();
    }
};

QFont msSansSerif(bool bold = false) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);  // 8 point at 96 pixels per inch
    font.setBold(bold);
    return font;
}

// Unlike the alert's helper, this one also sets Text, so input controls take the colour too.
void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

Panel* whitePanel(QWidget* parent, const QString& name) {
    auto* panel = new Panel(parent);
    panel->setObjectName(name);
    panel->setBevels(Bevel::None, Bevel::None, 0);
    panel->setColor(platform::kWhite);
    return panel;
}

// The selected column wraps around. With 4 visible columns, column 1 moves to 2 and column 3 moves
// back to 0. A grid with no visible columns is left as it is.
void moveToNextColumn(QTableView* grid) {
    if (!grid) {
        return;
    }
    const int count = platform::visibleColumnCount(grid);
    if (count == 0) {
        return;
    }
    const int selected = platform::selectedColumnIndex(grid);
    platform::setSelectedColumnIndex(grid, selected >= count - 1 ? 0 : selected + 1);
}

}  // namespace

TF_Global_Form5::TF_Global_Form5(QWidget* owner) : platform::Form(owner) {
    setObjectName(QStringLiteral("F_Global_Form5"));
    // The root window is a fixed-size dialog; TF_Single_Form5 replaces these flags.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    setFont(msSansSerif());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, platform::systemColor(platform::SystemColor::ButtonFace));
    setPalette(palette);
    setAutoFillBackground(true);
    // Text on the root is white. The single form switches it to black.
    setTextColor(this, platform::kWhite);

    auto* strip = new ToolBarStrip(this);
    strip->setObjectName(QStringLiteral("Panel_ToolBar"));
    strip->setBevels(Bevel::None, Bevel::None, 0);
    strip->setColor(platform::kWhite);
    strip->setFixedHeight(kToolBarPanelHeight);
    Panel_ToolBar = strip;

    Panel_TopToolBar = whitePanel(strip, QStringLiteral("Panel_TopToolBar"));

    ToolBar1 = new QToolBar(strip);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(12, 12));
    ToolBar1->setAutoFillBackground(true);
    QPalette barPalette = ToolBar1->palette();
    barPalette.setColor(QPalette::Window, platform::kWhite);
    barPalette.setColor(QPalette::Button, platform::kWhite);
    ToolBar1->setPalette(barPalette);

    // The 1 by 26 white separator is the toolbar's first item, so B_Sair, added later, comes after
    // it.
    Panel_Separator_1 = whitePanel(ToolBar1, QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setFixedSize(1, 26);
    ToolBar1->addWidget(Panel_Separator_1);

    Bevel_Panel = new QFrame(strip);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);

    strip->top = Panel_TopToolBar;
    strip->bar = ToolBar1;
    strip->bottom = Bevel_Panel;

    clientArea_ = new QWidget(this);
    clientArea_->setObjectName(QStringLiteral("clientArea"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel_ToolBar);
    // Stretch factor 1 gives the client area all the height below the strip: 210 minus 37 leaves
    // 173 at the base size.
    layout->addWidget(clientArea_, 1);

    setFixedSize(398, 210);
}

// Replacing the flags, clearing the size limits and then resizing to the same 398 by 210 turns the
// fixed dialog into an ordinary window that can be resized and minimised.
TF_Single_Form5::TF_Single_Form5(QWidget* owner) : TF_Global_Form5(owner) {
    setObjectName(QStringLiteral("F_Single_Form5"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(398, 210);
    setTextColor(this, platform::kBlack);
    // Key preview is what routes keys to FormKeyPress and FormKeyDown before the focused control
    // sees them.
    setKeyPreview(true);

    B_Sair = new QToolButton(ToolBar1);
    B_Sair->setObjectName(QStringLiteral("B_Sair"));
    B_Sair->setText(QStringLiteral("&Sair"));
    B_Sair->setToolTip(QStringLiteral("Fechar a tela"));
    B_Sair->setAutoRaise(true);
    B_Sair->setFocusPolicy(Qt::NoFocus);  // a speed button never takes the focus
    B_Sair->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    B_Sair->setIcon(glyphs::exit());
    B_Sair->setFixedSize(65, 26);
    B_Sair->setFont(msSansSerif(true));
    setTextColor(B_Sair, platform::kNavy);
    ToolBar1->addWidget(B_Sair);
    platform::connectGuarded(B_Sair, &QToolButton::clicked, this, &TF_Single_Form5::B_SairClick);

    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Sair1 = PopupMenu3->addAction(QStringLiteral("&Sair"));
    Sair1->setObjectName(QStringLiteral("Sair1"));
    // Esc closes any screen built on this form through Sair1Click, which means through B_Sair's
    // click.
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    platform::connectGuarded(Sair1, &QAction::triggered, this, &TF_Single_Form5::Sair1Click);
    bindMenuShortcut(Sair1);
    setPopupMenu(PopupMenu3);
}

void TF_Single_Form5::FormCreate() {
    platform::Application::instance().processMessages();
}

void TF_Single_Form5::FormShow() {}

void TF_Single_Form5::FormDestroy() {}

void TF_Single_Form5::FormKeyDown(platform::VirtualKey& Key, Qt::KeyboardModifiers Shift) {
    Q_UNUSED(Key);
    Q_UNUSED(Shift);
}

// Keys other than Enter pass through unchanged.
void TF_Single_Form5::FormKeyPress(QChar& Key) {
    if (Key != QChar(platform::vkReturn)) {
        return;
    }
    QWidget* focused = focusWidget();
    switch (platform::controlKind(focused)) {
        case platform::ControlKind::Other:
            // The key is cleared so that the control does not also receive Enter before the focus
            // moves on.
            Key = QChar();
            focusNextPrevChild(true);
            return;
        case platform::ControlKind::DataGrid: {
            auto* grid = qobject_cast<QTableView*>(focused);
            // The focus may be on a child of the grid rather than on the grid itself, so the
            // parent is tried when the widget with focus is not a table view. Enter is not cleared
            // here.
            moveToNextColumn(grid ? grid : qobject_cast<QTableView*>(focused->parentWidget()));
            return;
        }
        // Returning with the key untouched lets these controls insert a line or handle Enter
        // themselves.
        case platform::ControlKind::MultiLineText:
        case platform::ControlKind::ToolkitGridCells:
            return;
    }
}

void TF_Single_Form5::B_SairClick() {
    close();
}

// Emitting the signal reaches B_SairClick through the connection made in the constructor.
void TF_Single_Form5::Sair1Click() {
    // The button's click runs whatever it is bound to, enabled or not, as the platform's Click.
    emit B_Sair->clicked(false);
}

}  // namespace korva::forms
