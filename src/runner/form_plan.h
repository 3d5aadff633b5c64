// What the window's operations derive from one snapshot of the form before
// they show anything: the validation gate's input, the checks and files of a
// save, and the plan of a run.
#pragma once

#include "model/build_files.h"
#include "model/commands.h"
#include "model/form_snapshot.h"
#include "runner/build_worker.h"
#include "runner/validation.h"

#include <wx/string.h>

#include <optional>
#include <vector>

namespace orvane {

// The checks' input: the snapshot's fields and interpreter, and the
// environment parser's message when the box does not parse.
ValidationInput validation_input(const FormSnapshot& form);

// The validation gate over a snapshot: the first failure's message, or
// nothing (validate_configuration, with what it does to the file system).
std::optional<wxString> validate_form(const FormSnapshot& form);
// validate_form in its two parts (check_configuration, make_output_folder),
// for an operation whose own refusals must leave no folder behind.
std::optional<wxString> check_form(const FormSnapshot& form);
std::optional<wxString> make_form_output_folder(const FormSnapshot& form);

// The folder the temporary Cython setup script of a run goes into: the
// source script's folder, made absolute.
wxString setup_script_folder(const FormSnapshot& form);

// The folder every step of the snapshot's build runs in, for the run and the
// batch file alike (build_working_folder of its fields and path base).
wxString form_working_folder(const FormSnapshot& form);

// Why the snapshot cannot be saved as a batch file, checked before a file
// name is asked for: an environment the file cannot set, a text that would
// end a line of the file early, or a line longer than cmd reads whole (the
// Cython step counted with the shortest name its setup script can have).
// Nothing when it can be saved.
std::optional<wxString> save_problem(const FormSnapshot& form, const wxString& working_folder);

// Why the chosen names cannot be saved: the batch file runs the setup
// script by its full name, when there is a Cython step, and that line must
// still be read whole. Nothing when they can.
std::optional<wxString> save_name_problem(const FormSnapshot& form, const SavePaths& paths,
                                          const wxString& working_folder);

// The contents of a save, written together: the Cython setup script first
// when there is a Cython step, then the batch file (entering
// `working_folder`) and the configuration file. Throws EnvironmentError for
// a malformed environment line.
std::vector<FileContent> save_files(const FormSnapshot& form, const SavePaths& paths,
                                    const wxString& working_folder, ArgumentBlocks* blocks);

// What a run hands its worker.
struct RunPlan {
    BuildPlan steps;
    wxString working_folder;
    EnvironmentBlock environment;
};

// Why the snapshot's build cannot be started: a step whose command line
// (quote_args) is longer than Windows takes, the temporary setup script
// counted at the length its path will have. Checked before the run makes or
// starts anything; nothing when every step can start whole.
std::optional<wxString> run_problem(const FormSnapshot& form);

// The plan of a run: the steps with `setup_path` in the Cython step, the
// working folder, and `inherited` with the form's environment set in it
// (and the search paths in PYTHONPATH for Nuitka), by the host's rules.
// Throws EnvironmentError for a malformed environment line.
RunPlan plan_run(const FormSnapshot& form, const std::optional<wxString>& setup_path,
                 EnvironmentBlock inherited, ArgumentBlocks* blocks);

}  // namespace orvane
