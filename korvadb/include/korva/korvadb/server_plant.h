#pragma once
// The plant database on a PostgreSQL server: the same schema as the embedded file, from the same
// dialect files translated by the server generator, with the stored routines as server functions
// and procedures, the session-private tables, the clock offset and the rights (logins are server
// LOGIN roles; the plant schemas need SET ROLE KORVA_USER IDENTIFIED BY ...). Every call here is
// the database owner's, on a connection of the server driver.
#include <functional>
#include <optional>
#include <string_view>

#include "korva/data/driver.h"
#include "korva/korvadb/demo.h"
#include "korva/korvadb/korvadb.h"

namespace korva::korvadb {

// The schema version the server database records; nullopt when it holds no plant.
std::optional<int> schemaVersion(data::DriverConnection& owner);

// Installs the plant in a database that holds none (std::invalid_argument when it does), in one
// transaction: nothing is left of a failed install. Adds the login of `credentials` and sets the
// role password.
void create(data::DriverConnection& owner, const Credentials& credentials);

// Removes the plant's schemas and everything in them (before building it again). The server-wide
// roles stay: other databases of the server may use them.
void dropPlant(data::DriverConnection& owner);

// Adds (or replaces) a login: a server LOGIN role with a salted SCRAM password made on this side,
// granted the application role, starting in `defaultCompany`. An administrator's name is refused.
void addUser(data::DriverConnection& owner, const std::string& user, const std::string& password,
             int defaultCompany);

// Sets the password of the role KORVA_USER (kept as a salted hash only the owner reads).
void setRolePassword(data::DriverConnection& owner, const std::string& rolePassword);

// SYSDATE of every new session runs `seconds` ahead of the server's clock; applied to `owner` at once.
void setClockOffset(data::DriverConnection& owner, double seconds);

// Loads the demo set (the same scripts as on a file) into a new plant without boxes.
void loadDemoData(data::DriverConnection& owner);

// Loads the plant-scale set (the same data as loadPlantData on a file) with COPY, in one
// transaction; the secondary indexes are built after the load.
PlantSummary loadPlantData(data::DriverConnection& owner, const PlantOptions& options);

// Runs the statements of a dialect script (as korva-sql splits them) on any driver's connection.
void runScript(data::DriverConnection& connection, std::string_view script);

// Runs `work` as one transaction: the calls of this file inside it join it, so a failure anywhere
// leaves the database as it was.
void inOneTransaction(data::DriverConnection& owner, const std::function<void()>& work);

}  // namespace korva::korvadb
