#pragma once
// Applying the embedded schema and keeping a database's bookkeeping.
#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

#include "korva/data/driver.h"
#include "korva/engine/connection.h"

namespace korva::korvadb::detail {

// Records the schema version (:versao, :descricao) in a new database.
inline constexpr std::string_view kRecordSchemaVersion =
    "INSERT INTO KORVA.VERSAO_ESQUEMA (VERSAO, DATA_APLICACAO, DESCRICAO) VALUES (:versao, SYSDATE, "
    ":descricao)";
inline constexpr std::string_view kSchemaDescription = "Esquema inicial da base da planta";

// The row of KORVA.PARAMETRO_SERVIDOR holding the plant's clock offset (SYSDATE runs this many
// seconds ahead of the machine's clock).
inline constexpr const char* kClockOffsetSetting = "DESLOCAMENTO_RELOGIO_SEGUNDOS";

// Replaces that row, on the embedded engine's connection or a driver's, as the plant's owner.
template <typename OwnerConnection>
void recordClockOffset(OwnerConnection& owner, double seconds) {
    owner.execute("DELETE FROM KORVA.PARAMETRO_SERVIDOR WHERE NOME = :nome", {{"nome", kClockOffsetSetting}});
    owner.execute(
        "INSERT INTO KORVA.PARAMETRO_SERVIDOR (NOME, VALOR_NUMERO, DESCRICAO) VALUES (:nome, :valor, "
        ":descricao)",
        {{"nome", kClockOffsetSetting},
         {"valor", seconds},
         {"descricao", "Diferença do relógio do servidor em relação ao da máquina, em segundos"}});
}

// The top-level scripts of the plant's tables, in order (neither the indexes nor the session
// tables).
std::vector<std::string_view> tableScripts();
inline constexpr std::string_view kIndexScript = "900_indexes.sql";
inline constexpr std::string_view kSessionScript = "session_tables.sql";

// Creates every table of the plant schemas, with or without the secondary indexes, and records
// the schema version. The connection must be the owner's.
void applySchema(engine::Connection& owner, bool withIndexes);

// Creates the secondary indexes (after a bulk load).
void applyIndexes(engine::Connection& owner);

// Drops every secondary index of the file (before a bulk load); primary keys stay.
void dropSecondaryIndexes(engine::Connection& owner);

// Runs the statements of a dialect script (as korva-sql splits them) on any driver's connection.
void runDialectScript(data::DriverConnection& connection, std::string_view script);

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
