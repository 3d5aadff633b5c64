// Interpreter probes: can the chosen interpreter import a module, and does
// it have the selected builder.
#pragma once

#include <wx/string.h>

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

}  // namespace orvane
