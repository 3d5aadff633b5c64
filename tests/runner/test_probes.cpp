// The interpreter probes against real interpreters: a throw-away virtual
// environment with and without the stand-in builders, and small shell
// scripts that play an interpreter misbehaving in one particular way.
// POSIX interpreters (a venv of /usr/bin/python3, shell scripts); the
// Windows side is tested in test_probes_win.cpp.
#ifndef _WIN32
#include "runner/probes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace orvane {

void PrintTo(const ModuleCheckResult& r, std::ostream* os) {
    *os << "{" << r.found << ", \"" << r.detail.utf8_string() << "\"}";
}
void PrintTo(const BuilderCheckResult& r, std::ostream* os) {
    *os << "{" << r.found << ", \"" << r.detail.utf8_string() << "\"}";
}

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

wxString str(const fs::path& path) { return wxString::FromUTF8(path.string()); }

fs::path make_temp_dir() {
    std::string pattern = (fs::temp_directory_path() / "orvane-probes-XXXXXX").string();
    return mkdtemp(pattern.data());
}

// Whether the process runs (a zombie waiting for its parent does not count).
bool running(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string content;
    if (!std::getline(stat, content)) return false;
    const auto close = content.rfind(')');
    return close != std::string::npos && close + 2 < content.size() &&
           content[close + 2] != 'Z' && content[close + 2] != 'X';
}

class Probes : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = new fs::path(make_temp_dir());
        const auto venv = *root_ / "venv";
        const std::string command =
            "/usr/bin/python3 -m venv --without-pip '" + venv.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        python_ = new fs::path(venv / "bin" / "python");
        for (const auto& entry : fs::directory_iterator(venv / "lib"))
            site_ = new fs::path(entry.path() / "site-packages");
        ASSERT_NE(site_, nullptr);
    }

    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(*root_, ignored);
        delete root_;
        delete python_;
        delete site_;
    }

    void TearDown() override { remove_standins(); }

    static void add_standins() {
        for (const char* package : {"nuitka", "PyInstaller"})
            fs::copy(fs::path(ORVANE_FIXTURES_DIR) / "standins" / package, *site_ / package,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }

    static void remove_standins() {
        for (const char* package : {"nuitka", "PyInstaller"}) fs::remove_all(*site_ / package);
    }

    // An executable shell script standing in for an interpreter.
    static fs::path interpreter(const std::string& name, const std::string& body) {
        const auto path = *root_ / name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }

    static wxString python() { return str(*python_); }

    static inline fs::path* root_ = nullptr;
    static inline fs::path* python_ = nullptr;
    static inline fs::path* site_ = nullptr;
};

