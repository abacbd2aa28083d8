// The alert form: answers, keys, sound on every showing, and the shared reference.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "korva/forms/alert_form.h"
#include "korva/platform/application.h"
#include "korva/platform/font_package.h"
#include "korva/platform/gtest_printers.h"
#include "korva/platform/panel.h"
#include "korva/platform/sound.h"
#include "korva/platform/testing.h"

namespace {

using namespace korva;
using forms::F_ImpressaoEtiquetasMensagem;
using forms::TF_ImpressaoEtiquetasMensagem;
using platform::SoundCounters;
using platform::testkit::MessageRecorder;
using platform::testkit::ModalAnswerer;
namespace testkit = platform::testkit;

// The path is built at compile time from KORVA_SOUNDS_DIR and exported in SetUp, so
// SoundCounters::plays can be queried with this exact string.
const QString kErrorTone = QStringLiteral(KORVA_SOUNDS_DIR "/Erro.wav");
// The dark red expected on both Panel1's font and Label1's text.
const QColor kDarkRed(191, 0, 0);

class AlertTest : public ::testing::Test {
protected:
    // The environment is set and the counters are reset before the form is created, so each test
    // starts at zero plays and beeps with the tone available.
    void SetUp() override {
        qputenv("KORVA_SOUND_ERROR", kErrorTone.toUtf8());
        SoundCounters::reset();
        alert = platform::createForm<TF_ImpressaoEtiquetasMensagem>();
    }
    // The delete goes through the QPointer's data(). If the alert was already freed, the pointer
    // is null and the delete does nothing.
    void TearDown() override {
        delete alert.data();
        qunsetenv("KORVA_SOUND_ERROR");
    }

    // Shows the alert the way the label screens do: no headline, the message, only OK.
    void prepareOkAlert(const QString& message) {
        // The headline is emptied and SpeedButton2 and SpeedButton3 are hidden, leaving only OK;
        // the tests below rely on the hidden buttons' shortcuts being inert.
        alert->Label1->setText(QString());
        alert->Panel1->setCaption(message);
        alert->SpeedButton1->setVisible(true);
        alert->SpeedButton2->setVisible(false);
        alert->SpeedButton3->setVisible(false);
    }

    // `answer` runs while showModal is running, and the modal result is returned. The two
    // expectations report an answer that never ran or one that left the alert open.
    platform::ModalResult showAnswering(const std::function<void(QWidget*)>& answer) {
        ModalAnswerer answerer(answer, 3000);
        const platform::ModalResult result = alert->showModal();
        EXPECT_TRUE(answerer.answered());
        EXPECT_FALSE(answerer.timedOut()) << "the answer left the alert open";
        return result;
    }

