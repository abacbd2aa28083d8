// The plant-scale data set: N boxes of a large plant's recent months, written in bulk.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "bulk_table.h"
#include "korva/korvadb/embedded_driver.h"
#include "plant_target.h"
#include "embedded_sql.h"
#include "korva/korvadb/demo.h"
#include "raw_sqlite.h"
#include "schema.h"

namespace korva::korvadb {

namespace {

using detail::BulkTable;
using detail::Cell;
using detail::RawStatement;
using detail::PlantTarget;

// days_ is the box count divided by this, rounded up; for example 7500 boxes give 3 days, the last
// holding boxes 6001 to 7500.
constexpr int64_t kBoxesPerDay = 3000;
// plantBoxNumber uses the same test to choose the number format, so the two must stay in step.
constexpr int64_t kCompanyTwoEvery = 10;  // every tenth box is company 2's
// tableFor opens a new table and order once this many boxes have used the current one.
constexpr int64_t kBoxesPerTable = 60;    // boxes of one production table
// palletFor writes a full pallet and opens a new one when the next box arrives.
constexpr int64_t kBoxesPerPallet = 40;
// ship starts a new sales order after this many boxes on one order.
constexpr int64_t kBoxesPerOrder = 30;
// Company 1 slaughters kLotsPerDay lots a day (400 carcasses), company 2 one lot (100).
constexpr int kCarcassesPerLot = 100;
constexpr int kLotsPerDay = 4;
constexpr int64_t kReversedIdBase = 500000000;   // ids of reversed copies, apart from current boxes
constexpr int64_t kAddressingIdBase = 10000000;  // apart from the address ids
// An address id is this base plus chamber * 1000 plus its index below kAddressesPerChamber; for
// example chamber 3, index 45 gives 103045.
constexpr int64_t kAddressIdBase = 100000;
// Six streets times twenty positions times two levels; insertAddresses relies on this product
// being 240.
constexpr int kAddressesPerChamber = 240;
// Dates are day numbers with a fraction for the time of day, so date + 6 * kHour is 06:00 of that
// day.
constexpr double kHour = 1.0 / 24.0;

// splitmix64: small, fast and the same on every platform.
class Random {
public:
    // The seed fixes the whole sequence; every call below advances it, so adding or reordering
    // draws anywhere changes all later data.
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits and scales them into [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    // Modulo of the next draw; n must be positive.
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
    bool chance(double p) { return uniform() < p; }
    // Uniform within mean plus or minus spread as a fraction; for example around(255.0, 0.1) lies
    // between 229.5 and 280.5.
    double around(double mean, double spread) { return mean * (1.0 + spread * (2.0 * uniform() - 1.0)); }

private:
    uint64_t state_;
};

// Rounds to three decimals, for example 12.34567 to 12.346.
double round3(double v) {
    return std::round(v * 1000.0) / 1000.0;
}

// Decides a box's line and family, whether it is quartered or palletised, and whether it goes to
// boning or to decideFate.
enum class Kind { BoneIn, Boneless, Offal };

// Built in loadCatalogue; chamber comes from the product's warehouse through chamberOfWarehouse_.
struct Product {
    int64_t id = 0;
    Kind kind = Kind::Boneless;
    double averageWeight = 20.0;
    int validDays = 60;
    int64_t warehouse = 0;
    int64_t chamber = 0;
};

// Filled positionally in loadCatalogue, so the field order here is the order of those
// initialisers.
struct CompanySetup {
    int64_t company = 1;
    int siF = 337;
    // One of these is picked at random for each box; addReversedCopy always uses the first.
    std::vector<int64_t> lotParameters;
    // ship picks one of these at random for each new sales order.
    std::vector<int64_t> customers;
    // storeWarehouse and reclassifiedProduct are used only by reclassifyBox's transformation
    // header.
    int64_t storeWarehouse = 15;
    int64_t reclassifiedProduct = 11;
    int64_t chamberOverride = 0;  // company 2 keeps everything in its own chamber
    // Zero keeps each product's own warehouse; a nonzero value replaces it for every box of the
    // company.
    int64_t warehouseOverride = 0;
};

// A production table and its one order, filled up to kBoxesPerTable boxes.
struct OpenTable {
    int64_t table = 0;
    int64_t order = 0;
    int64_t boxes = 0;
};

// A sales order with its single item; boxes counts the order lines added to it.
struct OpenOrder {
    int64_t order = 0;
    int64_t item = 0;
    int64_t boxes = 0;
};

// opened is the production date of the pallet's first box; insertPallet closes it ten hours later.
struct OpenPallet {
    int64_t pallet = 0;
    int64_t boxes = 0;
    int64_t chamber = 0;
    double opened = 0;
};

// One box while it is being made up.
struct BoxDraft {
    int64_t id = 0;
    std::string number;
    int64_t company = 1;
    Kind kind = Kind::Boneless;
    const Product* product = nullptr;
    double date = 0;      // its production day
    double produced = 0;  // its label's date and time
    double weight = 0;
    int64_t chamber = 0;
    int64_t warehouse = 0;
    int64_t address = 0;
    int64_t lotParameter = 0;
    // Marks bought quarters; insertBox then uses the slaughter date for production, the supplier's
    // inspection code and the reception user.
    bool received = false;
    Cell table, slaughterDate, origin, pallet, reception, returned, requisition, shipped, stored, cancelledBy,
        cancelledAt;
    // Set to 1 by cancelBox or cancelInInventory.
    int cancelled = 0;
    // Set by whichever fate applies; insertBox writes it as the exit date and addAddressing closes
    // the last address row with it.
    std::optional<double> leftAt;  // when it left its chamber
};

struct Shipment {
    // The moment of shipping, always earlier than now_.
    double when = 0;
    int64_t line = 0;  // KORVA_VEN.ITEM_PEDIDO_LOTE
};

// One per company and day; withInvoice decides the supplier and whether an entry invoice exists.
struct Reception {
    int64_t id = 0;
    bool withInvoice = false;
};

// A bone-in box waiting to be weighed into a boning order the next day.
struct PendingQuarters {
    int64_t box = 0;
    // The box's full weight; weighPendingQuarters writes 99.5 % of it.
    double weight = 0;
    // A time on the day after production, between 06:00 and 10:00.
    double when = 0;
};

// Generates the whole data set day by day. run reads the clock, loads the reference data, then for
// each day opens the slaughter, makes that day's boxes and calls closeDay; per-day state such as
// open tables and boning orders is reset there, while pallets and sales orders stay open across
// days. Events that would fall at or after now_ are not written.
class PlantGenerator {
public:
    // The seed from the options fixes every random draw; the dates still depend on the database
    // clock read in run.
    PlantGenerator(PlantTarget& target, const PlantOptions& options)
        : target_(target), options_(options), random_(options.seed) {}

    PlantSummary run();

private:
    // Setup.
    void loadCatalogue();
    void prepareTables();
    void insertAddresses();
    // One day.
    void generateDay(int day, int64_t firstBox, int64_t lastBox);
    void openSlaughter(int day, int64_t company);
    void generateBox(int64_t index, int day);
    BoxDraft startBox(int64_t index, int day);
    void receive(BoxDraft& box);
    void produce(BoxDraft& box);
    void sendToBoning(BoxDraft& box, int day);
    void decideFate(BoxDraft& box);
    void shipBox(BoxDraft& box);
    void storeBox(BoxDraft& box);
    void requisitionBox(BoxDraft& box);
    void cancelBox(BoxDraft& box);
    void cancelInInventory(BoxDraft& box);
    void reclassifyBox(BoxDraft& box);
    void insertBox(const BoxDraft& box);
    void weighPendingQuarters(int64_t company);
    void closeDay();
    // Pieces of a box.
    OpenTable& tableFor(int64_t company, Kind kind, double date);
    int64_t palletFor(int64_t company, int64_t chamber, double date);
    void insertPallet(const OpenPallet& pallet, char state, int64_t company);
    void addQuarters(int64_t box, int64_t company, int64_t table, double weight);
    void addAddressing(int64_t box, int64_t chamber, int64_t address, double placed,
                       std::optional<double> left);
    std::optional<Shipment> ship(int64_t company, double produced, double weight, bool storage);
    void addAnomalies(int64_t box, double date);
    void addBlocks(int64_t box, double produced);
    int64_t receptionFor(int64_t company, double date, bool& withInvoice);
    void addReversedCopy(int64_t index, const std::string& number, int64_t company, const Product& product,
                         double labelled, double weight);
    int64_t returnReportFor(int64_t company, double date);
    void report(std::string_view stage, double done);

