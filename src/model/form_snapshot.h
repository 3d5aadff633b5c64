// The form as one set of plain values, read from the window once per
// operation, and the names a save derives from it. The window fills a
// snapshot through its readers; everything after that (the configuration
// record, the steps, the files of a save: runner/form_plan) is decided
// without a window.
#pragma once

#include "model/build_config.h"
#include "model/commands.h"
#include "model/file_system.h"

#include <wx/string.h>

#include <vector>

namespace orvane {

// The form's values at one moment. Texts are as the fields held them
// (untrimmed); lists come through the form readers' rules.
struct FormSnapshot {
    wxString builder = BuilderKind::Nuitka;
    // The interpreter a build runs (python_path of the two fields below),
    // resolved when the snapshot was taken.
    wxString interpreter;
    wxString python;
    wxString venv;
    wxString source;
    wxString output_dir;
    wxString working_dir;
    wxString output_name;
    wxString icon;
    wxString extra_options;
    // The build-environment box as typed: parsed where it is used, since a
    // malformed line must not stop what does not need it.
    wxString environment;
    bool onefile = false;
    bool no_console = false;
    bool clean_build = false;
    bool assume_yes = false;
    bool show_progress = false;
    bool cython_enabled = false;
    std::vector<wxString> packages;
    std::vector<wxString> included_modules;
    std::vector<wxString> excluded_modules;
    std::vector<wxString> cython_sources;
    std::vector<wxString> search_paths;
    std::vector<wxString> package_data_patterns;
    std::vector<wxString> data_file_patterns;
    std::vector<wxString> nuitka_plugins;
    std::vector<DataItem> data_items;
    // Where the relative paths above are read from: the folder the checks
    // read them from (the program's current folder).
    PathBase path_base;
};

enum class FormReading {
    // Everything the configuration record holds.
    whole,
    // What the command plan uses: the environment box is not parsed (a
    // half-typed line there must not stop the preview) and the record's own
    // copy of the data items stays empty (the plan takes the snapshot's list).
    commands,
};

// The configuration record of a snapshot, or its part that `reading` names.
// Throws EnvironmentError (model/form_values.h) for a malformed environment
// line when the whole record is read.
BuildConfig form_config(const FormSnapshot& form, FormReading reading = FormReading::whole);

// The snapshot as a build's steps take it. A step runs in the working
// folder, not where the checks looked, so every path that reaches a step is
// made absolute from `path_base` (absolute_path): the interpreter, the
// source, the output folder, the icon, the Cython sources, the search paths
// and the data items' sources. The working folder has its own rule
// (build_working_folder); the configuration keeps the fields as typed; the
// extra options and the patterns are the builder's own text, which it reads
// from the folder it runs in.
FormSnapshot with_absolute_paths(const FormSnapshot& form);

// The steps of the snapshot's build (command_steps over the record, the
// interpreter and the data items of with_absolute_paths).
BuildPlan form_steps(const FormSnapshot& form, bool batch,
                     const std::optional<wxString>& setup_path, ArgumentBlocks* blocks);

// The Cython setup script of the snapshot's build, for its absolute sources.
wxString form_cython_setup_text(const FormSnapshot& form);

// Where the save chooser starts: the source script's folder (Windows form),
// and the batch file's default name from the output name, or else the
// source's stem, and the builder.
struct SaveStart {
    wxString folder;
    wxString file_name;
};
SaveStart save_start(const FormSnapshot& form);

// The three files of a save, named from the batch file the user chose (the
// extension made ".bat").
struct SavePaths {
    wxString batch;
    wxString config;
    wxString setup;
};
SavePaths save_paths(const wxString& chosen);

}  // namespace orvane
