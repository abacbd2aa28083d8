#pragma once
// The loud alert of the production floor: a borderless box with a message in large dark-red
// letters, an optional headline, up to three answer buttons and the error sound on every showing.
//
// One instance is shared behind F_ImpressaoEtiquetasMensagem. A screen that finds the reference
// empty creates the alert with itself as owner, and on its own destruction frees it (and the
// reference empties) only when it is that owner. The reference empties by itself whenever the
// alert is freed, so it never names a freed form.
#include <QPointer>

#include "korva/platform/form.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;

namespace korva::platform {
class Panel;
class SoundPlayer;
}  // namespace korva::platform

namespace korva::forms {

class TF_ImpressaoEtiquetasMensagem : public platform::Form {
    Q_OBJECT

public:
    platform::Panel* Panel1 = nullptr;    // its caption is the message
    QLabel* Label1 = nullptr;             // the headline
    QPushButton* SpeedButton1 = nullptr;  // "&OK"
    QPushButton* SpeedButton2 = nullptr;  // "&Sim"
    QPushButton* SpeedButton3 = nullptr;  // "&Não"
    platform::SoundPlayer* PlayerErro = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* No2 = nullptr;  // hidden item: Esc answers Não even when that button is hidden

    // The answer of the last button pressed: 6 Sim, 7 Não, 1 OK.
    int resultado = 0;

    // Plays the error sound once, or beeps when its file is missing; never fails.
    void SomErro();

    virtual void FormCreate();
    virtual void FormShow();
    virtual void SpeedButton2Click();  // Sim
    virtual void SpeedButton3Click();  // Não (also Esc)
    virtual void BitBtn1Click();       // OK

protected:
    explicit TF_ImpressaoEtiquetasMensagem(QWidget* owner = nullptr);

    void onCreate() override { FormCreate(); }
    void onShow() override { FormShow(); }
    void showEvent(QShowEvent* event) override;

private:
    void takeFocusAway();
};

extern QPointer<TF_ImpressaoEtiquetasMensagem> F_ImpressaoEtiquetasMensagem;

}  // namespace korva::forms
