/*
 * Parses the korva-sql command line into Options, including the typing of bind parameters.
 * parseOptions accepts '--name value' and, for long options only, '--name=value'; it collects -e
 * statements in order and takes one positional database argument. Each --param value goes through
 * parseParamValue, which uses significantDigits to decide whether the text becomes a 64-bit
 * integer or a double or stays text, while --param-text always binds text. Bad input throws
 * std::invalid_argument with a message naming the option.
 */
#include "options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace korva::sql {

namespace {

// A plain ASCII test that does not depend on the locale.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Digits, an optional sign, point and exponent, and nothing else ("inf", "0x1A" stay text).
// Returns the number of significant digits, or nullopt when the text is not such a number or
// carries a leading zero that a number would lose ("00012" is a code, not twelve).
std::optional<int> significantDigits(const std::string& text) {
    size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    const size_t integerStart = i;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
    }
    const size_t integerDigits = i - integerStart;
    // A leading zero is refused only when more integer digits follow it: '0' and '0.5' pass, while
    // '007' stays text.
    if (integerDigits > 1 && text[integerStart] == '0') {
        return std::nullopt;
    }
    size_t fractionDigits = 0;
    if (i < text.size() && text[i] == '.') {
        const size_t fractionStart = ++i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
        }
        fractionDigits = i - fractionStart;
    }
    // At least one digit is needed before or after the point, so '.', '+' and '-.' are refused
    // while '.5' and '5.' pass.
    if (integerDigits + fractionDigits == 0) {
        return std::nullopt;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
            ++i;
        }
        const size_t exponentStart = i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
        }
        // An exponent marker needs digits after it, so '1e' and '1e+' are refused.
        if (i == exponentStart) {
            return std::nullopt;
        }
    }
    // Any leftover character, such as the 'x' in '0x1A' or any letter of 'inf', makes the value
    // text.
    if (i != text.size()) {
        return std::nullopt;
    }
    // Zeros before the first other digit carry no precision ("0.0005" has one).
    int significant = 0;
    bool started = false;
    // Only mantissa digits are counted, and zeros after the first nonzero digit count too: '1.50'
    // has three, '100' has three, and '0.0005' has one.
    for (size_t k = integerStart; k < text.size() && text[k] != 'e' && text[k] != 'E'; ++k) {
        if (isDigit(text[k]) && (started || text[k] != '0')) {
            started = true;
            ++significant;
        }
    }
    return significant;
}

// A bind name is what the SQL text can write after ':'.
bool bindableName(const std::string& name) {
    // Accepts letters and digits as the C locale classes them, plus _, $, # and any byte of 0x80
    // or above, so UTF-8 names pass byte by byte.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return std::isalnum(byte) != 0 || c == '_' || c == '$' || c == '#' || byte >= 0x80;
    });
}

Format parseFormat(const std::string& text) {
    if (text == "table") {
        return Format::Table;
    }
    if (text == "tsv") {
        return Format::Tsv;
    }
    if (text == "json") {
        return Format::Json;
    }
    throw std::invalid_argument("unknown format '" + text + "' (table, tsv or json)");
}

// Splits at the first '=', so the value may itself contain '='. A leading ':' on the name is
// dropped, so ':id=5' and 'id=5' bind the same name.
std::pair<std::string, engine::Value> parseParam(const std::string& option, const std::string& text) {
    const size_t equals = text.find('=');
    if (equals == std::string::npos) {
        throw std::invalid_argument(option + " needs NAME=VALUE, got '" + text + "'");
    }
    std::string name = text.substr(0, equals);
    if (!name.empty() && name.front() == ':') {
        name.erase(0, 1);
    }
    if (name.empty()) {
        throw std::invalid_argument(option + " needs a name before '=': '" + text + "'");
    }
    if (!bindableName(name)) {
        throw std::invalid_argument(
            option + " name '" + name +
            "' can never be bound: a bind name holds only letters, digits, _, $ and #");
    }
    const std::string value = text.substr(equals + 1);
    // Only --param is typed; --param-text keeps its value as text, including an empty one.
    return {name, option == "--param" ? parseParamValue(value) : engine::Value(value)};
}

// "--name value" or "--name=value"; advances i past what it used.
std::string optionValue(const std::vector<std::string>& args, size_t& i, const std::string& name,
                        const std::string& inlineValue, bool hasInline) {
    // With '--name=value' the inline part is the value and i stays where it is, even when the
    // inline value is empty.
    if (hasInline) {
        return inlineValue;
    }
    if (i + 1 >= args.size()) {
        throw std::invalid_argument(name + " needs a value");
    }
    return args[++i];
}

}  // namespace