TEST_F(Probes, ModulesOfARealInterpreter) {
    const struct {
        const char* module;
        ModuleCheckResult expected;
    } cases[] = {
        {"json", {true, "Installed"}},
        {"email.mime", {true, "Installed"}},
        {"orvane_no_such_module", {false, "Not found"}},
        {"nuitka", {false, "Not found"}},
        // Names the interpreter rejects make the probe fail: not found.
        {"", {false, "Not found"}},
        {".relative", {false, "Not found"}},
        {"no_parent.child", {false, "Not found"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(module_installed(python(), c.module), c.expected) << c.module;
}

TEST_F(Probes, BuildersAbsent) {
    EXPECT_EQ(builder_available(python(), "Nuitka"), (BuilderCheckResult{false, "not installed"}));
    EXPECT_EQ(builder_available(python(), "PyInstaller"),
              (BuilderCheckResult{false, "not installed"}));
}

TEST_F(Probes, BuildersPresent) {
    add_standins();
    EXPECT_EQ(module_installed(python(), "nuitka"), (ModuleCheckResult{true, "Installed"}));
    EXPECT_EQ(module_installed(python(), "PyInstaller"), (ModuleCheckResult{true, "Installed"}));
    // Only the first line of the multi-line banner.
    EXPECT_EQ(builder_available(python(), "Nuitka"), (BuilderCheckResult{true, "2.4.8"}));
    EXPECT_EQ(builder_available(python(), "PyInstaller"), (BuilderCheckResult{true, "6.3.0"}));
}

TEST_F(Probes, ArgumentsGivenToTheInterpreter) {
    const auto log = *root_ / "arguments.log";
    const auto recorder = interpreter(
        "recorder", "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log.string() +
                        "'; done; printf -- '--\\n' >> '" + log.string() + "'; echo FOUND");
    module_installed(str(recorder), wxString::FromUTF8("pkg with bl\xC3\xA4nk"));
    builder_available(str(recorder), "Nuitka");
    builder_available(str(recorder), "PyInstaller");
    std::ifstream in(log);
    std::stringstream all;
    all << in.rdbuf();
    const std::string find_spec =
        "import importlib.util,sys;s=importlib.util.find_spec(sys.argv[1]);"
        "print('FOUND' if s is not None else 'MISSING')";
    const std::string exit_script =
        "import importlib.util,sys;sys.exit(0 if importlib.util.find_spec(sys.argv[1]) else 1)";
    EXPECT_EQ(all.str(), "-c\n" + find_spec + "\npkg with bl\xC3\xA4nk\n--\n" +
                             "-c\n" + exit_script + "\nnuitka\n--\n" +
                             "-m\nnuitka\n--version\n--\n" +
                             "-c\n" + exit_script + "\nPyInstaller\n--\n" +
                             "-m\nPyInstaller\n--version\n--\n");
}

TEST_F(Probes, MissingInterpreter) {
    const auto missing = str(*root_ / "no-such-python");
    const auto module = module_installed(missing, "json");
    EXPECT_FALSE(module.found);
    EXPECT_TRUE(module.detail.StartsWith("Check failed: ")) << module.detail;
    EXPECT_TRUE(module.detail.Contains("No such file or directory")) << module.detail;

    const auto builder = builder_available(missing, "Nuitka");
    EXPECT_FALSE(builder.found);
    EXPECT_EQ("Check failed: " + builder.detail, module.detail);
}

TEST_F(Probes, FoundWithAFailingExitIsNotFound) {
    const auto liar = interpreter("liar", "echo FOUND; exit 1");
    EXPECT_EQ(module_installed(str(liar), "json"), (ModuleCheckResult{false, "Not found"}));
    const auto quiet = interpreter("quiet", "echo nothing here");
    EXPECT_EQ(module_installed(str(quiet), "json"), (ModuleCheckResult{false, "Not found"}));
}

TEST_F(Probes, VersionRunOutput) {
    // Each stand-in passes the import probe (-c) and answers the version run (-m).
    const struct {
        const char* name;
        const char* version_run;
        BuilderCheckResult expected;
    } cases[] = {
        {"stderr_only", "printf '\\n  \\n  Banner v1.2\\nsecond line\\n' >&2",
         {true, "Banner v1.2"}},
        {"stdout_wins", "echo out; echo err >&2", {true, "out"}},
        {"blank_only", "printf '\\n \\n\\t\\n'; printf '\\n\\n' >&2", {true, "installed"}},
        {"silent", ":", {true, "installed"}},
        {"failing", "echo 3.0; exit 5", {true, "3.0"}},
        {"crlf_and_bad_bytes", "printf 'caf\\351 1.0\\r\\nnext\\r\\n'",
         {true, wxString::FromUTF8("caf\xEF\xBF\xBD 1.0")}},
        {"lone_cr", "printf 'first\\rsecond'", {true, "first"}},
    };
    for (const auto& c : cases) {
        const auto script = interpreter(
            c.name, std::string("case \"$1\" in -c) exit 0 ;; -m) ") + c.version_run + " ;; esac");
        EXPECT_EQ(builder_available(str(script), "PyInstaller"), c.expected) << c.name;
    }
}

// A probe that never ends is ended at its limit, with the process it started.
TEST_F(Probes, HangingProbesAreEnded) {
    const auto pids = *root_ / "pids";
    const std::string hang = "sleep 100 & echo $! >> '" + pids.string() + "'; echo $$ >> '" +
                             pids.string() + "'; sleep 100";
    const auto hanging = interpreter("hanging", hang);
    const auto slow_version =
        interpreter("slow_version", "case \"$1\" in -c) exit 0 ;; esac; " + hang);

    const auto module = module_installed(str(hanging), "json", 500ms);
    EXPECT_FALSE(module.found);
    EXPECT_TRUE(module.detail.StartsWith("Check failed: ")) << module.detail;
    EXPECT_TRUE(module.detail.EndsWith("timed out after 0.5 seconds")) << module.detail;
    EXPECT_TRUE(module.detail.Contains("hanging -c")) << module.detail;

    const auto import_probe = builder_available(str(hanging), "Nuitka", 500ms, 500ms);
    EXPECT_FALSE(import_probe.found);
    EXPECT_TRUE(import_probe.detail.Contains("hanging -c")) << import_probe.detail;
    EXPECT_TRUE(import_probe.detail.EndsWith("timed out after 0.5 seconds"))
        << import_probe.detail;

    const auto version_run = builder_available(str(slow_version), "Nuitka", 10s, 700ms);
    EXPECT_FALSE(version_run.found);
    EXPECT_TRUE(version_run.detail.EndsWith("slow_version -m nuitka --version timed out after "
                                            "0.7 seconds"))
        << version_run.detail;

    std::ifstream in(pids);
    long pid = 0;
    int count = 0;
    while (in >> pid) {
        ++count;
        EXPECT_FALSE(running(pid)) << pid;
    }
    EXPECT_EQ(count, 6);
}

}  // namespace
}  // namespace orvane
#endif  // _WIN32
