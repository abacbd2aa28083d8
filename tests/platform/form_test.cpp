// The platform's form: modal results, closing rules, key preview and menu shortcuts.
#include <gtest/gtest.h>

#include "korva/platform/gtest_printers.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "korva/platform/application.h"
#include "korva/platform/testing.h"

namespace {

using namespace korva::platform;
using korva::platform::testkit::ModalAnswerer;
using korva::platform::testkit::QuitRequestSpy;

// A form with two edit boxes that writes down what its handlers see.
class KeyForm : public Form {
public:
    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;
    std::vector<std::string> seen;
    // Returned by onCloseQuery; while it is false, every request to close the form is refused.
    bool allowClose = true;
    CloseAction closeAction = CloseAction::Hide;
    // When the key-down preview sees this key, it sets the key to 0, and 0 means no key is
    // swallowed.
    VirtualKey swallowKeyDown = 0;
    // A null QChar here or in replaceFrom matches nothing that is typed.
    QChar swallowChar;
    QChar replaceFrom;
    QChar replaceWith;

protected:
    explicit KeyForm(QWidget* owner = nullptr) : Form(owner) {
        first = new QLineEdit(this);
        first->setObjectName(QStringLiteral("first"));
        second = new QLineEdit(this);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(first);
        layout->addWidget(second);
        // Only the first edit box gets a control-level key-down handler, so keys typed in the
        // second box reach no control handler.
        setControlKeyDown(first, [this](VirtualKey& key, Qt::KeyboardModifiers) {
            seen.push_back("control down " + std::to_string(key));
        });
    }
    void onKeyDown(VirtualKey& key, Qt::KeyboardModifiers shift) override {
        Q_UNUSED(shift);
        seen.push_back("form down " + std::to_string(key));
        if (key == swallowKeyDown) {
            // Setting the key to 0 stops it from reaching the control's handler and the character
            // preview.
            key = 0;
        }
    }
    void onKeyPress(QChar& key) override {
        seen.push_back("form press " + QString(key).toStdString());
        if (key == swallowChar) {
            // A null character swallows the keystroke, so nothing is typed into the control.
            key = QChar();
        } else if (key == replaceFrom) {
            key = replaceWith;
        }
    }
    bool onCloseQuery() override { return allowClose; }
    void onClose(CloseAction& action) override { action = closeAction; }
};

class FormTest : public ::testing::Test {
protected:
    // The free createForm template is used, so the fixture's form is never the main form.
    void SetUp() override { form = createForm<KeyForm>(); }
    void TearDown() override {
        // Deleting through the QPointer does nothing when a test has already freed the form, and
        // freeOwned then frees whatever the factory made.
        delete form.data();
        Application::instance().freeOwned();
    }
    QPointer<KeyForm> form;
};

TEST_F(FormTest, ModalResultEndsTheModalLoopWithThatResult) {
    // The answerer's callback runs while the modal loop is open, and setting a result there ends
    // the loop with that result.
    ModalAnswerer answer([this](QWidget*) { form->setModalResult(mrYes); });
    EXPECT_EQ(form->showModal(), mrYes);
    EXPECT_TRUE(answer.answered());
    // Ending the modal loop also hides the form.
    EXPECT_FALSE(form->isVisible());
}

TEST_F(FormTest, ClosingAModalFormGivesCancel) {
    ModalAnswerer answer([](QWidget* dialog) { dialog->close(); });
    EXPECT_EQ(form->showModal(), mrCancel);
    EXPECT_FALSE(answer.timedOut());
}

TEST_F(FormTest, CloseQueryThatRefusesKeepsTheModalFormOpen) {
    form->allowClose = false;
    bool stillShownAfterRefusal = false;
    ModalAnswerer answer([this, &stillShownAfterRefusal](QWidget*) {
        form->setModalResult(mrOk);
        // The first result is refused by onCloseQuery, so the form stays shown and its result
        // falls back to mrNone. The second result, after closing is allowed, ends the loop.
        stillShownAfterRefusal = form->isVisible() && form->modalResult() == mrNone;
        form->allowClose = true;
        form->setModalResult(mrNo);
    });
    EXPECT_EQ(form->showModal(), mrNo);
    EXPECT_TRUE(stillShownAfterRefusal);
}

TEST_F(FormTest, ShowingAVisibleFormModallyIsRefused) {
    form->show();
    // A form that is already visible can't also be shown modally, and the attempt throws
    // std::logic_error.
    EXPECT_THROW(form->showModal(), std::logic_error);
}

TEST_F(FormTest, ClosingTheModelessMainFormAsksToQuitAndKeepsItOnScreen) {
    // The fixture's form is freed first, and TearDown's delete of the now-empty QPointer then does
    // nothing.
    delete form.data();
    KeyForm* mainForm = nullptr;
    // This is the first form the factory makes in this test, so it becomes the main form.
    Application::instance().createForm(mainForm);
    ASSERT_EQ(Application::instance().mainForm(), mainForm);
    KeyForm* other = nullptr;
    Application::instance().createForm(other);

    QuitRequestSpy quitRequests;
    mainForm->show();
    other->show();

    other->close();
    // Processing events lets the close handling finish before visibility is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(other->isVisible());
    EXPECT_EQ(quitRequests.count(), 0) << "closing any other modeless form only hides it";

    mainForm->close();
    QCoreApplication::processEvents();
    // Closing the main form only asks the application to quit; the form stays shown until the quit
    // happens.
    EXPECT_TRUE(mainForm->isVisible());
    EXPECT_EQ(quitRequests.count(), 1);
}

TEST_F(FormTest, CloseActionsOfAModelessForm) {
    struct Case {
        CloseAction action;
        bool visibleAfter;
        bool freedAfter;
    };
    // Hide hides the form, None leaves it shown, and Free deletes it.
    for (const Case& c : {Case{CloseAction::Hide, false, false}, Case{CloseAction::None, true, false},
                          Case{CloseAction::Free, false, true}}) {
        QPointer<KeyForm> modeless = createForm<KeyForm>();
        modeless->closeAction = c.action;
        modeless->show();
        modeless->close();
        // A freed form is deleted later, so deferred deletions are flushed before the QPointer is
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(modeless.isNull(), c.freedAfter) << static_cast<int>(c.action);
        if (modeless) {
            EXPECT_EQ(modeless->isVisible(), c.visibleAfter) << static_cast<int>(c.action);
            delete modeless.data();
        }
    }
}

TEST_F(FormTest, EscapeDoesNotCloseAFormByItself) {
    testkit::showAndActivate(form);
    testkit::pressKey(form, Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(FormTest, KeyPreviewSeesKeysBeforeTheControlInThePlatformOrder) {
    form->setKeyPreview(true);
    testkit::showAndActivate(form);
    form->first->setFocus();

    testkit::pressKey(form, Qt::Key_A);
    // The order is form key-down, then the control's key-down, then the form's character preview;
    // the text shows the character still reaches the box.
    EXPECT_EQ(form->seen, (std::vector<std::string>{"form down 65", "control down 65", "form press a"}));
    EXPECT_EQ(form->first->text(), QStringLiteral("a"));

    form->seen.clear();
    testkit::pressKey(form, Qt::Key_F10);
    // F10 produces no character, so only the two key-down handlers run.
    EXPECT_EQ(form->seen, (std::vector<std::string>{"form down 121", "control down 121"}))
        << "a key that types nothing has no character preview";
}

TEST_F(FormTest, KeyPreviewCanSwallowOrReplaceWhatReachesTheControl) {
    form->setKeyPreview(true);
    form->swallowChar = QLatin1Char('x');
    form->replaceFrom = QLatin1Char('a');
    form->replaceWith = QLatin1Char('b');
    form->swallowKeyDown = 'Z';
    testkit::showAndActivate(form);
    form->first->setFocus();

    // x is swallowed as a character, a is replaced with b, q passes unchanged, and z is swallowed
    // at key-down, which leaves "bq".
    testkit::typeText(form, QStringLiteral("xaqz"));
    EXPECT_EQ(form->first->text(), QStringLiteral("bq"));
    // A key swallowed at key-down reaches neither the control's handler nor the character preview.
    EXPECT_EQ(std::count(form->seen.begin(), form->seen.end(), "control down 90"), 0);
}

TEST_F(FormTest, WithoutKeyPreviewOnlyTheControlHandlerRuns) {
    testkit::showAndActivate(form);
    form->first->setFocus();
    testkit::pressKey(form, Qt::Key_Return);
    // Without key preview, only the focused box's own handler hears Return.
    EXPECT_EQ(form->seen, (std::vector<std::string>{"control down 13"}));

    form->seen.clear();
    form->second->setFocus();
    testkit::pressKey(form, Qt::Key_Return);
    EXPECT_TRUE(form->seen.empty()) << "a control's handler hears only its own keys";
}

TEST_F(FormTest, HiddenMenuItemShortcutStillWorksInTheForm) {
    auto* menu = new QMenu(form);
    QAction* item = menu->addAction(QStringLiteral("&Não"));
    item->setShortcut(QKeySequence(Qt::Key_Escape));
    // The item is hidden and its menu is never shown, so its shortcut works only through
    // bindMenuShortcut.
    item->setVisible(false);
    int triggered = 0;
    QObject::connect(item, &QAction::triggered, form, [&triggered] { ++triggered; });
    form->bindMenuShortcut(item);
    ASSERT_TRUE(testkit::showAndActivate(form));

    testkit::pressKey(form, Qt::Key_Escape);
    EXPECT_EQ(triggered, 1);

    item->setEnabled(false);
    testkit::pressKey(form, Qt::Key_Escape);
    // The bound shortcut checks whether the item is enabled, so the count stays at 1.
    EXPECT_EQ(triggered, 1) << "a disabled item does not run";
}

}  // namespace
