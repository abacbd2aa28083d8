// main() of the library tests: a QApplication on the offscreen platform, as the host creates one
// before it loads the plug-in, and settings folders of the test's own so that no workstation
// setting or keyring takes part.
//
// Two modes serve tests that need a process of their own:
//   --print-terminal-name              prints NomeTerminal() and exits
//   --load-plugin-without-application  loads the plug-in and calls its exports with no
//                                      QApplication, as a host that breaks the order would
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QTemporaryDir>
#include <cstring>
#include <iostream>

#include "korva/etiqueta/exports.h"
#include "korva/library/session_utilities.h"

namespace {

int printTerminalName() {
    std::cout << korva::library::NomeTerminal().toStdString() << std::endl;
    return 0;
}

int loadPluginWithoutApplication() {
    QLibrary plugin(QString::fromUtf8(KORVA_PLUGIN_FILE));
    if (!plugin.load()) {
        return 2;
    }
    reinterpret_cast<KorvaDBSync>(plugin.resolve("DBSync"))(0, 1, 0);
    reinterpret_cast<KorvaLibExit>(plugin.resolve("LibExit"))();
    plugin.unload();
    std::cout << "returned" << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--print-terminal-name") == 0) {
        return printTerminalName();
    }
    if (argc == 2 && std::strcmp(argv[1], "--load-plugin-without-application") == 0) {
        return loadPluginWithoutApplication();
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", QDir(home.path()).filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("KORVA_KEYRING", "off");
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
