#include "platform/environment.h"

#include "text/utf8.h"

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace orvane::platform {

// The environment is read as UTF-8 whatever the C library's locale: the
// toolkit's own reading converts through that locale, which the program
// never sets, and turns every value with a non-ASCII character into the
// empty text. Bytes that are not UTF-8 show as U+FFFD.
EnvLookup process_environment() {
    return [](const wxString& name) -> std::optional<wxString> {
        const char* value = std::getenv(name.utf8_string().c_str());
        if (!value) return std::nullopt;
        return text::decode_utf8_replace(value);
    };
}

// Read without loss: what the program passes on that it did not set must
// reach the child as the same bytes.
std::vector<std::pair<wxString, wxString>> program_environment() {
    std::vector<std::pair<wxString, wxString>> variables;
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (!equals || equals == *entry) continue;
        variables.emplace_back(
            text::decode_utf8_escaped(std::string_view(*entry, static_cast<size_t>(equals - *entry))),
            text::decode_utf8_escaped(equals + 1));
    }
    return variables;
}

}  // namespace orvane::platform
