#pragma once
// Every engine failure is an Error carrying a server-style code and text, e.g.
// "ORA-00942: table or view does not exist: KORVA_PCP.LOTE_ENTRADA".
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace korva::engine {

// Server-style error numbers used by the engine. Routines may raise others (user errors are
// 20000..20999, raised with raiseApplicationError).
enum ErrorCode : int {
    kSyntax = 900,                  // ORA-00900 invalid SQL statement / syntax errors use 933, 936...
    kMissingExpression = 936,
    kCommandNotEnded = 933,
    kInvalidIdentifier = 904,       // unknown column
    kTableNotFound = 942,
    kInsufficientPrivileges = 1031,
    kUniqueConstraint = 1,
    kNullConstraint = 1400,
    kIntegrityConstraint = 2291,
    kInvalidNumber = 1722,
    kDivisorIsZero = 1476,
    kDateFormat = 1861,             // literal does not match format string
    kRoutineNotFound = 6550,        // PLS-00201 identifier must be declared (reported as ORA-06550)
    kInvalidUsernamePassword = 1017,
    kRoleNotGranted = 1924,         // role not granted or wrong password
    kNotConnected = 3114,           // not connected
    kConnectionLost = 3135,         // connection lost contact: the server went away in flight
    kServerUnreachable = 12541,     // no listener: the server cannot be reached to log in
    kBadServerAddress = 12154,      // the server address cannot be read
    kBusy = 54,                     // resource busy
    kIo = 1115,                     // I/O error reading a data file
    kInvalidHandle = 3113,          // end-of-file on communication channel: the handle names no connection
    kMissingParameter = 1008,       // not all variables bound
    kInternal = 600,
    kValueTooLarge = 12899,         // value too large for column "S"."T"."C" (actual: n, maximum: m)
    kPrecisionExceeded = 1438,      // value larger than specified precision allowed for this column
    kLiteralTooLong = 1704,         // string literal too long
};

// The longest text literal a statement may hold, in bytes.
inline constexpr std::size_t kMaxLiteralBytes = 4000;

class Error : public std::runtime_error {
public:
    // code: the number; detail: the readable text without the "ORA-nnnnn: " prefix.
    Error(int code, std::string detail);
    int code() const { return code_; }
    const std::string& detail() const { return detail_; }
    // what() gives "ORA-nnnnn: detail" (codes 20000..20999 too, the prefix is kept there as well).

private:
    int code_;
    std::string detail_;
};

// Formats "ORA-%05d: detail".
std::string formatServerMessage(int code, const std::string& detail);

// The refusal of a connection handle that names no open connection.
Error invalidHandleError(uint32_t handle);

// For stored routines: raise a message meant for the user (code 20000..20999).
[[noreturn]] void raiseApplicationError(int code, const std::string& message);

}  // namespace korva::engine