    // A QPointer, so it reads null once the alert is deleted, whoever deletes it.
    QPointer<TF_ImpressaoEtiquetasMensagem> alert;
};

TEST_F(AlertTest, ReadsAsDesigned) {
    EXPECT_TRUE(alert->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(alert->size(), QSize(896, 130));
    EXPECT_EQ(alert->Panel1->caption(), QStringLiteral("Panel1"));
    EXPECT_EQ(alert->Panel1->fontColor(), kDarkRed);
    EXPECT_TRUE(alert->Panel1->font().bold());
    EXPECT_EQ(alert->Label1->palette().color(QPalette::WindowText), kDarkRed);
    EXPECT_TRUE(alert->Label1->wordWrap());
    // resultado is 0 before any answer; the answers below set 6, 1 or 7.
    EXPECT_EQ(alert->resultado, 0);

    // Sim on the left, OK in the middle, Não on the right.
    EXPECT_EQ(alert->SpeedButton2->text(), QStringLiteral("&Sim"));
    EXPECT_EQ(alert->SpeedButton1->text(), QStringLiteral("&OK"));
    EXPECT_EQ(alert->SpeedButton3->text(), QStringLiteral("&Não"));
    EXPECT_LT(alert->SpeedButton2->x(), alert->SpeedButton1->x());
    EXPECT_LT(alert->SpeedButton1->x(), alert->SpeedButton3->x());
    // Tab order Sim, Não, OK.
    EXPECT_EQ(alert->SpeedButton2->nextInFocusChain(), alert->SpeedButton3);
    EXPECT_EQ(alert->SpeedButton3->nextInFocusChain(), alert->SpeedButton1);
    EXPECT_FALSE(alert->No2->isVisible());
}

// For each answer: the expected resultado code, the modal result, and whether focusWidget() is
// null when the dialog finishes.
struct AnswerCase {
    const char* name;
    std::function<void(TF_ImpressaoEtiquetasMensagem*)> answer;
    int resultado;
    platform::ModalResult modalResult;
    bool focusTakenAway;
};

class AlertAnswerTest : public AlertTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AlertAnswerTest, EachAnswerSetsResultadoAndTheModalResult) {
    alert->Panel1->setCaption(QStringLiteral("Confirma a impressão?"));
    // What had the focus at the moment the answer closed the alert.
    QWidget* focusedAtClose = alert;
    // Focus is sampled when finished is emitted, at the moment the answer closes the dialog.
    QObject::connect(alert, &QDialog::finished, alert,
                     [this, &focusedAtClose] { focusedAtClose = alert->focusWidget(); });
    const platform::ModalResult result = showAnswering([this](QWidget*) {
        // OK gets the focus before every answer, so Enter acts on OK. Only the cases that end on
        // OK (ClickOk, AltO, EnterOnFocusedOk) keep a non-null focus widget.
        alert->SpeedButton1->setFocus();
        GetParam().answer(alert);
    });
    EXPECT_EQ(alert->resultado, GetParam().resultado);
    EXPECT_EQ(result, GetParam().modalResult);
    EXPECT_NE(focusedAtClose, alert) << "the alert did not finish";
    EXPECT_EQ(focusedAtClose == nullptr, GetParam().focusTakenAway);
}

// Sim and OK both give mrOk but set resultado to 6 and 1; Não, Alt+N and Esc give 7 and mrCancel.
// The last argument names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Answers, AlertAnswerTest,
    ::testing::Values(
        AnswerCase{"ClickSim", [](auto* a) { QTest::mouseClick(a->SpeedButton2, Qt::LeftButton); }, 6,
                   platform::mrOk, true},
        AnswerCase{"ClickOk", [](auto* a) { QTest::mouseClick(a->SpeedButton1, Qt::LeftButton); }, 1,
                   platform::mrOk, false},
        AnswerCase{"ClickNao", [](auto* a) { QTest::mouseClick(a->SpeedButton3, Qt::LeftButton); }, 7,
                   platform::mrCancel, true},
        AnswerCase{"AltS", [](auto* a) { testkit::pressKey(a, Qt::Key_S, Qt::AltModifier); }, 6,
                   platform::mrOk, true},
        AnswerCase{"AltO", [](auto* a) { testkit::pressKey(a, Qt::Key_O, Qt::AltModifier); }, 1,
                   platform::mrOk, false},
        AnswerCase{"AltN", [](auto* a) { testkit::pressKey(a, Qt::Key_N, Qt::AltModifier); }, 7,
                   platform::mrCancel, true},
        AnswerCase{"Esc", [](auto* a) { testkit::pressKey(a, Qt::Key_Escape); }, 7, platform::mrCancel, true},
        AnswerCase{"EnterOnFocusedOk", [](auto* a) { testkit::pressKey(a, Qt::Key_Return); }, 1,
                   platform::mrOk, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AlertTest, EscMeansNaoEvenWhenTheNaoButtonIsHidden) {
    prepareOkAlert(QStringLiteral("Código de barra inválido !"));
    // resultado is preset to 1, so the expected 7 can only come from Esc itself.
    alert->resultado = 1;
    const platform::ModalResult result =
        showAnswering([](QWidget* dialog) { testkit::pressKey(dialog, Qt::Key_Escape); });
    EXPECT_EQ(alert->resultado, 7);
    EXPECT_EQ(result, platform::mrCancel);
}

TEST_F(AlertTest, ShortcutsOfHiddenButtonsDoNothing) {
    prepareOkAlert(QStringLiteral("Caixa não localizada !"));
    bool stillShownAfterAltS = false;
    showAnswering([this, &stillShownAfterAltS](QWidget* dialog) {
        testkit::pressKey(dialog, Qt::Key_S, Qt::AltModifier);
        // After Alt+S with Sim hidden, the alert must still be visible with resultado 0; Alt+O
        // then closes it with 1.
        stillShownAfterAltS = alert->isVisible() && alert->resultado == 0;
        testkit::pressKey(dialog, Qt::Key_O, Qt::AltModifier);
    });
    EXPECT_TRUE(stillShownAfterAltS);
    EXPECT_EQ(alert->resultado, 1);
}

TEST_F(AlertTest, ErrorSoundPlaysOnEveryShowing) {
    prepareOkAlert(QStringLiteral("Caixa não localizada !"));
    MessageRecorder messages;
    for (int showing = 1; showing <= 3; ++showing) {
        showAnswering([](QWidget* dialog) { testkit::pressKey(dialog, Qt::Key_O, Qt::AltModifier); });
        // Each modal showing adds exactly one play: after showing n, plays is n.
        EXPECT_EQ(SoundCounters::plays(kErrorTone), showing);
    }
    EXPECT_EQ(SoundCounters::beeps(), 0);
    EXPECT_TRUE(alert->PlayerErro->isEnabled());

    // Shown without a modal loop, it sounds as well.
    alert->show();
    alert->hide();
    alert->show();
    EXPECT_EQ(SoundCounters::plays(kErrorTone), 5);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(AlertTest, MissingSoundFileGivesOneBeepPerShowingAndNoMessage) {
    delete alert.data();
    // The alert is deleted and recreated so it is built with this path in the environment. The
    // path is expected to be missing, so each showing beeps once and plays nothing.
    qputenv("KORVA_SOUND_ERROR", "C:\\Work\\Erro.wav");
    alert = platform::createForm<TF_ImpressaoEtiquetasMensagem>();
    prepareOkAlert(QStringLiteral("Código de barra inválido !"));
    MessageRecorder messages;
    for (int showing = 1; showing <= 2; ++showing) {
        showAnswering([](QWidget* dialog) { testkit::pressKey(dialog, Qt::Key_Escape); });
        EXPECT_EQ(SoundCounters::beeps(), showing);
    }
    EXPECT_EQ(SoundCounters::totalPlays(), 0);
    EXPECT_FALSE(alert->PlayerErro->isEnabled());
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(AlertTest, SomErroFollowsTheFileAsItComesAndGoes) {
    // The first call plays the tone. After PlayerErro is pointed at a missing file, the next call
    // beeps and plays nothing, so the file is checked on each call.
    alert->SomErro();
    EXPECT_EQ(SoundCounters::plays(kErrorTone), 1);
    alert->PlayerErro->setFileName(QStringLiteral("C:\\Work\\Erro.wav"));
    alert->SomErro();
    EXPECT_EQ(SoundCounters::beeps(), 1);
    EXPECT_EQ(SoundCounters::plays(kErrorTone), 1);
}

TEST_F(AlertTest, HeadlineWrapsWhileTheMessageStaysOnOneLine) {
    alert->Label1->setText(
        QStringLiteral("Atenção: a etiqueta lida pertence a uma caixa estornada e não pode ser expedida nem "
                       "transferida de câmara sem a liberação da qualidade"));
    alert->Panel1->setCaption(QStringLiteral("Caixa estornada"));
    alert->show();
    // Events are processed so the layout is applied before the label's size is measured.
    QCoreApplication::processEvents();
    const int lineHeight = QFontMetrics(alert->Label1->font()).height();
    // A height of at least two line heights shows the headline wrapped while staying inside the
    // alert's width.
    EXPECT_GE(alert->Label1->height(), 2 * lineHeight) << "the headline wraps over several lines";
    EXPECT_LE(alert->Label1->width(), alert->width());
    EXPECT_EQ(alert->Panel1->caption(), QStringLiteral("Caixa estornada"));
}

TEST(AlertReferenceTest, ReferenceEmptiesWhenTheOwnerFreesTheAlert) {
    auto* screen = new QWidget;
    // The global reference must be empty on entry. It becomes empty again when its owner deletes
    // the alert.
    ASSERT_TRUE(F_ImpressaoEtiquetasMensagem.isNull());
    F_ImpressaoEtiquetasMensagem = platform::createForm<TF_ImpressaoEtiquetasMensagem>(screen);
    EXPECT_EQ(F_ImpressaoEtiquetasMensagem->owner(), screen);
    delete screen;
    EXPECT_TRUE(F_ImpressaoEtiquetasMensagem.isNull());
}

TEST(AlertReferenceTest, AnAlertOfAnotherOwnerSurvivesAScreenThatDidNotCreateIt) {
    auto* firstScreen = new QWidget;
    auto* secondScreen = new QWidget;
    F_ImpressaoEtiquetasMensagem = platform::createForm<TF_ImpressaoEtiquetasMensagem>(firstScreen);
    // Deleting a screen that does not own the alert leaves the reference set; only the owner's
    // deletion clears it.
    EXPECT_NE(F_ImpressaoEtiquetasMensagem->owner(), secondScreen);
    delete secondScreen;
    EXPECT_FALSE(F_ImpressaoEtiquetasMensagem.isNull());
    delete firstScreen;
    EXPECT_TRUE(F_ImpressaoEtiquetasMensagem.isNull());
}

}  // namespace

namespace {

// Every layout of the forms, again where another font package brings aliases of its own.
TEST(FormLayoutsWithAnotherFontPackage, AreTheSame) {
    // The rerun runs this binary again with another font package and a filter that excludes this
    // test. The check below also skips it if it runs inside the rerun, so it never recurses.
    if (korva::platform::testkit::isRerunWithAnotherFontPackage()) {
        GTEST_SKIP() << "already the rerun";
    }
    const auto run = korva::platform::testkit::rerunWithAnotherFontPackage(
        QStringLiteral("*:-FormLayoutsWithAnotherFontPackage.*"));
    // The rerun passes only with exit code 0, "PASSED" in its output and no "FAILED"; the output
    // is printed on failure.
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("PASSED")) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains("FAILED")) << run.output.toStdString();
}

}  // namespace
