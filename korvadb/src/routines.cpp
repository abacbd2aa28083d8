// Registration of the stored routines, and the session routines of KORVA.
#include "routines.h"

#include <cmath>
#include <cstdlib>
#include <mutex>

#include "accounting.h"
#include "korva/engine/connection.h"
#include "korva/engine/error.h"
#include "korva/engine/routines.h"
#include "session_state.h"
#include "slaughter.h"

namespace korva::korvadb::detail {

namespace {

using engine::Connection;
using engine::Routine;
using engine::SqlType;
using engine::Value;

// The session NLS of the plant: Brazilian dates and numbers.
constexpr const char* kDateFormat = "DD/MM/YYYY HH24:MI:SS";
// Comma as the decimal separator and period as the group separator, matching the Brazilian numbers
// named above.
constexpr const char* kNumericCharacters = ",.";

int64_t companyArgument(const Value& value) {
    if (value.isNull()) {
        engine::raiseApplicationError(20001, "Empresa não informada.");
    }
    if (value.isNumber()) {
        return std::llround(value.toDouble());
    }
    if (value.isText()) {
        const std::string& text = value.text();
        char* end = nullptr;
        const double parsed = std::strtod(text.c_str(), &end);
        // Trailing blanks are skipped so that "7\t" still counts as fully parsed. strtod itself
        // already skips leading blanks.
        while (end && (*end == ' ' || *end == '\t')) {
            ++end;
        }
        // The end pointer must have moved, so at least one character was consumed; that rejects ""
        // and "abc". isfinite rejects "inf" and "nan", which strtod accepts.
        if (end != text.c_str() && end && *end == '\0' && std::isfinite(parsed)) {
            return std::llround(parsed);
        }
    }
    // Reached by dates, by other non-number types and by unparseable text.
    throw engine::Error(engine::kInvalidNumber, "invalid number");
}

// Builds a routine with isFunction false; function() reuses it and then sets the return type.
Routine procedure(std::string name, int minArgs, int maxArgs, engine::RoutineBody body) {
    Routine routine;
    routine.name = std::move(name);
    routine.isFunction = false;
    routine.minArgs = minArgs;
    routine.maxArgs = maxArgs;
    routine.body = std::move(body);
    return routine;
}

Routine function(std::string name, SqlType returns, int minArgs, int maxArgs, engine::RoutineBody body) {
    Routine routine = procedure(std::move(name), minArgs, maxArgs, std::move(body));
    routine.isFunction = true;
    routine.returns = returns;
    return routine;
}

// Declared ahead so registerRoutines can name it; the second unnamed namespace below is the same
// one, so the definition matches.
void addRoutines();

}  // namespace

void registerRoutines() {
    // call_once runs addRoutines a single time even under concurrent callers, so repeated calls
    // never add duplicates to the registry.
    static std::once_flag once;
    std::call_once(once, addRoutines);
}

namespace {

void addRoutines() {
    // One registry for the whole process; every routine added here is visible to every connection.
    auto& registry = engine::RoutineRegistry::instance();

    registry.add(
        procedure("KORVA.SET_NLS_PARAMETERS", 0, 0, [](Connection& connection, const std::vector<Value>&) {
            // Only the calling connection's session changes; other sessions keep their formats.
            connection.session().dateFormat = kDateFormat;
            connection.session().numericCharacters = kNumericCharacters;
            return Value();
        }));

    // Exactly one argument, converted by companyArgument before it is stored in the session.
    registry.add(procedure("KORVA.PKG_KORVA.SET_EMPRESA", 1, 1,
                           [](Connection& connection, const std::vector<Value>& args) {
                               setCurrentCompany(connection.session(), companyArgument(args.at(0)));
                               return Value();
                           }));

    registry.add(function("KORVA.PKG_KORVA.GET_EMPRESA", SqlType::Number, 0, 0,
                          [](Connection& connection, const std::vector<Value>&) {
                              // Reads back the company stored by SET_EMPRESA for this same
                              // session.
                              return Value(currentCompany(connection.session()));
                          }));

    registry.add(
        function("KORVA.PKG_ERRO.MENSAGEM_ERRO", SqlType::Text, 1, 1,
                 [](Connection&, const std::vector<Value>& args) { return wordErrorMessage(args.at(0)); }));

    registry.add(procedure("KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA", 0, 0,
                           [](Connection& connection, const std::vector<Value>&) {
                               recordAccountingInconsistencies(connection);
                               return Value();
                           }));

    registry.add(procedure("KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA", 0, 0,
                           [](Connection& connection, const std::vector<Value>&) {
                               resetAccountingInconsistencies(connection);
                               return Value();
                           }));

    registry.add(procedure("KORVA_FIS.PKG_CONTABILIZACAO.VALIDA_LANCAMENTOS", 0, 0,
                           [](Connection& connection, const std::vector<Value>&) {
                               validatePendingEntries(connection);
                               return Value();
                           }));

    // The single argument is passed through unconverted; slaughterLotOrigin decides how to read
    // it.
    registry.add(function("KORVA_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL_LOTE_CIDADE", SqlType::Text, 1, 1,
                          [](Connection& connection, const std::vector<Value>& args) {
                              return slaughterLotOrigin(connection, args.at(0));
                          }));
}

}  // namespace

}  // namespace korva::korvadb::detail
