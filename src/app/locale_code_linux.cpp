// The user's locale on POSIX systems: what the C library chooses for
// messages from LC_ALL, LC_MESSAGES and LANG.
#include "app/startup.h"

#include <clocale>
#include <cstdlib>
#include <string>

namespace orvane::app {

std::optional<wxString> user_locale_code() {
    // Ask the C library, then put the process's own setting back: finding
    // out must not change how the program formats anything.
    const char* current = std::setlocale(LC_MESSAGES, nullptr);
    const std::string saved = current ? current : "C";
    if (const char* chosen = std::setlocale(LC_MESSAGES, "")) {
        const wxString name = wxString::FromUTF8(chosen);
        std::setlocale(LC_MESSAGES, saved.c_str());
        return locale_code_from_name(name);
    }
    // The C library refuses a locale that is not installed, but its name is
    // still the user's choice of language; read it in the library's order.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return locale_code_from_name(wxString::FromUTF8(value));
    }
    return std::nullopt;
}

}  // namespace orvane::app
