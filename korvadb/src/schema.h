#pragma once
// Applying the embedded schema and keeping a database's bookkeeping.
#include <sqlite3.h>

#include <string>

#include "korva/engine/connection.h"

namespace korva::korvadb::detail {

// Creates every table of the plant schemas, with or without the secondary indexes, and records
// the schema version. The connection must be the owner's.
void applySchema(engine::Connection& owner, bool withIndexes);

// Creates the secondary indexes (after a bulk load).
void applyIndexes(engine::Connection& owner);

// Drops every secondary index of the file (before a bulk load); primary keys stay.
void dropSecondaryIndexes(engine::Connection& owner);

// Runs every script of a folder of the embedded SQL, in name order.
void runEmbeddedScripts(engine::Connection& connection, std::string_view folder);

// While alive, writes skip the wait for the disk: for building a new file, where a crash loses
// nothing that matters. Restores the previous setting.
class UnsyncedWrites {
public:
    explicit UnsyncedWrites(sqlite3* db);
    ~UnsyncedWrites();
    UnsyncedWrites(const UnsyncedWrites&) = delete;
    UnsyncedWrites& operator=(const UnsyncedWrites&) = delete;

private:
    sqlite3* db_;
    long long previous_ = 2;
};

// While alive, the file keeps no rollback journal or write-ahead log: for a bulk load into a new
// file, which is discarded whole if the load fails. Restores the previous journal mode.
class UnjournaledWrites {
public:
    explicit UnjournaledWrites(sqlite3* db);
    ~UnjournaledWrites();
    UnjournaledWrites(const UnjournaledWrites&) = delete;
    UnjournaledWrites& operator=(const UnjournaledWrites&) = delete;

private:
    sqlite3* db_;
    std::string previous_ = "delete";
};

}  // namespace korva::korvadb::detail
