// korva-sql: runs Oracle-dialect statements on an embedded plant database file or on the plant's
// server.
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "korva/engine/error.h"
#include "options.h"
#include "runner.h"

namespace {

// Without any -e option, standard input is read to end of file and split by scriptStatements. Each
// -e text is used as given, paired with 0.
std::vector<korva::sql::Statement> inputStatements(const korva::sql::Options& options) {
    if (options.statements.empty()) {
        const std::string script{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
        return korva::sql::scriptStatements(script);
    }
    std::vector<korva::sql::Statement> statements;
    for (const auto& text : options.statements) {
        statements.push_back({text, 0});
    }
    return statements;
}

}  // namespace

int main(int argc, char** argv) {
    // Unsyncing from C stdio speeds up iostream output; after this the program writes only through
    // std::cout and std::cerr.
    std::ios::sync_with_stdio(false);
    korva::sql::Options options;
    try {
        options = korva::sql::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& error) {
        std::cerr << "korva-sql: " << error.what() << "\n\n" << korva::sql::usageText();
        return 2;
    }
    if (options.help) {
        std::cout << korva::sql::usageText();
        return 0;
    }
    try {
        auto connection = korva::sql::openDatabase(options);
        const int status =
            korva::sql::runStatements(*connection, options, inputStatements(options), std::cout, std::cerr);
        // Flushing first keeps the results already printed ahead of any error text when both
        // streams go to one terminal.
        std::cout.flush();
        return status;
    } catch (const korva::engine::Error& error) {
        std::cout.flush();
        std::cerr << error.what() << "\n";
    } catch (const std::exception& error) {
        std::cout.flush();
        std::cerr << "korva-sql: " << error.what() << "\n";
    }
    return 1;
}
