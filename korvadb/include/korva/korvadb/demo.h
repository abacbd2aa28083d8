#pragma once
// Data sets for a new plant database: the small demo set and the plant-scale set of N boxes.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "korva/engine/connection.h"

namespace korva::korvadb {

// Loads the demo set into a new database (schema created, no plant data yet), as the owner:
// two companies, their products, warehouses, chambers, addresses, barcode layouts, label
// numbering and terminals, and boxes for every state the label query screens show, dated
// around today (the server's today). DEMO_BARCODES.md lists the barcodes.
void loadDemoData(engine::Connection& owner);

// Reports progress of a long load: the stage's name and how much of the whole load is done (0..1).
using Progress = std::function<void(std::string_view stage, double done)>;

struct PlantOptions {
    int64_t boxes = 0;         // how many boxes (current ones; about 5 % also among the reversed)
    uint64_t seed = 20240521;  // the same seed and count give the same data on the same day
    Progress progress;         // optional
};

struct PlantSummary {
    int64_t boxes = 0;
    int64_t reversedBoxes = 0;
    int64_t rows = 0;  // rows written in every table
    int days = 0;      // production days covered, ending yesterday
};

// Loads the plant-scale set into a new database (schema created, no plant data yet), as the
// owner: the demo's reference data, then `boxes` boxes with their production, quartering,
// slaughter, boning, addressing, shipping and the other operations, and the reversed boxes.
// Writes through the raw SQLite handle in one transaction and creates the secondary indexes after
// the load. Throws std::invalid_argument when the count is not positive or the file already
// holds boxes.
PlantSummary loadPlantData(engine::Connection& owner, const PlantOptions& options);

// The number of the index-th box (1-based) of a plant-scale set, as stored and as read from the
// 10-character label of company 1 (company 2's numbers carry its factory code: 14 characters).
std::string plantBoxNumber(int64_t index);

}  // namespace korva::korvadb
