// The build worker with real child processes (POSIX shell here).
#ifndef _WIN32
#include "runner/build_worker.h"

#include "model/file_system.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "runner/form_plan.h"
#include "runner/progress.h"

#include "support/checks.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace orvane;
using orvane::test::process_runs;
using orvane::test::TempDir;

namespace {

EnvironmentBlock own_environment() {
    EnvironmentBlock env;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const size_t eq = text.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        env.emplace_back(wxString::FromUTF8(text.substr(0, eq)), wxString::FromUTF8(text.substr(eq + 1)));
    }
    return env;
}

CommandStep sh(const std::string& script) {
    return {"/bin/sh", "-c", wxString::FromUTF8(script)};
}

// The lines of an item's text, each with its end.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const size_t stop = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, stop - start));
        start = stop;
    }
    return lines;
}

// Not a header, start failure or final item.
bool is_output(const OutputQueueItem& item) {
    return !item.code && item.progress != wxString("error") &&
           !(item.progress && item.progress->StartsWith("step:"));
}

std::string hint_text(const std::optional<wxString>& hint) { return hint ? hint->utf8_string() : "-"; }

struct WorkerRun {
    std::vector<OutputQueueItem> items;

    // Texts, one per output line (an item holds the lines of one read), and
    // one per header, failure and final item.
    std::vector<std::string> texts() const {
        std::vector<std::string> result;
        for (const auto& item : items) {
            if (!is_output(item)) {
                result.push_back(item.text);
                continue;
            }
            for (std::string& line : lines_of(item.text)) result.push_back(std::move(line));
        }
        return result;
    }
    // The hint of each output line by the full rules, and of the other items
    // as they carry it.
    std::vector<std::string> progress() const {
        std::vector<std::string> result;
        for (const auto& item : items) {
            if (!is_output(item)) {
                result.push_back(hint_text(item.progress));
                continue;
            }
            for (const std::string& line : lines_of(item.text))
                result.push_back(hint_text(progress_from_line(wxString::FromUTF8(line))));
        }
        return result;
    }
    // Each item of output lines carries the hint of its last line that gives
    // one by the full rules (the only one that could be seen).
    void expect_hints_of_last_lines() const {
        for (const auto& item : items) {
            if (!is_output(item)) continue;
            std::optional<wxString> last;
            for (const std::string& line : lines_of(item.text))
                if (auto hint = progress_from_line(wxString::FromUTF8(line))) last = hint;
            EXPECT_EQ(hint_text(item.progress), hint_text(last)) << item.text;
        }
    }
    const OutputQueueItem& final_item() const { return items.back(); }
};

WorkerRun run_worker(BuildPlan steps, const wxString& cwd = "/",
               std::optional<wxString> temp_setup = std::nullopt,
               EnvironmentBlock env = own_environment(),
               std::shared_ptr<BuildShared> shared = std::make_shared<BuildShared>()) {
    process_worker(shared, std::move(steps), cwd, std::move(temp_setup), std::move(env));
    WorkerRun run{shared->output_queue.drain()};
    EXPECT_FALSE(shared->build_process()) << "the child must be cleared at the end of the run";
    run.expect_hints_of_last_lines();
    return run;
}

// Exactly one final item, last, with "done".
void expect_one_final_item(const WorkerRun& run, long long code) {
    ASSERT_FALSE(run.items.empty());
    for (size_t i = 0; i + 1 < run.items.size(); ++i) EXPECT_FALSE(run.items[i].code) << "item " << i;
    EXPECT_EQ(run.final_item().text, "");
    ASSERT_TRUE(run.final_item().code);
    EXPECT_EQ(*run.final_item().code, code);
    EXPECT_EQ(run.final_item().progress, wxString("done"));
}

}  // namespace

