// Arbitrary text through translateStatement and splitScript with a small fixed catalog: every
// input must end in a translation or a korva::engine::Error, never in a crash or a hang. The
// same text goes through the reader of CREATE TABLE texts, which must answer or decline.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "korva/engine/error.h"
#include "table_definition.h"
#include "translator.h"

namespace {

using korva::engine::CatalogColumn;
using korva::engine::CatalogTable;
using korva::engine::SqlType;

class FixedCatalog : public korva::engine::Catalog {
public:
    FixedCatalog() {
        using Limit = korva::engine::ColumnLimit;
        tables_["S.T"] = {"\"S.T\"",
                          {{"ID", SqlType::Number}, {"NOME", SqlType::Text}, {"DATA", SqlType::Date}},
                          {{Limit::Kind::Number, 10, 0}, {Limit::Kind::Text, 30, 0}, {}}};
        tables_["S.U"] = {"\"S.U\"",
                          {{"ID", SqlType::Number}, {"T_ID", SqlType::Number}, {"X", SqlType::Text}},
                          {{Limit::Kind::Number, 12, 3}, {}, {Limit::Kind::Text, 1, 0}}};
        tables_["T"] = tables_["S.T"];
        routines_["PKG.F"] = {true, SqlType::Number};
        routines_["PKG.P"] = {false, SqlType::Unknown};
        routines_["F"] = {true, SqlType::Text};
    }

    std::optional<CatalogTable> table(const std::string& name) override {
        auto it = tables_.find(name);
        return it == tables_.end() ? std::nullopt : std::optional<CatalogTable>(it->second);
    }

    std::optional<RoutineInfo> routine(const std::string& name) override {
        auto it = routines_.find(name);
        return it == routines_.end() ? std::nullopt : std::optional<RoutineInfo>(it->second);
    }

private:
    std::map<std::string, CatalogTable> tables_;
    std::map<std::string, RoutineInfo> routines_;
};

// Memory reused from one input to the next, as a connection reuses it.
korva::engine::TranslationScratch& scratch() {
    static korva::engine::TranslationScratch kept;
    return kept;
}

void translate(std::string_view sql, korva::engine::Catalog& catalog) {
    try {
        korva::engine::translateStatement(sql, catalog, scratch());
    } catch (const korva::engine::Error&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FixedCatalog catalog;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    translate(text, catalog);
    for (const std::string& statement : korva::engine::splitScript(text)) translate(statement, catalog);
    (void)korva::engine::columnsOfCreateTable(text);
    return 0;
}
