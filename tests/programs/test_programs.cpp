// Every program and benchmark answers --help with its usage and refuses an option it does not
// know, without making anything: no database generated under the option's name, no file left.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// KORVA_PROGRAMS lists name=path entries joined by |. An entry without = gives the whole entry as
// both name and path, since npos plus one wraps to zero.
std::vector<std::pair<std::string, std::string>> programs() {
    std::vector<std::pair<std::string, std::string>> list;
    std::stringstream text(KORVA_PROGRAMS);
    std::string entry;
    while (std::getline(text, entry, '|')) {
        const auto equals = entry.find('=');
        list.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
    }
    return list;
}

// Reads a whole file as bytes; a missing file gives an empty string.
std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// status is the exit code, or -1 when the shell did not exit normally.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

class Programs : public ::testing::Test {
protected:
    // A random suffix keeps concurrent runs apart. The program runs in work_, while its captured
    // output sits beside it in folder_, so output files never count as made files.
    void SetUp() override {
        std::random_device random;
        folder_ = fs::temp_directory_path() / ("korva-programs-" + std::to_string(random()));
        work_ = folder_ / "work";
        fs::create_directories(work_);
    }
    // Errors are ignored so a leftover file cannot fail the test at teardown.
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Runs `program arguments...` in an empty folder, with no input and a time limit.
    Outcome run(const std::string& program, const std::vector<std::string>& arguments) {
        // Each argument is wrapped in single quotes for the shell; input from /dev/null makes a
        // program that reads input see its end at once, and timeout stops one that hangs after 60
        // seconds.
        const fs::path out = folder_ / "out", err = folder_ / "err";
        std::string command = "cd '" + work_.string() + "' && timeout 60 '" + program + "'";
        for (const std::string& argument : arguments) {
            command += " '" + argument + "'";
        }
        command += " < /dev/null > '" + out.string() + "' 2> '" + err.string() + "'";
        const int raw = std::system(command.c_str());
        Outcome outcome;
        // A run ended by a signal gives -1 instead of an exit code.
        outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        outcome.out = slurp(out);
        outcome.err = slurp(err);
        return outcome;
    }

    bool workFolderIsEmpty() const { return fs::is_empty(work_); }

    // What a run left in the work folder, which is emptied for the next run.
    std::string takeMadeFiles() {
        // Names are listed in a first pass and removed in a second so removal does not disturb the
        // listing; each name gets a leading space, so an empty folder gives the empty string.
        std::string names;
        for (const fs::directory_entry& entry : fs::directory_iterator(work_)) {
            names += " " + entry.path().filename().string();
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(work_)) {
            fs::remove_all(entry.path());
        }
        return names;
    }

    fs::path folder_;
    fs::path work_;
};

// Output is lowered before searching, so Usage and USAGE both count; a help run must exit with 0
// and make nothing.
TEST_F(Programs, EachAnswersHelpWithItsUsage) {
    ASSERT_FALSE(programs().empty());
    for (const auto& [name, path] : programs()) {
        SCOPED_TRACE(name);
        const Outcome outcome = run(path, {"--help"});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        std::string usage = outcome.out;
        for (char& c : usage) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        EXPECT_NE(usage.find("usage"), std::string::npos) << outcome.out;
        EXPECT_TRUE(workFolderIsEmpty()) << "--help made a file";
    }
}

// A refusal must end on its own with a nonzero status and name the option on standard error.
TEST_F(Programs, EachRefusesAnUnknownOption) {
    for (const auto& [name, path] : programs()) {
        SCOPED_TRACE(name);
        const Outcome outcome = run(path, {"--no-such-option"});
        EXPECT_NE(outcome.status, 0) << outcome.out << outcome.err;
        EXPECT_NE(outcome.status, -1) << "it did not end by itself";
        EXPECT_NE(outcome.err.find("--no-such-option"), std::string::npos) << outcome.err;
        EXPECT_TRUE(workFolderIsEmpty()) << "an unknown option made a file";
    }
}

// Where a program takes a file or folder name, an option in its place is refused: no database
// (with its -wal and -shm files) or folder is made under the option's name.
TEST_F(Programs, NoneTakesAnOptionForAFileName) {
    // Argument lists per program that put an option, or -, where a file or folder name is
    // expected. Programs missing from the map are skipped, and tried proves at least one case ran;
    // takeMadeFiles empties the work folder after each run, so every run is judged alone.
    const std::map<std::string, std::vector<std::vector<std::string>>> cases = {
        {"korva-sql", {{"-", "-e", "select 1 from dual"}, {"-e", "select 1 from dual", "--help-me"}}},
        {"korva-demo-db", {{"--boxes", "10", "-"}}},
        {"korva-host", {{"--database", "--help", "--smoke"}}},
        {"korva-make-tones", {{"-"}, {"--out"}}},
        {"bench_labels", {{"--database", "--help"}, {"-"}}},
        {"bench_leitor", {{"--database", "--help"}}},
        {"bench_detalhes", {{"--database", "--help"}}},
        {"bench_lookup", {{"--runs", "1", "--help-me"}}},
    };
    int tried = 0;
    for (const auto& [name, path] : programs()) {
        const auto found = cases.find(name);
        if (found == cases.end()) {
            continue;
        }
        for (const std::vector<std::string>& arguments : found->second) {
            SCOPED_TRACE(name + " " + arguments.front());
            const Outcome outcome = run(path, arguments);
            EXPECT_NE(outcome.status, 0) << outcome.out << outcome.err;
            EXPECT_NE(outcome.status, -1) << "it did not end by itself";
            EXPECT_FALSE(outcome.err.empty()) << "refused without a word";
            EXPECT_EQ(takeMadeFiles(), "") << "an option was taken for a file name";
            ++tried;
        }
    }
    EXPECT_GT(tried, 0);
}

// The simulator is run directly, not through run, once on /dev/null and once on a regular file;
// each must end with status 1 and the message is not a serial device, without the raw ioctl error
// text, and the file must come through unchanged.
TEST_F(Programs, TheReaderSimulatorRefusesADeviceThatIsNoTerminal) {
    std::string simulator;
    for (const auto& [name, path] : programs()) {
        if (name == "korva-reader-sim") {
            simulator = path;
        }
    }
    if (simulator.empty()) {
        GTEST_SKIP() << "korva-reader-sim is not built";
    }
    const fs::path file = folder_ / "arquivo.txt";
    std::ofstream(file) << "not a serial line";
    for (const std::string device : {std::string("/dev/null"), file.string()}) {
        SCOPED_TRACE(device);
        const fs::path err = folder_ / "err";
        const std::string command =
            "timeout 30 '" + simulator + "' '" + device + "' 1000000001 2> '" + err.string() + "'";
        const int raw = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
        const std::string message = slurp(err);
        EXPECT_NE(message.find("is not a serial device"), std::string::npos) << message;
        EXPECT_EQ(message.find("Inappropriate ioctl"), std::string::npos) << message;
    }
    EXPECT_EQ(slurp(file), "not a serial line");
}

}  // namespace
