// The exception translator and the accounting inconsistency report on the embedded database.
//
//   bench_errors [--rows N] [--failures N]
//
// "report to PDF" prints a report of N rows (10,000 by default; descriptions of one to four
// lines, a third longer than the grid's 250 characters) through the report's own renderer to a
// PDF file; peak memory is the process's maximum resident size at the end. "failure to box shown"
// is the time from a failure reaching the application's exception handler to the error box's
// show event (the database words the message on the way); "accounting failure to report shown"
// runs the whole accounting path on the demo set up to the report on screen.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "korva/data/database.h"
#include "korva/engine/connection.h"
#include "korva/engine/error.h"
#include "korva/errors/erro.h"
#include "korva/errors/inconsistencia_contabil.h"
#include "korva/korvadb/demo.h"
#include "korva/korvadb/korvadb.h"
#include "korva/library/data_module.h"
#include "korva/library/format_settings.h"
#include "korva/platform/application.h"

namespace {

namespace errors = korva::errors;
using Report = errors::TF_ProcessarContabilizacaoInconsistencia;

double milliseconds(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// User and system time of the process so far: on a shared machine the wall clock also counts
// the waits for a core.
double cpuMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

long peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

void report(const char* what, std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const auto at = [&samples](double fraction) {
        const auto index = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1) + 0.5);
        return samples[std::min(index, samples.size() - 1)];
    };
    std::printf("%-36s n=%-5zu median %8.3f ms   p99 %8.3f ms   max %8.3f ms\n", what, samples.size(),
                at(0.5), at(0.99), samples.back());
}

// One to four lines of the plant's wording; every third row runs past 250 characters.
std::string description(int row) {
    std::string text =
        "Conta contábil a débito 1.1.3.09 (ESTOQUE EM TRÂNSITO) está inativa no plano de contas.";
    if (row % 2 == 0) {
        text += "\nConta contábil a crédito 9.9.9.99 não cadastrada no plano de contas da empresa.";
    }
    if (row % 3 == 0) {
        text +=
            "\nValor a débito (R$ 1.234,56) difere do valor a crédito (R$ 1.000,00): diferença de R$ 234,56.";
        text += "\n\nRevise o lançamento " + std::to_string(row) + " antes de contabilizar o período.";
    }
    return text;
}

void fillWorkTable(korva::engine::Connection& owner, int rows) {
    owner.execute("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(1); END;");
    for (int row = 1; row <= rows; ++row) {
        owner.execute(
            "INSERT INTO KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO (CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, "
            "DOCUMENTO, "
            "DESCRICAO_ERRO) VALUES (1, TRUNC(SYSDATE) - :dias, :chave, :especie, :documento, :descricao)",
            {{"dias", korva::engine::Value(row % 30)},
             {"chave", korva::engine::Value(100000 + row)},
             {"especie", korva::engine::Value(row % 2 ? "NF SAÍDA" : "REQUISIÇÃO")},
             {"documento", korva::engine::Value("DOC " + std::to_string(row))},
             {"descricao", korva::engine::Value(description(row))}});
    }
}

void benchReport(const QTemporaryDir& folder, korva::engine::Connection& owner, int rows) {
    fillWorkTable(owner, rows);
    const long before = peakResidentMiB();
    QElapsedTimer timer;
    timer.start();
    Report* screen = korva::platform::createForm<Report>();
    const double opened = milliseconds(timer);

    const QString file = folder.filePath(QStringLiteral("report.pdf"));
    timer.restart();
    const double cpuBefore = cpuMilliseconds();
    int pages = 0;
    {
        QPdfWriter pdf(file);
        pages = screen->imprimirRelatorio(pdf);
    }
    const double printed = milliseconds(timer);
    const double printedCpu = cpuMilliseconds() - cpuBefore;
    std::printf("report of %d rows: screen opened (query read, grid filled) %.0f ms\n", rows, opened);
    std::printf(
        "report to PDF: %d rows, %d pages, %.1f MB in %.0f ms (%.0f ms of CPU); peak resident %ld MiB (%ld "
        "MiB "
        "before)\n",
        rows, pages, static_cast<double>(QFileInfo(file).size()) / 1e6, printed, printedCpu,
        peakResidentMiB(), before);
    delete screen;
    owner.execute("DELETE FROM KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO");
}

// Times from the failure's delivery to the show event of the window `isShown` picks; the window
// is closed right away by `close`.
std::vector<double> timeToShow(const std::function<bool(QObject*)>& isShown, int times,
                               const std::function<void()>& deliver, const std::function<void()>& close) {
    std::vector<double> samples;
    QElapsedTimer timer;
    struct Watch : QObject {
        std::function<bool(QObject*)> isShown;
        std::function<void()> onShow;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Show && isShown(watched)) {
                onShow();
            }
            return false;
        }
    } watch;
    watch.isShown = isShown;
    watch.onShow = [&] {
        samples.push_back(milliseconds(timer));
        QTimer::singleShot(0, close);
    };
    qApp->installEventFilter(&watch);
    for (int i = 0; i < times; ++i) {
        timer.start();
        deliver();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    qApp->removeEventFilter(&watch);
    return samples;
}

}  // namespace

int main(int argc, char** argv) {
    int rows = 10000;
    int failures = 300;
    const char* usage = "usage: bench_errors [--rows N] [--failures N]\n"
                        "  the error box shown N failures in a row, the accounting report on screen, and\n"
                        "  a report of --rows rows printed to PDF (default 10000)\n";
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if ((option == "--rows" || option == "--failures") && i + 1 < argc) {
            (option == "--rows" ? rows : failures) = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "bench_errors: unknown option %s\n%s", option.c_str(), usage);
            return 2;
        }
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);

    QTemporaryDir folder;
    korva::korvadb::Credentials credentials;
    credentials.user = "BENCH";
    credentials.password = "bench-login-password";
    credentials.rolePassword = "BENCHROLEPASSWORD0123456789AB";
    auto owner =
        korva::korvadb::create(folder.filePath(QStringLiteral("plant.db")).toStdString(), credentials);
    korva::korvadb::loadDemoData(*owner);
    korva::data::TDatabase dataBase(korva::library::kDatabaseName);
    dataBase.SetHandle(owner->handle());
    korva::library::applyLibraryFormats();
    errors::criarF_Erro(korva::platform::Application::instance());
    errors::instalarTradutor();
    auto& app = korva::platform::Application::instance();

    const korva::engine::Error failure(1, "unique constraint (KORVA_PCP.PK_LOTE_ENTRADA) violated");
    report("failure to box shown",
           timeToShow([](QObject* shown) { return shown == errors::F_Erro; }, failures,
                      [&] { app.handleException(failure); }, [] { errors::F_Erro->SpeedButton1Click(); }));

    const std::runtime_error accounting("ORA-20100: CTB_ONLINE - lançamentos inconsistentes");
    report("accounting failure to report shown",
           timeToShow([](QObject* shown) { return qobject_cast<Report*>(shown); }, 30,
                      [&] { app.handleException(accounting); },
                      [] {
                          if (auto* screen = errors::F_ProcessarContabilizacaoInconsistencia.data()) {
                              screen->B_SairClick();
                          }
                      }));

    benchReport(folder, *owner, rows);

    app.removeExceptionHandler();
    errors::liberarF_Erro();
    return 0;
}
