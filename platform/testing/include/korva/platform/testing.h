#pragma once
// Helpers for widget tests: watch and answer message boxes, answer real modal dialogs from a
// timer while the test is blocked in their modal loop, press keys the way a person does, and
// catch the quit requests a main form posts.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <vector>

#include "korva/platform/form.h"
#include "korva/platform/message_box.h"

namespace korva::platform::testkit {

// Records every message box while it lives. Each box takes the next queued answer; without one
// it takes its first button (OK, Yes, Retry, Ignore, Abort, No, Cancel, Close in that order of
// preference), or, when asked, the real box is shown.
class MessageRecorder {
public:
    enum class WhenUnanswered { FirstButton, ShowReal };

    explicit MessageRecorder(WhenUnanswered whenUnanswered = WhenUnanswered::FirstButton);
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    void queueAnswer(ModalResult answer) { answers_.push_back(answer); }
    const std::vector<ShownMessage>& messages() const { return messages_; }
    void clear() { messages_.clear(); }

private:
    MessageHook previous_;
    WhenUnanswered whenUnanswered_;
    std::deque<ModalResult> answers_;
    std::vector<ShownMessage> messages_;
};

// Waits for the next modal dialog (one that was not already up when it was made), makes it the
// active window and runs `answer` on it from a timer. A dialog the answer leaves open is hidden
// when the time is up, so the test does not hang; timedOut() then tells.
class ModalAnswerer : public QObject {
    Q_OBJECT

public:
    using Answer = std::function<void(QWidget* dialog)>;

    explicit ModalAnswerer(Answer answer, int timeoutMs = 5000);

    bool answered() const { return answered_; }
    bool timedOut() const { return timedOut_; }
    QWidget* dialog() const { return dialog_; }

private:
    void poll();

    Answer answer_;
    QPointer<QWidget> before_;
    QPointer<QWidget> dialog_;
    QTimer timer_;
    int remainingMs_;
    bool answered_ = false;
    bool timedOut_ = false;
};

// Shows a window and waits until it is the active window (keyboard shortcuts need that).
bool showAndActivate(QWidget* window);
// Makes an already visible window active.
bool activate(QWidget* window);

// Presses (and releases) a key in a window: the key goes to its focused control, or to the
// window itself when nothing has the focus, as the keyboard delivers it.
void pressKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void typeText(QWidget* window, const QString& text);

// Counts the quit requests posted to the application and keeps them from ending the test's
// event loops.
class QuitRequestSpy : public QObject {
    Q_OBJECT

public:
    QuitRequestSpy();
    ~QuitRequestSpy() override;
    int count() const { return count_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int count_ = 0;
};

}  // namespace korva::platform::testkit
