// Start-up: settings from the environment, translation set-up, constants.
#pragma once

#include "build/startup_constants.h"
#include "text/i18n.h"

#include <wx/string.h>

#include <functional>
#include <optional>
#include <vector>

namespace orvane::app {

// Reads one environment variable: nothing when it is not set (set-but-empty
// gives the empty text).
using EnvLookup = std::function<std::optional<wxString>(const wxString& name)>;
EnvLookup process_environment();

// The four settings, read in order, on top of `title` (already translated):
// APP_VERSION, UPDATE_PRODUCT_NAME, CRASH_REPORT_URL (trimmed), PORTABLE_BUILD.
StartupConstants read_settings(const EnvLookup& env, const wxString& title,
                               const wxString& base_dir);

// The language candidates: LANGUAGE cut at ";" (non-empty pieces, untrimmed),
// then the locale code and its bare language; repeats dropped.
std::vector<wxString> language_candidates(const EnvLookup& env,
                                          const std::optional<wxString>& locale_code);

// The gettext catalogue lookup over `candidates` under `locale_dir`; every
// catalogue found is chained in order.
Translation load_catalogues(const wxString& locale_dir, const std::vector<wxString>& candidates,
                            const EnvLookup& env);

// The program's own folder (links resolved).
wxString program_folder();

// The user's locale as language[_TERRITORY] without code set, if known.
std::optional<wxString> user_locale_code();

// The whole start-up sequence up to (not including) the application object:
// translation, constants. Returns the constants it installed.
StartupConstants run_startup();

}  // namespace orvane::app
