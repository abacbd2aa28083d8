/*
 * Answers message boxes through a replaceable hook and real modal dialogs from a polling timer.
 * Sends keys to the focused widget. Swallows quit events with an application event filter. Each
 * helper winds itself down: the recorder puts back the previous hook, and the answerer's timer
 * stops once its dialog is gone or its time runs out.
 */
#include "korva/platform/testing.h"

#include <QApplication>
#include <QTest>

namespace korva::platform::testkit {

namespace {

// The order of preference for an unanswered box: the first of these that the box shows gives the
// answer.
constexpr MessageButton kPreferredAnswers[] = {mbOk,    mbYes, mbRetry,  mbIgnore,
                                               mbAbort, mbNo,  mbCancel, mbClose};

ModalResult resultOf(MessageButton button) {
    switch (button) {
        case mbOk:
            return mrOk;
        case mbYes:
            return mrYes;
        case mbRetry:
            return mrRetry;
        case mbIgnore:
            return mrIgnore;
        case mbAbort:
            return mrAbort;
        case mbNo:
            return mrNo;
        case mbCancel:
            return mrCancel;
        case mbClose:
            return mrClose;
    }
    // Reached only for a value outside the switch's cases.
    return mrCancel;
}

constexpr int kPollMs = 10;

}  // namespace

// Saves the hook in place so the destructor can put it back, which means recorders must end in the
// reverse order of their creation.
MessageRecorder::MessageRecorder(WhenUnanswered whenUnanswered)
    : previous_(messageHook()), whenUnanswered_(whenUnanswered) {
    setMessageHook([this](const ShownMessage& message) -> std::optional<ModalResult> {
        messages_.push_back(message);
        if (!answers_.empty()) {
            const ModalResult answer = answers_.front();
            answers_.pop_front();
            return answer;
        }
        if (whenUnanswered_ == WhenUnanswered::ShowReal) {
            return std::nullopt;
        }
        for (MessageButton button : kPreferredAnswers) {
            if (message.buttons.testFlag(button)) {
                return resultOf(button);
            }
        }
        // A box showing none of the listed buttons is answered Cancel.
        return mrCancel;
    });
}

MessageRecorder::~MessageRecorder() {
    setMessageHook(previous_);
}

// A modal that is already up at construction is kept in before_ and is never taken as the dialog
// to answer.
ModalAnswerer::ModalAnswerer(Answer answer, int timeoutMs)
    : answer_(std::move(answer)), before_(QApplication::activeModalWidget()), remainingMs_(timeoutMs) {
    connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::poll);
    timer_.start(kPollMs);
}

void ModalAnswerer::poll() {
    // Counted on every tick, answered or not: a timeoutMs of 5000 allows 500 ticks of 10 ms in
    // all, including the wait for the answered dialog to close.
    remainingMs_ -= kPollMs;
    if (!answered_) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != before_ && modal->isVisible()) {
            dialog_ = modal;
            activate(modal);
            answered_ = true;
            answer_(modal);
            return;
        }
    } else if (!dialog_ || !dialog_->isVisible()) {
        timer_.stop();  // answered and gone
        return;
    }
    if (remainingMs_ <= 0) {
        timer_.stop();
        timedOut_ = true;
        if (dialog_ && dialog_->isVisible()) {
            dialog_->hide();  // the answer did not close it: end its modal loop anyway
        }
    }
}

bool showAndActivate(QWidget* window) {
    window->show();
    return activate(window);
}

bool activate(QWidget* window) {
    window->activateWindow();
    window->raise();
    // Gives up after 2000 ms and returns false when the window never became active.
    return QTest::qWaitForWindowActive(window, 2000);
}

void pressKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(target, key, modifiers);
}

void typeText(QWidget* window, const QString& text) {
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClicks(target, text);
}

QuitRequestSpy::QuitRequestSpy() {
    qApp->installEventFilter(this);
}

// Runs while the filter is still installed, so the pending quit events are counted and dropped by
// eventFilter.
QuitRequestSpy::~QuitRequestSpy() {
    // Requests still waiting in the queue must not end the test's event loops either.
    QCoreApplication::sendPostedEvents(qApp, QEvent::Quit);
}

bool QuitRequestSpy::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::Quit) {
        ++count_;
        // Returning true consumes the event, so it never reaches the application.
        return true;
    }
    return false;
}

}  // namespace korva::platform::testkit
