// Waiting on the GUI thread for a detached background thread to end. Once it
// has ended, everything it posted is already queued, so the events pumped
// after that are all it will ever cause: a test that expects nothing to
// happen can wait for that instead of for a while, however loaded the
// machine is. Linux: the thread is found by its kernel id in /proc.
#pragma once

#include "support/gui_support.h"

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace orvane::test {

// The calling thread's kernel id, to be recorded where the thread under test
// calls into the test (a scripted service).
inline long this_thread_id() { return static_cast<long>(::gettid()); }

// Pumps events until thread `id` of this process has ended, then runs what it
// posted. False when it still runs after `timeout_ms`.
inline bool pump_until_thread_ends(long id, int timeout_ms = 10000) {
    const std::filesystem::path task = "/proc/self/task/" + std::to_string(id);
    if (!pump_until([&] { return !std::filesystem::exists(task); }, timeout_ms)) return false;
    pump();
    return true;
}

}  // namespace orvane::test
