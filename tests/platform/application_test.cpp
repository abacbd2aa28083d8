// The library's application object: main-form rule, form factory, exception hook and guard.
#include <gtest/gtest.h>

#include "korva/platform/gtest_printers.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <stdexcept>
#include <string>
#include <vector>

#include "korva/platform/application.h"
#include "korva/platform/testing.h"

namespace {

using korva::platform::Application;
using korva::platform::Form;
using korva::platform::testkit::MessageRecorder;

// What the handlers of the forms below saw.
struct Journal {
    // Each handler appends one entry, so a test can check both the order and the number of handler
    // calls.
    std::vector<std::string> events;
    bool referenceSetInCreate = false;
    // This is counted in the destructor rather than in onDestroy, so it also counts forms whose
    // creation handler failed.
    int destroyed = 0;
};
// This global outlives each test and is reset in SetUp.
Journal journal;

class ProbeForm : public Form {
public:
    static inline ProbeForm* reference = nullptr;
    static inline QPointer<ProbeForm> guardedReference;
    // When this is set, onCreate throws after recording its event, so the factory's failure path
    // can be tested.
    static inline bool failCreate = false;

protected:
    using Form::Form;
    void onCreate() override {
        // Records whether the reference passed to the factory already pointed at this form when
        // the creation handler ran.
        journal.referenceSetInCreate = (reference == this) || (guardedReference == this);
        journal.events.push_back("create " + className());
        if (failCreate) {
            throw std::runtime_error("creation failed");
        }
    }
    void onDestroy() override { journal.events.push_back("destroy " + className()); }
    // The name is taken from a virtual call, so DerivedProbe's entries show which dynamic type the
    // handlers ran on.
    virtual std::string className() const { return "ProbeForm"; }

public:
    ~ProbeForm() override { ++journal.destroyed; }
};

// Overrides reached from the creation and destruction handlers show that they run on the
// whole object, not on a half-built or half-destroyed one.
class DerivedProbe : public ProbeForm {
protected:
    using ProbeForm::ProbeForm;
    std::string className() const override { return "DerivedProbe"; }
};

class ApplicationTest : public ::testing::Test {
protected:
    // The statics of ProbeForm and the exception handler persist between tests, so each one is
    // cleared before a test starts.
    void SetUp() override {
        journal = Journal{};
        ProbeForm::reference = nullptr;
        ProbeForm::guardedReference = nullptr;
        ProbeForm::failCreate = false;
        Application::instance().removeExceptionHandler();
    }
    void TearDown() override {
        // Frees the forms made by the factory so that the next test starts with no main form,
        // which the first test asserts.
        Application::instance().freeOwned();
        Application::instance().removeExceptionHandler();
    }
};

TEST_F(ApplicationTest, FirstFormFromTheFactoryBecomesMainFormUntilDestroyed) {
    Application& app = Application::instance();
    ASSERT_EQ(app.mainForm(), nullptr);

    ProbeForm* first = nullptr;
    ProbeForm* second = nullptr;
    // Only the first form made through Application::createForm becomes the main form; the second
    // one is made but not promoted.
    app.createForm(first);
    app.createForm(second);
    EXPECT_EQ(app.mainForm(), first);

    // Deleting the main form clears it, and second is still not promoted. Only a form made through
    // the factory afterwards becomes the main form.
    delete first;
    EXPECT_EQ(app.mainForm(), nullptr) << "a destroyed main form must not stay the main form";

    ProbeForm* third = nullptr;
    app.createForm(third);
    EXPECT_EQ(app.mainForm(), third) << "the next form after the main form is gone becomes main";
    EXPECT_NE(app.mainForm(), second);
}

TEST_F(ApplicationTest, FormsMadeDirectlyNeverBecomeMainForm) {
    // The free createForm template makes a form outside the application's main-form rule. The
    // QPointer is deleted through data() because the test owns the form.
    QPointer<ProbeForm> direct = korva::platform::createForm<ProbeForm>();
    EXPECT_EQ(Application::instance().mainForm(), nullptr);
    delete direct.data();
}

TEST_F(ApplicationTest, FactorySetsTheReferenceBeforeTheCreationHandlerRuns) {
    Application::instance().createForm(ProbeForm::reference);
    EXPECT_TRUE(journal.referenceSetInCreate);
    ASSERT_NE(ProbeForm::reference, nullptr);

    journal.referenceSetInCreate = false;
    // The factory takes a raw pointer or a QPointer as its reference, and both are filled in
    // before onCreate runs.
    Application::instance().createForm(ProbeForm::guardedReference);
    EXPECT_TRUE(journal.referenceSetInCreate);
    EXPECT_NE(ProbeForm::guardedReference, nullptr);
}

TEST_F(ApplicationTest, FailingCreationHandlerEmptiesTheReferenceFreesTheFormAndReachesTheCaller) {
    ProbeForm::failCreate = true;
    EXPECT_THROW(Application::instance().createForm(ProbeForm::reference), std::runtime_error);
    EXPECT_EQ(ProbeForm::reference, nullptr);
    // The form is freed exactly once when onCreate throws, and the exception still reaches the
    // caller.
    EXPECT_EQ(journal.destroyed, 1);
    EXPECT_EQ(Application::instance().mainForm(), nullptr);
    // The destruction handler belongs to forms whose creation completed.
    EXPECT_EQ(journal.events, (std::vector<std::string>{"create ProbeForm"}));
}

TEST_F(ApplicationTest, CreationAndDestructionHandlersSeeTheMostDerivedForm) {
    DerivedProbe* form = korva::platform::createForm<DerivedProbe>();
    delete form;
    EXPECT_EQ(journal.events, (std::vector<std::string>{"create DerivedProbe", "destroy DerivedProbe"}));
}

TEST_F(ApplicationTest, OwnerFreesItsFormsAndTheirDestructionHandlersRun) {
    // The owner widget is the parent of the form, so deleting the owner deletes the form and runs
    // its destruction handler.
    auto* owner = new QWidget;
    korva::platform::createForm<ProbeForm>(owner);
    delete owner;
    EXPECT_EQ(journal.destroyed, 1);
    EXPECT_EQ(journal.events.back(), "destroy ProbeForm");
}

TEST_F(ApplicationTest, FreeOwnedFreesWhatTheFactoryMadeAndSkipsWhatIsAlreadyGone) {
    ProbeForm* a = nullptr;
    ProbeForm* b = nullptr;
    Application::instance().createForm(a);
    Application::instance().createForm(b);
    delete a;
    // a has already been deleted, so freeOwned must skip it. The count of 2 is a's deletion plus b
    // freed here.
    Application::instance().freeOwned();
    EXPECT_EQ(journal.destroyed, 2);
}

TEST_F(ApplicationTest, ApplicationWindowIsCreatedOnceAndStaysHidden) {
    QWidget* window = Application::instance().createWindow();
    ASSERT_NE(window, nullptr);
    // A second call returns the same widget rather than making a new one.
    EXPECT_EQ(Application::instance().createWindow(), window);
    EXPECT_EQ(Application::instance().window(), window);
    EXPECT_TRUE(window->isWindow());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ApplicationTest, ProcessMessagesRunsWhatIsWaiting) {
    bool ran = false;
    // The lambda is queued and so stays in the event queue until processMessages handles it.
    QMetaObject::invokeMethod(
        qApp, [&ran] { ran = true; }, Qt::QueuedConnection);
    Application::instance().processMessages();
    EXPECT_TRUE(ran);
}

// ---- exception hook and guard ----------------------------------------------------------------

struct GuardCase {
    // Used as the suffix of each instantiated test's name by the name generator below.
    const char* name;
    std::function<void()> failure;
    // False for failures that are expected to produce neither a handler call nor a message.
    bool reachesHandler;
    // The text the handler or the default message is expected to carry.
    const char* text;
};

class GuardTest : public ApplicationTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(GuardTest, DeliversFailuresToTheHandler) {
    std::vector<std::string> handled;
    Application::instance().setExceptionHandler(
        [&handled](const std::exception& failure) { handled.emplace_back(failure.what()); });
    // The recorder catches any default message display, so the test can prove that an installed
    // handler suppresses it.
    MessageRecorder recorder;

