// The four lookup dialogs over a query of 1,000,000 rows (see CMakeLists.txt for the command line).
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "korva/data/database.h"
#include "korva/engine/connection.h"
#include "korva/lookup/grade_consulta.h"
#include "korva/lookup/pesquisa_global.h"
#include "korva/lookup/pesquisa_global2.h"
#include "korva/lookup/pesquisa_global5.h"
#include "korva/lookup/pesquisa_global5_report.h"
#include "korva/platform/form.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace korva;
using namespace korva::lookup;

// CPU time of the process: on a shared, loaded machine the wall-clock figure includes the waits for a
// core, this one does not.
double cpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // Seconds and nanoseconds in one ms figure, so the difference of two calls is the CPU ms spent
    // between them.
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

double ms(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    // The second statm field is resident pages, scaled to KiB by the page size; if the file cannot
    // be read, the result is 0.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // Upper median on a sorted copy, index size/2; 0 when there are no values, so report still
    // prints.
    return values.empty() ? 0 : values[values.size() / 2];
}

// ITEM: ID 1 to 1,000,000, NOME 'ITEM <id>', GRUPO, ATIVO 1 for odd ids. Made from a cross join of
// ten digits six times, in one statement of the engine's own dialect.
std::shared_ptr<engine::Connection> openOrGenerate(const std::string& file) {
    // Existence is checked before open, and only that decides; an existing file is returned
    // without checking that ITEM is in it.
    const bool exists = std::filesystem::exists(file);
    auto connection = engine::Connection::open(file);
    if (exists) {
        return connection;
    }
    std::fprintf(stderr, "generating %s (once)...\n", file.c_str());
    const auto start = Clock::now();
    connection->execute("CREATE TABLE DIGITO (D NUMBER)");
    for (int d = 0; d < 10; ++d) {
        connection->execute("INSERT INTO DIGITO VALUES (" + std::to_string(d) + ")");
    }
    connection->execute("CREATE TABLE ITEM (ID NUMBER, NOME VARCHAR2(60), GRUPO VARCHAR2(20), ATIVO NUMBER)");
    // Six copies of DIGITO give 10^6 combinations whose digits A to G spell N−1, so N covers 1 to
    // 1,000,000 once each; e.g. A=9, B=9, the rest 0 gives N=100. GRUPO takes N mod 100 and ATIVO
    // N mod 2.
    connection->execute(
        "INSERT INTO ITEM (ID, NOME, GRUPO, ATIVO) "
        "SELECT N, 'ITEM ' || TO_CHAR(N), 'GRUPO ' || TO_CHAR(MOD(N, 100)), MOD(N, 2) FROM ("
        "SELECT 1 + A.D + 10 * B.D + 100 * C.D + 1000 * E.D + 10000 * F.D + 100000 * G.D N "
        "FROM DIGITO A, DIGITO B, DIGITO C, DIGITO E, DIGITO F, DIGITO G)");
    std::fprintf(stderr, "generated in %.0f s\n", ms(start) / 1000);
    return connection;
}

// One wall and one CPU figure per run for showing and for searching, plus resident memory before
// the first run and at three points of the last run.
struct Figures {
    std::vector<double> shown;
    std::vector<double> shownCpu;
    std::vector<double> search;
    std::vector<double> searchCpu;
    long emptyKiB = 0;
    long openKiB = 0;
    long searchKiB = 0;
    long endKiB = 0;
};

// Runs `abrir` (which shows the dialog modally); `agir` runs once the modal loop has started.
void whileShown(const std::function<void()>& abrir, const std::function<void()>& agir) {
    // The zero-delay timer only fires once abrir has entered the dialog's modal loop, so agir runs
    // inside it. agir must close the dialog, or abrir keeps waiting.
    QTimer::singleShot(0, agir);
    abrir();
}

void scrollToEnd(TGradeConsulta* grade) {
    auto* modelo = grade->model();
    // Fetches until the model has nothing left, so every row is loaded before scrolling;
    // processEvents then lets the view paint the end.
    while (modelo->canFetchMore({})) {
        modelo->fetchMore({});
    }
    grade->scrollToBottom();
    QApplication::processEvents();
}

