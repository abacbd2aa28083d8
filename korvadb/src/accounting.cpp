/*
 * Checks the current company's accounting entries that wait to be posted (SITUACAO 'P') against
 * the chart of accounts and against the balance of debit and credit. findInconsistencies runs one
 * outer-joined query and turns each failing entry into one Inconsistency whose description joins
 * all of its problems. recordAccountingInconsistencies replaces the rows of
 * KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO with these, and resetAccountingInconsistencies deletes
 * the rows that carry an entry id. validatePendingEntries only counts the failing entries and
 * raises ORA-20100 when there is any. Each of these three first calls requireApplicationRole and
 * then does its reading and writing while a DefinerRights guard is alive.
 */
#include "accounting.h"

#include <cmath>
#include <string>
#include <vector>

#include "korva/engine/error.h"
#include "security.h"
#include "session_state.h"

namespace korva::korvadb::detail {

namespace {

using engine::Value;

// One row to record for an entry that cannot be posted; the fields are kept as the query's Values,
// so a null read from the entry is written back as null.
struct Inconsistency {
    Value company;
    Value date;
    Value key;
    Value kind;
    Value document;
    std::string description;
    Value entryId;
};

// "1.234,56": money as the plant reads it.
std::string formatMoney(double value) {
    // Rounds the absolute value to whole cents before formatting, e.g. 1234.56 gives 123456 cents,
    // whole "1234" and fraction 56.
    const long long cents = std::llround(std::fabs(value) * 100.0);
    std::string whole = std::to_string(cents / 100);
    // Inserts a dot every three digits counting from the right, stopping before position 0 so
    // there is never a leading dot: "1234" becomes "1.234", and "123" stays as it is.
    for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3) {
        whole.insert(static_cast<std::size_t>(at), ".");
    }
    // A fraction below 10 is padded with a zero, so 0.05 prints "0,05" and not "0,5".
    const long long fraction = cents % 100;
    // The minus sign is added only when the rounded cents are not zero, so -0.004 prints "0,00"
    // with no sign.
    return std::string(value < 0 && cents != 0 ? "-" : "") + whole + "," + (fraction < 10 ? "0" : "") +
           std::to_string(fraction);
}

// Adds at most one problem for a side, and the first check that fails wins: no account on the
// entry, then no matching chart row (the outer join leaves `known` null), then ATIVA other than 1.
void checkAccount(const char* side, const Value& account, const Value& known, const Value& active,
                  const Value& description, std::vector<std::string>& problems) {
    if (account.isNull()) {
        problems.push_back(std::string("Conta contábil a ") + side + " não informada.");
    } else if (known.isNull()) {
        problems.push_back(std::string("Conta contábil a ") + side + " " + account.toText() +
                           " não cadastrada no plano de contas da empresa.");
    } else if (active.toDouble() != 1.0) {
        problems.push_back(std::string("Conta contábil a ") + side + " " + account.toText() + " (" +
                           description.toText() + ") está inativa no plano de contas.");
    }
}

// Reads only the session's current company, and only its pending entries ('P'), in order of date
// and then entry id.
std::vector<Inconsistency> findInconsistencies(engine::Connection& connection) {
    const int64_t company = currentCompany(connection.session());
    // The (+) outer joins keep entries whose debit or credit account has no row in PLANO_CONTAS;
    // those columns then come back null and are reported as accounts that are not in the chart.
    auto rows = connection.query(
        "SELECT L.ID_LANCAMENTO, L.CODIGO_EMPRESA, L.DATA, L.CHAVE, L.ESPECIE, L.DOCUMENTO, "
        "L.CONTA_DEBITO, D.CONTA_CONTABIL CONTA_D, D.ATIVA ATIVA_D, D.DESCRICAO DESCRICAO_D, "
        "L.CONTA_CREDITO, C.CONTA_CONTABIL CONTA_C, C.ATIVA ATIVA_C, C.DESCRICAO DESCRICAO_C, "
        "L.VALOR_DEBITO, L.VALOR_CREDITO "
        "FROM KORVA_FIS.LANCAMENTO_CONTABIL L, KORVA_FIS.PLANO_CONTAS D, KORVA_FIS.PLANO_CONTAS C "
        "WHERE L.CODIGO_EMPRESA = :empresa AND L.SITUACAO = 'P' "
        "AND D.CODIGO_EMPRESA(+) = L.CODIGO_EMPRESA AND D.CONTA_CONTABIL(+) = L.CONTA_DEBITO "
        "AND C.CODIGO_EMPRESA(+) = L.CODIGO_EMPRESA AND C.CONTA_CONTABIL(+) = L.CONTA_CREDITO "
        "ORDER BY L.DATA, L.ID_LANCAMENTO",
        {{"empresa", company}});
    std::vector<Inconsistency> found;
    while (rows->next()) {
        std::vector<std::string> problems;
        // The positions follow the select list: 6 to 9 are the debit account, its chart match,
        // ATIVA and DESCRICAO, and 10 to 13 are the same four for the credit side.
        checkAccount("débito", rows->value(6), rows->value(7), rows->value(8), rows->value(9), problems);
        checkAccount("crédito", rows->value(10), rows->value(11), rows->value(12), rows->value(13), problems);
        const double debit = rows->value(14).toDouble();
        const double credit = rows->value(15).toDouble();
        // Compares whole cents, so floating-point noise does not count as a difference: 10.004 and
        // 10.00 both round to 1000, while 10.01 against 10.00 is reported with "diferença de R$
        // 0,01".
        if (std::llround(debit * 100.0) != std::llround(credit * 100.0)) {
            problems.push_back("Valor a débito (R$ " + formatMoney(debit) +
                               ") difere do valor a crédito (R$ " + formatMoney(credit) +
                               "): diferença de R$ " + formatMoney(debit - credit) + ".");
        }
        // An entry with no problems is left out entirely.
        if (problems.empty()) {
            continue;
        }
        // Joins the problems with newlines: two problems become "first\nsecond", with no trailing
        // newline.
        std::string description;
        for (const std::string& problem : problems) {
            description += (description.empty() ? "" : "\n") + problem;
        }
        // The fields are given in the struct's order, so the entry id (column 0) goes last.
        found.push_back(Inconsistency{rows->value(1), rows->value(2), rows->value(3), rows->value(4),
                                      rows->value(5), description, rows->value(0)});
    }
    return found;
}

}  // namespace

