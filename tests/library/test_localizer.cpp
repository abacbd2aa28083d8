// The translation of the toolkit's own texts: the file format, the language chosen, Qt's strings,
// and the file beside the host's executable at start-up.
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <memory>

#include "korva/library/data_module.h"
#include "korva/library/lifecycle.h"
#include "korva/library/localizer.h"
#include "library_test_support.h"

namespace korva::library::testing {
namespace {

// Tests TcxLocalizer on its own and through TDataModule_Library. Text is parsed by LoadFromText
// and a section is picked by SetLanguageIndex. SetActive then puts that language into Qt, and the
// tests check it with QCoreApplication::translate. The toolkit must be initialised before
// activation, and toolkit::finalize switches every localizer off. The fixture writes the file at
// translationFilePath, creates the module, and checks which language it activates and what it
// shows when loading fails. This sample holds ';' and '#' comments, a blank line and spaces around
// '='.
const char* const kTwoLanguages =
    "; Qt's own texts\n"
    "[Portuguese]\n"
    "QPlatformTheme/Cancel = Cancelar\n"
    "QPlatformTheme/OK=Confirmar\n"
    "\n"
    "# the plant's second language\n"
    "[Spanish]\n"
    "QPlatformTheme/Cancel=Cancelar (es)\n"
    "QLineEdit/&Copy=&Copiar\n";

// CRLF line ends and one section: a known-good starting state, and the case where every index
// gives English.
const char* const kOneLanguage =
    "[English]\r\n"
    "QPlatformTheme/Cancel=Abort it\r\n";

// Asks for Cancel in the context that Qt's button texts use, so the result follows the active
// localizer and is plain "Cancel" when none is active.
QString cancelText() {
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

// Each broken text must throw LocalizerError naming the file and the 1-based line at fault; a text
// with no section is reported without a line.
TEST(LocalizerFile, BrokenFilesAreRefusedWithTheLineAtFault) {
    struct Case {
        const char* title;
        const char* text;
        const char* message;
    };
    // Language names are compared without case, so [Spanish] then [spanish] clash. A trailing
    // backslash counts as an unknown escape, and empty or comment-only text holds no language.
    const Case cases[] = {
        {"text before the first section", "QPlatformTheme/OK=Sim\n[Portuguese]\n", "line 1: text before"},
        {"no closing bracket", "[Portuguese]\nQPlatformTheme/OK=Sim\n[Spanish\n", "line 3: a section name"},
        {"a section without a name", "; none\n[  ]\n", "line 2: a language section needs a name"},
        {"a language named twice", "[Spanish]\n[spanish]\n",
         "line 2: the language \"spanish\" is named twice"},
        {"an entry without equals", "[Portuguese]\nQPlatformTheme/OK\n", "line 2: an entry needs \"=\""},
        {"a key without a context", "[Portuguese]\nOK=Sim\n", "line 2: an entry's key is CONTEXT/TEXT"},
        {"a key without a text", "[Portuguese]\nQPlatformTheme/=Sim\n", "line 2: an entry's key"},
        {"an unknown escape", "[Portuguese]\nQPlatformTheme/OK=S\\im\n", "line 2: unknown escape"},
        {"an escape at the end", "[Portuguese]\nQPlatformTheme/OK=Sim\\\n", "line 2: unknown escape"},
        {"no language at all", "; only a comment\n\n", "holds no language"},
        {"an empty file", "", "holds no language"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.title);
        TcxLocalizer localizer;
        // Loading a good file first gives the localizer a state that the refused load must leave
        // untouched.
        localizer.LoadFromText(QString::fromUtf8(kOneLanguage), QStringLiteral("good.ini"));
        try {
            localizer.LoadFromText(QString::fromUtf8(test.text), QStringLiteral("test.ini"));
            // Reached only if the broken text loaded without throwing.
            ADD_FAILURE() << "accepted";
        } catch (const LocalizerError& error) {
            const std::string text = error.what();
            // The message names the failing load, test.ini, not the earlier good.ini.
            EXPECT_NE(text.find("Translation file \"test.ini\""), std::string::npos) << text;
            EXPECT_NE(text.find(test.message), std::string::npos) << text;
        }
        // A refused file leaves the localizer as it was.
        EXPECT_EQ(localizer.Languages(), QStringList{QStringLiteral("English")});
    }
}

TEST(LocalizerFile, EscapesAndBlanks) {
    TcxLocalizer localizer;
    localizer.LoadFromText(QStringLiteral("[Portuguese]\n"
                                          "  Ctx/a\\=b  =  two\\nlines  \n"
                                          "Ctx/path=C:\\\\Work\\tend\n"
                                          "Ctx/x/y=slash in the text\n"),
                           QStringLiteral("test.ini"));
    // Activation needs the toolkit initialised; the last test shows SetActive refused after
    // finalize.
    toolkit::initialize();
    localizer.SetActive(true);
    EXPECT_EQ(localizer.translate("Ctx", "a=b"), QStringLiteral("two\nlines"));
    EXPECT_EQ(localizer.translate("Ctx", "path"), QStringLiteral("C:\\Work\tend"));
    EXPECT_EQ(localizer.translate("Ctx", "x/y"), QStringLiteral("slash in the text"));
    // A missing key yields a null QString, and Qt then keeps its source text.
    EXPECT_EQ(localizer.translate("Ctx", "unknown"), QString());
    localizer.SetActive(false);
}

// Indexes count sections in file order. Past the end gives the last section and below zero gives
// the first: 5 on two languages gives Spanish, -1 gives Portuguese.
TEST(LocalizerFile, LanguageIndexSelectsInFileOrder) {
    struct Case {
        const char* text;
        int index;
        const char* language;
    };
    const Case cases[] = {
        {kTwoLanguages, 1, "Spanish"}, {kTwoLanguages, 0, "Portuguese"},  {kTwoLanguages, 5, "Spanish"},
        {kOneLanguage, 1, "English"},  {kTwoLanguages, -1, "Portuguese"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.index);
        TcxLocalizer localizer;
        localizer.LoadFromText(QString::fromUtf8(test.text), QStringLiteral("test.ini"));
        localizer.SetLanguageIndex(test.index);
        EXPECT_EQ(localizer.LanguageName(), QString::fromUtf8(test.language));
    }
}

TEST(LocalizerFile, TheActiveLanguageReachesQtsOwnTexts) {
    toolkit::initialize();
    TcxLocalizer localizer;
    localizer.LoadFromText(QString::fromUtf8(kTwoLanguages), QStringLiteral("test.ini"));
    localizer.SetLanguageIndex(1);
    // Loading and choosing a language alone change nothing in Qt; only SetActive installs the
    // texts.
    ASSERT_EQ(cancelText(), QStringLiteral("Cancel"));

    localizer.SetActive(true);
    EXPECT_EQ(cancelText(), QStringLiteral("Cancelar (es)"));
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Copy"), QStringLiteral("&Copiar"));
    // Spanish has no OK entry, so the source text comes through rather than Portuguese's
    // Confirmar.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("OK"));  // not in Spanish
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // A real Qt widget shows the same translation as a direct translate call.
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar (es)"));

    // Changing the language while active takes effect at once, with no second SetActive.
    localizer.SetLanguageIndex(0);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("Confirmar"));

    // The toolkit's finalisation takes every localizer out; a second one has nothing to do.
    toolkit::finalize();
    EXPECT_FALSE(localizer.Active());
    EXPECT_EQ(cancelText(), QStringLiteral("Cancel"));
    // A second finalize must do nothing; after it, activation is refused until initialize runs
    // again.
    toolkit::finalize();
    EXPECT_THROW(localizer.SetActive(true), LocalizerError);
    // Leaves the toolkit initialised for the tests that follow.
    toolkit::initialize();
}

// The file beside the test program, which stands for the host's executable.
class TranslationFileBesideTheHost : public ::testing::Test {
protected:
    // Each test starts with no file beside the executable, so nothing left by an earlier test is
    // read.
    void SetUp() override { QFile::remove(TDataModule_Library::translationFilePath()); }
    void TearDown() override {
        // The module is freed first, taking its texts out of Qt, and then the file is removed.
        module_.reset();
        QFile::remove(TDataModule_Library::translationFilePath());
    }

