/*
 * Logs in to an embedded database file named by the SERVER NAME parameter, with the USER NAME
 * parameter and the given password, when the build includes KORVA_HAVE_KORVADB. Builds without it
 * still check the parameters and then throw.
 */
#include "korva/data/embedded_driver.h"

#include "korva/data/database.h"
#include "korva/data/error.h"

#ifdef KORVA_HAVE_KORVADB
#include "korva/korvadb/korvadb.h"
#endif

namespace korva::data {

std::shared_ptr<engine::Connection> connectEmbedded(const TDatabase& database, const std::string& password) {
    const std::string file = database.Params().Values("SERVER NAME");
    const std::string user = database.Params().Values("USER NAME");
    // The parameters are checked before the build is, so a missing one is reported in either
    // build.
    if (file.empty()) {
        throw ClientError("Database '" + database.DatabaseName() + "' has no SERVER NAME parameter");
    }
    if (user.empty()) {
        throw ClientError("Database '" + database.DatabaseName() + "' has no USER NAME parameter");
    }
#ifdef KORVA_HAVE_KORVADB
    return korvadb::login(file, user, password);
#else
    (void)password;
    throw ClientError("This build has no driver for the embedded plant database");
#endif
}

bool embeddedDriverAvailable() {
#ifdef KORVA_HAVE_KORVADB
    return true;
#else
    return false;
#endif
}

}  // namespace korva::data
