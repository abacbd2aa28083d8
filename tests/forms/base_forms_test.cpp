// The base forms, driven on a small screen derived from TF_Single_Form5.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "korva/forms/base_forms.h"
#include "korva/platform/application.h"
#include "korva/platform/controls.h"
#include "korva/platform/gtest_printers.h"
#include "korva/platform/panel.h"
#include "korva/platform/testing.h"

namespace {

using namespace korva;
using forms::TF_Global_Form5;
using forms::TF_Single_Form5;
using platform::testkit::ModalAnswerer;
namespace testkit = platform::testkit;

// A screen as the system's screens are made: its own controls, and replacements for some
// handlers of the base form.
class TF_Teste : public TF_Single_Form5 {
public:
    // The controls are created in this order and added to the layout in the same order, which is
    // the order the Enter tests expect focus to follow.
    QLineEdit* edtPrimeiro = nullptr;
    QLineEdit* edtSegundo = nullptr;
    QPlainTextEdit* memObservacao = nullptr;
    QTableView* grdDados = nullptr;
    QTableView* grdToolkit = nullptr;
    QLineEdit* edtUltimo = nullptr;
    QStandardItemModel modelo{3, 3};

    // sairClicks counts every call to the exit handler, failing ones included. closeOnSair and
    // failOnSair steer the replacement handler.
    int sairClicks = 0;
    bool closeOnSair = true;
    bool failOnSair = false;
    bool sawWaitingEventAtCreate = false;
    // Static, so a queued call made before any form exists can set it.
    static inline bool waitingEventRan = false;
    std::vector<platform::VirtualKey> keysDown;

    // The count is raised before the throw, so failing calls are counted too. The screen closes
    // only through the base handler.
    void B_SairClick() override {
        ++sairClicks;
        if (failOnSair) {
            throw std::runtime_error("Falha ao sair");
        }
        if (closeOnSair) {
            TF_Single_Form5::B_SairClick();
        }
    }
    // The base creation runs first; then the snapshot records whether the queued call had already
    // run.
    void FormCreate() override {
        TF_Single_Form5::FormCreate();
        sawWaitingEventAtCreate = waitingEventRan;
    }
    // The base handler runs first, then the key is recorded; F10 clicks B_Sair, one of the ways
    // out used by the modal test.
    void FormKeyDown(platform::VirtualKey& Key, Qt::KeyboardModifiers Shift) override {
        TF_Single_Form5::FormKeyDown(Key, Shift);
        keysDown.push_back(Key);
        if (Key == platform::vkF10) {
            B_Sair->click();
        }
    }

protected:
    // The constructor is protected; tests build the screen through platform::createForm.
    explicit TF_Teste(QWidget* owner = nullptr) : TF_Single_Form5(owner) {
        setWindowTitle(QStringLiteral("Teste"));
        edtPrimeiro = new QLineEdit(clientArea());
        edtPrimeiro->setObjectName(QStringLiteral("edtPrimeiro"));
        edtSegundo = new QLineEdit(clientArea());
        edtSegundo->setObjectName(QStringLiteral("edtSegundo"));
        memObservacao = new QPlainTextEdit(clientArea());
        memObservacao->setObjectName(QStringLiteral("memObservacao"));
        grdDados = new QTableView(clientArea());
        grdDados->setObjectName(QStringLiteral("grdDados"));
        grdDados->setModel(&modelo);
        grdToolkit = new QTableView(clientArea());
        grdToolkit->setObjectName(QStringLiteral("grdToolkit"));
        grdToolkit->setModel(&modelo);
        // grdToolkit shares the model with grdDados but is marked as a toolkit grid, so Enter
        // stays in its cells instead of moving columns.
        platform::markAsToolkitGrid(grdToolkit);
        edtUltimo = new QLineEdit(clientArea());
        edtUltimo->setObjectName(QStringLiteral("edtUltimo"));
        auto* layout = new QVBoxLayout(clientArea());
        for (QWidget* control : std::initializer_list<QWidget*>{edtPrimeiro, edtSegundo, memObservacao,
                                                                grdDados, grdToolkit, edtUltimo}) {
            layout->addWidget(control);
        }
        // The window is sized so all six controls fit in the vertical layout.
        resize(500, 600);
    }
};

class SingleFormTest : public ::testing::Test {
protected:
    // Any exception handler is removed before and after each test, so a handler installed by one
    // test does not reach the next.
    void SetUp() override {
        platform::Application::instance().removeExceptionHandler();
        form = platform::createForm<TF_Teste>();
    }
    void TearDown() override {
        delete form.data();
        platform::Application::instance().removeExceptionHandler();
    }
    // Asserts that the control really has the focus, so a failed activation stops the test instead
    // of giving misleading key results.
    void showAndFocus(QWidget* control) {
        ASSERT_TRUE(testkit::showAndActivate(form));
        control->setFocus();
        ASSERT_EQ(form->focusWidget(), control);
    }
    QPointer<TF_Teste> form;
};

TEST_F(SingleFormTest, ToolbarAndExitButtonReadAsDesigned) {
    auto* sair = form->findChild<QToolButton*>(QStringLiteral("B_Sair"));
    ASSERT_EQ(sair, form->B_Sair);
    EXPECT_EQ(sair->text(), QStringLiteral("&Sair"));
    EXPECT_EQ(sair->toolTip(), QStringLiteral("Fechar a tela"));
    EXPECT_TRUE(sair->font().bold());
    EXPECT_EQ(sair->palette().color(QPalette::ButtonText), QColor(0, 0, 128));
    EXPECT_FALSE(sair->icon().isNull());
    EXPECT_EQ(sair->parentWidget(), form->ToolBar1);
    EXPECT_EQ(sair->focusPolicy(), Qt::NoFocus) << "a speed button never takes the focus";

    auto* strip = form->findChild<platform::Panel*>(QStringLiteral("Panel_ToolBar"));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->height(), 37);
    EXPECT_EQ(strip->color(), QColor(Qt::white));
    EXPECT_NE(form->findChild<QToolBar*>(QStringLiteral("ToolBar1")), nullptr);

