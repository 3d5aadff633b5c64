#include "base/stack_trace.h"

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#define ORVANE_HAVE_CXXABI 1
#endif

#include <cstdlib>
#include <string_view>

namespace orvane {

std::string demangle(const char* name) {
    if (!name) return {};
#ifdef ORVANE_HAVE_CXXABI
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status == 0 && readable) {
        std::string text(readable);
        std::free(readable);
        return text;
    }
    return name;
#else
    // MSVC's type names are readable already, but for the word in front.
    std::string_view text(name);
    for (std::string_view word : {"class ", "struct ", "union ", "enum "}) {
        if (text.substr(0, word.size()) == word) {
            text.remove_prefix(word.size());
            break;
        }
    }
    return std::string(text);
#endif
}

}  // namespace orvane
