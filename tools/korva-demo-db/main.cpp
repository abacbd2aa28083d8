// korva-demo-db: creates a plant database file with the demo set or a plant-scale set.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

#include "korva/data/driver.h"
#include "korva/korvadb/demo.h"
#include "korva/korvadb/korvadb.h"
#include "korva/korvadb/server_plant.h"
#include "korva/server/server_driver.h"
#include "options.h"

namespace {

namespace fs = std::filesystem;
using korva::demodb::Options;

constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

// The companions SQLite may keep beside a database file.
void removeCompanions(const fs::path& file) {
    std::error_code ignored;
    for (const char* suffix : kCompanions) {
        fs::remove(fs::path(file.string() + suffix), ignored);
    }
}

// The file and its companions.
void removeDatabaseFiles(const fs::path& file) {
    std::error_code ignored;
    fs::remove(file, ignored);
    removeCompanions(file);
}

// Scratch files of earlier runs that were killed outright (no handler runs on SIGKILL): their
// process is gone, so nothing will finish or remove them.
void removeStaleScratchFiles(const fs::path& file) {
    const std::string prefix = file.filename().string() + ".tmp-";
    std::error_code error;
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) {
            continue;
        }
        const std::string rest = name.substr(prefix.size());
        const std::size_t digits = rest.find_first_not_of("0123456789");
        const std::string pid = rest.substr(0, digits);
        const std::string suffix = digits == std::string::npos ? std::string() : rest.substr(digits);
        if (pid.empty() || pid.size() > 9 ||
            (!suffix.empty() && suffix != "-wal" && suffix != "-shm" && suffix != "-journal")) {
            continue;
        }
        if (::kill(static_cast<pid_t>(std::stol(pid)), 0) != 0 && errno == ESRCH) {
            fs::remove(entry.path(), error);
        }
    }
}

// Why `file` may not be replaced; empty when it may. Only a regular file that is empty or holds
// a plant database is replaced: never a device, a FIFO, a folder, a link or someone's document.
std::string replaceRefusal(const fs::path& file) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(file, error);
    switch (status.type()) {
        case fs::file_type::not_found:
            return {};
        case fs::file_type::regular:
            break;
        case fs::file_type::directory:
            return "is a folder";
        case fs::file_type::symlink:
            return "is a symbolic link";
        default:
            return "is not a regular file (a device, FIFO or socket)";
    }
    if (fs::file_size(file, error) == 0 && !error) {
        return {};
    }
    try {
        if (!korva::korvadb::schemaVersionOfFile(file.string())) {
            return "is a database without the plant schema";
        }
    } catch (const std::exception&) {
        return "is not a plant database";
    }
    return {};
}

// Shows how far a long load is: one updated line on a terminal, a line per stage otherwise.
class ProgressDisplay {
public:
    ProgressDisplay() : terminal_(isatty(STDERR_FILENO) != 0) {}
    ~ProgressDisplay() { finish(); }

    void operator()(std::string_view stage, double done) {
        const int percent = static_cast<int>(done * 100.0);
        if (terminal_) {
            if (percent != lastPercent_ || stage != lastStage_) {
                std::cerr << "\r  " << stage << "... " << percent << "%   " << std::flush;
                shown_ = true;
            }
        } else if (stage != lastStage_ || percent / 10 != lastPercent_ / 10) {
            std::cerr << "  " << stage << "... " << percent << "%\n";
        }
        lastPercent_ = percent;
        lastStage_ = std::string(stage);
    }

    void finish() {
        if (terminal_ && shown_) {
            std::cerr << "\n";
            shown_ = false;
        }
    }

private:
    bool terminal_;
    bool shown_ = false;
    int lastPercent_ = -1;
    std::string lastStage_;
};

