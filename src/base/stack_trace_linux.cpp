#include "base/stack_trace.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace orvane {

namespace {

const char* base_name(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

}  // namespace

StackTrace capture_stack(std::size_t skip) noexcept {
    StackTrace trace;
    void* frames[StackTrace::capacity + 16];
    // glibc's unwinder: no allocation after its first use, no symbol lookup.
    const int got = ::backtrace(frames, static_cast<int>(std::size(frames)));
    const std::size_t first = skip + 1;  // this function
    for (std::size_t i = first; got > 0 && i < static_cast<std::size_t>(got) &&
                                trace.count < StackTrace::capacity;
         ++i)
        trace.frames[trace.count++] = frames[i];
    return trace;
}

std::vector<std::string> describe_frames(const StackTrace& trace) {
    std::vector<std::string> lines;
    lines.reserve(trace.count);
    for (std::size_t i = 0; i < trace.count; ++i) {
        void* address = trace.frames[i];
        Dl_info info{};
        std::string line;
        char offset[32];
        if (::dladdr(address, &info) != 0 && info.dli_fname) {
            // A return address points just after its call: name the call.
            const auto here = reinterpret_cast<std::uintptr_t>(address) - 1;
            line = info.dli_sname ? demangle(info.dli_sname) : std::string("??");
            std::snprintf(offset, sizeof offset, "+0x%zx",
                          static_cast<std::size_t>(here - reinterpret_cast<std::uintptr_t>(info.dli_fbase)));
            line += std::string(" (") + base_name(info.dli_fname) + offset + ")";
        } else {
            std::snprintf(offset, sizeof offset, "%p", address);
            line = std::string("?? (") + offset + ")";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace orvane
