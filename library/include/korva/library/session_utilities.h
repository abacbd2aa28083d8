#pragma once
// Small functions that screens use to learn about the session and the workstation. The database
// ones run one query on "Data_Base" and pass its failures on.
#include <QString>

#include "korva/engine/value.h"

namespace korva::library {

// The company's name upper-cased (letters a to z only); "<Todas>" for a code of 0 or less,
// without a query; "" for a code that names no company.
QString NomeEmpresa(double codigoEmpresa);

// The session's current company code: a variant holding a whole number.
engine::Value EmpresaAtual();

// The server's date-time in days since 30 December 1899.
double DataHoraServidor();

// The terminal's name upper-cased (letters a to z only): the remote-desktop client's name from
// ClientName, or the computer's name when ClientName is empty, a console marker, three characters
// or fewer, or holds "?" or "ÿ" (a name the session failed to convert).
QString NomeTerminal();

// The computer's name as NomeTerminal uses it: at most 15 characters (the rest is dropped when
// the system's name is longer); "" when the system reports none.
QString computerName();

}  // namespace korva::library
