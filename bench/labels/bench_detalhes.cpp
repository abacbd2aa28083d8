// The label screen's two doors over a plant-scale database: a click on "Detalhes" until the
// traceability grid is shown, and a click on the address until the address history grid is shown,
// over boxes of every kind of traceability (bone-in, offal, boneless, received). Prints the
// median and percentiles of each and the query plan of both statements (the library's own).
#include <sqlite3.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "korva/data/database.h"
#include "korva/korvadb/korvadb.h"
#include "korva/labels/consulta_etiqueta.h"
#include "korva/labels/consulta_etiqueta_detalhe.h"
#include "korva/labels/consulta_etiqueta_enderecamento.h"
#include "korva/labels/grade_dados.h"
#include "korva/labels/sql_consulta_etiqueta.h"
#include "korva/platform/form.h"
#include "plant_bench.h"

using namespace korva::bench;

namespace {

// Boxes spread over the set, by their product's class; the same every run.
std::map<std::string, std::vector<QString>> boxesByKind(korva::engine::Connection& owner, int perKind) {
    // Fills the keys CCO, MIU and DES from the product's class and REC from the received boxes,
    // with at most perKind boxes each. A key appears only once a row is pushed under it, so a kind
    // with no boxes is absent rather than empty. std::map orders the keys, so callers visit CCO,
    // DES, MIU, REC.
    std::map<std::string, std::vector<QString>> boxes;
    const char* const kinds[] = {"CCO", "MIU", "DES"};
    for (const char* kind : kinds) {
        // Only DES leaves out boxes with a reception item. A CCO or MIU box may also be a received
        // one.
        const std::string condition =
            std::string(kind) == "DES"
                ? "P.TIPO_CLASSIFICACAO NOT IN ('CCO', 'MIU') AND L.ID_ITEM_RECEPCAO_PRODUTO IS NULL"
                : std::string("P.TIPO_CLASSIFICACAO = '") + kind + "'";
        // MOD(ID_LOTE_ENTRADA, 97) = 3 keeps about one lot id in 97, so the rows come from across
        // the table rather than from its start. ROWNUM then caps them at perKind.
        auto cursor = owner.query(
            "SELECT L.NUMERO_CAIXA FROM KORVA_PCP.LOTE_ENTRADA L, KORVA_VEN.PRODUTO P "
            "WHERE L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND L.CODIGO_EMPRESA = 1 AND " +
            condition + " AND MOD(L.ID_LOTE_ENTRADA, 97) = 3 AND ROWNUM <= " + std::to_string(perKind));
        while (cursor->next()) {
            boxes[kind].push_back(QString::fromStdString(cursor->value(0).toText()));
        }
    }
    // No MOD filter and no product class here: these are the first perKind received boxes of
    // company 1 that the engine returns.
    auto received = owner.query(
        "SELECT L.NUMERO_CAIXA FROM KORVA_PCP.LOTE_ENTRADA L WHERE L.ID_ITEM_RECEPCAO_PRODUTO IS NOT NULL "
        "AND L.CODIGO_EMPRESA = 1 AND ROWNUM <= " +
        std::to_string(perKind));
    while (received->next()) {
        boxes["REC"].push_back(QString::fromStdString(received->value(0).toText()));
    }
    return boxes;
}

// Prints one line per plan step. If SQLite cannot prepare the text, it prints SQLite's error and
// returns before anything needs finalizing.
void printPlan(korva::engine::Connection& owner, const char* name, const std::string& statement) {
    std::printf("query plan of %s:\n", name);
    // The text the engine hands to SQLite, planned by SQLite itself.
    const std::string translated = "EXPLAIN QUERY PLAN " + owner.translate(statement);
    sqlite3_stmt* plan = nullptr;
    // Length -1 makes SQLite read the text up to its terminating NUL.
    if (sqlite3_prepare_v2(owner.raw(), translated.c_str(), -1, &plan, nullptr) != SQLITE_OK) {
        std::printf("  (cannot plan: %s)\n", sqlite3_errmsg(owner.raw()));
        return;
    }
    while (sqlite3_step(plan) == SQLITE_ROW) {
        // Column 3 of an EXPLAIN QUERY PLAN row is the readable detail of that step.
        std::printf("  %s\n", reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)));
    }
    sqlite3_finalize(plan);
}

}  // namespace