    const Product& pick(Kind kind);
    // Any company other than 1 gets company two's setup.
    const CompanySetup& setupOf(int64_t company) const { return company == 1 ? companyOne_ : companyTwo_; }

    PlantTarget& target_;
    PlantOptions options_;
    Random random_;
    // Midnight of the current day; box days run from today_ - days_ to today_ - 1.
    double today_ = 0;
    // The current instant; every later event is checked against it so no row is dated in the
    // future.
    double now_ = 0;
    int days_ = 0;

    std::vector<Product> products_;
    // Warehouse code to chamber; a product whose warehouse is not here is skipped as not produced
    // on the floor.
    std::map<int64_t, int64_t> chamberOfWarehouse_;
    CompanySetup companyOne_;
    CompanySetup companyTwo_;

    // Created in prepareTables and summed in run for the row count.
    std::unique_ptr<BulkTable> boxes_, reversed_, quarters_, weighings_, addressing_, blocks_, anomalies_;
    std::unique_ptr<BulkTable> purchases_, lots_, carcasses_, carcassWeighings_;
    std::unique_ptr<BulkTable> tables_, tableItems_, orders_, pallets_, addresses_;
    std::unique_ptr<BulkTable> receptions_, receptionItems_, trackedItems_, entryInvoices_;
    std::unique_ptr<BulkTable> salesOrders_, salesItems_, orderBoxes_, invoices_, electronicInvoices_;
    std::unique_ptr<BulkTable> returnReports_, returnReportItems_, returnItems_;
    std::unique_ptr<BulkTable> requisitions_, requisitionItems_, inventories_, inventoryProducts_,
        inventoryCancelled_;
    std::unique_ptr<BulkTable> transformations_, transformationItems_;

    // Counters of the generated ids.
    int64_t nextQuarter_ = 1, nextWeighing_ = 1, nextAddressing_ = kAddressingIdBase + 1, nextBlock_ = 1;
    int64_t nextAnomaly_ = 1, nextPurchase_ = 1, nextLot_ = 1, nextCarcass_ = 1, nextCarcassWeighing_ = 1;
    int64_t nextTable_ = 1, nextPallet_ = 1, nextReception_ = 1, nextReceptionItem_ = 1, nextTracked_ = 1;
    // Invoice numbers are separate sequences from their ids and start at these values.
    int64_t nextEntryInvoice_ = 1, nextEntryInvoiceNumber_ = 200001, nextSalesOrder_ = 1, nextSalesItem_ = 1;
    int64_t nextOrderBox_ = 1, nextInvoice_ = 1, nextInvoiceNumber_ = 100001, nextReturnReport_ = 1;
    int64_t nextReturnItem_ = 1, nextRequisition_ = 1, nextRequisitionItem_ = 1, nextInventory_ = 1;
    int64_t nextInventoryProduct_ = 1, nextInventoryCancelled_ = 1, nextTransformation_ = 1;
    int64_t nextTransformationItem_ = 1;
    int64_t reversedCount_ = 0;

