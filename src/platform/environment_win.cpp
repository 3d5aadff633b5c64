#include "platform/environment.h"
#include "base/windows_headers.h"

#include <cwchar>

namespace orvane::platform {

std::vector<std::pair<wxString, wxString>> program_environment() {
    std::vector<std::pair<wxString, wxString>> variables;
    wchar_t* block = ::GetEnvironmentStringsW();
    if (!block) return variables;
    for (const wchar_t* entry = block; *entry; entry += std::wcslen(entry) + 1) {
        // The search starts after the first character: the per-drive current
        // folders ("=C:=C:\work") begin with "=" and are no variables.
        const wchar_t* equals = std::wcschr(entry + 1, L'=');
        if (entry[0] == L'=' || !equals) continue;
        variables.emplace_back(wxString(entry, static_cast<size_t>(equals - entry)),
                               wxString(equals + 1));
    }
    ::FreeEnvironmentStringsW(block);
    return variables;
}

}  // namespace orvane::platform