int main(int argc, char** argv) {
    // Offscreen only when the caller has not chosen a platform, so the bench runs without a
    // display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    // Line buffering makes each result line appear as it is printed, even when stdout is a pipe or
    // file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const Options options = parse(argc, argv);

    auto owner = openOrGenerate(options);
    // Sets company 1 for the session; the sampled boxes are all company 1's.
    owner->execute("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(1); END;");
    korva::data::TDatabase dataBase("Data_Base");
    dataBase.SetHandle(owner->handle());

    auto* screen = korva::platform::createForm<korva::labels::TF_ConsultaEtiqueta>();
    screen->show();
    QApplication::processEvents();

    // Each screen that opens is measured once its grid is laid out, then closed.
    std::vector<double> detailMillis;
    std::vector<double> addressMillis;
    std::map<std::string, std::vector<double>> detailMillisByKind;
    std::string kindMeasured;
    // Set just before each click and read by closeWhenShown, so each time runs from its own click.
    Clock::time_point start;
    int shown = 0;
    int empty = 0;
    QTimer watch;
    // The zero-interval timer calls this on every turn of the event loop. A modal opened by a
    // click is therefore laid out, timed and closed as soon as the loop runs.
    auto closeWhenShown = [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* detail = qobject_cast<korva::labels::TF_ConsultaEtiquetaDetalhe*>(modal)) {
            // Forcing the grid's layout here makes the time cover laying out the rows, not only
            // loading them.
            detail->cxGridPrincipalDBTV->doItemsLayout();
            const double millis = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            detailMillis.push_back(millis);
            detailMillisByKind[kindMeasured].push_back(millis);
            ++shown;
            detail->close();
        } else if (auto* history = qobject_cast<korva::labels::TF_ConsultaEtiquetaEnderecamento*>(modal)) {
            history->grdEnderecamento->doItemsLayout();
            addressMillis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            ++shown;
            history->close();
        } else if (modal && modal != screen) {
            ++empty;  // the warning or the alert of a box without rows
            modal->close();
        }
    };
    QObject::connect(&watch, &QTimer::timeout, closeWhenShown);
    watch.start(0);

    // Boxes per kind come from --reads: for example, 800 reads give 800 / 8 + 1 = 101 per kind.
    // The + 1 keeps at least one box per kind when reads is below 8.
    const auto boxes = boxesByKind(*owner, options.reads / 8 + 1);
    for (const auto& [kind, codes] : boxes) {
        std::printf("boxes of kind %s: %zu\n", kind.c_str(), codes.size());
        kindMeasured = kind;
        for (const QString& code : codes) {
            screen->edtCodBar->setText(code);
            // Loads the box as the screen does when the operator leaves the code field.
            screen->edtCodBarExit();
            // The box is on screen before the operator clicks: its repaint is not the click's.
            QApplication::processEvents();
            start = Clock::now();
            screen->B_DetalhesEtiquetaClick();
            // Reset so the address time does not include the detail screen that was just closed.
            start = Clock::now();
            screen->lblEnderecoClick();
            // Lets the timer close whatever the address click left open before the next box is
            // typed.
            QApplication::processEvents();
        }
    }
    // Stopped so that later work, such as the statement-only loop, is never interrupted by the
    // closing logic.
    watch.stop();

    // The statement alone, without the screen, for the same boxes.
    std::vector<double> statementMillis;
    for (const auto& [kind, codes] : boxes) {
        for (const QString& code : codes) {
            // The lookup of id and production day is not timed. Only the traceability statement
            // below is.
            auto box = owner->query(
                "SELECT ID_LOTE_ENTRADA, TRUNC(DATA_PRODUCAO) FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = :1",
                {{"1", code.toStdString()}});
            // A code with no lot is skipped, so statementMillis can hold fewer samples than
            // detailMillis.
            if (!box->next()) {
                continue;
            }
            const korva::engine::Params params{{"id_lote_entrada", box->value(0)},
                                               {"data_abate", box->value(1)}};
            const Clock::time_point began = Clock::now();
            auto rows = owner->query(korva::labels::sql::kLoteEntradaDetalhe, params);
            // Drains every row so the time covers fetching as well as executing.
            while (rows->next()) {
            }
            statementMillis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - began).count());
        }
    }
    std::printf("database: %s\n", options.database.c_str());
    // shown counts detail and address screens together; empty counts the modals closed without a
    // grid.
    std::printf("screens shown: %d, boxes without rows: %d\n", shown, empty);
    printLatencies("Detalhes click to traceability grid shown", detailMillis,
                   " (targets: median <= 10, p99 <= 40)");
    for (auto& [kind, millis] : detailMillisByKind) {
        printLatencies(("  of which boxes of kind " + kind).c_str(), millis, "");
    }
    printLatencies("  the traceability statement alone", statementMillis, "");
    printLatencies("address click to history grid shown", addressMillis,
                   " (targets: median <= 10, p99 <= 40)");
    printPlan(*owner, "the traceability statement", korva::labels::sql::kLoteEntradaDetalhe);
    printPlan(*owner, "the address history statement", korva::labels::sql::kEnderecamento);
    delete screen;
    return 0;
}
