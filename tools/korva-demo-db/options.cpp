/*
 * Turns the korva-demo-db command line into an Options value and supplies the help text.
 * parseOptions reads the arguments in a single pass: wholeNumber and realNumber range-check each
 * numeric value, and the first argument that is not an option becomes the database file. Only
 * after the loop are missing credentials filled in through the supplied getenv function, so a
 * command-line value always beats the environment. Every refusal is a std::invalid_argument that
 * names the option, and the messages about missing credentials name only the option or variable,
 * never its value.
 */
#include "options.h"

#include "korva/engine/role_password.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace korva::demodb {

namespace {

// Parses text as a base-10 integer in [low, high]. For example, wholeNumber("--company", "12x", 1,
// 9999) stops at 'x', leaving *end not NUL, so it throws. It also throws for empty text, a value
// beyond long long (ERANGE) or a value outside the bounds, and the message carries the option,
// both bounds and the text.
int64_t wholeNumber(const std::string& option, const std::string& text, int64_t low, int64_t high) {
    char* end = nullptr;
    // errno is cleared first because strtoll sets it only on failure; a stale ERANGE left by an
    // earlier call would otherwise reject a valid number.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE || value < low || value > high) {
        throw std::invalid_argument(option + " needs a whole number from " + std::to_string(low) + " to " +
                                    std::to_string(high) + ", not '" + text + "'");
    }
    return value;
}

// The limit is 10 * 365 * 86400 = 315,360,000 seconds either way. strtod accepts text such as
// "inf" or "nan", so isfinite is what refuses those.
double realNumber(const std::string& option, const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(value) || std::fabs(value) > 10.0 * 365 * 86400) {
        throw std::invalid_argument(
            option + " needs a number of seconds (at most ten years either way), not '" + text + "'");
    }
    return value;
}

// An unset variable becomes an empty string, which parseOptions then treats exactly like a value
// that was never given.
std::string fromEnvironment(const std::function<const char*(const char*)>& getenv, const char* name) {
    const char* value = getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

// Options must match exactly, and there is no --name=value form. An option that needs a value
// takes the next argument whatever it looks like, so '--user --force' makes the user '--force'.
Options parseOptions(const std::vector<std::string>& args,
                     const std::function<const char*(const char*)>& getenv) {
    Options options;
    std::optional<std::string> user, password, rolePassword;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Advances i past the value it returns, so the loop does not see that value again; at the
        // end of the list it throws instead of reading past it.
        auto value = [&](const char* name) -> const std::string& {
            if (i + 1 >= args.size()) {
                throw std::invalid_argument(std::string(name) + " needs a value");
            }
            return args[++i];
        };
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--boxes") {
            // A count from 1 to 999999999; giving it at all switches fill from the demo set to the
            // plant-scale set.
            options.boxes = wholeNumber(arg, value("--boxes"), 1, 999999999);
        } else if (arg == "--user") {
            user = value("--user");
        } else if (arg == "--password") {
            password = value("--password");
        } else if (arg == "--role-password") {
            rolePassword = value("--role-password");
        } else if (arg == "--company") {
            // The upper bound of 9999 keeps the narrowing cast to int lossless.
            options.defaultCompany = static_cast<int>(wholeNumber(arg, value("--company"), 1, 9999));
        } else if (arg == "--clock-offset") {
            options.clockOffsetSeconds = realNumber(arg, value("--clock-offset"));
        } else if (arg == "--seed") {
            // wholeNumber works in int64_t, so INT64_MAX is the largest seed that can be given
            // even though the field is uint64_t.
            options.seed = static_cast<uint64_t>(wholeNumber(arg, value("--seed"), 0, INT64_MAX));
        } else if (arg == "--force") {
            options.force = true;
        } else if (arg == "--reset-credentials") {
            options.resetCredentials = true;
        } else if (!arg.empty() && arg[0] == '-') {
            throw std::invalid_argument("unknown option " + arg);
        } else if (options.file.empty()) {
            options.file = arg;
        } else {
            throw std::invalid_argument("only one database file, not also '" + arg + "'");
        }
    }
    // With --help nothing else is checked, so 'korva-demo-db --help' works without a file or
    // credentials.
    if (options.help) {
        return options;
    }
    if (options.file.empty()) {
        throw std::invalid_argument("no database file given");
    }
    // An explicit empty value such as --user '' is kept as empty rather than replaced from the
    // environment, and the check below then refuses it.
    options.user = user ? *user : fromEnvironment(getenv, "KORVA_DB_USER");
    options.password = password ? *password : fromEnvironment(getenv, "KORVA_DB_PASSWORD");
    options.rolePassword = rolePassword ? *rolePassword : fromEnvironment(getenv, "KORVA_ROLE_PASSWORD");
    if (options.user.empty()) {
        throw std::invalid_argument("no login user: give --user or set KORVA_DB_USER");
    }
    if (options.password.empty()) {
        throw std::invalid_argument("no login password: set KORVA_DB_PASSWORD (or give --password)");
    }
    if (options.rolePassword.empty()) {
        throw std::invalid_argument(
            "no password for the role KORVA_USER: set KORVA_ROLE_PASSWORD (or give "
            "--role-password)");
    }
    // The role password must also pass the engine's own check, whose reason is appended to the
    // option's wording.
    if (auto problem = engine::rolePasswordProblem(options.rolePassword)) {
        throw std::invalid_argument("the password of the role KORVA_USER " + *problem);
    }
    return options;
}

const char* usageText() {
    return "usage: korva-demo-db FILE [--boxes N] [options]\n"
           "\n"
           "Creates a plant database file with the full schema and either the demo set (coherent, small,\n"
           "covering every state the label query screens show; see korvadb/DEMO_BARCODES.md) or, with\n"
           "--boxes N, a plant-scale set of N boxes for benchmarks.\n"
           "\n"
           "A PostgreSQL connection URI (postgresql://...) puts the plant into that database instead, as\n"
           "the URI's user (a superuser of the server); the login user becomes a server login. A database\n"
           "that already holds the plant is replaced only with --force.\n"
           "\n"
           "options:\n"
           "  --boxes N             plant-scale set of N boxes (1 to 999999999)\n"
           "  --user NAME           the login user to create (else KORVA_DB_USER)\n"
           "  --password TEXT       its password (else KORVA_DB_PASSWORD; the environment is safer)\n"
           "  --role-password TEXT  password of the role KORVA_USER (else KORVA_ROLE_PASSWORD)\n"
           "  --company N           the user's default company (default 1)\n"
           "  --clock-offset S      the server clock runs S seconds ahead (negative: behind) of the machine\n"
           "  --seed N              seed of the plant-scale set (same seed and N: same data)\n"
           "  --force               replace FILE when it is a plant database or an empty file (on a\n"
           "                        server: replace the plant the database holds)\n"
           "  --reset-credentials   keep FILE's data; give its login user and role the passwords\n"
           "                        given now (local administration as the file's owner)\n"
           "  --help                this text\n"
           "\n"
           "No password has a built-in value. Passwords are stored only as salted hashes.\n";
}

}  // namespace korva::demodb
