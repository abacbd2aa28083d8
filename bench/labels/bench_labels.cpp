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
#include <random>
#include <string>
#include <vector>

#include "korva/data/database.h"
#include "korva/korvadb/demo.h"
#include "korva/korvadb/korvadb.h"
#include "korva/labels/consulta_etiqueta.h"
#include "korva/labels/historico_operacoes.h"
#include "korva/platform/form.h"
#include "korva/platform/panel.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::string database = KORVA_BENCH_LABELS_DB;
    int64_t boxes = 1000000;
    int reads = 3000;
};

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--boxes" && i + 1 < argc) {
            options.boxes = std::atoll(argv[++i]);
        } else if (arg == "--reads" && i + 1 < argc) {
            options.reads = std::atoi(argv[++i]);
        } else {
            options.database = arg;
        }
    }
    return options;
}

// Resident memory of the process, in KiB.
long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::shared_ptr<korva::engine::Connection> openOrGenerate(const Options& options) {
    namespace fs = std::filesystem;
    if (fs::exists(options.database)) {
        return korva::korvadb::openAsOwner(options.database);
    }
    std::fprintf(stderr, "generating %s with %lld boxes (once)...\n", options.database.c_str(),
                 static_cast<long long>(options.boxes));
    korva::korvadb::Credentials credentials;
    credentials.user = "OPERADOR";
    credentials.password = "bench-only-password";
    credentials.rolePassword = "bench-only-role-password";
    const auto start = Clock::now();
    auto owner = korva::korvadb::create(options.database, credentials);
    korva::korvadb::PlantOptions plant;
    plant.boxes = options.boxes;
    korva::korvadb::loadPlantData(*owner, plant);
    std::fprintf(stderr, "generated in %.0f s\n",
                 std::chrono::duration<double>(Clock::now() - start).count());
    return owner;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

}  // namespace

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

    // Company 1's boxes (every tenth box is company 2's), spread over the whole set.
    std::mt19937_64 random(7);
    std::uniform_int_distribution<int64_t> pick(1, options.boxes);
    std::vector<QString> codes;
    while (static_cast<int>(codes.size()) < options.reads) {
        const int64_t index = pick(random);
        if (index % 10 != 0) {
            codes.push_back(QString::fromStdString(korva::korvadb::plantBoxNumber(index)));
        }
    }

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
    std::printf("read to screen updated: median %.3f ms, p90 %.3f ms, p99 %.3f ms, max %.3f ms\n",
                percentile(millis, 0.5), percentile(millis, 0.9), percentile(millis, 0.99),
                percentile(millis, 1.0));
    std::printf("resident memory: %ld KiB after warm-up, %ld KiB after the reads (%+ld KiB)\n", memoryBefore,
                memoryAfter, memoryAfter - memoryBefore);
    delete screen;
    return notFound == 0 ? 0 : 1;
}
