#include "app/startup.h"

#include "text/unicode.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <algorithm>
#include <clocale>

namespace orvane::app {

EnvLookup process_environment() {
    return [](const wxString& name) -> std::optional<wxString> {
        wxString value;
        if (!wxGetEnv(name, &value)) return std::nullopt;
        return value;
    };
}

StartupConstants read_settings(const EnvLookup& env, const wxString& title,
                               const wxString& base_dir) {
    StartupConstants constants;
    constants.APP_TITLE = title;
    constants.CONFIG_SUFFIX = ".builder.json";
    constants.APP_VERSION = env("ORVANE_VERSION").value_or("1.0");
    constants.UPDATE_PRODUCT_NAME = env("ORVANE_UPDATE_NAME").value_or(title);
    constants.CRASH_REPORT_URL = text::trim(env("ORVANE_CRASH_URL").value_or(""));
    constants.PORTABLE_BUILD = env("ORVANE_PORTABLE").value_or("0") == "1";
    wxFileName python(base_dir, "python38.exe");
    constants.DEFAULT_PYTHON_EXECUTABLE = python.GetFullPath();
    return constants;
}

std::vector<wxString> language_candidates(const EnvLookup& env,
                                          const std::optional<wxString>& locale_code) {
    (void)env;
    (void)locale_code;
    return {};
}

Translation load_catalogues(const wxString& locale_dir, const std::vector<wxString>& candidates,
                            const EnvLookup& env) {
    (void)locale_dir;
    (void)candidates;
    (void)env;
    return Translation();
}

wxString program_folder() {
    wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
    exe.Normalize(wxPATH_NORM_ABSOLUTE | wxPATH_NORM_DOTS);
    if (exe.Exists()) {
        wxFileName resolved = exe.ResolveLink();
        if (resolved.IsOk()) exe = resolved;
    }
    return exe.GetPath();
}

std::optional<wxString> user_locale_code() { return std::nullopt; }

StartupConstants run_startup() {
    const EnvLookup env = process_environment();
    const wxString base_dir = program_folder();
    const wxString locale_dir = wxFileName(base_dir, "").GetPath() + wxFILE_SEP_PATH + "locale";
    install_translation(load_catalogues(locale_dir, language_candidates(env, user_locale_code()), env));
    const StartupConstants constants = read_settings(env, _("Orvane"), base_dir);
    set_startup_constants(constants);
    return constants;
}

}  // namespace orvane::app
