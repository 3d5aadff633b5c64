// What the window's operations derive from one snapshot of the form before
// they show anything: the validation gate's input and the plan of a run.
#pragma once

#include "build/commands.h"
#include "build/form_snapshot.h"
#include "runner/build_worker.h"
#include "runner/validation.h"

#include <wx/string.h>

#include <optional>

namespace orvane {

// The checks' input: the snapshot's fields and interpreter, and the
// environment parser's message when the box does not parse.
ValidationInput validation_input(const FormSnapshot& form);

// The validation gate over a snapshot: the first failure's message, or
// nothing (validate_configuration, with what it does to the file system).
std::optional<wxString> validate_form(const FormSnapshot& form);

// The folder the temporary Cython setup script of a run goes into: the
// source script's folder, made absolute.
wxString setup_script_folder(const FormSnapshot& form);

// The working folder of every step of a run: the field, or else the folder
// of the source script (made absolute, links resolved).
wxString run_working_folder(const FormSnapshot& form);

// What a run hands its worker.
struct RunPlan {
    BuildPlan steps;
    wxString working_folder;
    EnvironmentBlock environment;
};

// The plan of a run: the steps with `setup_path` in the Cython step, the
// working folder, and `inherited` with the form's environment set in it
// (and the search paths in PYTHONPATH for Nuitka), by the host's rules.
// Throws EnvironmentError for a malformed environment line.
RunPlan plan_run(const FormSnapshot& form, const std::optional<wxString>& setup_path,
                 EnvironmentBlock inherited, ArgumentBlocks* blocks);

}  // namespace orvane
