// Interpreter probes: can the chosen interpreter import a module, and does
// it have the selected builder.
#pragma once

#include <wx/string.h>

#include <chrono>

namespace orvane {

struct ModuleCheckResult {
    bool found = false;
    wxString detail;
    bool operator==(const ModuleCheckResult&) const = default;
};

struct BuilderCheckResult {
    bool found = false;
    wxString detail;
    bool operator==(const BuilderCheckResult&) const = default;
};

// Asks `python` whether it can import `module` (the name as given): found
// with "Installed" when the probe exits 0 and prints FOUND; "Not found" when
// it ends any other way; "Check failed: " and the reason when it cannot start
// or runs past `limit` (it is then ended). Never throws for the child's sake.
ModuleCheckResult module_installed(const wxString& python, const wxString& module,
                                   std::chrono::milliseconds limit = std::chrono::seconds(15));

// Asks `python` whether the builder ("Nuitka": module nuitka, otherwise
// PyInstaller) can be imported, and if so what its --version run says (the
// first line of its output, or of its error output when the output is empty;
// "installed" when it says nothing). Not importable: "not installed". A child
// that cannot start or runs past its limit: the bare reason, found false.
BuilderCheckResult builder_available(
    const wxString& python, const wxString& builder,
    std::chrono::milliseconds import_limit = std::chrono::seconds(15),
    std::chrono::milliseconds version_limit = std::chrono::seconds(20));

// The error a missing builder gives: "{builder} is not available in the
// selected interpreter: {detail}", the builder filled in first, so the
// detail (the tool's own text) is not searched for placeholders.
wxString builder_missing_message(const wxString& builder, const wxString& detail);

}  // namespace orvane
