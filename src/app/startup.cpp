#include "app/startup.h"

#include "platform/default_interpreter.h"
#include "platform/facilities.h"
#include "services/http_client.h"
#include "text/unicode.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include <algorithm>

namespace orvane::app {

namespace {

Facilities& facilities_slot() {
    static Facilities found;
    return found;
}

template <typename Probe>
bool guarded(Probe probe) {
    try {
        return probe();
    } catch (...) {
        return false;
    }
}

void append_unique(std::vector<wxString>& list, const wxString& name) {
    if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
}

// Pieces of `text` between `separator`s, empty pieces left out, the others
// kept exactly as they are (no trimming).
std::vector<wxString> non_empty_pieces(const wxString& text, const wxString& separator) {
    std::vector<wxString> pieces;
    wxStringTokenizer tokens(text, separator, wxTOKEN_RET_EMPTY_ALL);
    while (tokens.HasMoreTokens()) {
        const wxString piece = tokens.GetNextToken();
        if (!piece.empty()) pieces.push_back(piece);
    }
    return pieces;
}

}  // namespace

Facilities detect_facilities() {
    Facilities found;
    found.http_client = guarded([] { return services::load_http_client(); });
    found.screen_reader_output = guarded([] { return platform::screen_reader_output_loadable(); });
    found.system_sounds = guarded([] { return platform::system_sounds_present(); });
    return found;
}

const Facilities& facilities() { return facilities_slot(); }

StartupConstants read_settings(const EnvLookup& env, const wxString& title,
                               const wxString& base_dir) {
    StartupConstants constants;
    constants.APP_TITLE = title;
    constants.CONFIG_SUFFIX = ".builder.json";
    constants.APP_VERSION = env("ORVANE_VERSION").value_or("1.0");
    constants.UPDATE_PRODUCT_NAME = env("ORVANE_UPDATE_NAME").value_or(title);
    constants.CRASH_REPORT_URL = text::trim(env("ORVANE_CRASH_URL").value_or(""));
    constants.PORTABLE_BUILD = env("ORVANE_PORTABLE").value_or("0") == "1";
    constants.DEFAULT_PYTHON_EXECUTABLE = platform::default_python_executable(
        platform::this_interpreter_host, base_dir, env("PATH"), [](const wxString& path) {
            return wxFileName::FileExists(path) && wxFileName::IsFileExecutable(path);
        });
    return constants;
}

std::vector<wxString> language_candidates(const EnvLookup& env,
                                          const std::optional<wxString>& locale_code) {
    std::vector<wxString> names;
    // Only ";" separates here: a ":" is part of the name.
    if (const auto language = env("LANGUAGE"); language && !language->empty()) {
        names = non_empty_pieces(*language, ";");
    }
    if (locale_code && !locale_code->empty()) {
        names.push_back(*locale_code);
        const int underscore = locale_code->Find('_');
        if (underscore != wxNOT_FOUND) names.push_back(locale_code->Left(underscore));
    }
    std::vector<wxString> unique;
    for (const wxString& name : names) append_unique(unique, name);
    return unique;
}

std::vector<wxString> language_variants(const wxString& name) {
    // language[_territory][.codeset][@modifier], split the way gettext does:
    // the modifier first, then the code set, then the territory.
    wxString rest = name;
    wxString modifier, codeset, territory;
    if (const int at = rest.Find('@'); at != wxNOT_FOUND) {
        modifier = rest.Mid(at);
        rest = rest.Left(at);
    }
    if (const int dot = rest.Find('.'); dot != wxNOT_FOUND) {
        codeset = rest.Mid(dot);
        rest = rest.Left(dot);
    }
    if (const int underscore = rest.Find('_'); underscore != wxNOT_FOUND) {
        territory = rest.Mid(underscore);
        rest = rest.Left(underscore);
    }
    const wxString& language = rest;
    if (language.empty()) return {};

    enum : unsigned { with_territory = 2, with_codeset = 1, with_modifier = 4 };
    unsigned present = 0;
    if (!territory.empty()) present |= with_territory;
    if (!codeset.empty()) present |= with_codeset;
    if (!modifier.empty()) present |= with_modifier;

    // Every combination of the components present, the fullest first; the
    // modifier weighs most, then the territory, then the code set.
    std::vector<wxString> variants;
    for (unsigned combo = 8; combo-- > 0;) {
        if (combo & ~present) continue;
        wxString variant = language;
        if (combo & with_territory) variant += territory;
        if (combo & with_codeset) variant += codeset;
        if (combo & with_modifier) variant += modifier;
        append_unique(variants, variant);
    }
    return variants;
}

Translation load_catalogues(const wxString& locale_dir, const std::vector<wxString>& candidates,
                            const EnvLookup& env) {
    std::vector<wxString> languages = candidates;
    if (languages.empty()) {
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            const auto value = env(name);
            if (!value || value->empty()) continue;
            languages = non_empty_pieces(*value, ":");
            break;
        }
        append_unique(languages, "C");
    }

    std::vector<wxString> variants;
    for (const wxString& language : languages) {
        for (const wxString& variant : language_variants(language)) append_unique(variants, variant);
    }

    Translation translation;
    // A damaged catalogue is skipped quietly: start-up reports nothing.
    wxLogNull quiet;
    const wxString file_name = wxString(TEXT_DOMAIN) + ".mo";
    for (const wxString& variant : variants) {
        if (variant == "C") break;
        // A name is one folder below the locale folder, never a path.
        if (variant.find_first_of("/\\") != wxString::npos) continue;
        wxFileName path(locale_dir, file_name);
        path.AppendDir(variant);
        path.AppendDir("LC_MESSAGES");
        if (path.FileExists()) translation.add_catalogue(path.GetFullPath());
    }
    return translation;
}

std::optional<wxString> locale_code_from_name(const wxString& name) {
    wxString code = name;
    if (const size_t cut = code.find_first_of(".@"); cut != wxString::npos) code.erase(cut);
    if (code == "C" || code == "POSIX") return std::nullopt;
    const int underscore = code.Find('_');
    const wxString language = underscore == wxNOT_FOUND ? code : code.Left(underscore);
    if (language.empty()) return std::nullopt;
    for (const wxUniChar c : language) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return std::nullopt;
    }
    if (underscore != wxNOT_FOUND && static_cast<size_t>(underscore) + 1 == code.length()) {
        return language;
    }
    return code;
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

StartupConstants run_startup() {
    facilities_slot() = detect_facilities();

    const EnvLookup env = process_environment();
    const wxString base_dir = program_folder();
    wxFileName locale_folder = wxFileName::DirName(base_dir);
    locale_folder.AppendDir("locale");
    const wxString locale_dir = locale_folder.GetPath();

    install_translation(load_catalogues(locale_dir, language_candidates(env, user_locale_code()), env));
    // The title is translated first: the update product name defaults to it.
    const StartupConstants constants = read_settings(env, _("Orvane"), base_dir);
    set_startup_constants(constants);
    return constants;
}

}  // namespace orvane::app