    // What is open for the current day, by company.
    std::map<int64_t, std::vector<int64_t>> dayCarcasses_;     // company -> carcass ids of the day
    std::map<std::pair<int64_t, int>, OpenTable> openTables_;  // (company, kind)
    std::map<int64_t, std::vector<int64_t>> boningOrders_;     // company -> boning orders of the day
    // Boxes made yesterday, weighed when today closes; closeDay moves tomorrowsQuarters_ here.
    std::map<int64_t, std::vector<PendingQuarters>> pending_;  // company -> bone-in boxes of yesterday
    // Filled by sendToBoning during the day.
    std::map<int64_t, std::vector<PendingQuarters>> tomorrowsQuarters_;
    std::map<std::pair<int64_t, int64_t>, OpenPallet> openPallets_;       // (company, chamber)
    std::map<std::tuple<int64_t, int64_t, bool>, OpenOrder> openOrders_;  // (company, ship day, storage)
    std::map<std::pair<int64_t, int64_t>, Reception> receptionOfDay_;     // (company, day)
    // (company, day) to that day's requisition.
    std::map<std::pair<int64_t, int64_t>, int64_t> requisitionOfDay_;
    // (company, 30-day block) to its inventory.
    std::map<std::pair<int64_t, int64_t>, int64_t> inventoryOfMonth_;
    // (inventory, product) to the counted product row.
    std::map<std::pair<int64_t, int64_t>, int64_t> inventoryProduct_;
    // (company, day) to that day's transformation.
    std::map<std::pair<int64_t, int64_t>, int64_t> transformationOfDay_;
    // (company, day) to that day's return report.
    std::map<std::pair<int64_t, int64_t>, int64_t> returnOfDay_;
};

// Picks uniformly among products of the kind; the candidate list is rebuilt on each call.
const Product& PlantGenerator::pick(Kind kind) {
    std::vector<const Product*> candidates;
    for (const Product& p : products_) {
        if (p.kind == kind) {
            candidates.push_back(&p);
        }
    }
    if (candidates.empty()) {
        throw std::runtime_error("the reference data has no product of a needed kind");
    }
    return *candidates[static_cast<std::size_t>(random_.below(static_cast<int>(candidates.size())))];
}

// Rounds to the nearest integer, so a number that comes back as 3.9999999 still yields 4.
int64_t whole(const engine::Value& value) {
    return std::llround(value.toDouble());
}

// Needs the reference scripts to have run; run calls them just before this.
void PlantGenerator::loadCatalogue() {
    {
        auto chambers =
            target_.sql().query("SELECT ID_CAMARA, CODIGO_ALMOXARIFADO FROM KORVA_MAT.CAMARA ORDER BY ID_CAMARA");
        while (chambers->next()) {
            // Keyed by warehouse; when two chambers share a warehouse, emplace keeps the one with
            // the lowest ID_CAMARA because the query is ordered and later ones do not overwrite.
            chamberOfWarehouse_.emplace(whole(chambers->value(1)), whole(chambers->value(0)));
        }
    }
    auto products = target_.sql().query(
        "SELECT P.SEQUENCIAL_PRODUTO, P.TIPO_CLASSIFICACAO, P.PESO_MEDIO_CAIXA, P.DIAS_VALIDADE, "
        "M.CODIGO_ALMOXARIFADO FROM KORVA_VEN.PRODUTO P JOIN KORVA_MAT.MATERIAL M "
        "ON M.CODIGO_MATERIAL = P.CODIGO_MATERIAL ORDER BY P.SEQUENCIAL_PRODUTO");
    while (products->next()) {
        const auto chamber = chamberOfWarehouse_.find(whole(products->value(4)));
        if (chamber == chamberOfWarehouse_.end()) {
            continue;  // a shop product, never produced on the floor
        }
        Product p;
        p.id = whole(products->value(0));
        const std::string kind = products->value(1).toText();
        // "CCO" maps to bone-in, "MIU" to offal, and any other value to boneless.
        p.kind = kind == "CCO" ? Kind::BoneIn : kind == "MIU" ? Kind::Offal : Kind::Boneless;
        p.averageWeight = products->value(2).toDouble();
        p.validDays = static_cast<int>(whole(products->value(3)));
        p.warehouse = whole(products->value(4));
        p.chamber = chamber->second;
        products_.push_back(p);
    }
    // Fields in CompanySetup order: company, inspection code, lot parameters, customers, store
    // warehouse, reclassified product, chamber and warehouse overrides.
    companyOne_ = CompanySetup{1, 337, {1, 2, 3}, {2001, 2002, 2003}, 15, 11, 0, 0};
    // Company 2 puts every box in chamber 5 and warehouse 20 whatever the product.
    companyTwo_ = CompanySetup{2, 4210, {4}, {2001, 2003}, 20, 5, 5, 20};
}

// Each column list fixes the order of the values in every insert into that table, so a column
// added here must be added at the same position in those inserts.
void PlantGenerator::prepareTables() {
    auto table = [this](const char* name, const std::vector<std::string>& columns) {
        return target_.table(name, columns);
    };
    boxes_ = table("KORVA_PCP.LOTE_ENTRADA", {"ID_LOTE_ENTRADA",
                                              "NUMERO_CAIXA",
                                              "CODIGO_EMPRESA",
                                              "SEQUENCIAL_PRODUTO",
                                              "CODIGO_ALMOXARIFADO",
                                              "ID_TABELA_PCP",
                                              "ID_PARAMETRO_LOTE",
                                              "DATA_ABATE",
                                              "DATA_PRODUCAO",
                                              "DATA_ETIQUETA",
                                              "DATA_IMPRESSA",
                                              "DATA_VALIDADE",
                                              "QUANTIDADE",
                                              "PESO",
                                              "TARA_TOTAL",
                                              "SEGUNDA_VIA",
                                              "CODIGO_SIF",
                                              "PROCEDENCIA",
                                              "ID_PALLET",
                                              "ID_CAMARA",
                                              "ID_ENDERECO_ALMOXARIFADO",
                                              "ID_ITEM_RECEPCAO_PRODUTO",
                                              "ID_ITEM_LOTE_DEVOLUCAO",
                                              "ID_REQUISICAO_PRODUTO_ITEM",
                                              "ID_ITEM_PEDIDO_LOTE",
                                              "ITEM_PEDIDO_LOTE_ARMAZENAGEM",
                                              "CANCELADO",
                                              "USUARIO_CANCELAMENTO",
                                              "DATA_CANCELAMENTO",
                                              "DATA_MOVIMENTACAO_SAIDA",
                                              "USUARIO"});
    reversed_ = table("KORVA_PCP.LOTE_ENTRADA_ESTORNO", {"ID_LOTE_ENTRADA",
                                                         "NUMERO_CAIXA",
                                                         "CODIGO_EMPRESA",
                                                         "SEQUENCIAL_PRODUTO",
                                                         "CODIGO_ALMOXARIFADO",
                                                         "ID_PARAMETRO_LOTE",
                                                         "DATA_PRODUCAO",
                                                         "DATA_ETIQUETA",
                                                         "DATA_IMPRESSA",
                                                         "DATA_VALIDADE",
                                                         "QUANTIDADE",
                                                         "PESO",
                                                         "TARA_TOTAL",
                                                         "SEGUNDA_VIA",
                                                         "CODIGO_SIF",
                                                         "USUARIO",
                                                         "DATA_ESTORNO",
                                                         "USUARIO_ESTORNO",
                                                         "ID_MOTIVO_ESTORNO",
                                                         "ID_RECEPCAO_PRODUTO",
                                                         "ID_BOLETIM_OCORRENCIA_DEV"});
    quarters_ = table("KORVA_PCP.QUARTEIO", {"ID_QUARTEIO", "ID_LOTE_ENTRADA", "ID_REGISTRO_ABATE",
                                             "ID_TABELA_PCP", "BANDA", "PESO"});
    weighings_ = table("KORVA_PEC.PESAGEM_DESOSSA", {"ID_PESAGEM_DESOSSA", "ID_ORDEM_PRODUCAO",
                                                     "ID_LOTE_ENTRADA", "PESO", "USUARIO", "DATA_MOVIMENTO"});
    addressing_ =
        table("KORVA_PCP.ENDERECAMENTO_CAIXA", {"ID_ENDERECAMENTO_CAIXA", "ID_LOTE_ENTRADA", "ID_CAMARA",
                                                "ID_ENDERECO_ALMOXARIFADO", "DATA", "DATA_SAIDA", "USUARIO"});
    blocks_ = table("KORVA_PCP.HIST_BLOQUEIO_LOTE_ENTRADA",
                    {"ID_HIST_BLOQUEIO", "ID_LOTE_ENTRADA", "BLOQUEADO", "DATA_OPERACAO", "USUARIO",
                     "ID_SETOR_INDUSTRIA", "ID_MOTIVO_BLOQUEIO"});
    anomalies_ = table("KORVA_PCP.HISTORICO_ANOMALIA_QUARTOS",
                       {"ID_HISTORICO_ANOMALIA", "ID_LOTE_ENTRADA", "MOTIVO_DESCLASSIFICACAO",
                        "DATA_DESCLASSIFICACAO", "USUARIO"});
    purchases_ = table("KORVA_PEC.ORDEM_COMPRA_GADO", {"ID_ORDEM_COMPRA_GADO", "CODIGO_EMPRESA",
                                                       "ID_PROPRIEDADE_RURAL", "DATA", "QUANTIDADE_ANIMAIS"});
    lots_ = table("KORVA_PEC.LOTE_ABATE", {"ID_LOTE_ABATE", "DATA", "SEQUENCIA", "ID_ORDEM_COMPRA_GADO",
                                           "ID_DESTINO_ABATE", "CODIGO_EMPRESA", "QUANTIDADE_ANIMAIS"});
    carcasses_ = table("KORVA_PEC.REGISTRO_ABATE", {"ID_REGISTRO_ABATE", "ID_LOTE_ABATE", "SEQUENCIA_ABATE",
                                                    "PROCEDENCIA_FINAL", "PROCEDENCIA_FINAL_B", "PESO"});
    carcassWeighings_ = table("KORVA_PEC.CARCACA_PESAGEM",
                              {"ID_CARCACA_PESAGEM", "ID_LOTE_ABATE", "ID_REGISTRO_ABATE", "PESO", "DATA"});
    tables_ = table("KORVA_PCP.TABELA_PCP", {"ID_TABELA_PCP", "DESCRICAO", "ID_LINHA_PRODUCAO", "ID_FAMILIA",
                                             "DATA_PROGRAMACAO", "CODIGO_EMPRESA"});
    tableItems_ =
        table("KORVA_PCP.ITEM_TABELA_PCP", {"ID_ITEM_TABELA_PCP", "ID_TABELA_PCP", "SEQUENCIAL_PRODUTO",
                                            "DATA_ETIQUETA", "QUANTIDADE_PREVISTA"});
    orders_ = table("KORVA_PCP.ORDEM_PRODUCAO",
                    {"ID_ORDEM_PRODUCAO", "ID_TABELA_PCP", "DATA_ABERTURA", "SITUACAO"});
    pallets_ = table("KORVA_PCP.PALLET", {"ID_PALLET", "SITUACAO", "CODIGO_EMPRESA", "ID_CAMARA",
                                          "DATA_ABERTURA", "DATA_ENCERRAMENTO"});
    addresses_ = table("KORVA_MAT.ENDERECO_ALMOXARIFADO",
                       {"ID_ENDERECO_ALMOXARIFADO", "DESCRICAO", "ID_CAMARA", "RUA", "POSICAO", "NIVEL"});
    receptions_ = table("KORVA_VEN.RECEPCAO_PRODUTO",
                        {"ID_RECEPCAO_PRODUTO", "DATA_RECEPCAO", "ID_ENTIDADE", "NUMERO_NOTA_ENTRADA",
                         "SERIE", "SEQUENCIAL_NOTA_SAIDA", "CODIGO_EMPRESA"});
    receptionItems_ = table("KORVA_VEN.ITEM_RECEPCAO_PRODUTO",
                            {"ID_ITEM_RECEPCAO_PRODUTO", "ID_RECEPCAO_PRODUTO", "SEQUENCIAL_PRODUTO",
                             "ID_RECEPCAO_ITEM_RASTREADO", "QUANTIDADE", "PESO"});
    trackedItems_ = table("KORVA_PCP.RECEPCAO_ITEM_RASTREADO",
                          {"ID_RECEPCAO_ITEM_RASTREADO", "SIF", "DATA_ABATE", "LOTE_FORNECEDOR"});
    entryInvoices_ =
        table("KORVA_MAT.NOTA_ENTRADA",
              {"SEQUENCIAL_NOTA_ENTRADA", "NOTA_ENTRADA", "SERIE", "ESPECIE", "CODIGO_FORNECEDOR",
               "CODIGO_CLIENTE", "SEQUENCIAL_CATEGORIA_ENTRADA", "DATA_ENTRADA", "CODIGO_EMPRESA"});
    salesOrders_ =
        table("KORVA_VEN.PEDIDO", {"SEQUENCIAL_PEDIDO", "SEQUENCIAL_CATEGORIA_PEDIDO", "CODIGO_CLIENTE",
                                   "DATA_PEDIDO", "DATA_FATURAMENTO", "CODIGO_EMPRESA"});
    salesItems_ = table("KORVA_VEN.ITEM_PEDIDO",
                        {"SEQUENCIAL_ITEM_PEDIDO", "SEQUENCIAL_PEDIDO", "SEQUENCIAL_PRODUTO", "QUANTIDADE"});
    orderBoxes_ = table("KORVA_VEN.ITEM_PEDIDO_LOTE", {"ID_ITEM_PEDIDO_LOTE", "SEQUENCIAL_ITEM_PEDIDO",
                                                       "DATA_MOVIMENTACAO", "PESO", "USUARIO_CRIACAO"});
    invoices_ =
        table("KORVA_MAT.NOTA_SAIDA", {"SEQUENCIAL_NOTA_SAIDA", "NOTA_SAIDA", "SERIE", "ESPECIE",
                                       "SEQUENCIAL_PEDIDO", "SEQUENCIAL_CATEGORIA_PEDIDO", "CODIGO_CLIENTE",
                                       "ID_NOTA_FISCAL", "DATA_EMISSAO", "CODIGO_EMPRESA"});
    electronicInvoices_ = table("KORVA_NFE.NOTA_FISCAL", {"ID_NOTA_FISCAL", "CHAVE_ACESSO", "SITUACAO",
                                                          "DATA_CRIACAO", "CODIGO_EMPRESA"});
    returnReports_ = table(
        "KORVA_VEN.BOLETIM_OCORRENCIA_DEV",
        {"ID_BOLETIM_OCORRENCIA_DEV", "DATA", "CODIGO_CLIENTE", "SEQUENCIAL_NOTA_ENTRADA", "OBSERVACAO"});
    returnReportItems_ =
        table("KORVA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM",
              {"ID_BOLETIM_OCORRENCIA_DEV_ITEM", "ID_BOLETIM_OCORRENCIA_DEV", "SEQUENCIAL_PRODUTO"});
    returnItems_ = table("KORVA_VEN.ITEM_LOTE_DEVOLUCAO",
                         {"ID_ITEM_LOTE_DEVOLUCAO", "ID_BOLETIM_OCORRENCIA_DEV_ITEM", "PESO"});
    requisitions_ = table("KORVA_VEN.REQUISICAO_PRODUTO",
                          {"ID_REQUISICAO_PRODUTO", "DATA_MOVIMENTO", "CODIGO_EMPRESA", "OBSERVACAO"});
    requisitionItems_ = table("KORVA_VEN.REQUISICAO_PRODUTO_ITEM",
                              {"ID_REQUISICAO_PRODUTO_ITEM", "ID_REQUISICAO_PRODUTO", "USUARIO"});
    inventories_ =
        table("KORVA_PCP.INVENTARIO", {"ID_INVENTARIO", "CODIGO_ALMOXARIFADO", "DATA_INICIO_CONTAGEM",
                                       "DATA_FIM_CONTAGEM", "CODIGO_EMPRESA"});
    inventoryProducts_ = table("KORVA_PCP.INVENTARIO_PRODUTO",
                               {"ID_INVENTARIO_PRODUTO", "ID_INVENTARIO", "SEQUENCIAL_PRODUTO"});
    inventoryCancelled_ = table("KORVA_PCP.INVENTARIO_CANCELADAS",
                                {"ID_INVENTARIO_CANCELADAS", "ID_INVENTARIO_PRODUTO", "ID_LOTE_ENTRADA"});
    transformations_ = table("KORVA_PCP.TRANSFORMACAO_PRODUTO",
                             {"ID_TRANSFORMACAO_PRODUTO", "PRODUTO_ORIGEM", "ALMOXARIFADO_DESTINO", "DATA",
                              "DATA_FECHAMENTO", "CODIGO_EMPRESA"});
    transformationItems_ = table("KORVA_PCP.TRANSFORMACAO_PRODUTO_ITEM",
                                 {"ID_TRANSFORMACAO_PRODUTO_ITEM", "ID_TRANSFORMACAO_PRODUTO",
                                  "ID_LOTE_ENTRADA", "QUANTIDADE_CONFERIDA"});
}

// Addresses are written for every chamber in the catalogue before any box, since each box points
// at one of them.
void PlantGenerator::insertAddresses() {
    static const char streets[] = "ABCDEF";
    for (const auto& [warehouse, chamber] : chamberOfWarehouse_) {
        (void)warehouse;
        for (int k = 0; k < kAddressesPerChamber; ++k) {
            // Forty addresses per street, so k / 40 runs 0 to 5 over the six letters. For example
            // k = 45 gives street B, position 3, level 2, described as "CM03-RB-P03-N2" for
            // chamber 3.
            const char street = streets[k / 40];
            const int position = (k % 40) / 2 + 1;
            const int level = k % 2 + 1;
            char description[32];
            std::snprintf(description, sizeof description, "CM%02d-R%c-P%02d-N%d", static_cast<int>(chamber),
                          street, position, level);
            addresses_->insert({kAddressIdBase + chamber * 1000 + k, description, chamber,
                                std::string(1, street), position, level});
        }
    }
}

// date places day 0 at today_ - days_; with days_ = 3 the days are today - 3, today - 2 and today
// - 1. Each lot gets a purchase dated two days earlier and 100 carcasses weighed from 06:00
// onward, three minutes apart.
void PlantGenerator::openSlaughter(int day, int64_t company) {
    const double date = today_ - days_ + day;
    std::vector<int64_t>& carcasses = dayCarcasses_[company];
    // Cleared so quarters of this day only draw from this day's carcasses.
    carcasses.clear();
    const int lots = company == 1 ? kLotsPerDay : 1;
    for (int s = 1; s <= lots; ++s) {
        const int64_t purchase = nextPurchase_++;
        purchases_->insert({purchase, company, 1 + random_.below(4), date - 2, kCarcassesPerLot});
        const int64_t lot = nextLot_++;
        // About one lot in ten has no destination.
        const Cell destination = random_.chance(0.1) ? Cell() : Cell(1 + random_.below(5));
        lots_->insert({lot, date, s, purchase, destination, company, kCarcassesPerLot});
        for (int c = 1; c <= kCarcassesPerLot; ++c) {
            const int64_t carcass = nextCarcass_++;
            const double weight = round3(random_.around(255.0, 0.1));
            const Cell bandB = random_.chance(0.3) ? Cell() : Cell(1 + random_.below(5));
            carcasses_->insert({carcass, lot, c, 1 + random_.below(5), bandB, weight});
            carcassWeighings_->insert(
                {nextCarcassWeighing_++, lot, carcass, weight, date + (6 + c * 0.05) * kHour});
            carcasses.push_back(carcass);
        }
    }
}

// Reuses the open table of this company and kind until it holds kBoxesPerTable boxes, counting the
// current box; closeDay clears the map, so a table never spans two days.
OpenTable& PlantGenerator::tableFor(int64_t company, Kind kind, double date) {
    OpenTable& open = openTables_[{company, static_cast<int>(kind)}];
    if (open.table != 0 && open.boxes < kBoxesPerTable) {
        ++open.boxes;
        return open;
    }
    // Lines and families of the reference data.
    int64_t line = company == 2           ? 6
                   : kind == Kind::BoneIn ? 3
                   : kind == Kind::Offal  ? 4
                                          : 1 + random_.below(2);
    int64_t family = kind == Kind::BoneIn ? 5 : kind == Kind::Offal ? 4 : 1 + random_.below(3);
    const char* what = kind == Kind::BoneIn ? "QUARTEIO" : kind == Kind::Offal ? "MIÚDOS" : "DESOSSA";
    // The order takes the same id as its table.
    open.table = nextTable_++;
    open.order = open.table;
    open.boxes = 1;
    tables_->insert({open.table, std::string(what) + " - TURNO " + std::to_string(1 + random_.below(2)), line,
                     family, date, company});
    tableItems_->insert({open.table, open.table, nullptr, date + 6 * kHour, kBoxesPerTable});
    orders_->insert({open.order, open.table, date + 5 * kHour, "E"});
    // Only boneless orders can receive weighings of yesterday's quarters.
    if (kind == Kind::Boneless) {
        boningOrders_[company].push_back(open.order);
    }
    return open;
}

void PlantGenerator::insertPallet(const OpenPallet& pallet, char state, int64_t company) {
    // An open pallet ('I') has no closing date; any other state closes ten hours after it opened.
    const Cell closed = state == 'I' ? Cell() : Cell(pallet.opened + 10 * kHour);
    pallets_->insert({pallet.pallet, std::string(1, state), company, pallet.chamber, pallet.opened, closed});
}

// Pallets stay open across days, per company and chamber. A full one is written only when the next
// box arrives, as 'E' when that box's date is more than two days before today and 'C' otherwise;
// the pallets still open at the end are written by run.
int64_t PlantGenerator::palletFor(int64_t company, int64_t chamber, double date) {
    OpenPallet& open = openPallets_[{company, chamber}];
    if (open.pallet != 0 && open.boxes >= kBoxesPerPallet) {
        insertPallet(open, date < today_ - 2 ? 'E' : 'C', company);
        open = OpenPallet{};
    }
    if (open.pallet == 0) {
        open = OpenPallet{nextPallet_++, 0, chamber, date};
    }
    ++open.boxes;
    return open.pallet;
}

// Two rows, one per band, each with half the box weight and a carcass drawn at random from the
// day, so both may name the same carcass. openSlaughter must have run for the day, or there is no
// carcass to draw.
void PlantGenerator::addQuarters(int64_t box, int64_t company, int64_t table, double weight) {
    const std::vector<int64_t>& carcasses = dayCarcasses_[company];
    for (int band = 1; band <= 2; ++band) {
        const int64_t carcass =
            carcasses[static_cast<std::size_t>(random_.below(static_cast<int>(carcasses.size())))];
        quarters_->insert({nextQuarter_++, box, carcass, table, band, round3(weight / 2)});
    }
}

void PlantGenerator::addAddressing(int64_t box, int64_t chamber, int64_t address, double placed,
                                   std::optional<double> left) {
    // The user is drawn before the move check, so it is the same on both rows of a moved box.
    const char* user = random_.chance(0.5) ? "CAMARA.JOSE" : "CAMARA.RITA";
    if (random_.chance(0.15)) {
        // Moved once: first placed at another address of the chamber.
        const double moved = placed + 0.5 + random_.uniform();
        // The move is kept only when it happened before now and before the box left; otherwise a
        // single row is written.
        if (moved < now_ && (!left || moved < *left)) {
            const int64_t first = kAddressIdBase + chamber * 1000 + random_.below(kAddressesPerChamber);
            addressing_->insert({nextAddressing_++, box, chamber, first, placed, moved, user});
            // The final row then starts when the first one ended.
            placed = moved;
        }
    }
    addressing_->insert(
        {nextAddressing_++, box, chamber, address, placed, left ? Cell(*left) : Cell(), user});
}

// The shipping time is 1 to 6 days after the production day, between 08:00 and 16:00; for example
// production on 45000.3, draws 2 and 4 give 45003 + 12 h = 45003.5. A time at or after now returns
// nothing and the box stays in stock.
std::optional<Shipment> PlantGenerator::ship(int64_t company, double produced, double weight, bool storage) {
    const double when = std::floor(produced) + 1 + random_.below(6) + (8 + random_.below(9)) * kHour;
    if (when >= now_) {
        return std::nullopt;
    }
    const int64_t day = static_cast<int64_t>(std::floor(when));
    // Orders are grouped per company, shipping day and whether they are storage orders.
    OpenOrder& open = openOrders_[{company, day, storage}];
    if (open.order == 0 || open.boxes >= kBoxesPerOrder) {
        const CompanySetup& setup = setupOf(company);
        const int64_t customer =
            setup
                .customers[static_cast<std::size_t>(random_.below(static_cast<int>(setup.customers.size())))];
        // Storage orders are always category 3 and always billed; other orders are category 1 or 2
        // and billed four times in five.
        const int64_t category = storage ? 3 : 1 + random_.below(2);
        const bool invoiced = storage || random_.chance(0.8);
        const double billed = day + 14 * kHour;
        open = OpenOrder{nextSalesOrder_++, nextSalesItem_++, 0};
        // The billing time is 14:00 of the shipping day, so an order shipped today before that
        // hour is left unbilled.
        const bool billedAlready = invoiced && billed < now_;
        salesOrders_->insert({open.order, category, customer, day - 1 + 9 * kHour,
                              billedAlready ? Cell(billed) : Cell(), company});
        salesItems_->insert({open.item, open.order, nullptr, kBoxesPerOrder});
        if (billedAlready) {
            const int64_t invoice = nextInvoice_++;
            const int64_t number = nextInvoiceNumber_++;
            char key[64];
            std::snprintf(key, sizeof key, "5224031234567800019055001%09lld1%09lld",
                          static_cast<long long>(number), static_cast<long long>(invoice));
            // The invoice id doubles as the electronic invoice's id, which is created a quarter of
            // an hour after billing.
            electronicInvoices_->insert({invoice, key, "AUTORIZADA", billed + 0.25 * kHour, company});
            invoices_->insert(
                {invoice, number, "1", "NFE", open.order, category, customer, invoice, billed, company});
        }
    }
    ++open.boxes;
    const int64_t line = nextOrderBox_++;
    orderBoxes_->insert({line, open.item, when, weight, "EXPEDICAO.PAULO"});
    return Shipment{when, line};
}

void PlantGenerator::addAnomalies(int64_t box, double date) {
    static const char* reasons[] = {"HEM", "CON", "ABS", "FRA", "GOR", "CTG", "CIS", "PEL", "SAN"};
    // Between one and three rows, an hour apart starting one hour after date.
    const int count = 1 + random_.below(3);
    for (int k = 0; k < count; ++k) {
        anomalies_->insert(
            {nextAnomaly_++, box, reasons[random_.below(9)], date + (1 + k) * kHour, "SIF.CARLOS"});
    }
}

// Blocked half a day after production; half of the blocks that would end before now are released a
// day later with a second row.
void PlantGenerator::addBlocks(int64_t box, double produced) {
    const double blocked = produced + 0.5;
    if (blocked >= now_) {
        return;
    }
    blocks_->insert({nextBlock_++, box, 1, blocked, "CQ.ANA", 1 + random_.below(2), 1 + random_.below(3)});
    const double released = blocked + 1;
    if (released < now_ && random_.chance(0.5)) {
        blocks_->insert({nextBlock_++, box, 0, released, "CQ.ANA", 1, 4});
    }
}

// One reception per company and day; even day numbers use the supplier with an entry invoice. Its
// invoice number is taken from the counter even when no entry invoice row is written.
int64_t PlantGenerator::receptionFor(int64_t company, double date, bool& withInvoice) {
    const int64_t day = static_cast<int64_t>(std::floor(date));
    auto [it, added] = receptionOfDay_.try_emplace({company, day}, Reception{});
    if (added) {
        // Every other day the supplier with a purchase invoice, else the one without.
        it->second = Reception{nextReception_++, day % 2 == 0};
        const int64_t number = nextEntryInvoiceNumber_++;
        receptions_->insert(
            {it->second.id, day + 7 * kHour, it->second.withInvoice ? 1 : 2, number, "1", nullptr, company});
        if (it->second.withInvoice) {
            entryInvoices_->insert(
                {nextEntryInvoice_++, number, "1", "NFE", 501, nullptr, 1, day + 7 * kHour, company});
        }
    }
    withInvoice = it->second.withInvoice;
    return it->second.id;
}

// One report per company and day, each with its own entry invoice row dated 10:00.
int64_t PlantGenerator::returnReportFor(int64_t company, double date) {
    const int64_t day = static_cast<int64_t>(std::floor(date));
    auto [it, added] = returnOfDay_.try_emplace({company, day}, 0);
    if (added) {
        it->second = nextReturnReport_++;
        const int64_t invoice = nextEntryInvoice_++;
        entryInvoices_->insert(
            {invoice, nextEntryInvoiceNumber_++, "1", "NFE", nullptr, 2003, 2, day + 10 * kHour, company});
        returnReports_->insert(
            {it->second, day + 10 * kHour, 2003, invoice, "DEVOLUÇÃO POR AVARIA NO TRANSPORTE"});
    }
    return it->second;
}

// Writes the earlier, reversed label of a box: printed an hour before the box's label and reversed
// half an hour after that. Three in a hundred point to a reception, three to a return report and
// the rest to neither. The id is kReversedIdBase plus the box index, for example 500000007 for box
// 7.
void PlantGenerator::addReversedCopy(int64_t index, const std::string& number, int64_t company,
                                     const Product& product, double labelled, double weight) {
    const double first = labelled - 1 * kHour;
    const CompanySetup& setup = setupOf(company);
    Cell reception;
    Cell report;
    const int kind = random_.below(100);
    if (kind < 3) {
        bool withInvoice = false;
        reception = receptionFor(company, first, withInvoice);
    } else if (kind < 6) {
        report = returnReportFor(company, first);
    }
    reversed_->insert({kReversedIdBase + index,
                       number,
                       company,
                       product.id,
                       setup.warehouseOverride ? setup.warehouseOverride : product.warehouse,
                       setup.lotParameters[0],
                       first,
                       first,
                       std::floor(first),
                       std::floor(first) + product.validDays,
                       1,
                       weight,
                       round3(weight * 0.04),
                       0,
                       setup.siF,
                       "EMBALAGEM01",
                       first + 0.5 * kHour,
                       "PCP.LUCAS",
                       1 + random_.below(4),
                       reception,
                       report});
    ++reversedCount_;
}

// Of each hundred draws, 25 give bone-in, 65 boneless and 10 offal; production time falls between
// 06:00 and 18:00 and the address is a random one of the box's chamber.
BoxDraft PlantGenerator::startBox(int64_t index, int day) {
    BoxDraft box;
    box.id = index;
    box.number = plantBoxNumber(index);
    box.company = index % kCompanyTwoEvery == 0 ? 2 : 1;
    const CompanySetup& setup = setupOf(box.company);
    box.date = today_ - days_ + day;
    const int roll = random_.below(100);
    box.kind = roll < 25 ? Kind::BoneIn : roll < 90 ? Kind::Boneless : Kind::Offal;
    box.product = &pick(box.kind);
    box.produced = box.date + (6 + 12 * random_.uniform()) * kHour;
    box.weight = round3(random_.around(box.product->averageWeight, 0.08));
    box.chamber = setup.chamberOverride ? setup.chamberOverride : box.product->chamber;
    box.warehouse = setup.warehouseOverride ? setup.warehouseOverride : box.product->warehouse;
    box.address = kAddressIdBase + box.chamber * 1000 + random_.below(kAddressesPerChamber);
    box.lotParameter = setup.lotParameters[static_cast<std::size_t>(
        random_.below(static_cast<int>(setup.lotParameters.size())))];
    return box;
}

// Bought quarters: a reception item (traced to the supplier's slaughter when it has an invoice).
void PlantGenerator::receive(BoxDraft& box) {
    bool withInvoice = false;
    const int64_t receptionId = receptionFor(box.company, box.produced, withInvoice);
    const int64_t item = nextReceptionItem_++;
    Cell tracked;
    if (withInvoice) {
        tracked = nextTracked_;
        trackedItems_->insert({nextTracked_++, 1234, box.date - 2, "LF-" + std::to_string(item)});
    }
    receptionItems_->insert({item, receptionId, box.product->id, tracked, 2, box.weight});
    box.received = true;
    box.reception = item;
    box.slaughterDate = box.date - 2;
}

// Bone-in boxes get the day's slaughter date and two quarters; one in a hundred also gets
// anomalies dated the next day. Other kinds get an origin instead.
void PlantGenerator::produce(BoxDraft& box) {
    OpenTable& open = tableFor(box.company, box.kind, box.date);
    box.table = open.table;
    if (box.kind == Kind::BoneIn) {
        box.slaughterDate = box.date;
        addQuarters(box.id, box.company, open.table, box.weight);
        if (random_.chance(0.01)) {
            addAnomalies(box.id, box.date + 1);
        }
    } else {
        box.origin = 1 + random_.below(5);
    }
}

// Most quarters go to boning the next day.
void PlantGenerator::sendToBoning(BoxDraft& box, int day) {
    // Skipped on the last day, which has no next day to weigh on; the 30 % that stay keep no exit
    // date.
    if (day + 1 < days_ && random_.chance(0.7)) {
        const double consumed = box.date + 1 + (6 + 4 * random_.uniform()) * kHour;
        tomorrowsQuarters_[box.company].push_back({box.id, box.weight, consumed});
        box.leftAt = consumed;
    }
}

// One box in about 140 that shipped more than two days ago comes back; the return report is the
// one of the day two days after shipping, and the return item's id doubles as the report item's
// id.
void PlantGenerator::shipBox(BoxDraft& box) {
    const auto shipment = ship(box.company, box.produced, box.weight, false);
    if (!shipment) {
        return;
    }
    box.shipped = shipment->line;
    box.leftAt = shipment->when;
    if (shipment->when + 2 < now_ && random_.chance(0.007)) {
        const int64_t item = nextReturnItem_++;
        returnReportItems_->insert({item, returnReportFor(box.company, shipment->when + 2), box.product->id});
        returnItems_->insert({item, item, box.weight});
        box.returned = item;
    }
}

// Same as shipping but on a storage order, and never returned.
void PlantGenerator::storeBox(BoxDraft& box) {
    if (const auto shipment = ship(box.company, box.produced, box.weight, true)) {
        box.stored = shipment->line;
        box.leftAt = shipment->when;
    }
}

// Taken two days after production; boxes of the same company and day share one requisition, and
// each box leaves at its 14:00.
void PlantGenerator::requisitionBox(BoxDraft& box) {
    const double when = box.produced + 2;
    if (when >= now_) {
        return;
    }
    const int64_t day = static_cast<int64_t>(std::floor(when));
    auto [it, added] = requisitionOfDay_.try_emplace({box.company, day}, 0);
    if (added) {
        it->second = nextRequisition_++;
        requisitions_->insert({it->second, day + 14 * kHour, box.company, "CONSUMO DO REFEITÓRIO"});
    }
    const int64_t item = nextRequisitionItem_++;
    requisitionItems_->insert({item, it->second, "ALMOX.MARIA"});
    box.requisition = item;
    box.leftAt = day + 14 * kHour;
}

// Cancelled three days after production; if that is still in the future the box stays as it is.
void PlantGenerator::cancelBox(BoxDraft& box) {
    const double when = box.produced + 3;
    if (when < now_) {
        box.cancelled = 1;
        box.cancelledBy = "SUPERVISOR.JOAO";
        box.cancelledAt = when;
        box.leftAt = when;
    }
}

// Not found by the count that closes after the box's 30-day block.
void PlantGenerator::cancelInInventory(BoxDraft& box) {
    // Days are split into 30-day blocks by number; for example date 45010 is block 1500, whose
    // count runs on day 45030 from 06:00 to 18:00.
    const int64_t month = static_cast<int64_t>(std::floor(box.date)) / 30;
    const double closes = (month + 1) * 30.0 + 18 * kHour;
    // A count that has not closed yet cancels nothing.
    if (closes >= now_) {
        return;
    }
    auto [inventory, added] = inventoryOfMonth_.try_emplace({box.company, month}, 0);
    if (added) {
        inventory->second = nextInventory_++;
        inventories_->insert(
            {inventory->second, box.warehouse, (month + 1) * 30.0 + 6 * kHour, closes, box.company});
    }
    auto [counted, addedProduct] = inventoryProduct_.try_emplace({inventory->second, box.product->id}, 0);
    if (addedProduct) {
        counted->second = nextInventoryProduct_++;
        inventoryProducts_->insert({counted->second, inventory->second, box.product->id});
    }
    inventoryCancelled_->insert({nextInventoryCancelled_++, counted->second, box.id});
    box.cancelled = 1;
    box.cancelledBy = "INVENTARIO";
    box.cancelledAt = closes;
    box.leftAt = closes;
}

// Adds the box to the day's transformation, open from 09:00 to 15:00, a day after production; the
// box itself stays in stock and is not cancelled.
void PlantGenerator::reclassifyBox(BoxDraft& box) {
    const double when = box.produced + 1;
    if (when >= now_) {
        return;
    }
    const CompanySetup& setup = setupOf(box.company);
    const int64_t day = static_cast<int64_t>(std::floor(when));
    auto [it, added] = transformationOfDay_.try_emplace({box.company, day}, 0);
    if (added) {
        it->second = nextTransformation_++;
        transformations_->insert({it->second, setup.reclassifiedProduct, setup.storeWarehouse,
                                  day + 9 * kHour, day + 15 * kHour, box.company});
    }
    transformationItems_->insert({nextTransformationItem_++, it->second, box.id, 1 + random_.below(10)});
}

// What happens to a boneless or offal box after it is made, per thousand boxes.
void PlantGenerator::decideFate(BoxDraft& box) {
    // Out of 1000: 450 shipped, 5 requisitioned, 5 cancelled, 3 lost at inventory, 3 stored, 2
    // reclassified, 10 blocked, and the other 522 simply stay in stock.
    const int fate = random_.below(1000);
    if (fate < 450) {
        shipBox(box);
    } else if (fate < 455) {
        requisitionBox(box);
    } else if (fate < 460) {
        cancelBox(box);
    } else if (fate < 463) {
        cancelInInventory(box);
    } else if (fate < 466) {
        storeBox(box);
    } else if (fate < 468) {
        reclassifyBox(box);
    } else if (fate < 478) {
        addBlocks(box.id, box.produced);
    }
}

// The values follow the column order of the boxes table in prepareTables.
void PlantGenerator::insertBox(const BoxDraft& box) {
    const CompanySetup& setup = setupOf(box.company);
    boxes_->insert({box.id,
                    box.number,
                    box.company,
                    box.product->id,
                    box.warehouse,
                    box.table,
                    box.lotParameter,
                    box.slaughterDate,
                    box.received ? Cell(box.date - 2) : Cell(box.produced),
                    box.produced,
                    std::floor(box.produced),
                    std::floor(box.produced) + box.product->validDays,
                    box.kind == Kind::BoneIn ? 2 : 1 + random_.below(12),
                    box.weight,
                    round3(box.product->averageWeight * 0.04),
                    random_.chance(0.01) ? 1 : 0,
                    box.received ? 1234 : setup.siF,
                    box.origin,
                    box.pallet,
                    box.chamber,
                    box.address,
                    box.reception,
                    box.returned,
                    box.requisition,
                    box.shipped,
                    box.stored,
                    box.cancelled,
                    box.cancelledBy,
                    box.cancelledAt,
                    box.leftAt ? Cell(*box.leftAt) : Cell(),
                    box.received ? "RECEPCAO01" : "EMBALAGEM01"});
}

// Three percent of bone-in boxes are bought instead of made. Bone-in boxes only go to boning;
// boneless ones are palletised and, like offal, get a fate. The fate is decided before addressing
// so the address row can close at the exit time; 95 % are addressed, 12 minutes after production.
void PlantGenerator::generateBox(int64_t index, int day) {
    BoxDraft box = startBox(index, day);
    if (box.kind == Kind::BoneIn && random_.chance(0.03)) {
        receive(box);
    } else {
        produce(box);
    }
    if (box.kind == Kind::BoneIn) {
        sendToBoning(box, day);
    } else {
        if (box.kind == Kind::Boneless) {
            box.pallet = palletFor(box.company, box.chamber, box.date);
        }
        decideFate(box);
    }
    if (!random_.chance(0.05)) {
        addAddressing(box.id, box.chamber, box.address, box.produced + 0.2 * kHour, box.leftAt);
    }
    insertBox(box);
    // Drawn after insertBox, so the order of draws, and with it the data for a seed, depends on
    // this order.
    if (random_.chance(0.05)) {
        addReversedCopy(box.id, box.number, box.company, *box.product, box.produced, box.weight);
    }
}

// Runs when the day closes, so boningOrders_ holds today's boneless orders and waiting holds
// yesterday's bone-in boxes. When the company opened no boneless order today, nothing is weighed
// and closeDay then replaces the waiting list.
void PlantGenerator::weighPendingQuarters(int64_t company) {
    std::vector<PendingQuarters>& waiting = pending_[company];
    const std::vector<int64_t>& orders = boningOrders_[company];
    if (orders.empty()) {
        return;
    }
    for (const PendingQuarters& quarters : waiting) {
        // Each box is weighed into one of today's orders at random.
        const int64_t order =
            orders[static_cast<std::size_t>(random_.below(static_cast<int>(orders.size())))];
        weighings_->insert({nextWeighing_++, order, quarters.box, round3(quarters.weight * 0.995),
                            "DESOSSA01", quarters.when});
    }
    waiting.clear();
}

void PlantGenerator::closeDay() {
    // Both companies are handled whether or not they made boxes that day.
    for (int64_t company : {int64_t{1}, int64_t{2}}) {
        weighPendingQuarters(company);
        // Today's bone-in boxes become the ones waiting to be weighed tomorrow.
        pending_[company] = std::move(tomorrowsQuarters_[company]);
        tomorrowsQuarters_[company].clear();
        boningOrders_[company].clear();
    }
    openTables_.clear();
}

void PlantGenerator::generateDay(int day, int64_t firstBox, int64_t lastBox) {
    // The slaughter must come first, because addQuarters draws from the carcasses opened here.
    openSlaughter(day, 1);
    openSlaughter(day, 2);
    for (int64_t index = firstBox; index <= lastBox; ++index) {
        generateBox(index, day);
    }
    closeDay();
}

// Does nothing when no progress callback was given.
void PlantGenerator::report(std::string_view stage, double done) {
    if (options_.progress) {
        options_.progress(stage, done);
    }
}

PlantSummary PlantGenerator::run() {
    // Reads the date and time from the target's own clock, so generated dates agree with the
    // database's.
    auto day = target_.sql().query("SELECT TRUNC(SYSDATE) HOJE, SYSDATE AGORA FROM DUAL");
    day->next();
    today_ = day->value(0).toDouble();
    now_ = day->value(1).toDouble();
    // Rounds up; for example 3001 boxes need 2 days.
    days_ = static_cast<int>((options_.boxes + kBoxesPerDay - 1) / kBoxesPerDay);

    report("dados de referência", 0.0);
    // The reference data is written before bulk mode so loadCatalogue can query it through the
    // driver.
    detail::runDialectScript(target_.sql(), detail::embeddedSql("demo/010_reference.sql"));
    detail::runDialectScript(target_.sql(), detail::embeddedSql("demo/030_demo_accounting.sql"));
    loadCatalogue();

    // Everything from here to the commit runs as one bulk load; any exception abandons it and
    // rethrows.
    target_.beginBulk();
    try {
        prepareTables();
        insertAddresses();
        for (int d = 0; d < days_; ++d) {
            // Day d covers boxes d * 3000 + 1 up to the smaller of the total and (d + 1) * 3000.
            const int64_t first = d * kBoxesPerDay + 1;
            const int64_t last = std::min<int64_t>(options_.boxes, (d + 1) * kBoxesPerDay);
            generateDay(d, first, last);
            // The boxes fill the first 85 % of progress; index building takes the rest.
            report("caixas", 0.85 * static_cast<double>(last) / static_cast<double>(options_.boxes));
        }
        // Pallets still open at the end are written as open before the commit, or their boxes
        // would point at pallets that do not exist.
        for (const auto& [key, pallet] : openPallets_) {
            if (pallet.pallet != 0) {
                insertPallet(pallet, 'I', key.first);
            }
        }
        target_.commitBulk();
    } catch (...) {
        target_.abandonBulk();
        throw;
    }
    report("índices", 0.85);
    target_.buildIndexes();
    report("concluído", 1.0);

    PlantSummary summary;
    summary.boxes = options_.boxes;
    summary.reversedBoxes = reversedCount_;
    summary.days = days_;
    // Every table in the list is summed for the total row count.
    for (const auto* t : {&boxes_,
                          &reversed_,
                          &quarters_,
                          &weighings_,
                          &addressing_,
                          &blocks_,
                          &anomalies_,
                          &purchases_,
                          &lots_,
                          &carcasses_,
                          &carcassWeighings_,
                          &tables_,
                          &tableItems_,
                          &orders_,
                          &pallets_,
                          &addresses_,
                          &receptions_,
                          &receptionItems_,
                          &trackedItems_,
                          &entryInvoices_,
                          &salesOrders_,
                          &salesItems_,
                          &orderBoxes_,
                          &invoices_,
                          &electronicInvoices_,
                          &returnReports_,
                          &returnReportItems_,
                          &returnItems_,
                          &requisitions_,
                          &requisitionItems_,
                          &inventories_,
                          &inventoryProducts_,
                          &inventoryCancelled_,
                          &transformations_,
                          &transformationItems_}) {
        summary.rows += (*t)->rows();
    }
    return summary;
}

}  // namespace

// Company two's boxes get 4000000000 + index zero-padded to ten digits and then "0042"; the others
// get 3000000000 + index. For example index 7 gives "3000000007" and index 10 gives
// "40000000100042".
std::string plantBoxNumber(int64_t index) {
    char text[32];
    if (index % kCompanyTwoEvery == 0) {
        std::snprintf(text, sizeof text, "%010lld0042", static_cast<long long>(4000000000LL + index));
    } else {
        std::snprintf(text, sizeof text, "%010lld", static_cast<long long>(3000000000LL + index));
    }
    return text;
}

namespace detail {

// Each call starts a new generator, so counters and open state never carry over between loads.
PlantSummary generatePlant(PlantTarget& target, const PlantOptions& options) {
    PlantGenerator generator(target, options);
    return generator.run();
}

void checkPlantOptions(const PlantOptions& options) {
    // Zero or negative counts are refused before any write.
    if (options.boxes <= 0) {
        throw std::invalid_argument("the number of boxes must be positive");
    }
    // Keeps both box number forms at ten digits before any suffix: 3000000000 + 999999999 is still
    // below 4000000000.
    if (options.boxes > 999999999) {
        throw std::invalid_argument("at most 999999999 boxes");
    }
}

}  // namespace detail

namespace {

// A database file: INSERTs on its raw handle, no journal, the secondary indexes built after.
class FileTarget final : public PlantTarget {
public:
    // shared_from_this requires that owner is already held by a shared_ptr.
    explicit FileTarget(engine::Connection& owner)
        : owner_(owner), sql_(driverConnection(owner.shared_from_this())) {}

