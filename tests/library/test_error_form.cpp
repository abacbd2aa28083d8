// The error form in the library's life: made at start-up, the exception handler from DBSync on,
// freed by LibExit; and the host's way of showing it.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "korva/errors/demo_falhas.h"
#include "korva/errors/erro.h"
#include "korva/korvadb/demo.h"
#include "korva/library/lifecycle.h"
#include "korva/platform/application.h"
#include "library_test_support.h"

namespace korva::library::testing {
namespace {

// The error form exists, hidden, right after load. Exceptions go to the platform's default display
// until DBSync installs the handler, and to the error box after that. Once LibExit has run, they
// are shown nowhere.
TEST(ErrorForm, MadeHiddenAtStartUpHandlerFromDBSyncFreedByLibExit) {
    PlantDatabase plant;
    MessageLog messages;
    LoadedPlugin plugin;
    ASSERT_TRUE(plugin.loaded());
    ASSERT_NE(errors::F_Erro, nullptr);
    EXPECT_FALSE(errors::F_Erro->isVisible());
    EXPECT_EQ(errors::F_Erro->windowTitle(), QStringLiteral("Mensagem"));
    EXPECT_EQ(platform::Application::instance().mainForm(), nullptr) << "not made through the form factory";

    // resolve looks the name up through the plug-in's handle and gives null when it is absent,
    // which the next line checks before any call.
    const auto provoke = reinterpret_cast<KorvaDemoProvocarFalha>(plugin.resolve(kKorvaDemoProvocarFalha));
    ASSERT_NE(provoke, nullptr) << "found through the plug-in's handle, though it is no export";

    // Before the handover: the platform's default display.
    provoke(KORVA_DEMO_FALHA_COMUM);
    EXPECT_TRUE(messages.errorBoxes().empty());
    // One entry in the default display and no error box yet.
    ASSERT_EQ(messages.messages().size(), 1u) << messages.texts();

    auto host = plant.login(true, 1);
    plugin.DBSync(0, host->handle(), 0);
    EXPECT_TRUE(platform::Application::instance().hasExceptionHandler());
    provoke(KORVA_DEMO_FALHA_COMUM);
    // After DBSync the same failure is shown in the error box, with the user text and the database
    // code separated.
    ASSERT_EQ(messages.errorBoxes().size(), 1u) << messages.texts();
    EXPECT_EQ(messages.errorBoxes()[0].text, QStringLiteral("Divisão por zero."));
    EXPECT_TRUE(messages.errorBoxes()[0].technical.startsWith(QStringLiteral("ORA-01476")));
    // The default display still holds only the failure from before the handover.
    EXPECT_EQ(messages.messages().size(), 1u) << "nothing more in the default display";

    plugin.LibExit();
    EXPECT_EQ(errors::F_Erro, nullptr);
    EXPECT_FALSE(platform::Application::instance().hasExceptionHandler());
    provoke(KORVA_DEMO_FALHA_COMUM);  // after LibExit: nothing at all
    EXPECT_EQ(messages.errorBoxes().size(), 1u);
    EXPECT_EQ(messages.messages().size(), 1u);
}

// Runs the real host on the demo data with the failure demo, saving screenshots into a temporary
// folder. Standard output must name the shown error and the report's 76 rows. Four files must be
// written.
TEST(ErrorForm, TheHostShowsBothFailuresAndPrintsTheReport) {
    PlantDatabase plant;
    korvadb::loadDemoData(plant.owner());
    QTemporaryDir out;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the host's windows run without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess host;
    host.setProcessEnvironment(environment);
    host.start(QString::fromUtf8(KORVA_HOST_FILE),
               {QStringLiteral("--database"), QString::fromStdString(plant.file()),
                QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--demo-failures"),
                QStringLiteral("--screenshots"), out.path()});
    // Allows up to two minutes for the whole demo run.
    ASSERT_TRUE(host.waitForFinished(120000));
    const std::string said = host.readAllStandardOutput().toStdString();
    EXPECT_EQ(host.exitCode(), 0) << said << host.readAllStandardError().toStdString();
    EXPECT_NE(said.find("error box: Divisão por zero."), std::string::npos) << said;
    EXPECT_NE(said.find("accounting report: 76 rows, footer Total:76"), std::string::npos) << said;
    for (const char* file : {"erro.png", "inconsistencias.png", "inconsistencias.pdf", "failures.txt"}) {
        EXPECT_TRUE(QFile::exists(QDir(out.path()).filePath(QString::fromLatin1(file)))) << file;
    }
    QFile pdf(QDir(out.path()).filePath(QStringLiteral("inconsistencias.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // A PDF file starts with the bytes %PDF, so the first five bytes show the report was written
    // as one.
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
}

}  // namespace
}  // namespace korva::library::testing
