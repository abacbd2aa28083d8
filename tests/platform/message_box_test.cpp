// Message boxes: what the hook sees, answers given instead of showing, and real boxes answered.
#include <gtest/gtest.h>

#include "korva/platform/gtest_printers.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

#include "korva/platform/message_box.h"
#include "korva/platform/testing.h"

namespace {

using namespace korva::platform;
using korva::platform::testkit::MessageRecorder;
using korva::platform::testkit::ModalAnswerer;

// With a recorder installed and no answer queued, nothing is shown and each helper returns its
// first button's answer: mrYes for Yes and No, mrNo for No and Cancel. Each call must leave one
// record with its kind, default caption, text and buttons.
TEST(MessageBoxTest, HelpersShowTheirKindCaptionAndButtons) {
    struct Case {
        std::function<ModalResult()> show;
        MessageKind kind;
        const char* caption;
        MessageButtons buttons;
        ModalResult firstButtonAnswer;
    };
    const Case cases[] = {
        {[] { return showInformation(QStringLiteral("texto")); }, MessageKind::Information, "Informação",
         mbOk, mrOk},
        {[] { return showWarning(QStringLiteral("texto")); }, MessageKind::Warning, "Aviso", mbOk, mrOk},
        {[] { return showError(QStringLiteral("texto")); }, MessageKind::Error, "Erro", mbOk, mrOk},
        {[] { return askQuestion(QStringLiteral("texto")); }, MessageKind::Confirmation, "Confirmação",
         mbYes | mbNo, mrYes},
        {[] { return askQuestion(QStringLiteral("texto"), mbNo | mbCancel); }, MessageKind::Confirmation,
         "Confirmação", mbNo | mbCancel, mrNo},
    };
    for (const Case& c : cases) {
        // Made inside the loop, so each case starts with an empty record and its hook goes away
        // when the iteration ends.
        MessageRecorder recorder;
        EXPECT_EQ(c.show(), c.firstButtonAnswer) << c.caption;
        ASSERT_EQ(recorder.messages().size(), 1u);
        const ShownMessage& shown = recorder.messages().front();
        EXPECT_EQ(shown.kind, c.kind);
        EXPECT_EQ(shown.title, QString::fromUtf8(c.caption));
        EXPECT_EQ(shown.text, QStringLiteral("texto"));
        EXPECT_EQ(shown.buttons, c.buttons);
    }
}

// Queued answers are used first in, first out; when none is left the first button answers, so the
// third call with the default Yes and No returns mrYes. A title given explicitly replaces the
// default caption in the record.
TEST(MessageBoxTest, QueuedAnswersAreGivenInOrderAndAGivenTitleIsKept) {
    MessageRecorder recorder;
    recorder.queueAnswer(mrNo);
    recorder.queueAnswer(mrCancel);
    EXPECT_EQ(askQuestion(QStringLiteral("um"), mbYes | mbNo, QStringLiteral("Título")), mrNo);
    EXPECT_EQ(askQuestion(QStringLiteral("dois"), mbYes | mbNo | mbCancel), mrCancel);
    EXPECT_EQ(askQuestion(QStringLiteral("três")), mrYes) << "no answer left: the first button";
    ASSERT_EQ(recorder.messages().size(), 3u);
    EXPECT_EQ(recorder.messages()[0].title, QStringLiteral("Título"));
    EXPECT_EQ(recorder.messages()[2].text, QStringLiteral("três"));
}

// A recorder keeps the hook it finds and puts it back when destroyed: the inner message reaches
// only the recorder, the outer one reaches the counting hook, so the count is 1.
TEST(MessageBoxTest, RecorderGivesBackThePreviousHook) {
    int outer = 0;
    setMessageHook([&outer](const ShownMessage&) -> std::optional<ModalResult> {
        ++outer;
        return mrOk;
    });
    {
        MessageRecorder recorder;
        showInformation(QStringLiteral("inner"));
    }
    showInformation(QStringLiteral("outer"));
    EXPECT_EQ(outer, 1);
    // Clears the hook so later tests start without it.
    setMessageHook(nullptr);
}

// ShowReal makes an unanswered message open a real QMessageBox. The ModalAnswerer callback gets
// the dialog, gathers every button caption and clicks the one reading &Não, where & marks the
// mnemonic; an ASSERT inside it leaves only the callback. Captions are sorted before comparing, so
// button order does not matter.
TEST(MessageBoxTest, RealBoxShowsPortugueseButtonsAndReturnsTheOneClicked) {
    MessageRecorder recorder(MessageRecorder::WhenUnanswered::ShowReal);
    QStringList captions;
    QString text;
    ModalAnswerer answer([&captions, &text](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        text = box->text();
        QAbstractButton* no = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            captions << button->text();
            if (button->text() == QStringLiteral("&Não")) {
                no = button;
            }
        }
        ASSERT_NE(no, nullptr);
        no->click();
    });
    EXPECT_EQ(askQuestion(QStringLiteral("Deseja continuar?")), mrNo);
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(text, QStringLiteral("Deseja continuar?"));
    captions.sort();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("&Não"), QStringLiteral("&Sim")}));
    EXPECT_EQ(recorder.messages().size(), 1u) << "a box shown for real is recorded too";
}

}  // namespace
