// The build worker with real child processes (POSIX shell here).
#include "runner/build_worker.h"

#include "build/file_system.h"

#include "support/checks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <signal.h>
#include <unistd.h>

extern char** environ;

using namespace orvane;
using orvane::test::process_runs;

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

struct WorkerRun {
    std::vector<OutputQueueItem> items;

    // Texts and progress hints in one readable form each, for comparisons.
    std::vector<std::string> texts() const {
        std::vector<std::string> result;
        for (const auto& item : items) result.push_back(item.text.utf8_string());
        return result;
    }
    std::vector<std::string> progress() const {
        std::vector<std::string> result;
        for (const auto& item : items) result.push_back(item.progress ? item.progress->utf8_string() : "-");
        return result;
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

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        char name[] = "/tmp/orvane-worker-XXXXXX";
        path = ::mkdtemp(name);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    wxString str() const { return wxString::FromUTF8(path.string()); }
};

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
        const std::string failure = run.items[1].text.utf8_string();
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
            if (item.text.StartsWith("grandchild ")) grandchild = std::stol(item.text.substr(11).ToStdString());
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
            if (item.text == "ready\n") ready = true;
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
    for (int i = 0; i < count; ++i) ASSERT_EQ(taken[i].text, wxString() << i);
    EXPECT_TRUE(queue.drain().empty());
}
