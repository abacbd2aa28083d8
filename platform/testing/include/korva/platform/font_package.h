#pragma once
// Font tests: run this test program again in a process that sees an extra font package of the
// kind that made layouts differ from machine to machine. Such a package aliases the families the
// screens name (Times New Roman, Arial, ...) to fonts of its own; here they go to the widest font
// at hand, so that any layout that still depends on the aliases shows it.
#include <QByteArray>
#include <QString>

namespace korva::platform::testkit {

struct FontPackageRun {
    int exitCode = -1;
    QByteArray output;
};

// Runs this program with `--gtest_filter=gtestFilter` under the extra font package.
FontPackageRun rerunWithAnotherFontPackage(const QString& gtestFilter);

// Whether this process is such a rerun (a test that reruns others skips itself there).
bool isRerunWithAnotherFontPackage();

}  // namespace korva::platform::testkit