    data::DriverConnection& sql() override { return *sql_; }
    std::unique_ptr<BulkTable> table(const std::string& name, const std::vector<std::string>& columns) override {
        // Each bulk table writes through the owner's raw handle inside the transaction opened in
        // beginBulk.
        return std::make_unique<detail::SqliteBulkTable>(owner_.raw(), name, columns);
    }
    void beginBulk() override {
        // Secondary indexes are dropped before inserting and rebuilt in buildIndexes; the cache
        // size is negative, which SQLite reads as KiB, here 128 MiB.
        detail::dropSecondaryIndexes(owner_);
        detail::rawExec(owner_.raw(), "PRAGMA cache_size = -131072");
        // The whole load is one transaction, ended by commitBulk or abandonBulk.
        detail::rawExec(owner_.raw(), "BEGIN");
    }
    void commitBulk() override { detail::rawExec(owner_.raw(), "COMMIT"); }
    void abandonBulk() noexcept override {
        // A full disk may already have ended the transaction; the first failure is the one to tell.
        if (sqlite3_get_autocommit(owner_.raw()) == 0) {
            sqlite3_exec(owner_.raw(), "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    void buildIndexes() override {
        // Caches are cleared before and after rebuilding, since the indexes change under them;
        // ANALYZE then gathers statistics for the new indexes.
        owner_.clearCaches();
        detail::applyIndexes(owner_);
        detail::rawExec(owner_.raw(), "ANALYZE");
        owner_.clearCaches();
    }

private:
    engine::Connection& owner_;
    std::shared_ptr<data::DriverConnection> sql_;
};

}  // namespace

// Only the owner may load, and only into a file with no boxes yet; any row in the boxes table
// refuses the load before anything is written.
PlantSummary loadPlantData(engine::Connection& owner, const PlantOptions& options) {
    detail::checkPlantOptions(options);
    if (!owner.session().isOwner) {
        throw std::invalid_argument("the plant-scale set is loaded by the database's owner");
    }
    {
        RawStatement any(owner.raw(), "SELECT 1 FROM \"KORVA_PCP.LOTE_ENTRADA\" LIMIT 1");
        if (any.step()) {
            throw std::invalid_argument("the database already holds boxes");
        }
    }
    // Both write modes stay in effect until the function returns, so they cover the whole
    // generation including the index build.
    detail::UnsyncedWrites fast(owner.raw());
    detail::UnjournaledWrites bulk(owner.raw());
    FileTarget target(owner);
    return detail::generatePlant(target, options);
}

}  // namespace korva::korvadb
