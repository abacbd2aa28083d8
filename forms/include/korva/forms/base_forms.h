#pragma once
// The base forms of the system's screens.
//
// TF_Global_Form5 is the root: the window and the white toolbar strip at its top.
// TF_Single_Form5 adds the exit button B_Sair, Esc through PopupMenu3/Sair1, and the keyboard
// preview that makes Enter move to the next control.
//
// A screen replaces a handler by declaring its own of the same name (they are virtual); a
// replacement that wants the base steps calls them explicitly, e.g. TF_Single_Form5::FormCreate().
// Screens put their controls into clientArea(), the area under the toolbar.
#include <QChar>

#include "korva/platform/form.h"
#include "korva/platform/keys.h"

class QAction;
class QFrame;
class QMenu;
class QToolBar;
class QToolButton;

namespace korva::platform {
class Panel;
}

namespace korva::forms {

class TF_Global_Form5 : public platform::Form {
    Q_OBJECT

public:
    platform::Panel* Panel_ToolBar = nullptr;
    QFrame* Bevel_Panel = nullptr;
    platform::Panel* Panel_TopToolBar = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QWidget* Panel_Separator_1 = nullptr;

    QWidget* clientArea() const { return clientArea_; }

protected:
    explicit TF_Global_Form5(QWidget* owner = nullptr);

private:
    QWidget* clientArea_ = nullptr;
};

class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT

public:
    QToolButton* B_Sair = nullptr;
    QMenu* PopupMenu3 = nullptr;
    QAction* Sair1 = nullptr;

    // Lets the toolkit process the events already waiting.
    virtual void FormCreate();
    virtual void FormShow();
    virtual void FormDestroy();
    // Enter moves to the next control; in a data grid it moves the selected column instead; a
    // multi-line box and the toolkit grid's cells receive it themselves.
    virtual void FormKeyPress(QChar& Key);
    // No key-down handling of its own; screens that need it replace this handler.
    virtual void FormKeyDown(platform::VirtualKey& Key, Qt::KeyboardModifiers Shift);
    // Closes the form (a modal form returns mrCancel).
    virtual void B_SairClick();
    // Clicks B_Sair, so a screen's replacement of B_SairClick runs.
    virtual void Sair1Click();

protected:
    explicit TF_Single_Form5(QWidget* owner = nullptr);

    void onCreate() override { FormCreate(); }
    void onShow() override { FormShow(); }
    void onDestroy() override { FormDestroy(); }
    void onKeyPress(QChar& key) override { FormKeyPress(key); }
    void onKeyDown(platform::VirtualKey& key, Qt::KeyboardModifiers shift) override {
        FormKeyDown(key, shift);
    }
};

}  // namespace korva::forms
