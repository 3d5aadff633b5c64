// The calling thread's stack, taken cheaply as raw return addresses and
// turned into readable lines only when someone wants to read them.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace orvane {

struct StackTrace {
    static constexpr std::size_t capacity = 62;
    std::array<void*, capacity> frames{};
    std::size_t count = 0;  // frames held, innermost first
};

// The return addresses of the calling thread, innermost first, leaving out
// this function and the `skip` frames above it. Never throws; an empty trace
// where the platform cannot walk the stack.
StackTrace capture_stack(std::size_t skip = 0) noexcept;

// One readable line per frame (UTF-8), innermost first: the function where
// its name is known, and the module with the offset into it.
std::vector<std::string> describe_frames(const StackTrace& trace);

// A compiler's symbol or type name in source form ("orvane::Error" for
// "N6orvane5ErrorE"); a name that is not mangled comes back unchanged.
std::string demangle(const char* name);

}  // namespace orvane
