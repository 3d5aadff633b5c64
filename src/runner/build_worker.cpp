#include "runner/build_worker.h"

#include "build/file_system.h"
#include "platform/failure.h"
#include "runner/output_reader.h"
#include "runner/progress.h"

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace orvane {

void OutputQueue::push(OutputQueueItem item) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(item));
}

void OutputQueue::push_all(std::vector<OutputQueueItem>& items) {
    if (items.empty()) return;
    {
        std::lock_guard lock(mutex_);
        if (items_.empty()) {
            items_.swap(items);
        } else {
            for (auto& item : items) items_.push_back(std::move(item));
        }
    }
    items.clear();
}

std::vector<OutputQueueItem> OutputQueue::drain() {
    std::vector<OutputQueueItem> taken;
    std::lock_guard lock(mutex_);
    taken.swap(items_);
    return taken;
}

std::shared_ptr<platform::ChildProcess> BuildShared::build_process() const {
    std::lock_guard lock(mutex_);
    return child_;
}

bool BuildShared::request_stop() {
    // Under the lock, so that a child started at the same moment is either
    // seen here or sees the request when it is stored.
    std::lock_guard lock(mutex_);
    stop_ = true;
    if (!child_) return false;
    child_->end_tree();
    return true;
}

bool BuildShared::set_build_process(std::shared_ptr<platform::ChildProcess> child) {
    std::lock_guard lock(mutex_);
    child_ = std::move(child);
    return !stop_;
}

void BuildShared::clear_build_process() {
    std::shared_ptr<platform::ChildProcess> child;
    {
        std::lock_guard lock(mutex_);
        child.swap(child_);
    }
    // Released outside the lock: a child nobody waited for is ended and
    // collected by its destructor, which may take a moment.
}

namespace {

// Lines are handed to the queue in batches, one per read, so that a fast
// builder does not pay a lock per line.
class LineBatcher {
public:
    explicit LineBatcher(OutputQueue& queue) : queue_(queue) {}

    void operator()(std::string_view line) {
        wxString text = wxString::FromUTF8(line.data(), line.size());
        std::optional<wxString> progress = progress_from_line(text);
        batch_.emplace_back(std::move(text), std::nullopt, std::move(progress));
    }

    void flush() { queue_.push_all(batch_); }

private:
    OutputQueue& queue_;
    std::vector<OutputQueueItem> batch_;
};

// Runs one step; gives its exit code, or nothing when it could not start
// (the start-failure item has then been put).
std::optional<long long> run_step(BuildShared& shared, const CommandStep& step, const wxString& cwd,
                                  const EnvironmentBlock& env) {
    platform::ProcessOptions options;
    options.args = step;
    options.cwd = cwd;
    options.environment = env;
    options.output = platform::ProcessOptions::Output::merged;

    std::shared_ptr<platform::ChildProcess> child;
    try {
        child = platform::ChildProcess::start(options);
    } catch (const platform::ProcessStartError& failure) {
        shared.output_queue.push(OutputQueueItem{
            "Could not run build: " + failure.message() + "\n", std::nullopt,
            wxString("error")});
        return std::nullopt;
    }
    if (!shared.set_build_process(child)) child->end_tree();

    OutputReader reader;
    LineBatcher batcher(shared.output_queue);
    const OutputReader::LineSink sink = std::ref(batcher);
    char buffer[64 * 1024];
    while (true) {
        const size_t got = child->read(buffer, sizeof buffer);
        if (got == 0) break;
        reader.feed(std::string_view(buffer, got), sink);
        batcher.flush();
    }
    reader.finish(sink);
    batcher.flush();
    return static_cast<long long>(child->wait());
}

void remove_temp_file(const std::optional<wxString>& path) noexcept {
    if (!path) return;
    try {
        std::error_code ignored;
        std::filesystem::remove(fs_path(*path), ignored);
    } catch (...) {
    }
}

}  // namespace

void process_worker(std::shared_ptr<BuildShared> shared, BuildPlan steps, wxString cwd,
                    std::optional<wxString> temp_setup, EnvironmentBlock env) noexcept {
    long long final_code = 0;
    std::exception_ptr failure;
    try {
        const size_t count = steps.size();
        for (size_t i = 0; i < count; ++i) {
            // A stop asked for between two steps holds back the rest.
            if (shared->stop_requested()) {
                final_code = 1;
                break;
            }
            const wxString index = std::to_string(i + 1);
            const wxString total = std::to_string(count);
            shared->output_queue.push(OutputQueueItem{"\n--- Step " + index + " of " + total + " ---\n",
                                                      std::nullopt, "step:" + index + ":" + total});
            const std::optional<long long> code = run_step(*shared, steps[i], cwd, env);
            if (!code) {
                final_code = 1;
                break;
            }
            final_code = *code;
            // A stopped step counts as ended by force, even when it caught the
            // signal and exited cleanly: a stopped build is never a success.
            if (final_code == 0 && shared->stop_requested()) final_code = 1;
            if (final_code != 0) break;
        }
    } catch (...) {
        failure = std::current_exception();
        // A run that broke off is never reported as a success.
        if (final_code == 0) final_code = 1;
    }

    // The end of every run, whatever ended it: no child any more, no
    // temporary script, and the final item last.
    try {
        shared->clear_build_process();
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    remove_temp_file(temp_setup);
    try {
        shared->output_queue.push(OutputQueueItem{wxString(), final_code, wxString("done")});
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (failure) report_failure(failure);
}

}  // namespace orvane