// Worked cases: '42' parses whole as int64_t. '3.25' stops the integer parse at '.', has three
// significant digits and becomes a double. '12345678901234567890' overflows int64_t, has 20
// digits, more than 15, and stays text. '1e400' is out of range for a double and stays text.
engine::Value parseParamValue(const std::string& text) {
    // A whole number within 64 bits is kept exactly; a double keeps 15 significant digits for
    // certain. A value that would lose a digit stays text.
    constexpr int kExactDigits = 15;
    const std::optional<int> digits = significantDigits(text);
    if (!digits) {
        return engine::Value(text);
    }
    // std::from_chars does not accept a leading '+', so it is skipped here; a '-' is left for
    // from_chars to read.
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    const char* end = text.data() + text.size();
    int64_t whole = 0;
    auto [wholeEnd, wholeError] = std::from_chars(begin, end, whole);
    // The integer parse must consume all the text: '1.0' stops at '.', so it goes on to the double
    // path.
    if (wholeError == std::errc() && wholeEnd == end) {
        return engine::Value(whole);
    }
    // The digit limit applies only to values that are not whole numbers; a 19-digit integer within
    // int64_t was already returned exactly.
    if (*digits > kExactDigits) {
        return engine::Value(text);
    }
    double real = 0.0;
    auto [realEnd, realError] = std::from_chars(begin, end, real);
    if (realError == std::errc() && realEnd == end && std::isfinite(real)) {
        return engine::Value(real);
    }
    return engine::Value(text);
}

Options parseOptions(const std::vector<std::string>& args) {
    Options options;
    bool haveDatabase = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string name = arg;
        std::string inlineValue;
        // Only arguments starting with '--' are split at '=': '-e=x' stays whole and is refused
        // below as an unknown option.
        const bool isLong = arg.rfind("--", 0) == 0;
        const size_t equals = isLong ? arg.find('=') : std::string::npos;
        const bool hasInline = equals != std::string::npos;
        if (hasInline) {
            name = arg.substr(0, equals);
            inlineValue = arg.substr(equals + 1);
        }
        if (name == "-h" || name == "--help") {
            options.help = true;
        } else if (name == "-e") {
            // -e always takes the next argument, so a statement may begin with '-' or contain '='.
            options.statements.push_back(optionValue(args, i, name, inlineValue, false));
        } else if (name == "--param" || name == "--param-text") {
            options.params.push_back(parseParam(name, optionValue(args, i, name, inlineValue, hasInline)));
        } else if (name == "--format") {
            options.format = parseFormat(optionValue(args, i, name, inlineValue, hasInline));
        } else if (name == "--user") {
            options.user = optionValue(args, i, name, inlineValue, hasInline);
        } else if (name == "--translate" && !hasInline) {
            options.translate = true;
        } else if (!arg.empty() && arg[0] == '-') {
            throw std::invalid_argument("unknown option '" + arg + "'");
        } else if (!haveDatabase) {
            options.database = arg;
            haveDatabase = true;
        } else {
            throw std::invalid_argument("only one database file or server address may be given ('" + arg + "' is extra)");
        }
    }
    // --help given alone needs no database.
    if (!haveDatabase && !options.help) {
        throw std::invalid_argument("no database file or server address given");
    }
    return options;
}

const char* usageText() {
    return "Usage: korva-sql DB [-e SQL]... [--param NAME=VALUE]... [--param-text NAME=VALUE]...\n"
           "                    [--format table|tsv|json] [--translate] [--user NAME]\n"
           "\n"
           "Runs Oracle-dialect statements on an embedded plant database file (created empty when\n"
           "it does not exist), opened as its owner; a file nobody may write is only read. DB may\n"
           "also be a PostgreSQL server's address, postgresql://[USER@]HOST[:PORT]/DATABASE[?...]\n"
           "(its sslmode honoured over TCP): the statements run as the URI's user.\n"
           "\n"
           "  -e SQL             run this statement; may be repeated. Without -e the statements\n"
           "                     are read from standard input: a statement ends with ';' at the\n"
           "                     end of a line, a block (BEGIN ... END;) with a line holding only '/'.\n"
           "  --param NAME=VALUE bind :NAME; the value is a number when it reads as one and\n"
           "                     survives as one (at most 15 significant digits, no leading\n"
           "                     zero: 00012 and a 44-digit barcode stay text), else text.\n"
           "  --param-text NAME=VALUE  bind :NAME to VALUE as text, whatever it looks like.\n"
           "  --format FORMAT    table (default), tsv, or json (one array per row, the column\n"
           "                     names first; null as null, dates as \"YYYY-MM-DD HH:MM:SS\").\n"
           "  --translate        print each statement as handed to SQLite (to PostgreSQL for a\n"
           "                     server address), without running it.\n"
           "  --user NAME        log in as NAME with the password in KORVA_DB_PASSWORD instead\n"
           "                     of opening the file as its owner. When KORVA_ROLE_PASSWORD is\n"
           "                     set, the role KORVA_USER is enabled and the session's language\n"
           "                     settings are made, as the client library does.\n"
           "  -h, --help         show this text.\n"
           "\n"
           "On a failure the server's message goes to standard error and the exit status is 1\n"
           "(2 for a bad command line).\n";
}

}  // namespace korva::sql