std::string megabytes(const fs::path& file) {
    std::error_code error;
    const auto bytes = fs::file_size(file, error);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", error ? 0.0 : static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

// Sets the clock and loads the demo or the plant-scale set into a new plant, a file's or a
// server's; what it loaded, as the run reports it.
template <typename OwnerConnection>
std::string fill(OwnerConnection& owner, const Options& options) {
    if (options.clockOffsetSeconds != 0) {
        korva::korvadb::setClockOffset(owner, options.clockOffsetSeconds);
    }
    if (!options.boxes) {
        korva::korvadb::loadDemoData(owner);
        return "demo set (barcodes: korvadb/DEMO_BARCODES.md)";
    }
    std::cerr << "korva-demo-db: generating " << *options.boxes << " boxes\n";
    ProgressDisplay display;
    korva::korvadb::PlantOptions plant;
    plant.boxes = *options.boxes;
    plant.seed = options.seed;
    plant.progress = [&display](std::string_view stage, double done) { display(stage, done); };
    const korva::korvadb::PlantSummary summary = korva::korvadb::loadPlantData(owner, plant);
    display.finish();
    return "plant-scale set: " + std::to_string(summary.boxes) + " boxes (" + std::to_string(summary.reversedBoxes) +
           " also among the reversed) over " + std::to_string(summary.days) + " days, " +
           std::to_string(summary.rows) + " rows";
}

void build(const Options& options, const fs::path& target) {
    korva::korvadb::Credentials credentials;
    credentials.user = options.user;
    credentials.password = options.password;
    credentials.rolePassword = options.rolePassword;
    credentials.defaultCompany = options.defaultCompany;

    const auto started = std::chrono::steady_clock::now();
    auto owner = korva::korvadb::create(target.string(), credentials);
    const std::string what = fill(*owner, options);
    owner->close();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char timing[32];
    std::snprintf(timing, sizeof timing, "%.1f s", seconds);
    std::cout << "korva-demo-db: " << what << "\n"
              << "korva-demo-db: login user " << options.user << ", default company "
              << options.defaultCompany << "; made in " << timing << ", " << megabytes(target) << "\n";
}

// The passwords of a demo database live only in the shell that made it; a later run gives the
// existing file fresh ones instead of rebuilding it.
int resetCredentials(const Options& options) {
    if (!fs::exists(options.file)) {
        std::cerr << "korva-demo-db: " << options.file << " does not exist\n";
        return 1;
    }
    try {
        auto owner = korva::korvadb::openAsOwner(options.file);
        if (!korva::korvadb::schemaVersion(*owner)) {
            std::cerr << "korva-demo-db: " << options.file << " holds no plant database\n";
            return 1;
        }
        korva::korvadb::addUser(*owner, options.user, options.password, options.defaultCompany);
        korva::korvadb::setRolePassword(*owner, options.rolePassword);
        owner->close();
        std::cout << "korva-demo-db: new passwords for user " << options.user << " and the role\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "korva-demo-db: " << error.what() << "\n";
        return 1;
    }
}

struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A server address: the plant goes into the URI's database, as the URI's user (a superuser), in one
// transaction, so that a failed or refused run leaves the database as it was.
int buildOnServer(const Options& options) {
    const std::string shown = korva::server::uriForDisplay(options.file);
    try {
        auto owner = korva::data::connect({options.file, "", ""});
        const auto started = std::chrono::steady_clock::now();
        if (options.resetCredentials) {
            if (!korva::korvadb::schemaVersion(*owner)) {
                throw Refusal(shown + " holds no plant database");
            }
            korva::korvadb::inOneTransaction(*owner, [&] {
                korva::korvadb::addUser(*owner, options.user, options.password, options.defaultCompany);
                korva::korvadb::setRolePassword(*owner, options.rolePassword);
            });
            std::cout << "korva-demo-db: new passwords for user " << options.user << " and the role\n";
            return 0;
        }
        std::string what;
        korva::korvadb::inOneTransaction(*owner, [&] {
            if (korva::korvadb::schemaVersion(*owner)) {
                if (!options.force) {
                    throw Refusal(shown + " already holds the plant; give --force to replace it");
                }
                korva::korvadb::dropPlant(*owner);
            }
            korva::korvadb::create(*owner, {options.user, options.password, options.rolePassword,
                                            options.defaultCompany});
            what = fill(*owner, options);
        });
        const std::optional<std::string> size =
            korva::server::nativeValue(*owner, "SELECT pg_size_pretty(pg_database_size(current_database()))");
        owner->close();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        char timing[32];
        std::snprintf(timing, sizeof timing, "%.1f s", seconds);
        std::cout << "korva-demo-db: " << what << "\n"
                  << "korva-demo-db: login user " << options.user << ", default company " << options.defaultCompany
                  << "; made in " << timing << ", database now " << size.value_or("?") << "\n";
        return 0;
    } catch (const Refusal& refusal) {
        std::cerr << "korva-demo-db: " << refusal.what() << "\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "korva-demo-db: cannot make the plant in " << shown << ": " << error.what() << "\n"
                  << "korva-demo-db: the database is as it was\n";
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = korva::demodb::parseOptions(std::vector<std::string>(argv + 1, argv + argc),
                                              [](const char* name) { return std::getenv(name); });
    } catch (const std::invalid_argument& error) {
        std::cerr << "korva-demo-db: " << error.what() << "\n(korva-demo-db --help shows the options)\n";
        return 2;
    }
    if (options.help) {
        std::cout << korva::demodb::usageText();
        return 0;
    }
    if (korva::server::isServerUri(options.file)) {
        return buildOnServer(options);
    }
    const fs::path file(options.file);
    if (options.resetCredentials) {
        return resetCredentials(options);
    }
    std::error_code ignored;
    if (fs::exists(fs::symlink_status(file, ignored)) && !options.force) {
        std::cerr << "korva-demo-db: " << options.file << " already exists; give --force to replace it\n";
        return 1;
    }
    if (const std::string refusal = replaceRefusal(file); !refusal.empty()) {
        std::cerr << "korva-demo-db: " << options.file << " " << refusal
                  << "; --force replaces only a plant database or an empty file\n";
        return 1;
    }
    // Over the file-size limit a write fails (and the run cleans up) instead of killing it.
    std::signal(SIGXFSZ, SIG_IGN);
    // Built beside the target and moved into place only when complete: a failure leaves any
    // existing file as it was.
    const fs::path scratch(options.file + ".tmp-" + std::to_string(getpid()));
    try {
        removeStaleScratchFiles(file);
    } catch (const fs::filesystem_error&) {
        // Leftovers that cannot be listed stay; this run does not depend on them.
    }
    removeDatabaseFiles(scratch);
    const bool existed = fs::exists(fs::symlink_status(file, ignored));
    try {
        build(options, scratch);
        // The complete file takes the old one's place in one step; the old one's journal
        // companions would not fit the new file.
        removeCompanions(file);
        fs::rename(scratch, file);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "korva-demo-db: cannot make " << options.file << ": " << error.what() << "\n";
    }
    removeDatabaseFiles(scratch);
    std::cerr << "korva-demo-db: "
              << (existed ? options.file + " is as it was" : std::string("nothing was made"))
              << " (a full disk or the file-size limit stops a run like this)\n";
    return 1;
}
