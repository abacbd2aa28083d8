// The label screens' statements (the files the library embeds) give the same rows on the server
// as on a file holding the same plant: the box query, the operation history, the traceability
// details, the address history, the company flag and the barcode layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "korva/data/driver.h"
#include "korva/korvadb/demo.h"
#include "korva/korvadb/korvadb.h"
#include "korva/korvadb/server_plant.h"
#include "server_test_support.h"

namespace korva::server::testing {
namespace {

namespace fs = std::filesystem;
using engine::Value;

// Password of the login both plants create for the label sessions.
constexpr const char* kUserPassword = "senha-das-etiquetas";
// Role password that session gives to SET ROLE KORVA_USER.
constexpr const char* kRolePassword = "ETIQUETAS2024";

// Reads a statement file the library embeds; missing or empty text throws, so a wrong file name
// fails loudly instead of running an empty statement.
std::string statement(const char* name) {
    const std::string text = slurp(fs::path(KORVA_LABELS_SQL_DIR) / name);
    if (text.empty())
        throw std::runtime_error(std::string("no statement file ") + name);
    return text;
}

// Column names are kept with the rows so both drivers must also name the columns alike.
struct Result {
    std::vector<std::string> columns;
    Rows rows;
};

// Reads every row of the statement along with the cursor's column names.
Result run(data::DriverConnection& connection, const std::string& sql, const engine::Params& params) {
    auto cursor = connection.query(sql, params);
    Result out;
    for (const auto& column : cursor->columns())
        out.columns.push_back(column.name);
    while (cursor->next()) {
        std::vector<Value> row;
        for (std::size_t i = 0; i < cursor->columns().size(); ++i)
            row.push_back(cursor->value(i));
        out.rows.push_back(std::move(row));
    }
    return out;
}

// Numbers match within 1e-9, since file and server can give slightly different binary values; any
// other pair uses Value equality.
bool same(const Value& a, const Value& b) {
    if (a.isNumber() && b.isNumber())
        return std::fabs(a.toDouble() - b.toDouble()) < 1e-9;
    return a == b;
}

// Compares the column names and the row count (stopping on a count mismatch), then every cell
// present in both rows.
void expectSame(const Result& file, const Result& server) {
    EXPECT_EQ(file.columns, server.columns);
    ASSERT_EQ(file.rows.size(), server.rows.size());
    for (std::size_t r = 0; r < file.rows.size(); ++r) {
        for (std::size_t c = 0; c < file.rows[r].size() && c < server.rows[r].size(); ++c) {
            EXPECT_TRUE(same(file.rows[r][c], server.rows[r][c]))
                << "row " << r << " " << file.columns[c] << ": file " << file.rows[r][c].toText() << ", server "
                << server.rows[r][c].toText();
        }
    }
}

// Finds a column by name and throws when it is absent.
std::size_t columnOf(const Result& result, const std::string& name) {
    for (std::size_t i = 0; i < result.columns.size(); ++i) {
        if (result.columns[i] == name)
            return i;
    }
    throw std::runtime_error("no column " + name);
}

// The demo plant with the label tests' cases, on the server and in a file; a login session on
// each set up as the library sets up its own.
class LabelStatementsOnBothDrivers : public ::testing::Test {
protected:
    // Builds both plants once for the whole suite: on the server through an owner connection, in a
    // file through create's own connection, each given the demo data and the label cases, then
    // opens one login session on each.
    static void SetUpTestSuite() {
        // Kept on the heap so the database is dropped in TearDownTestSuite; when it is unavailable
        // the sessions stay null and SetUp skips.
        database_ = new ScratchDatabase;
        if (!database_->available())
            return;
        std::random_device random;
        // A login of its own: logins belong to the whole server, which other tests share.
        user_ = "ETIQUETAS_" + std::to_string(random() % 1000000);
        folder_ = fs::temp_directory_path() / ("korva-labels-both-" + std::to_string(random()));
        fs::create_directories(folder_);
        const korvadb::Credentials credentials{user_, kUserPassword, kRolePassword, 1};
        const std::string cases = slurp(fs::path(KORVA_LABELS_FIXTURES) / "casos.sql");

        auto owner = data::connect({database_->uri(), "", ""});
        korvadb::create(*owner, credentials);
        korvadb::loadDemoData(*owner);
        korvadb::runScript(*owner, cases);
        owner->close();
        auto fileOwner = korvadb::create((folder_ / "plant.db").string(), credentials);
        korvadb::loadDemoData(*fileOwner);
        fileOwner->executeScript(cases);
        fileOwner->close();

        // release keeps the raw pointer in a static; TearDownTestSuite deletes it.
        file_ = session((folder_ / "plant.db").string()).release();
        server_ = session(database_->uri()).release();
    }
    static void TearDownTestSuite() {
        // The sessions are deleted before the scratch database is dropped.
        delete file_;
        delete server_;
        delete database_;
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    void SetUp() override {
        if (!database_->available())
            GTEST_SKIP() << "no test server (ctest starts one)";
        // A set-up that failed half-way leaves null sessions, and each test stops here instead of
        // using them.
        ASSERT_TRUE(file_ && server_) << "the plants could not be made";
    }

    // Logs in, enables the role, sets the date format and company 1, in that order.
    static std::unique_ptr<std::shared_ptr<data::DriverConnection>> session(const std::string& server) {
        auto connection = data::connect({server, user_, kUserPassword});
        connection->execute(std::string("SET ROLE KORVA_USER IDENTIFIED BY ") + kRolePassword);
        connection->execute("BEGIN KORVA.SET_NLS_PARAMETERS; END;");
        connection->execute("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;", {{"empresa", 1.0}});
        return std::make_unique<std::shared_ptr<data::DriverConnection>>(connection);
    }

    // Runs a statement on both and expects the same result; the file's result.
    static Result both(const std::string& sql, const engine::Params& params) {
        // The file's result is returned so the caller can read ids from it for the follow-up
        // statements.
        const Result onFile = run(**file_, sql, params);
        expectSame(onFile, run(**server_, sql, params));
        return onFile;
    }

    static ScratchDatabase* database_;
    static std::string user_;
    static fs::path folder_;
    static std::shared_ptr<data::DriverConnection>* file_;
    static std::shared_ptr<data::DriverConnection>* server_;
};
ScratchDatabase* LabelStatementsOnBothDrivers::database_ = nullptr;
std::string LabelStatementsOnBothDrivers::user_;
fs::path LabelStatementsOnBothDrivers::folder_;
std::shared_ptr<data::DriverConnection>* LabelStatementsOnBothDrivers::file_ = nullptr;
std::shared_ptr<data::DriverConnection>* LabelStatementsOnBothDrivers::server_ = nullptr;

// Box numbers of every kind the demo set and the cases hold, and numbers that find nothing.
const char* kBoxNumbers[] = {
    "1000000001", "1000000002", "1000000003", "1000000004", "1000000005", "1000000006", "1000000007",
    "1000000008", "1000000009", "1000000010", "1000000011", "1000000012", "1000000013", "1000000014",
    "1000000015", "1000000016", "1000000017", "1000000018", "1000000019", "1000000020", "1000000021",
    "1000000022", "1000000023", "1000000024", "1000000025", "1000000026", "1000000027", "1000000031",
    "5000000001", "1000000099", "",
};

TEST_F(LabelStatementsOnBothDrivers, BoxQueryHistoryTraceabilityAndAddressesGiveTheSameRows) {
    const std::string box = statement("lote_entrada.sql");
    const std::string history = statement("operacoes.sql");
    const std::string details = statement("lote_entrada_detalhe.sql");
    const std::string addresses = statement("enderecamento.sql");
    int found = 0;
    // Includes box numbers that find nothing and an empty one, whose empty results must match as
    // well.
    for (const char* number : kBoxNumbers) {
        SCOPED_TRACE(number);
        const Result boxes = both(box, {{"numero_caixa", number}});
        both(history, {{"NUMERO_CAIXA", number}});
        for (const auto& row : boxes.rows) {
            ++found;
            // Columns are found by name, so the box statement's column order can change.
            const Value id = row[columnOf(boxes, "ID_LOTE_ENTRADA")];
            const Value produced = row[columnOf(boxes, "DATA_PRODUCAO")];
            engine::Params detailParams{{"id_lote_entrada", id.toDouble()}};
            // The production date floored to a whole day, for example 45000.75 becoming 45000;
            // null when the column holds no date.
            detailParams.set("data_abate", produced.isDate() ? Value(engine::Date{std::floor(produced.date().days)}) : Value());
            both(details, detailParams);
            both(addresses, {{"id_lote_entrada", id.toDouble()}});
        }
    }
    // Guards against the comparisons passing on empty results.
    EXPECT_GE(found, 28);
}

TEST_F(LabelStatementsOnBothDrivers, CompanyFlagAndBarcodeLayoutsGiveTheSameRows) {
    const std::string flag = statement("imprime_empresa.sql");
    // The flag statement for companies 1, 2 and 3.
    for (double company : {1.0, 2.0, 3.0})
        both(flag, {{"codigo_empresa", company}});
    const std::string layouts = statement("parametro_codigo_barras.sql");
    // Each layout key with the related column given and with it null.
    for (double key : {5.0, 6.0, 10.0, 14.0, 16.0, 44.0, 11.0}) {
        for (const Value& column : {Value("NUMERO_CAIXA"), Value()})
            both(layouts, {{"campo_chave", key}, {"coluna_relacionada", column}});
    }
}

}  // namespace
}  // namespace korva::server::testing
