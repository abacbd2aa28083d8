#include "options.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace korva::sql {

namespace {

bool looksNumeric(const std::string& text) {
    // Digits with an optional sign, point and exponent; from_chars alone would also take "inf".
    size_t i = (text.size() > 1 && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    return i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.');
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

std::pair<std::string, engine::Value> parseParam(const std::string& text) {
    const size_t equals = text.find('=');
    if (equals == std::string::npos) {
        throw std::invalid_argument("--param needs NAME=VALUE, got '" + text + "'");
    }
    std::string name = text.substr(0, equals);
    if (!name.empty() && name.front() == ':') {
        name.erase(0, 1);
    }
    if (name.empty()) {
        throw std::invalid_argument("--param needs a name before '=': '" + text + "'");
    }
    return {name, parseParamValue(text.substr(equals + 1))};
}

// "--name value" or "--name=value"; advances i past what it used.
std::string optionValue(const std::vector<std::string>& args, size_t& i, const std::string& name,
                        const std::string& inlineValue, bool hasInline) {
    if (hasInline) {
        return inlineValue;
    }
    if (i + 1 >= args.size()) {
        throw std::invalid_argument(name + " needs a value");
    }
    return args[++i];
}

}  // namespace

engine::Value parseParamValue(const std::string& text) {
    if (!looksNumeric(text)) {
        return engine::Value(text);
    }
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    const char* end = text.data() + text.size();
    int64_t whole = 0;
    auto [wholeEnd, wholeError] = std::from_chars(begin, end, whole);
    if (wholeError == std::errc() && wholeEnd == end) {
        return engine::Value(whole);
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
            options.statements.push_back(optionValue(args, i, name, inlineValue, false));
        } else if (name == "--param") {
            options.params.push_back(parseParam(optionValue(args, i, name, inlineValue, hasInline)));
        } else if (name == "--format") {
            options.format = parseFormat(optionValue(args, i, name, inlineValue, hasInline));
        } else if (name == "--user") {
            options.user = optionValue(args, i, name, inlineValue, hasInline);
        } else if (name == "--translate" && !hasInline) {
            options.translate = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw std::invalid_argument("unknown option '" + arg + "'");
        } else if (!haveDatabase) {
            options.database = arg;
            haveDatabase = true;
        } else {
            throw std::invalid_argument("only one database file may be given ('" + arg + "' is extra)");
        }
    }
    if (!haveDatabase && !options.help) {
        throw std::invalid_argument("no database file given");
    }
    return options;
}

const char* usageText() {
    return "Usage: korva-sql DB [-e SQL]... [--param NAME=VALUE]... [--format table|tsv|json]\n"
           "                    [--translate] [--user NAME]\n"
           "\n"
           "Runs Oracle-dialect statements on an embedded plant database file (created empty when\n"
           "it does not exist), opened as its owner.\n"
           "\n"
           "  -e SQL             run this statement; may be repeated. Without -e the statements\n"
           "                     are read from standard input: a statement ends with ';' at the\n"
           "                     end of a line, a block (BEGIN ... END;) with a line holding only '/'.\n"
           "  --param NAME=VALUE bind :NAME; the value is a number when it reads as one, else text.\n"
           "  --format FORMAT    table (default), tsv, or json (one array per row, the column\n"
           "                     names first; null as null, dates as \"YYYY-MM-DD HH:MM:SS\").\n"
           "  --translate        print each statement as handed to SQLite, without running it.\n"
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
