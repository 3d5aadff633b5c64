#include "platform/failure.h"

#include <mutex>

namespace orvane {
namespace {
std::mutex sink_mutex;
FailureSink& sink_slot() {
    static FailureSink sink;
    return sink;
}
}  // namespace

FailureSink set_failure_sink(FailureSink sink) {
    std::lock_guard lock(sink_mutex);
    FailureSink previous = std::move(sink_slot());
    sink_slot() = std::move(sink);
    return previous;
}

void report_failure(std::exception_ptr failure) noexcept {
    FailureSink sink;
    {
        std::lock_guard lock(sink_mutex);
        sink = sink_slot();
    }
    if (!sink) return;
    try {
        sink(failure);
    } catch (...) {
        // A sink that fails itself has nowhere left to report to.
    }
}

}  // namespace orvane
