/*
 * Reruns the current test program under a fontconfig file that aliases common font families to
 * other installed fonts, so that layouts depending on those families show it. The file is written
 * to a temporary folder. The child gets FONTCONFIG_FILE, the rerun marker and the offscreen
 * platform. Its merged output and its exit code come back in FontPackageRun.
 */
#include "korva/platform/font_package.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace korva::platform::testkit {

namespace {

constexpr const char* kRerunVariable = "KORVA_FONT_PACKAGE_RERUN";

// Includes the system configuration, so all other fonts stay available, then puts a preferred
// family in front of each named one.
const char* const kGreedyPackageConfig = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <alias binding="same"><family>MS Sans Serif</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
  <alias binding="same"><family>Tahoma</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
  <alias binding="same"><family>Arial</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
  <alias binding="same"><family>Times New Roman</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
  <alias binding="same"><family>Courier New</family><prefer><family>DejaVu Serif</family></prefer></alias>
</fontconfig>
)";

}  // namespace

FontPackageRun rerunWithAnotherFontPackage(const QString& gtestFilter) {
    FontPackageRun run;
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("fonts.conf"));
    QFile file(config);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly)) {
        run.output = "cannot write the font configuration";
        return run;
    }
    file.write(kGreedyPackageConfig);
    file.close();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FONTCONFIG_FILE"), config);
    environment.insert(QString::fromLatin1(kRerunVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + gtestFilter});
    // Waits up to two minutes; a child still running after that is killed and reaped.
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
    }
    // Stays -1 when the child crashed or was killed, as it also does when the configuration could
    // not be written.
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    run.output = child.readAll();
    return run;
}

bool isRerunWithAnotherFontPackage() {
    return qEnvironmentVariableIsSet(kRerunVariable);
}

}  // namespace korva::platform::testkit