    void writeFile(const QByteArray& bytes) {
        QFile file(TDataModule_Library::translationFilePath());
        // A failed open records a fatal failure and returns from the helper without writing.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The module reads the translation file while it is created, so any file must be written
    // before this call.
    void createModule() {
        toolkit::initialize();
        module_.reset(TDataModule_Library::create());
    }

    // Collects the messages shown while the fixture lives; the tests expect none, or exactly one
    // per case.
    MessageLog messages_;
    std::unique_ptr<TDataModule_Library> module_;
};

// An absent file leaves the localizer off and shows no message.
TEST_F(TranslationFileBesideTheHost, MissingFileIsNotReported) {
    createModule();
    EXPECT_FALSE(module_->cxLocalizer->Active());
    EXPECT_EQ(cancelText(), QStringLiteral("Cancel"));
    EXPECT_TRUE(messages_.messages().empty());
}

// With two sections the module activates the second, Spanish.
TEST_F(TranslationFileBesideTheHost, TheSecondLanguageIsChosen) {
    writeFile(kTwoLanguages);
    createModule();
    EXPECT_TRUE(module_->cxLocalizer->Active());
    EXPECT_EQ(module_->cxLocalizer->LanguageName(), QStringLiteral("Spanish"));
    EXPECT_EQ(cancelText(), QStringLiteral("Cancelar (es)"));
    EXPECT_TRUE(messages_.messages().empty());

    // Freeing the module takes its texts out of Qt.
    module_.reset();
    EXPECT_EQ(cancelText(), QStringLiteral("Cancel"));
}

TEST_F(TranslationFileBesideTheHost, AOneLanguageFileActivatesThatLanguage) {
    // CRLF line ends are accepted, and the only section is activated.
    writeFile(kOneLanguage);
    createModule();
    EXPECT_TRUE(module_->cxLocalizer->Active());
    EXPECT_EQ(cancelText(), QStringLiteral("Abort it"));
}

// A file that cannot be loaded is shown once as an error naming its path and the problem. The
// plug-in still loads, with the localizer off and Qt's own texts.
TEST_F(TranslationFileBesideTheHost, ABrokenFileIsShownAndStartUpGoesOn) {
    struct Case {
        const char* title;
        QByteArray bytes;
        const char* message;
    };
    const Case cases[] = {
        {"a broken entry", QByteArray("[Portuguese]\nQPlatformTheme/Cancel Cancelar\n"), "line 2"},
        {"not UTF-8 text", QByteArray("[Portugu\xeas]\n"), "is not UTF-8 text"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.title);
        writeFile(test.bytes);
        // The log outlives the loop, so each case counts from the size it had before.
        const std::size_t shownBefore = messages_.messages().size();
        {
            PlantDatabase plant;
            // Loading the plug-in inside this scope makes each case read its own file at start-up
            // and unload at the end.
            LoadedPlugin plugin;
            ASSERT_TRUE(plugin.loaded());
            ASSERT_EQ(messages_.messages().size(), shownBefore + 1);
            const auto& shown = messages_.messages().back();
            EXPECT_EQ(shown.kind, platform::MessageKind::Error);
            EXPECT_NE(shown.text.indexOf(TDataModule_Library::translationFilePath()), -1);
            EXPECT_NE(shown.text.indexOf(QString::fromUtf8(test.message)), -1) << shown.text.toStdString();
            // Start-up went on: the module is there, the toolkit keeps its own texts, and the
            // session can be handed over.
            ASSERT_NE(DataModule_Library, nullptr);
            EXPECT_FALSE(DataModule_Library->cxLocalizer->Active());
            EXPECT_EQ(cancelText(), QStringLiteral("Cancel"));
            auto host = plant.login(true);
            // DBSync adopting the host's connection shows that start-up finished despite the
            // failed translation.
            plugin.DBSync(0, host->handle(), 0);
            EXPECT_TRUE(DataModule_Library->Database1().IsAdopted());
        }
    }
}

}  // namespace
}  // namespace korva::library::testing
