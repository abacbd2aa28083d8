#pragma once
// Where the plant-scale loader writes: a database file or a server. The generator is the same.
#include <memory>
#include <string>
#include <vector>

#include "bulk_table.h"
#include "korva/data/driver.h"
#include "korva/korvadb/demo.h"

namespace korva::korvadb::detail {

class PlantTarget {
public:
    virtual ~PlantTarget() = default;
    // Statements and scripts of the dialect, as the owner.
    virtual data::DriverConnection& sql() = 0;
    virtual std::unique_ptr<BulkTable> table(const std::string& name, const std::vector<std::string>& columns) = 0;
    // The bulk load: the secondary indexes dropped and one transaction, then committed (every
    // table written out) or abandoned; after it the indexes are built again, with statistics.
    virtual void beginBulk() = 0;
    virtual void commitBulk() = 0;
    virtual void abandonBulk() noexcept = 0;
    virtual void buildIndexes() = 0;
};

// Generates the set into a plant that has its schema and no data yet.
PlantSummary generatePlant(PlantTarget& target, const PlantOptions& options);

// Checks the options of a plant-scale set (std::invalid_argument).
void checkPlantOptions(const PlantOptions& options);

}  // namespace korva::korvadb::detail
