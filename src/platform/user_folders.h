// The user's home and Downloads folders by the program's own rule (not the
// shell's known folders), the same on every platform.
#pragma once

#include "platform/environment.h"

#include <wx/string.h>

#include <optional>

namespace orvane::platform {

// HOME when it is set, else USERPROFILE, else HOMEDRIVE followed by
// HOMEPATH (HOMEPATH must be set; a missing HOMEDRIVE counts as empty).
// Nothing when none of them gives a folder.
std::optional<wxString> home_folder(const EnvLookup& env);

// The folder "Downloads" directly inside the home folder.
std::optional<wxString> downloads_folder(const EnvLookup& env);

}  // namespace orvane::platform
