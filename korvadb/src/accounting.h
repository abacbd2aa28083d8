#pragma once
// KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL and KORVA_FIS.PKG_CONTABILIZACAO.
#include "korva/engine/connection.h"

namespace korva::korvadb::detail {

// Records, in the session's KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO, one row for every accounting
// entry of the current company waiting to be posted that cannot be posted: a debit or credit
// account missing, unknown or inactive in the chart of accounts, or debit and credit that differ.
// Replaces what the session recorded before.
void recordAccountingInconsistencies(engine::Connection& connection);

// Removes what recordAccountingInconsistencies recorded for the session.
void resetAccountingInconsistencies(engine::Connection& connection);

// Online posting check: raises ORA-20100 with the marker CTB_ONLINE when the current company has
// entries that cannot be posted.
void validatePendingEntries(engine::Connection& connection);

// The application role (or the owner) is needed to run the packages that read plant data.
void requireApplicationRole(engine::Connection& connection, const std::string& package);

}  // namespace korva::korvadb::detail