template <class Dialog>
Figures measure(Dialog* dialogo, TGradeConsulta* grade, QLineEdit* caixa, const std::function<void()>& abrir,
                const std::function<void()>& pesquisar, int runs) {
    Figures figures;
    // Events left over from building the form are handled first, so the empty baseline is taken on
    // a settled process.
    QApplication::processEvents();
    figures.emptyKiB = residentKiB();
    for (int run = 0; run < runs; ++run) {
        const bool last = run == runs - 1;
        // TF_PesquisaGlobal5Report keeps the last search value and searches with it when shown: each
        // run starts as a fresh caller would find it.
        caixa->clear();
        const auto start = Clock::now();
        const double startCpu = cpuMs();
        whileShown(abrir, [&] {
            QApplication::processEvents();  // the first rows painted
            if (grade->model()->rowCount() == 0) {
                std::fprintf(stderr, "no rows shown\n");
            }
            // Shown time runs from just before abrir to here: opening the dialog, the first turn
            // of its modal loop and one processEvents to paint.
            figures.shown.push_back(ms(start));
            figures.shownCpu.push_back(cpuMs() - startCpu);
            if (last) {
                figures.openKiB = residentKiB();
            }
            // The same search text every run; the timed span covers pesquisar and the events it
            // posts.
            caixa->setText(QStringLiteral("item 99999"));
            const auto searchStart = Clock::now();
            const double searchStartCpu = cpuMs();
            pesquisar();
            QApplication::processEvents();
            figures.search.push_back(ms(searchStart));
            figures.searchCpu.push_back(cpuMs() - searchStartCpu);
            // Only the last run records memory, after earlier runs have warmed up. It then clears
            // the search and scrolls to the end, so endKiB includes every row fetched.
            if (last) {
                figures.searchKiB = residentKiB();
                // Back to every row, then to the end of them.
                caixa->clear();
                pesquisar();
                scrollToEnd(grade);
                figures.endKiB = residentKiB();
            }
            // Closing ends the modal loop so abrir returns and the next run can start; the
            // visibility check skips dialogs that are already closed.
            if (dialogo->isVisible()) {
                dialogo->B_CancelaClick();
            }
        });
    }
    return figures;
}

void report(const char* name, const Figures& f) {
    // Medians of each series. Memory is shown in MB above the empty baseline, e.g. 51200 KiB above
    // it prints 50.0 MB.
    std::printf(
        "%-26s shown %6.1f ms (cpu %6.1f)  search %6.1f ms (cpu %6.1f)  memory above empty: open %5.1f MB, "
        "search %5.1f MB, end %6.1f MB\n",
        name, median(f.shown), median(f.shownCpu), median(f.search), median(f.searchCpu),
        (f.openKiB - f.emptyKiB) / 1024.0, (f.searchKiB - f.emptyKiB) / 1024.0,
        (f.endKiB - f.emptyKiB) / 1024.0);
    // Flushed so this line is out before the next child, which shares stdout, prints its own.
    std::fflush(stdout);
}