TEST(BuildWorker, TwoStepsInOrder) {
    const WorkerRun run = run_worker({sh("echo one; echo 'Nuitka: Running C compilation via Scons.'"),
                                sh("printf 'two 40%%\\n'; echo three >&2")});
    EXPECT_EQ(run.texts(), (std::vector<std::string>{
                               "\n--- Step 1 of 2 ---\n", "one\n",
                               "Nuitka: Running C compilation via Scons.\n",
                               "\n--- Step 2 of 2 ---\n", "two 40%\n", "three\n", ""}));
    EXPECT_EQ(run.progress(),
              (std::vector<std::string>{"step:1:2", "-", "percent:70:Compiling generated C code",
                                        "step:2:2", "percent:40:two 40%", "-", "done"}));
    expect_one_final_item(run, 0);
}

TEST(BuildWorker, FailingStepStopsTheRun) {
    const WorkerRun run = run_worker({sh("echo first; exit 2"), sh("echo never")});
    EXPECT_EQ(run.texts(), (std::vector<std::string>{"\n--- Step 1 of 2 ---\n", "first\n", ""}));
    expect_one_final_item(run, 2);
}

TEST(BuildWorker, ExitCodesAreUnsigned) {
    const WorkerRun run = run_worker({sh("exit 255")});
    expect_one_final_item(run, 255);
}

