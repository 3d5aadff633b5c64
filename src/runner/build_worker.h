// The build worker: runs a build's steps one after another as child
// processes and streams their output to the window through a queue.
//
// The worker touches no control. What it shares with the window (the output
// queue, the running child, the stop request) lives in a BuildShared held by
// both through a shared pointer, so that it stays valid whichever of the two
// ends first.
#pragma once

#include "build/commands.h"
#include "platform/process.h"

#include <wx/string.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace orvane {

// One item of the output queue. The worker puts, per run: a header per step
// ("step:i:n"), one item per output line (its progress hint, if any), at
// most one start failure ("error"), and last one final item with the run's
// exit code ("done").
struct OutputQueueItem {
    wxString text;
    std::optional<long long> code;
    std::optional<wxString> progress;

    OutputQueueItem() = default;
    OutputQueueItem(wxString&& text_, std::optional<long long> code_,
                    std::optional<wxString>&& progress_)
        : code(code_) {
        text.swap(text_);
        take_progress(progress_);
    }
    OutputQueueItem(const wxString& text_, std::optional<long long> code_,
                    const std::optional<wxString>& progress_)
        : text(text_), code(code_), progress(progress_) {}
    // wxString has no move of its own (a "move" copies the text); items are
    // moved by swapping, so that queues and batches of many thousands of
    // lines never copy their texts.
    OutputQueueItem(OutputQueueItem&& other) noexcept : code(other.code) {
        text.swap(other.text);
        take_progress(other.progress);
    }
    OutputQueueItem& operator=(OutputQueueItem&& other) noexcept {
        text.swap(other.text);
        code = other.code;
        progress.reset();
        take_progress(other.progress);
        return *this;
    }
    OutputQueueItem(const OutputQueueItem&) = default;
    OutputQueueItem& operator=(const OutputQueueItem&) = default;

private:
    void take_progress(std::optional<wxString>& from) noexcept {
        if (!from) return;
        progress.emplace();
        progress->swap(*from);
    }
};

// Unbounded first-in-first-out queue for one producer and one consumer.
class OutputQueue {
public:
    void push(OutputQueueItem item);
    // Puts all of `items` at once, in order, and empties it.
    void push_all(std::vector<OutputQueueItem>& items);
    // Takes every item present, oldest first; never waits for new ones.
    std::vector<OutputQueueItem> drain();

private:
    std::mutex mutex_;
    std::vector<OutputQueueItem> items_;
};

// The complete environment of a child: name and value pairs.
using EnvironmentBlock = std::vector<std::pair<wxString, wxString>>;

struct BuildShared {
    OutputQueue output_queue;

    // The child of the step that runs or has just run (nothing before the
    // first child and after the run). Kept open until cleared, so a reader
    // never sees a child whose handle is gone.
    std::shared_ptr<platform::ChildProcess> build_process() const;

    // Stop: no further step starts, and the running child's process tree is
    // ended (waits for that). Returns whether there was a child to end.
    // Throws ProcessStartError when the stop command cannot be started.
    bool request_stop();
    bool stop_requested() const { return stop_.load(); }

    // Worker side. set_build_process returns false when a stop was asked for
    // before the child could be seen by it: the caller ends the child itself.
    bool set_build_process(std::shared_ptr<platform::ChildProcess> child);
    void clear_build_process();

private:
    mutable std::mutex mutex_;
    std::shared_ptr<platform::ChildProcess> child_;
    std::atomic<bool> stop_{false};
};

// The body of the worker thread: runs `steps` in `cwd` with exactly `env`,
// deletes `temp_setup` at the end and always puts the final item last.
// Anything that escapes is reported to the program's failure handler after
// the final item has been put. Never throws.
void process_worker(std::shared_ptr<BuildShared> shared, BuildPlan steps, wxString cwd,
                    std::optional<wxString> temp_setup, EnvironmentBlock env) noexcept;

}  // namespace orvane
