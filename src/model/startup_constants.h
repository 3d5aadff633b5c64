// The constants start-up fixes once, before any window exists, and every
// layer reads afterwards. Tests may replace them before making a window.
#pragma once

#include <wx/string.h>

namespace orvane {

struct StartupConstants {
    wxString APP_TITLE = "Orvane";             // translated title
    wxString CONFIG_SUFFIX = ".builder.json";  // appended to a saved batch file's name
    wxString APP_VERSION = "1.0";
    wxString UPDATE_PRODUCT_NAME = "Orvane";
    wxString CRASH_REPORT_URL;                 // empty: crash reporting off
    bool PORTABLE_BUILD = false;
    wxString DEFAULT_PYTHON_EXECUTABLE;        // host rule: platform/default_interpreter.h
};

const StartupConstants& startup_constants();
void set_startup_constants(const StartupConstants& constants);

}  // namespace orvane
