// Start-up: settings from the environment, translation set-up, constants.
#pragma once

#include "model/startup_constants.h"
#include "platform/environment.h"
#include "text/i18n.h"

#include <wx/string.h>

#include <functional>
#include <optional>
#include <vector>

namespace orvane::app {

// The gettext text domain, which also names the catalogue files ("orvane.mo").
inline constexpr char TEXT_DOMAIN[] = "orvane";

// The optional facilities, looked for once at the very start. An absent one
// switches its features off without a word.
struct Facilities {
    bool http_client = false;           // crash reports and the update check
    bool screen_reader_output = false;  // speech; absent: no speech object
    bool system_sounds = false;         // absent: the toolkit's bell
};

// Looks for each facility in its own guarded step (HTTP client, screen-reader
// output, system sounds). Never throws.
Facilities detect_facilities();

// What start-up found; all absent before run_startup.
const Facilities& facilities();

using platform::EnvLookup;
using platform::process_environment;

// The four settings, read in order, on top of `title` (already translated):
// APP_VERSION, UPDATE_PRODUCT_NAME, CRASH_REPORT_URL (trimmed), PORTABLE_BUILD.
StartupConstants read_settings(const EnvLookup& env, const wxString& title,
                               const wxString& base_dir);

// The language candidates: LANGUAGE cut at ";" (non-empty pieces, untrimmed),
// then the locale code and its bare language; repeats dropped.
std::vector<wxString> language_candidates(const EnvLookup& env,
                                          const std::optional<wxString>& locale_code);

// The names a language name stands for, most specific first, in gettext's
// order: language[_territory][.codeset][@modifier] down to the bare language.
// A name without a language part gives none.
std::vector<wxString> language_variants(const wxString& name);

// The gettext catalogue lookup over `candidates` under `locale_dir`: with no
// candidates, the first non-empty of LANGUAGE, LC_ALL, LC_MESSAGES, LANG cut
// at ":" plus "C". Each name's variants are tried in order until "C";
// every <locale_dir>/<variant>/LC_MESSAGES/orvane.mo found is chained in
// order (the first translates, later ones fill its gaps).
Translation load_catalogues(const wxString& locale_dir, const std::vector<wxString>& candidates,
                            const EnvLookup& env);

// The program's own folder (links resolved).
wxString program_folder();

// The user's locale as language[_TERRITORY] without code set, if known.
// "C", "POSIX" and names that are not a language give nothing.
std::optional<wxString> user_locale_code();

// language[_TERRITORY] of a locale name such as "de_AT.UTF-8@euro".
std::optional<wxString> locale_code_from_name(const wxString& name);

// The whole start-up sequence up to (not including) the application object:
// facilities, translation, constants. Returns the constants it installed.
StartupConstants run_startup();

}  // namespace orvane::app
