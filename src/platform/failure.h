// One place where failures that escape an operation end up.
//
// Handler boundaries (the event loop, bound handlers, posted calls, thread
// bodies) catch everything and hand it here; the failure then ends only the
// operation it came from. The crash reporter installs itself as the sink;
// without one, failures are dropped silently.
#pragma once

#include <exception>
#include <functional>

namespace orvane {

using FailureSink = std::function<void(std::exception_ptr)>;

// Installs `sink` and returns the one it replaces (to hand over to it).
FailureSink set_failure_sink(FailureSink sink);

// Routes the current or given failure to the sink; never throws.
void report_failure(std::exception_ptr failure) noexcept;

// Runs `body`, reporting anything it throws. Returns false when it threw.
template <class F>
bool run_guarded(F&& body) noexcept {
    try {
        body();
        return true;
    } catch (...) {
        report_failure(std::current_exception());
        return false;
    }
}

}  // namespace orvane