    ASSERT_EQ(form->PopupMenu3->actions().size(), 1);
    EXPECT_EQ(form->Sair1->text(), QStringLiteral("&Sair"));
    EXPECT_EQ(form->Sair1->shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(form->palette().color(QPalette::WindowText), QColor(Qt::black));
}

TEST_F(SingleFormTest, EscRunsTheScreensReplacementOfTheExitHandler) {
    form->closeOnSair = false;  // the replacement keeps the screen open
    ASSERT_TRUE(testkit::showAndActivate(form));
    form->edtPrimeiro->setFocus();
    // A single Esc calls the replacement exactly once, and the screen stays open because
    // closeOnSair is false.
    testkit::pressKey(form, Qt::Key_Escape);
    EXPECT_EQ(form->sairClicks, 1);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(SingleFormTest, EveryWayOutOfAModalScreenGivesCancel) {
    struct Way {
        const char* name;
        std::function<void(TF_Teste*)> leave;
        int sairClicks;
    };
    const Way ways[] = {
        {"Esc", [](TF_Teste* f) { testkit::pressKey(f, Qt::Key_Escape); }, 1},
        {"click on B_Sair", [](TF_Teste* f) { QTest::mouseClick(f->B_Sair, Qt::LeftButton); }, 1},
        {"Alt+S", [](TF_Teste* f) { testkit::pressKey(f, Qt::Key_S, Qt::AltModifier); }, 1},
        {"F10 in the screen's own key handler", [](TF_Teste* f) { testkit::pressKey(f, Qt::Key_F10); }, 1},
        {"window closed", [](TF_Teste* f) { f->close(); }, 0},
    };
    for (const Way& way : ways) {
        // Each way gets a fresh screen. The answerer focuses edtPrimeiro and then leaves. Closing
        // the window gives mrCancel without calling the exit handler, so zero clicks.
        QPointer<TF_Teste> screen = platform::createForm<TF_Teste>();
        ModalAnswerer answer(
            [&way, screen](QWidget*) {
                screen->edtPrimeiro->setFocus();
                way.leave(screen);
            },
            3000);
        EXPECT_EQ(screen->showModal(), platform::mrCancel) << way.name;
        EXPECT_FALSE(answer.timedOut()) << way.name << " left the screen open";
        EXPECT_EQ(screen->sairClicks, way.sairClicks) << way.name;
        delete screen.data();
    }
}

TEST_F(SingleFormTest, EnterInAnEditBoxMovesToTheNextControlAndTypesNothing) {
    showAndFocus(form->edtPrimeiro);
    form->edtPrimeiro->setText(QStringLiteral("abc"));
    // The spy counts returnPressed; zero shows the key was consumed before reaching the edit box.
    QSignalSpy returnPressed(form->edtPrimeiro, &QLineEdit::returnPressed);

    testkit::pressKey(form, Qt::Key_Return);
    EXPECT_EQ(form->focusWidget(), form->edtSegundo);
    EXPECT_EQ(form->edtPrimeiro->text(), QStringLiteral("abc"));
    EXPECT_EQ(returnPressed.count(), 0) << "the Enter key must not reach the edit box";

    // The keypad Enter moves on from edtSegundo to memObservacao.
    testkit::pressKey(form, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(form->focusWidget(), form->memObservacao) << "the keypad's Enter moves on as well";
}

TEST_F(SingleFormTest, EnterWithNothingFocusedFocusesTheFirstControl) {
    ASSERT_TRUE(testkit::showAndActivate(form));
    if (QWidget* focused = form->focusWidget()) {
        focused->clearFocus();
    }
    testkit::pressKey(form, Qt::Key_Return);
    EXPECT_EQ(form->focusWidget(), form->edtPrimeiro);
}

TEST_F(SingleFormTest, EnterInADataGridMovesTheSelectedColumnRightAndWraps) {
    struct Case {
        int from;
        int to;
    };
    showAndFocus(form->grdDados);
    // In the 3-column model, column 2 wraps to column 0; the row stays 1 throughout.
    for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{2, 0}}) {
        form->grdDados->setCurrentIndex(form->modelo.index(1, c.from));
        testkit::pressKey(form, Qt::Key_Return);
        EXPECT_EQ(form->grdDados->currentIndex(), form->modelo.index(1, c.to)) << "from column " << c.from;
        EXPECT_EQ(form->focusWidget(), form->grdDados) << "the focus stays in the grid";
    }
}

TEST_F(SingleFormTest, EnterInADataGridSkipsHiddenColumns) {
    // With column 2 hidden, column 1 is the last visible column, so Enter wraps from 1 to 0.
    form->grdDados->setColumnHidden(2, true);
    showAndFocus(form->grdDados);
    form->grdDados->setCurrentIndex(form->modelo.index(0, 1));
    testkit::pressKey(form, Qt::Key_Return);
    EXPECT_EQ(form->grdDados->currentIndex(), form->modelo.index(0, 0)) << "the last visible column wraps";
}

TEST_F(SingleFormTest, EnterInAMultiLineBoxStartsANewLine) {
    showAndFocus(form->memObservacao);
    // In a multi-line box Enter inserts a newline instead of moving on, and the focus stays in the
    // box.
    testkit::typeText(form, QStringLiteral("linha 1"));
    testkit::pressKey(form, Qt::Key_Return);
    testkit::typeText(form, QStringLiteral("linha 2"));
    EXPECT_EQ(form->memObservacao->toPlainText(), QStringLiteral("linha 1\nlinha 2"));
    EXPECT_EQ(form->focusWidget(), form->memObservacao);
}

TEST_F(SingleFormTest, EnterInTheToolkitGridStaysInItsCells) {
    showAndFocus(form->grdToolkit);
    form->grdToolkit->setCurrentIndex(form->modelo.index(0, 1));
    testkit::pressKey(form, Qt::Key_Return);
    EXPECT_EQ(form->focusWidget(), form->grdToolkit);
    // Neither the focus nor the current cell changes.
    EXPECT_EQ(form->grdToolkit->currentIndex(), form->modelo.index(0, 1));
}

TEST_F(SingleFormTest, OtherKeysPassUnchanged) {
    showAndFocus(form->edtPrimeiro);
    testkit::typeText(form, QStringLiteral("12 ab"));
    testkit::pressKey(form, Qt::Key_Tab);
    EXPECT_EQ(form->edtPrimeiro->text(), QStringLiteral("12 ab"));
    EXPECT_EQ(form->focusWidget(), form->edtSegundo);
    // The first recorded key is '1', the first typed character: the override saw the keys while
    // the text reached the edit box unchanged.
    EXPECT_EQ(form->keysDown.front(), platform::VirtualKey('1'));
}

TEST_F(SingleFormTest, CreationLetsTheWaitingEventsRunFirst) {
    // The flag is reset and a queued call is posted before creation. The new form must see the
    // flag set in FormCreate, so creation ran the pending events first.
    TF_Teste::waitingEventRan = false;
    QMetaObject::invokeMethod(
        qApp, [] { TF_Teste::waitingEventRan = true; }, Qt::QueuedConnection);
    QPointer<TF_Teste> fresh = platform::createForm<TF_Teste>();
    EXPECT_TRUE(fresh->sawWaitingEventAtCreate);
    delete fresh.data();
}

TEST_F(SingleFormTest, FailureInTheExitHandlerReachesTheExceptionHandlerAndTheScreenStays) {
    std::vector<std::string> handled;
    // The handler records each what(). Esc and the click each raise "Falha ao sair", both reach
    // it, and the screen stays visible.
    platform::Application::instance().setExceptionHandler(
        [&handled](const std::exception& failure) { handled.emplace_back(failure.what()); });
    form->failOnSair = true;
    ASSERT_TRUE(testkit::showAndActivate(form));
    testkit::pressKey(form, Qt::Key_Escape);
    QTest::mouseClick(form->B_Sair, Qt::LeftButton);
    EXPECT_EQ(handled, (std::vector<std::string>{"Falha ao sair", "Falha ao sair"}));
    EXPECT_TRUE(form->isVisible());
}

// Inherits the base constructors with protected access, so instances are made through createForm.
class TF_Global : public TF_Global_Form5 {
protected:
    using TF_Global_Form5::TF_Global_Form5;
};

TEST(GlobalFormTest, RootFormIsAFixedWindowWithTheToolbarStripAndNoExit) {
    QPointer<TF_Global> form = platform::createForm<TF_Global>();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("<Inserir um Título>"));
    EXPECT_EQ(form->size(), QSize(398, 210));
    // Equal minimum and maximum sizes make the window fixed.
    EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "fixed border";
    EXPECT_EQ(form->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(form->findChild<QToolButton*>(QStringLiteral("B_Sair")), nullptr);
    EXPECT_NE(form->findChild<QWidget*>(QStringLiteral("Panel_Separator_1")), nullptr);
    // With no key preview and no B_Sair, Esc has nothing to run, and the form stays visible.
    EXPECT_FALSE(form->keyPreview());

    ASSERT_TRUE(testkit::showAndActivate(form));
    testkit::pressKey(form, Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible()) << "the root form has no Esc";
    delete form.data();
}

TEST(GlobalFormTest, SingleFormIsSizeable) {
    QPointer<TF_Teste> form = platform::createForm<TF_Teste>();
    // The resize takes effect in full. The window has a minimize button hint but no maximize
    // button hint.
    form->resize(700, 500);
    EXPECT_EQ(form->size(), QSize(700, 500));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    delete form.data();
}

}  // namespace
