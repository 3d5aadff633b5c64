#include "platform/user_folders.h"

#include <wx/filefn.h>

namespace orvane::platform {

std::optional<wxString> home_folder(const EnvLookup& env) {
    if (auto home = env("HOME")) return home;
    if (auto profile = env("USERPROFILE")) return profile;
    if (auto path = env("HOMEPATH")) return env("HOMEDRIVE").value_or(wxString()) + *path;
    return std::nullopt;
}

std::optional<wxString> downloads_folder(const EnvLookup& env) {
    std::optional<wxString> home = home_folder(env);
    if (!home) return std::nullopt;
    // Joined as a path join does: no second separator after one that ends the home.
    wxString folder = *home;
    if (!folder.empty() && !wxIsPathSeparator(folder.Last())) folder += wxFILE_SEP_PATH;
    return folder + "Downloads";
}

}  // namespace orvane::platform
