// The user's locale on Windows: the user's default locale name, such as
// "de-AT" or "sr-Latn-RS", turned into language_TERRITORY.
#include "app/startup.h"

#include <wx/arrstr.h>

#include <windows.h>

namespace orvane::app {

std::optional<wxString> user_locale_code() {
    wchar_t buffer[LOCALE_NAME_MAX_LENGTH] = {};
    if (GetUserDefaultLocaleName(buffer, LOCALE_NAME_MAX_LENGTH) == 0) return std::nullopt;
    const wxArrayString parts = wxSplit(wxString(buffer), '-', '\0');
    if (parts.empty()) return std::nullopt;
    wxString name = parts[0];
    // The last part is the territory unless it is a four-letter script.
    if (parts.size() > 1 && parts.back().length() != 4) name += "_" + parts.back();
    return locale_code_from_name(name);
}

}  // namespace orvane::app
