// What a user hands korva-sql: its command line (the input cut at NUL bytes into arguments)
// and a script on standard input (the whole input). A command line is taken or refused with a
// reason; a script splits into statements that are pieces of it, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "options.h"
#include "translator.h"

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

std::vector<std::string> arguments(std::string_view text) {
    std::vector<std::string> args;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\0', start), text.size());
        args.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

// Letters of a statement outside blanks: what splitting may not invent.
bool onlyFrom(const std::string& statement, std::string_view script) {
    for (char c : statement) {
        if (script.find(c) == std::string_view::npos)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::vector<std::string> args = arguments(text);
    try {
        const korva::sql::Options options = korva::sql::parseOptions(args);
        check(options.help || args.size() >= 1);
    } catch (const std::invalid_argument& refused) {
        check(refused.what()[0] != '\0');
    }
    for (const std::string& arg : args)
        (void)korva::sql::parseParamValue(arg);

    for (const std::string& statement : korva::engine::splitScript(text)) {
        check(!statement.empty() && onlyFrom(statement, text));
    }
    return 0;
}