// Lets the call through for the owner, for a session already running with definer rights, or when
// the application role is enabled; every other caller gets the insufficient-privileges error,
// which names the package.
void requireApplicationRole(engine::Connection& connection, const std::string& package) {
    const engine::Session& session = connection.session();
    if (session.isOwner || runsWithDefinerRights(session) ||
        session.enabledRoles.count(kApplicationRole) > 0) {
        return;
    }
    throw engine::Error(engine::kInsufficientPrivileges, "insufficient privileges: " + package);
}

void recordAccountingInconsistencies(engine::Connection& connection) {
    // The role check is made before the DefinerRights guard is taken, so it judges the caller's
    // session as it came in.
    requireApplicationRole(connection, "KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL");
    DefinerRights rights(connection);
    const std::vector<Inconsistency> found = findInconsistencies(connection);
    // Deletes every row of the table, including rows without an entry id, which reset leaves
    // alone; the inconsistencies were already read on the line above.
    connection.execute("DELETE FROM KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO");
    for (const Inconsistency& row : found) {
        connection.execute(
            "INSERT INTO KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO (CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, "
            "DOCUMENTO, "
            "DESCRICAO_ERRO, ID_LANCAMENTO) VALUES (:empresa, :data, :chave, :especie, :documento, "
            ":descricao, "
            ":lancamento)",
            {{"empresa", row.company},
             {"data", row.date},
             {"chave", row.key},
             {"especie", row.kind},
             {"documento", row.document},
             {"descricao", row.description},
             {"lancamento", row.entryId}});
    }
}

void resetAccountingInconsistencies(engine::Connection& connection) {
    requireApplicationRole(connection, "KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL");
    DefinerRights rights(connection);
    // Only rows that carry an entry id are removed, and every row that record writes carries
    // L.ID_LANCAMENTO.
    connection.execute("DELETE FROM KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO WHERE ID_LANCAMENTO IS NOT NULL");
}

void validatePendingEntries(engine::Connection& connection) {
    requireApplicationRole(connection, "KORVA_FIS.PKG_CONTABILIZACAO");
    // The count is taken inside its own scope, so the DefinerRights guard is released before the
    // error is raised.
    std::size_t count = 0;
    {
        DefinerRights rights(connection);
        count = findInconsistencies(connection).size();
    }
    // The wording agrees with the count, e.g. 1 gives "1 lançamento inconsistente" and 3 gives "3
    // lançamentos inconsistentes".
    if (count > 0) {
        engine::raiseApplicationError(
            20100, "CTB_ONLINE - Contabilização online não realizada: " + std::to_string(count) +
                       (count == 1 ? " lançamento inconsistente" : " lançamentos inconsistentes") +
                       " na empresa " + std::to_string(currentCompany(connection.session())) + ".");
    }
}

}  // namespace korva::korvadb::detail
