#pragma once
// The dialect for a PostgreSQL server: the same parser and syntax tree as the embedded engine,
// with a generator of its own. What the dialect means and PostgreSQL does not do by itself
// (empty text as null, || across nulls, exact division, date arithmetic in days, the dialect's
// functions) is bridged by the text generated and by the runtime schema korva_rt, whose
// definition serverRuntimeSql() gives.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korva::engine {

struct ServerTranslation {
    enum class Kind { Query, Dml, Ddl, Block, Call, SetRole, Commit, Rollback, Nothing };
    Kind kind = Kind::Query;

    // Query, Dml, Ddl, Call: the PostgreSQL text. Parameters appear as $1, $2 ... numbered by
    // first appearance; every occurrence of one name uses the same number.
    std::string sql;
    std::vector<std::string> paramNames;  // upper case; paramNames[i] is $(i+1)

    // Block: its steps in order (Dml, Call, Commit, Rollback, Nothing).
    std::vector<ServerTranslation> steps;

    // SetRole: the role name (upper case) and its password. A translation that holds a password
    // is used once and wiped by its user, never kept.
    std::string roleName;
    std::string rolePassword;
};

// A column of a table as the server names it, and whether it holds numbers.
struct ServerColumn {
    std::string name;
    bool number = false;
};
// The columns of a table (its text as written for the server, e.g. "korva_pcp"."caixa"); none
// when the server has no such table. Asked only when the statement alone does not say enough:
// which table an unqualified column marked (+) belongs to, or that text a subquery gives is
// compared with a number column.
using ServerColumnLookup = std::function<std::vector<ServerColumn>(const std::string& serverTable)>;

// Translates one statement of the dialect; throws Error as the embedded engine does for text it
// cannot parse, and Error(kSyntax) naming what the server generator does not take yet.
ServerTranslation translateForServer(std::string_view sql, const ServerColumnLookup& columns = {});

// The runtime schema korva_rt the generated text calls, as one script; idempotent.
std::string_view serverRuntimeSql();
// The version of that script, recorded by korva_rt.runtime_version().
inline constexpr int kServerRuntimeVersion = 4;

// The hidden column of a session-private table (CREATE GLOBAL TEMPORARY TABLE): the key of the
// session that wrote the row; a row policy shows each session its own rows alone, and the rows
// of sessions that have ended are deleted when a new session starts.
inline constexpr std::string_view kSessionKeyColumn = "korva$sessao";

// A result column name as PostgreSQL reports it, back in the dialect's form: names PostgreSQL
// folded to lower case come back upper case; quoted mixed-case names stay as they are.
std::string dialectColumnName(std::string_view serverName);

}  // namespace korva::engine