TEST(BuildWorker, StepThatCannotStart) {
    struct Case {
        const char* name;
        BuildPlan steps;
        wxString cwd;
        const char* reason;
    };
    const Case cases[] = {
        {"missing program", {{"/nonexistent/python", "-m", "nuitka"}, sh("echo never")}, "/",
         "/nonexistent/python"},
        {"missing working folder", {sh("echo never"), sh("echo never")}, "/nonexistent-folder",
         "/nonexistent-folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WorkerRun run = run_worker(c.steps, c.cwd);
        ASSERT_EQ(run.items.size(), 3u);
        EXPECT_EQ(run.items[0].text, "\n--- Step 1 of 2 ---\n");
        const std::string failure = run.items[1].text;
        EXPECT_EQ(failure.rfind("Could not run build: ", 0), 0u) << failure;
        EXPECT_NE(failure.find("No such file or directory"), std::string::npos) << failure;
        EXPECT_NE(failure.find(c.reason), std::string::npos) << failure;
        EXPECT_EQ(failure.back(), '\n');
        EXPECT_EQ(run.items[1].progress, wxString("error"));
        expect_one_final_item(run, 1);
    }
}

TEST(BuildWorker, OutputDecodingAndLineEnds) {
    const WorkerRun run = run_worker({sh("printf '10%%\\r20%%\\r\\ncaf\\351\\n\\n\\342\\202\\254 last'")});
    EXPECT_EQ(run.texts(), (std::vector<std::string>{"\n--- Step 1 of 1 ---\n", "10%\n", "20%\n",
                                                     "caf\xEF\xBF\xBD\n", "\n",
                                                     "\xE2\x82\xAC last", ""}));
    EXPECT_EQ(run.progress()[1], "percent:10:10%");
    EXPECT_EQ(run.progress()[2], "percent:20:20%");
    EXPECT_EQ(run.progress()[4], "-");
    expect_one_final_item(run, 0);
}

TEST(BuildWorker, WorkingFolderAndExactEnvironment) {
    TempDir dir;
    EnvironmentBlock env = {{"PATH", "/usr/bin:/bin"}, {"ORVANE_VALUE", wxString::FromUTF8("\xC3\xA9 x")}};
    const WorkerRun run = run_worker({sh("pwd; echo \"$ORVANE_VALUE\"; echo \"${HOME-unset}\"")}, dir.str(),
                               std::nullopt, env);
    const std::string real = std::filesystem::canonical(dir.path).string();
    EXPECT_EQ(run.texts(), (std::vector<std::string>{"\n--- Step 1 of 1 ---\n", real + "\n",
                                                     "\xC3\xA9 x\n", "unset\n", ""}));
}

// Sets variables of the program's own environment (any bytes) for one test
// and puts back what was there.
class OwnEnvironment {
public:
    // Nothing: `name` is unset.
    void set(const std::string& name, const std::optional<std::string>& value) {
        const char* before = std::getenv(name.c_str());
        saved_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    ~OwnEnvironment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The program's own environment, name by name, as the bytes it holds.
std::map<std::string, std::string> own_bytes() {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const size_t eq = text.find('=');
        if (eq != std::string::npos && eq != 0) variables.emplace(text.substr(0, eq), text.substr(eq + 1));
    }
    return variables;
}

TEST(BuildWorker, InheritedVariablesReachTheChildByteForByte) {
    // Names and values on Linux are any bytes; the program's form sets UTF-8.
    OwnEnvironment own;
    own.set("ORV_LAT", "caf\xE9");
    own.set("ORV_L\xC4T", "x\xFF\xC3");
    own.set("ORV_REPLACED", "old \xE9");
    const struct {
        const char* name;
        std::string inherited_pythonpath;  // empty: none
        wxString builder;
        std::string child_pythonpath;
    } cases[] = {
        {"nuitka: search paths before a PYTHONPATH that is not UTF-8", "/p\xE9:/q", BuilderKind::Nuitka,
         "/a:/\xC3\xA9:/p\xE9:/q"},
        {"nuitka without an inherited PYTHONPATH", "", BuilderKind::Nuitka, "/a:/\xC3\xA9"},
        {"pyinstaller leaves it as it was", "/p\xE9", BuilderKind::PyInstaller, "/p\xE9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OwnEnvironment case_own;
        case_own.set("PYTHONPATH", c.inherited_pythonpath.empty()
                                       ? std::nullopt
                                       : std::optional<std::string>(c.inherited_pythonpath));

        FormSnapshot form;
        form.builder = c.builder;
        form.interpreter = "python3";
        form.source = "app.py";
        form.environment = wxString::FromUTF8("ORV_USER=caf\xC3\xA9 \xE2\x82\xAC\nORV_REPLACED=new");
        form.search_paths = {"/a", wxString::FromUTF8("/\xC3\xA9")};
        const RunPlan plan = plan_run(form, std::nullopt, platform::program_environment(), nullptr);

        // The child writes what it got to a file, as bytes: its output would
        // be read as text, and a shell drops a name that is not one of its own.
        TempDir dir;
        const std::filesystem::path written = dir.path / "env";
        const CommandStep dump = {
            "/usr/bin/python3", "-c",
            "import os, sys\n"
            "with open(sys.argv[1], 'wb') as f:\n"
            "    f.write(b''.join(k + b'=' + v + b'\\0' for k, v in os.environb.items()))\n",
            dir.str() + "/env"};
        const WorkerRun run = run_worker({dump}, "/", std::nullopt, plan.environment);
        expect_one_final_item(run, 0);
        std::ifstream in(written, std::ios::binary);
        std::map<std::string, std::string> seen;
        for (std::string entry; std::getline(in, entry, '\0');) {
            const size_t eq = entry.find('=');
            ASSERT_NE(eq, std::string::npos) << entry;
            seen.emplace(entry.substr(0, eq), entry.substr(eq + 1));
        }

        // Every variable the form did not set, as the program holds it. (The
        // child may see more: the run's mark, and the interpreter may add a
        // locale of its own.)
        std::map<std::string, std::string> expected = own_bytes();
        expected["ORV_USER"] = "caf\xC3\xA9 \xE2\x82\xAC";
        expected["ORV_REPLACED"] = "new";
        expected["PYTHONPATH"] = c.child_pythonpath;
        for (const auto& [name, value] : expected) {
            const auto found = seen.find(name);
            if (found == seen.end())
                ADD_FAILURE() << testing::PrintToString(name) << " did not reach the child";
            else
                EXPECT_EQ(found->second, value) << testing::PrintToString(name);
        }
        EXPECT_EQ(seen["ORV_LAT"], "caf\xE9");
        EXPECT_EQ(seen["ORV_L\xC4T"], "x\xFF\xC3");
    }
}

TEST(BuildWorker, TemporaryScriptIsDeleted) {
    TempDir dir;
    struct Case {
        const char* name;
        BuildPlan steps;
        long long code;
    };
    const Case cases[] = {
        {"success", {sh("true")}, 0},
        {"failing step", {sh("exit 3")}, 3},
        {"step that cannot start", {{"/nonexistent/python"}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path script = dir.path / "tmpabcdefgh_cython_setup.py";
        std::ofstream(script) << "print('x')\r\n";
        ASSERT_TRUE(std::filesystem::exists(script));
        const WorkerRun run = run_worker(c.steps, "/", wxString::FromUTF8(script.string()));
        EXPECT_FALSE(std::filesystem::exists(script));
        expect_one_final_item(run, c.code);
    }
    // A script that is already gone is no failure.
    const WorkerRun run = run_worker({sh("true")}, "/", dir.str() + "/gone_cython_setup.py");
    expect_one_final_item(run, 0);
}

TEST(BuildWorker, StopBeforeAStepHoldsBackTheRest) {
    auto shared = std::make_shared<BuildShared>();
    EXPECT_FALSE(shared->request_stop()) << "no child yet";
    const WorkerRun run = run_worker({sh("echo never")}, "/", std::nullopt, own_environment(), shared);
    EXPECT_EQ(run.texts(), std::vector<std::string>{""});
    expect_one_final_item(run, 1);
}

TEST(BuildWorker, StopDuringAStepEndsItsTree) {
    auto shared = std::make_shared<BuildShared>();
    // The step starts a grandchild, reports its id and waits for it.
    std::thread worker(process_worker, shared,
                       BuildPlan{sh("sleep 60 & echo \"grandchild $!\"; wait"), sh("echo never")},
                       wxString("/"), std::nullopt, own_environment());

    std::vector<OutputQueueItem> items;
    long grandchild = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!grandchild && std::chrono::steady_clock::now() < deadline) {
        for (auto& item : shared->output_queue.drain()) {
            const size_t at = item.text.find("grandchild ");
            if (at != std::string::npos) grandchild = std::stol(item.text.substr(at + 11));
            items.push_back(std::move(item));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(grandchild, 0);
    ASSERT_TRUE(shared->build_process());
    EXPECT_TRUE(shared->request_stop());
    worker.join();
    for (auto& item : shared->output_queue.drain()) items.push_back(std::move(item));

    EXPECT_FALSE(process_runs(grandchild));
    EXPECT_FALSE(shared->build_process());
    WorkerRun run{std::move(items)};
    for (const auto& text : run.texts()) EXPECT_EQ(text.find("Step 2"), std::string::npos);
    expect_one_final_item(run, 1);
}

TEST(BuildWorker, StoppedLastStepNeverEndsAsSuccess) {
    auto shared = std::make_shared<BuildShared>();
    // A step that answers the stop signal by exiting with 0.
    std::thread worker(process_worker, shared,
                       BuildPlan{sh("trap 'exit 0' TERM; echo ready; sleep 60 & wait")},
                       wxString("/"), std::nullopt, own_environment());

    std::vector<OutputQueueItem> items;
    bool ready = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ready && std::chrono::steady_clock::now() < deadline) {
        for (auto& item : shared->output_queue.drain()) {
            if (item.text.find("ready\n") != std::string::npos) ready = true;
            items.push_back(std::move(item));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(ready);
    EXPECT_TRUE(shared->request_stop());
    worker.join();
    for (auto& item : shared->output_queue.drain()) items.push_back(std::move(item));
    expect_one_final_item(WorkerRun{std::move(items)}, 1);
}

TEST(OutputQueue, KeepsOrderAcrossThreads) {
    OutputQueue queue;
    constexpr int count = 20000;
    std::thread producer([&] {
        std::vector<OutputQueueItem> batch;
        for (int i = 0; i < count; ++i) {
            if (i % 3 == 0) {
                queue.push(OutputQueueItem{wxString() << i, std::nullopt, std::nullopt});
            } else {
                batch.push_back(OutputQueueItem{wxString() << i, std::nullopt, std::nullopt});
                if (batch.size() == 2) queue.push_all(batch);
            }
        }
        queue.push_all(batch);
    });
    std::vector<OutputQueueItem> taken;
    while (taken.size() < static_cast<size_t>(count)) {
        for (auto& item : queue.drain()) taken.push_back(std::move(item));
    }
    producer.join();
    ASSERT_EQ(taken.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) ASSERT_EQ(taken[i].text, std::to_string(i));
    EXPECT_TRUE(queue.drain().empty());
}

namespace {

// The numbers of the complete "pid N" lines in `text`.
std::vector<long> pids_in(const std::string& text) {
    std::vector<long> pids;
    for (const std::string& line : lines_of(text))
        if (line.rfind("pid ", 0) == 0 && line.back() == '\n') pids.push_back(std::stol(line.substr(4)));
    return pids;
}

// Takes the worker's output until it holds `count` "pid N" lines (or 20 s
// have passed) and gives their numbers.
std::vector<long> wait_for_pids(BuildShared& shared, size_t count) {
    std::string text;
    std::vector<long> pids;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pids.size() < count && std::chrono::steady_clock::now() < deadline) {
        for (auto& item : shared.output_queue.drain()) text += item.text;
        pids = pids_in(text);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(pids.size(), count) << text;
    return pids;
}

// Runs `step` until it has printed its "pid N" lines (one per process that
// must not outlive the stop), stops it and gives how long the run took to
// end after the stop; every reported process must be gone by then.
double stop_trial(const CommandStep& step, size_t pids_expected) {
    auto shared = std::make_shared<BuildShared>();
    std::thread worker(process_worker, shared, BuildPlan{step}, wxString("/"), std::nullopt,
                       own_environment());
    const std::vector<long> pids = wait_for_pids(*shared, pids_expected);
    const auto stop = std::chrono::steady_clock::now();
    shared->request_stop();
    worker.join();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - stop).count();
    std::vector<OutputQueueItem> items = shared->output_queue.drain();
    EXPECT_FALSE(items.empty());
    if (!items.empty()) {
        EXPECT_EQ(items.back().code, 1);
    }
    for (long pid : pids) {
        EXPECT_FALSE(process_runs(pid)) << "process " << pid << " outlived the stop: "
                                        << test::read_bytes("/proc/" + std::to_string(pid) + "/stat");
        if (process_runs(pid)) ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    return took;
}

int trials() {
    const char* wanted = std::getenv("ORVANE_STOP_TRIALS");
    return wanted ? std::max(1, std::atoi(wanted)) : 3;
}

}  // namespace

// Children that try to outlive a stop: one that ignores TERM, ones that leave
// the process group and keep the output pipe. The run ends within 3 s and no
// process of the tree is left.
TEST(BuildWorker, StopEndsHostileTrees) {
    struct Case {
        const char* name;
        CommandStep step;
        size_t pids;
    };
    const Case cases[] = {
        {"plain tree", sh("sleep 60 & echo \"pid $!\"; sh -c 'echo \"pid $$\"; sleep 60' & wait"), 2},
        {"tree that ignores TERM",
         sh("trap '' TERM; sleep 60 & echo \"pid $!\"; sh -c 'echo \"pid $$\"; sleep 60' & wait"), 2},
        {"grandchild in a new session holding the pipe",
         sh("setsid sh -c 'trap \"\" TERM; echo \"pid $$\"; sleep 60' & wait"), 1},
        {"daemon that ignores TERM and let go of the pipe",
         sh("setsid sh -c 'trap \"\" TERM; echo \"pid $$\"; exec sleep 60 >/dev/null 2>&1' & wait"), 1},
        {"Python child in a new session",
         {"/usr/bin/python3", "-c",
          "import subprocess, sys\n"
          "p = subprocess.Popen(['sleep', '60'], start_new_session=True)\n"
          "print('pid', p.pid, flush=True)\n"
          "p.wait()\n"},
         1},
    };
    const int count = trials();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double slowest = 0;
        for (int i = 0; i < count; ++i) slowest = std::max(slowest, stop_trial(c.step, c.pids));
        EXPECT_LT(slowest, 3.0);
        std::printf("%s: %d stops, slowest %.2f s\n", c.name, count, slowest);
    }
}

// A step whose child has closed its output and ignores TERM: the worker has
// read to the end of the output and waits for the child when the stop
// comes. The stop still ends the tree, with the same grace as any other.
TEST(BuildWorker, StopEndsAStepThatClosedItsOutput) {
    struct Case {
        const char* name;
        const char* script;  // {ready}: the file to create once the output is closed
        size_t pids;
    };
    const Case cases[] = {
        {"the child itself", "trap '' TERM; echo \"pid $$\"; exec >&- 2>&-; : > '{ready}'; exec sleep 300", 1},
        {"the child and a grandchild",
         "trap '' TERM; sleep 300 & echo \"pid $$\"; echo \"pid $!\"; exec >&- 2>&-; : > '{ready}'; wait", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string ready = (dir.path / "ready").string();
        std::string script = c.script;
        script.replace(script.find("{ready}"), 7, ready);
        auto shared = std::make_shared<BuildShared>();
        std::thread worker(process_worker, shared, BuildPlan{sh(script)}, wxString("/"), std::nullopt,
                           own_environment());
        const std::vector<long> pids = wait_for_pids(*shared, c.pids);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::exists(ready) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(std::filesystem::exists(ready));
        // Time for the worker to find the end of the output and wait on the child.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));

        const auto stop = std::chrono::steady_clock::now();
        EXPECT_TRUE(shared->request_stop());
        // The run must end; a generous bound only keeps a failure from
        // hanging the test until the child's own end.
        std::vector<OutputQueueItem> items;
        bool done = false;
        const auto end_by = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done && std::chrono::steady_clock::now() < end_by) {
            for (auto& item : shared->output_queue.drain()) {
                if (item.code) done = true;
                items.push_back(std::move(item));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - stop).count();
        EXPECT_TRUE(done) << "the run did not end after the stop";
        for (long pid : pids) {
            EXPECT_FALSE(process_runs(pid)) << "process " << pid << " outlived the stop";
            if (process_runs(pid)) ::kill(static_cast<pid_t>(pid), SIGKILL);
        }
        worker.join();
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items.back().code, 1);
        EXPECT_FALSE(shared->build_process());
        std::printf("%s: the run ended %.2f s after the stop\n", c.name, took);
    }
}

// The parent number /proc gives for `pid` (0 when it has gone).
long parent_of(long pid) {
    const std::string stat = test::read_bytes("/proc/" + std::to_string(pid) + "/stat");
    const size_t paren = stat.rfind(')');
    if (paren == std::string::npos) return 0;
    char state = 0;
    long ppid = 0;
    return std::sscanf(stat.c_str() + paren + 1, " %c %ld", &state, &ppid) == 2 ? ppid : 0;
}

// While a build runs, the program starts something that is not part of it
// (a handler opened from the window is started this way): the launcher ends
// at once and leaves processes that the program then inherits, one in the
// launcher's group, one in a new session. Stop ends the build's escaped
// processes and leaves those alone.
TEST(BuildWorker, StopLeavesWhatTheProgramStartedBesideTheBuild) {
    auto shared = std::make_shared<BuildShared>();
    std::thread worker(
        process_worker, shared,
        BuildPlan{sh("setsid sh -c 'echo \"pid $$\"; exec sleep 60 >/dev/null 2>&1' & "
                     "setsid sh -c 'trap \"\" TERM; echo \"pid $$\"; sleep 60' & wait")},
        wxString("/"), std::nullopt, own_environment());
    const std::vector<long> build = wait_for_pids(*shared, 2);

    platform::ProcessOptions beside;
    beside.args = {"/bin/sh", "-c", "sleep 60 >/dev/null 2>&1 & echo \"pid $!\"; "
                                    "setsid sleep 60 >/dev/null 2>&1 & echo \"pid $!\""};
    std::string text;
    {
        auto launcher = platform::ChildProcess::start(beside);
        char buffer[256];
        while (size_t n = launcher->read(buffer, sizeof buffer)) text.append(buffer, n);
        EXPECT_EQ(launcher->wait(), 0u);
    }
    const std::vector<long> others = pids_in(text);
    ASSERT_EQ(others.size(), 2u) << text;
    for (long pid : others) EXPECT_EQ(parent_of(pid), static_cast<long>(::getpid())) << "not inherited";

    shared->request_stop();
    worker.join();
    EXPECT_EQ(shared->output_queue.drain().back().code, 1);
    for (long pid : build) {
        EXPECT_FALSE(process_runs(pid)) << "process " << pid << " of the build outlived the stop";
        if (process_runs(pid)) ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    for (long pid : others) {
        EXPECT_TRUE(process_runs(pid)) << "process " << pid << " was not the build's";
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        ::waitpid(static_cast<pid_t>(pid), nullptr, 0);  // inherited: this program's to collect
    }
}

// A step whose own process has exited, while a process it started in a new
// session keeps the output pipe: the step still ends, with its exit code and
// every line it printed.
TEST(BuildWorker, StepEndsWhenItsChildHasExitedAndTheDaemonKeepsThePipe) {
    const auto start = std::chrono::steady_clock::now();
    const WorkerRun run = run_worker({sh("setsid sleep 60 & echo \"pid $!\"; echo done 50%; exit 4")});
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(took, 5.0);
    const std::vector<std::string> texts = run.texts();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[2], "done 50%\n");
    expect_one_final_item(run, 4);
    const long daemon = std::stol(texts[1].substr(4));
    ::kill(static_cast<pid_t>(daemon), SIGKILL);
}

// The queue holds a bounded amount of text: a fast child waits on its pipe
// while nobody takes, and nothing is lost or reordered.
TEST(BuildWorker, QueueBoundHoldsTheChildBack) {
    auto shared = std::make_shared<BuildShared>();
    std::thread worker(process_worker, shared,
                       BuildPlan{sh("seq -f 'line %.0f of some length to fill the queue' 1 200000")},
                       wxString("/"), std::nullopt, own_environment());
    // Held back: the queue stops growing while the child, with more to write
    // than the queue may hold, still runs. Waited for rather than timed, so
    // that a slow start on a loaded machine is not taken for a held child.
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::seconds(120);
    size_t held = 0;
    auto held_since = clock::now();
    bool child_seen = false;
    bool held_back = false;
    while (!held_back && clock::now() < deadline) {
        const auto child = shared->build_process();
        const bool runs = child && process_runs(child->pid());
        if (runs) child_seen = true;
        if (child_seen && !runs) break;  // it ended: nothing held it back
        const size_t bytes = shared->output_queue.bytes();
        if (bytes != held) {
            held = bytes;
            held_since = clock::now();
        } else if (runs && held > 0 && clock::now() - held_since >= std::chrono::seconds(1)) {
            held_back = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(held_back) << "the child ran on while the queue held " << held << " bytes";
    // The bound plus at most one read's worth of lines.
    EXPECT_LE(shared->output_queue.bytes(), OutputQueue::kDefaultBound + 2 * 64 * 1024);
    std::string text;
    bool done = false;
    while (!done) {
        for (auto& item : shared->output_queue.drain()) {
            text += item.text;
            if (item.code) done = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    worker.join();
    std::string expected = "\n--- Step 1 of 1 ---\n";
    for (int i = 1; i <= 200000; ++i) expected += "line " + std::to_string(i) + " of some length to fill the queue\n";
    EXPECT_TRUE(text == expected);
}
#endif  // _WIN32
