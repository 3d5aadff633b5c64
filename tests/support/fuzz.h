// Random-input tests: how many inputs they try and from which seed. Few by
// default, so that the suite stays quick; ORVANE_FUZZ_ITERATIONS and
// ORVANE_FUZZ_SEED make a long run, or another one.
#pragma once

#include <cstddef>
#include <cstdlib>

namespace orvane::test {

inline std::size_t fuzz_iterations(std::size_t quick) {
    if (const char* value = std::getenv("ORVANE_FUZZ_ITERATIONS")) return std::strtoull(value, nullptr, 10);
    return quick;
}

inline unsigned fuzz_seed() {
    if (const char* value = std::getenv("ORVANE_FUZZ_SEED")) return std::strtoul(value, nullptr, 10);
    return 20261217;
}

}  // namespace orvane::test
