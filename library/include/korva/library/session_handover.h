#pragma once
// The handover of the host's session: the host writes its connection parameters into
// korva.korva_session (rows named "*BDE*" + parameter name, c_value the value, n_value the
// position) and calls DBSync with its connection's handle; the library adopts the connection,
// reads and deletes those rows, makes them Database1's parameter list and activates the language
// the parameter LANGUAGE names.
#include <cstdint>
#include <string>

#include "korva/data/strings.h"

namespace korva::library {

class TDataModule_Library;

// Reads the handover rows through "Data_Base" in position order as NAME=VALUE lines, each
// followed by CR LF ("" for no rows), and deletes them. Commits nothing.
std::string LerParametrosSessao();

// Step 3 of DBSync. A handle that names no open connection (0 included) is refused once Database1
// has been closed, which ends the handover there; a failure of the select or the delete leaves
// Database1 on the host's handle with its old parameters and the language unchanged.
void handOverSession(TDataModule_Library& module, uint32_t connectionHandle);

// LANGUAGE from a parameter list as a whole number; 1 when absent or not a whole number.
int languageOf(const data::TStrings& params);

}  // namespace korva::library
