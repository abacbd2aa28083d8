// A read from the terminal's serial barcode reader, end to end: from the moment the last byte of
// a read (its CR LF) is written to the reader's end of a socat pseudo-terminal pair until the
// label query screen shows the box (labels, status panel and history grid laid out), over a
// plant-scale database.
//
//   bench_leitor [DATABASE] [--boxes N] [--reads N]
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include "korva/data/database.h"
#include "korva/labels/consulta_etiqueta.h"
#include "korva/labels/historico_operacoes.h"
#include "korva/platform/form.h"
#include "korva/platform/panel.h"
#include "korva/serial/com_port.h"
#include "plant_bench.h"
#include "pty_pair.h"

using namespace korva::bench;
using korva::labels::TF_ConsultaEtiqueta;

namespace {

// Runs the event loop, sleeping only while nothing is pending, until the screen shows `code`.
bool waitForBox(TF_ConsultaEtiqueta& screen, const QString& code, std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    while (screen.numeroCaixa() != code || screen.txtProduto->text().isEmpty()) {
        if (Clock::now() > end) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    screen.ctrlgrdOperacao->doItemsLayout();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    Options options = parse(argc, argv);
    if (options.reads == Options{}.reads) {
        options.reads = 1000;
    }

    auto owner = openOrGenerate(options);
    owner->execute("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(1); END;");
    korva::data::TDatabase dataBase("Data_Base");
    dataBase.SetHandle(owner->handle());

    // The reader terminal, its port named in PORT.INI of the working directory.
    korva::serial::testing::PtyPair reader;
    if (!reader.start()) {
        std::fprintf(stderr, "socat could not make a pseudo-terminal pair\n");
        return 2;
    }
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    {
        QFile ini(folder.filePath(QStringLiteral("PORT.INI")));
        if (!ini.open(QIODevice::WriteOnly)) {
            return 2;
        }
        ini.write("[ComPort2]\nPort=" + QFile::encodeName(reader.portEnd()) + "\nBaudRate=115200\n");
    }
    qputenv("ClientName", "TERMINAL01");

    auto* screen = korva::platform::createForm<TF_ConsultaEtiqueta>();
    screen->show();
    QApplication::processEvents();
    if (!screen->ComPort2->Connected()) {
        std::fprintf(stderr, "the screen did not open the reader's port\n");
        return 2;
    }

    const std::vector<QString> codes = companyOneCodes(options);
    auto read = [&](const QString& code, double* millis) {
        const QByteArray line = code.toLatin1() + "\r\n";
        // Everything but the line end first, so the clock starts at the last byte.
        if (!reader.send(line.left(line.size() - 1))) {
            return false;
        }
        QCoreApplication::processEvents();
        if (!reader.send(line.right(1))) {
            return false;
        }
        const auto start = Clock::now();
        const bool shown = waitForBox(*screen, code, std::chrono::seconds(10));
        *millis = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        return shown;
    };

    double ignored = 0;
    for (int i = 0; i < 50; ++i) {
        read(codes[static_cast<std::size_t>(i)], &ignored);
    }
    const long memoryBefore = residentKiB();
    std::vector<double> millis;
    millis.reserve(codes.size());
    int missed = 0;
    for (const QString& code : codes) {
        double ms = 0;
        if (!read(code, &ms)) {
            ++missed;
            continue;
        }
        millis.push_back(ms);
    }
    const long memoryAfter = residentKiB();

    std::printf("database: %s\n", options.database.c_str());
    std::printf("reads through the serial reader: %zu shown, %d not shown\n", millis.size(), missed);
    printLatencies("last byte written to box on screen", millis, " (targets: median <= 10 ms, p99 <= 25 ms)");
    printMemory(memoryBefore, memoryAfter);
    delete screen;
    return missed == 0 ? 0 : 1;
}
