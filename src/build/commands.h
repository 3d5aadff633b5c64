// Command generation: the steps of a build from the form's values.
#pragma once

#include "build/build_config.h"

#include <wx/string.h>

#include <optional>
#include <vector>

namespace orvane {

// One command line: argument 0 is the interpreter.
using CommandStep = std::vector<wxString>;
// The steps of one build: the Cython pre-build first (when any), then the builder.
using BuildPlan = std::vector<CommandStep>;

inline const char* const CYTHON_SETUP_PLACEHOLDER = "<generated-cython-setup.py>";

}  // namespace orvane
