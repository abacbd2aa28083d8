// A label read on the label query screen over a plant-scale database: how long from handing a
// typed code to the read handling until every label, the history grid and the status panel show
// the box, and how much memory the open screen holds as reads go on.
#include <unistd.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "korva/data/database.h"
#include "korva/korvadb/demo.h"
#include "korva/korvadb/korvadb.h"
#include "korva/labels/consulta_etiqueta.h"
#include "korva/labels/historico_operacoes.h"
#include "korva/platform/form.h"
#include "korva/platform/panel.h"
#include "plant_bench.h"

using namespace korva::bench;

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qputenv("KORVA_SOUND_OK", KORVA_SOUNDS_DIR "/Ok.wav");
    QApplication application(argc, argv);
    const Options options = parse(argc, argv);

    auto owner = openOrGenerate(options);
    owner->execute("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(1); END;");
    korva::data::TDatabase dataBase("Data_Base");
    dataBase.SetHandle(owner->handle());

    auto* screen = korva::platform::createForm<korva::labels::TF_ConsultaEtiqueta>();
    screen->show();
    QApplication::processEvents();

    const std::vector<QString> codes = companyOneCodes(options);

    auto read = [&](const QString& code) {
        screen->edtCodBar->setText(code);
        screen->edtCodBarExit();
        screen->ctrlgrdOperacao->doItemsLayout();
    };
    // Warm-up: the statements are prepared once per connection.
    for (int i = 0; i < 50; ++i) {
        read(codes[static_cast<std::size_t>(i)]);
    }
    QApplication::processEvents();
    const long memoryBefore = residentKiB();

    std::vector<double> millis;
    millis.reserve(codes.size());
    int notFound = 0;
    int64_t historyRows = 0;
    for (const QString& code : codes) {
        const auto start = Clock::now();
        read(code);
        millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (screen->txtProduto->text().isEmpty() || !screen->pnlStatus->isVisible()) {
            ++notFound;
        }
        historyRows += screen->ctrlgrdOperacao->modelo()->rowCount();
        QApplication::processEvents();
    }
    const long memoryAfter = residentKiB();

    std::printf("database: %s\n", options.database.c_str());
    std::printf("reads: %zu (boxes not shown: %d), history rows per box: %.2f\n", millis.size(), notFound,
                static_cast<double>(historyRows) / static_cast<double>(millis.size()));
    printLatencies("read to screen updated", millis);
    printMemory(memoryBefore, memoryAfter);
    delete screen;
    return notFound == 0 ? 0 : 1;
}