// One dialog measured in a process of its own, so that the memory one leaves behind does not count
// for the next.
void measureDialog(int dialog, const std::string& file, int runs) {
    // connection and dataBase outlive the dialog, which is deleted before this function returns.
    auto connection = engine::Connection::open(file);
    data::TDatabase dataBase("Data_Base");
    dataBase.SetHandle(connection->handle());
    const QString sql = QStringLiteral("SELECT ID, NOME, GRUPO, ATIVO FROM ITEM");
    switch (dialog) {
        case 1: {
            auto* d = platform::createForm<TF_PesquisaGlobal>();
            report("TF_PesquisaGlobal",
                   measure(
                       d, d->DBGrid1, d->Word_Search,
                       [&] {
                           // This dialog takes its SQL through Query, with the :WordSearch
                           // parameter and the WordSearch flag, instead of a string given to Open.
                           d->Query.SQL().Clear();
                           d->Query.SQL().Add(
                               "SELECT ID, NOME, GRUPO, ATIVO FROM ITEM WHERE UPPER(NOME) LIKE "
                               ":WordSearch");
                           d->WordSearch = true;
                           d->Open();
                       },
                       [&] { d->B_PesquisaClick(); }, runs));
            delete d;
            break;
        }
        case 2: {
            auto* d = platform::createForm<TF_PesquisaGlobal2>();
            report("TF_PesquisaGlobal2",
                   measure(
                       d, d->DBGrid1, d->Word_Search, [&] { d->Open(sql, 1, 2, 1, pgWordSearch); },
                       [&] { d->B_PesquisaClick(); }, runs));
            delete d;
            break;
        }
        case 3: {
            auto* d = platform::createForm<TF_PesquisaGlobal5>();
            report("TF_PesquisaGlobal5",
                   measure(
                       d, d->DBGrid1, d->Word_Search, [&] { d->Open(sql, 1, 2, 3, pgWordSearch, {}); },
                       [&] { d->B_LocalizaClick(); }, runs));
            delete d;
            break;
        }
        case 4: {
            auto* d = platform::createForm<TF_PesquisaGlobal5Report>();
            report("TF_PesquisaGlobal5Report", measure(
                                                   d, d->cxGrid1, d->Word_Search,
                                                   [&] {
                                                       // This dialog reads its SQL from parametrosPesquisa,
                                                       // so it is set before every Open.
                                                       d->parametrosPesquisa.Sql = sql;
                                                       d->Open();
                                                   },
                                                   [&] { d->B_LocalizaClick(); }, runs));
            // A second figure for this dialog only: ticking every row of a 100,000-row query with
            // multiple selection on, timed from the click through the events it posts.
            std::vector<double> ticks;
            std::vector<double> ticksCpu;
            for (int run = 0; run < runs; ++run) {
                whileShown(
                    [&] {
                        d->parametrosPesquisa.Sql =
                            QStringLiteral("SELECT 0 SEL, ID, NOME FROM ITEM WHERE ID <= 100000");
                        d->parametrosPesquisa.utilizaMultiplasSelecao = true;
                        d->Open();
                    },
                    [&] {
                        const auto start = Clock::now();
                        const double startCpu = cpuMs();
                        d->b_SelecionarTodosClick();
                        QApplication::processEvents();
                        ticks.push_back(ms(start));
                        ticksCpu.push_back(cpuMs() - startCpu);
                        // Cancels unconditionally, ending this run's modal loop so whileShown
                        // returns.
                        d->B_CancelaClick();
                    });
            }
            std::printf("%-26s tick all on 100,000 rows %7.1f ms (cpu %6.1f)\n", "TF_PesquisaGlobal5Report",
                        median(ticks), median(ticksCpu));
            delete d;
            break;
        }
        default:
            break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    std::string file = KORVA_BENCH_LOOKUP_DB;
    int runs = 7;
    int only = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            // atoi gives 0 for a non-number, and max raises that to 1.
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--dialog" && i + 1 < argc) {
            // 0 keeps every dialog; any value other than 1 to 4 matches none, so nothing is
            // measured.
            only = std::atoi(argv[++i]);
        } else if (arg == "--help" || arg == "-h" || arg.rfind("-", 0) == 0) {
            const bool help = arg == "--help" || arg == "-h";
            std::fprintf(help ? stdout : stderr,
                         "%susage: bench_lookup [DATABASE] [--runs N] [--dialog 1..4]\n"
                         "  the four lookup dialogs over a query of 1,000,000 rows; DATABASE is made\n"
                         "  once when missing\n",
                         help ? "" : ("bench_lookup: unknown option " + arg + "\n").c_str());
            return help ? 0 : 2;
        } else {
            file = arg;
        }
    }
    // Generation happens in the parent before any fork; closing the connection lets each child
    // open the file itself.
    openOrGenerate(file)->close();
    std::printf("lookup dialogs over a query of 1,000,000 rows, median of %d runs\n", runs);
    std::fflush(stdout);
    for (int dialog = 1; dialog <= 4; ++dialog) {
        if (only != 0 && dialog != only) {
            continue;
        }
        const pid_t child = fork();
        if (child == 0) {
            // The parent never builds a QApplication; each child builds its own after the fork.
            QApplication application(argc, argv);
            measureDialog(dialog, file, runs);
            std::fflush(stdout);
            // _exit skips the atexit handlers and static destructors copied from the parent, which
            // is why stdout is flushed just before.
            _exit(0);
        }
        int status = 0;
        // Waiting for each child keeps the dialogs from running side by side, so their CPU and
        // memory figures do not mix.
        waitpid(child, &status, 0);
    }
    return 0;
}
