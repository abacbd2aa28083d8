/*
 * Implements logins and table rights for the plant on SQLite. User and role passwords are stored
 * as salted hashes in KORVA_SYS tables, which only an owner connection may write. verifyLogin
 * checks a name and password on a raw handle. roleVerifier enables a role in a session once the
 * grant and the password have both been checked. accessPolicy returns the rule the engine applies
 * to each table access: it gives way to the owner and to definer rights, hides KORVA_SYS, and
 * otherwise lets a session reach the plant schemas only through the application role.
 */
#include "security.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>

#include "korva/engine/error.h"
#include "korva/engine/role_password.h"
#include "password_hash.h"
#include "raw_sqlite.h"
#include "session_state.h"

namespace korva::korvadb::detail {

namespace {

using engine::Error;

// The schemas the application role may reach; KORVA_SYS is not among them.
constexpr std::array<std::string_view, 8> kPlantSchemas = {
    "KORVA", "KORVA_PCP", "KORVA_PEC", "KORVA_VEN", "KORVA_MAT", "KORVA_FIS", "KORVA_FIN", "KORVA_NFE"};
const std::string kSessionTable = "KORVA.KORVA_SESSION";
const std::string kAccountingWorkTable = "KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO";

// The cast to unsigned char keeps toupper defined for bytes above 127.
std::string upperAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// "KORVA_PEC.LOTE" gives "KORVA_PEC". A name without a dot gives "", which no plant schema
// matches.
std::string schemaOf(const std::string& table) {
    const auto dot = table.find('.');
    return dot == std::string::npos ? std::string() : table.substr(0, dot);
}

// SQLite's own tables and table-valued pragmas (the engine's catalog reads PRAGMA_TABLE_INFO).
bool isSqliteInternal(const std::string& table) {
    // rfind from position 0 is a prefix test. It is case-sensitive, so only upper-case names
    // match.
    return table.rfind("SQLITE_", 0) == 0 || table.rfind("PRAGMA_", 0) == 0;
}

bool isPlantSchema(const std::string& schema) {
    return std::find(kPlantSchemas.begin(), kPlantSchemas.end(), schema) != kPlantSchemas.end();
}

void requireOwner(engine::Connection& connection, const std::string& table) {
    if (!connection.session().isOwner) {
        throw Error(engine::kInsufficientPrivileges, "insufficient privileges: " + table);
    }
}

void requirePassword(const std::string& password) {
    if (password.empty()) {
        throw std::invalid_argument("a password may not be empty");
    }
}

// Reads four consecutive columns from firstColumn on: algorithm, iterations, salt and hash.
PasswordHash storedHash(const RawStatement& row, int firstColumn) {
    PasswordHash hash;
    hash.algorithm = row.text(firstColumn);
    hash.iterations = static_cast<int>(row.integer(firstColumn + 1));
    hash.saltHex = row.text(firstColumn + 2);
    hash.hashHex = row.text(firstColumn + 3);
    return hash;
}

Error logonDenied() {
    return Error(engine::kInvalidUsernamePassword, "invalid username/password; logon denied");
}

Error roleRefused(const std::string& role) {
    return Error(engine::kRoleNotGranted, "role '" + role + "' not granted or invalid password");
}

// True when a grant row exists for this user and role.
bool roleGranted(sqlite3* db, const std::string& user, const std::string& role) {
    RawStatement grant(
        db, "SELECT 1 FROM \"KORVA_SYS.PAPEL_USUARIO\" WHERE NOME_USUARIO = ?1 AND NOME_PAPEL = ?2");
    grant.bind(1, user);
    grant.bind(2, role);
    return grant.step();
}

}  // namespace

std::string normalizeUserName(const std::string& name) {
    // "9AB" fails on its first character and "A-B" fails on the '-'. A 31-character name fails on
    // length.
    const bool valid =
        !name.empty() && name.size() <= 30 && std::isalpha(static_cast<unsigned char>(name[0])) &&
        std::all_of(name.begin(), name.end(),
                    [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c == '#'; });
    if (!valid) {
        throw std::invalid_argument("invalid user name '" + name +
                                    "': a letter, then letters, digits, _, $ or # (at most 30)");
    }
    return upperAscii(name);
}

void checkCredentials(const Credentials& credentials) {
    // Called only for its check; the upper-cased name is thrown away.
    normalizeUserName(credentials.user);
    if (credentials.password.empty()) {
        throw std::invalid_argument("the login password may not be empty");
    }
    if (credentials.rolePassword.empty()) {
        throw std::invalid_argument("the role password may not be empty");
    }
    // rolePasswordProblem returns the broken rule as text, which completes the message.
    if (auto problem = engine::rolePasswordProblem(credentials.rolePassword)) {
        throw std::invalid_argument("the role password " + *problem);
    }
}

// Each row is replaced by a delete then an insert. Storing an existing user again resets its hash
// and default company, sets ATIVO back to 1, and leaves a single grant of the application role.
void storeUser(engine::Connection& owner, const std::string& user, const std::string& password,
               int defaultCompany) {
    requireOwner(owner, "KORVA_SYS.USUARIO");
    requirePassword(password);
    const std::string name = normalizeUserName(user);
    // The hash is computed before any statement runs, so a hashing failure leaves the tables
    // untouched.
    const PasswordHash hash = hashPassword(password);
    owner.execute("DELETE FROM KORVA_SYS.USUARIO WHERE NOME_USUARIO = :nome", {{"nome", name}});
    owner.execute(
        "INSERT INTO KORVA_SYS.USUARIO (NOME_USUARIO, ALGORITMO, ITERACOES, SAL, HASH_SENHA, "
        "CODIGO_EMPRESA_PADRAO, ATIVO, DATA_CRIACAO) VALUES (:nome, :algoritmo, :iteracoes, :sal, :hash, "
        ":empresa, 1, SYSDATE)",
        {{"nome", name},
         {"algoritmo", hash.algorithm},
         {"iteracoes", hash.iterations},
         {"sal", hash.saltHex},
         {"hash", hash.hashHex},
         {"empresa", defaultCompany}});
    owner.execute("DELETE FROM KORVA_SYS.PAPEL_USUARIO WHERE NOME_USUARIO = :nome AND NOME_PAPEL = :papel",
                  {{"nome", name}, {"papel", kApplicationRole}});
    owner.execute("INSERT INTO KORVA_SYS.PAPEL_USUARIO (NOME_USUARIO, NOME_PAPEL) VALUES (:nome, :papel)",
                  {{"nome", name}, {"papel", kApplicationRole}});
}

void storeRolePassword(engine::Connection& owner, const std::string& role, const std::string& password) {
    requireOwner(owner, "KORVA_SYS.PAPEL");
    if (auto problem = engine::rolePasswordProblem(password)) {
        throw std::invalid_argument("the password of the role " + role + " " + *problem);
    }
    // Role names must pass the same rules as user names and are stored upper-cased.
    const std::string name = normalizeUserName(role);
    const PasswordHash hash = hashPassword(password);
    owner.execute("DELETE FROM KORVA_SYS.PAPEL WHERE NOME_PAPEL = :nome", {{"nome", name}});
    owner.execute(
        "INSERT INTO KORVA_SYS.PAPEL (NOME_PAPEL, ALGORITMO, ITERACOES, SAL, HASH_SENHA, DATA_ALTERACAO) "
        "VALUES (:nome, :algoritmo, :iteracoes, :sal, :hash, SYSDATE)",
        {{"nome", name},
         {"algoritmo", hash.algorithm},
         {"iteracoes", hash.iterations},
         {"sal", hash.saltHex},
         {"hash", hash.hashHex}});
}

LoginRecord verifyLogin(sqlite3* db, const std::string& user, const std::string& password) {
    // A database without the users table refuses every login with the same error as a wrong
    // password.
    if (!rawTableExists(db, "KORVA_SYS.USUARIO")) {
        throw logonDenied();
    }
    std::string name;
    try {
        // A malformed name becomes a logon denial rather than std::invalid_argument.
        name = normalizeUserName(user);
    } catch (const std::invalid_argument&) {
        throw logonDenied();
    }
    // On the raw handle the dotted name is a single quoted table name.
    RawStatement row(db,
                     "SELECT ALGORITMO, ITERACOES, SAL, HASH_SENHA, CODIGO_EMPRESA_PADRAO, ATIVO "
                     "FROM \"KORVA_SYS.USUARIO\" WHERE NOME_USUARIO = ?1");
    row.bind(1, name);
    // An unknown user and a wrong password throw the same error.
    if (!row.step() || !verifyPassword(password, storedHash(row, 0))) {
        throw logonDenied();
    }
    // The lock is checked only after the password matched.
    if (row.integer(5) != 1) {
        throw Error(28000, "the account is locked");
    }
    // Column 4 is CODIGO_EMPRESA_PADRAO, the login's default company.
    return LoginRecord{name, row.integer(4)};
}

engine::AccessPolicy accessPolicy() {
    return [](const engine::Session& session, const std::string& table,
              engine::Access access) -> std::optional<Error> {
        // The owner, definer rights, the session table and SQLite's own names pass for both reads
        // and writes.
        if (session.isOwner || runsWithDefinerRights(session) || table == kSessionTable ||
            isSqliteInternal(table)) {
            return std::nullopt;
        }
        const std::string schema = schemaOf(table);
        if (schema == "KORVA_SYS") {
            // Not even its existence is shown.
            return Error(engine::kTableNotFound, "table or view does not exist: " + table);
        }
        const bool withRole = session.enabledRoles.count(kApplicationRole) > 0;
        // Reads are allowed anywhere in the plant schemas, but writes only to the accounting work
        // table. Both need the application role enabled in the session.
        const bool allowed = isPlantSchema(schema) && withRole &&
                             (access == engine::Access::Read || table == kAccountingWorkTable);
        if (allowed) {
            return std::nullopt;
        }
        return Error(engine::kInsufficientPrivileges, "insufficient privileges: " + table);
    };
}

engine::RoleVerifier roleVerifier() {
    return [](engine::Connection& connection, const std::string& role, const std::string& password) {
        // The role name is only upper-cased, not validated; an unknown one fails the lookups
        // below.
        const std::string name = upperAscii(role);
        sqlite3* db = connection.raw();
        if (!rawTableExists(db, "KORVA_SYS.PAPEL")) {
            throw roleRefused(name);
        }
        engine::Session& session = connection.session();
        // The security tables are read on the session's own handle: with the owner's rights.
        DefinerRights rights(connection);
        // The owner skips the grant check but still needs the role's password.
        if (!session.isOwner && !roleGranted(db, session.user, name)) {
            throw roleRefused(name);
        }
        RawStatement row(
            db,
            "SELECT ALGORITMO, ITERACOES, SAL, HASH_SENHA FROM \"KORVA_SYS.PAPEL\" WHERE NOME_PAPEL = ?1");
        row.bind(1, name);
        if (!row.step() || !verifyPassword(password, storedHash(row, 0))) {
            throw roleRefused(name);
        }
        // The role is enabled only after both the grant and the password checks passed.
        session.enabledRoles.insert(name);
    };
}

}  // namespace korva::korvadb::detail