    korva::platform::guard(GetParam().failure);

    if (GetParam().reachesHandler) {
        EXPECT_EQ(handled, std::vector<std::string>{GetParam().text});
    } else {
        EXPECT_TRUE(handled.empty());
    }
    EXPECT_TRUE(recorder.messages().empty()) << "an installed handler replaces the default display";
}

TEST_P(GuardTest, WithoutHandlerShowsTheDefaultDisplay) {
    MessageRecorder recorder;
    korva::platform::guard(GetParam().failure);
    if (!GetParam().reachesHandler) {
        // A silent abort or a callable that doesn't fail must show nothing, even with no handler
        // installed.
        EXPECT_TRUE(recorder.messages().empty());
        return;
    }
    ASSERT_EQ(recorder.messages().size(), 1u);
    const auto& shown = recorder.messages().front();
    EXPECT_EQ(shown.kind, korva::platform::MessageKind::Error);
    EXPECT_EQ(shown.text, QString::fromUtf8(GetParam().text));
    // The default display is one error message with only an OK button, and its text is the
    // failure's what().
    EXPECT_EQ(shown.buttons, korva::platform::MessageButtons(korva::platform::mbOk));
}

// An exception that is not derived from std::exception is reported with a fixed text, while
// SilentAbort ends the callable with no report at all.
INSTANTIATE_TEST_SUITE_P(
    Failures, GuardTest,
    ::testing::Values(GuardCase{"RuntimeError",
                                [] { throw std::runtime_error("ORA-00942: tabela não existe"); }, true,
                                "ORA-00942: tabela não existe"},
                      GuardCase{"LogicError", [] { throw std::logic_error("bad state"); }, true, "bad state"},
                      GuardCase{"NotAStdException", [] { throw 42; }, true, "Falha desconhecida."},
                      GuardCase{"SilentAbort", [] { throw korva::platform::SilentAbort(); }, false, ""},
                      GuardCase{"NoFailure", [] {}, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ApplicationTest, FailingHandlerFallsBackToTheDefaultDisplayWithItsOwnFailure) {
    Application::instance().setExceptionHandler(
        [](const std::exception&) { throw std::runtime_error("translator lost its connection"); });
    MessageRecorder recorder;
    korva::platform::guard([] { throw std::runtime_error("original"); });
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.messages().front().text, QStringLiteral("translator lost its connection"));
}

TEST_F(ApplicationTest, RemovedHandlerGivesBackTheDefaultDisplay) {
    int handled = 0;
    Application::instance().setExceptionHandler([&handled](const std::exception&) { ++handled; });
    Application::instance().removeExceptionHandler();
    // After removal, hasExceptionHandler is false and the removed handler is never called again.
    EXPECT_FALSE(Application::instance().hasExceptionHandler());
    MessageRecorder recorder;
    korva::platform::guard([] { throw std::runtime_error("after removal"); });
    EXPECT_EQ(handled, 0);
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.messages().front().text, QStringLiteral("after removal"));
}

class ClickTarget : public QObject {
public:
    int clicks = 0;
    // Counts the click before throwing, so the test can see that the member handler ran even
    // though it failed.
    void onClick() {
        ++clicks;
        throw std::runtime_error("handler of a member");
    }
};

TEST_F(ApplicationTest, FailuresOfSignalHandlersNeverLeaveTheEventLoop) {
    std::vector<std::string> handled;
    Application::instance().setExceptionHandler(
        [&handled](const std::exception& failure) { handled.emplace_back(failure.what()); });

    QPushButton button(QStringLiteral("Go"));
    ClickTarget target;
    // clicked(bool) reaches handlers that take the argument and handlers that do not.
    korva::platform::connectGuarded(&button, &QPushButton::clicked, &button, [](bool checked) {
        throw std::runtime_error(checked ? "checked" : "lambda");
    });
    korva::platform::connectGuarded(&button, &QPushButton::clicked, &target, &ClickTarget::onClick);
    button.show();
    // Both guarded handlers throw, and each failure reaches the installed handler in connection
    // order, without leaving the event loop.
    QTest::mouseClick(&button, Qt::LeftButton);

    EXPECT_EQ(target.clicks, 1);
    EXPECT_EQ(handled, (std::vector<std::string>{"lambda", "handler of a member"}));
}

}  // namespace
