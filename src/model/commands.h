// Command generation: the steps of a build from the form's values.
#pragma once

#include "model/build_config.h"

#include <wx/string.h>

#include <optional>
#include <vector>

namespace orvane {

// One command line: argument 0 is the interpreter.
using CommandStep = std::vector<wxString>;
// The steps of one build: the Cython pre-build first (when any), then the builder.
using BuildPlan = std::vector<CommandStep>;

inline const char* const CYTHON_SETUP_PLACEHOLDER = "<generated-cython-setup.py>";

// Whether a build begins with the Cython pre-build: Cython is on and lists
// at least one source.
bool has_cython_step(bool cython_enabled, const std::vector<wxString>& sources);

// The three-line setuptools script that compiles `sources` in place; each
// source is written as a Python string literal (repr form).
wxString cython_setup_text(const std::vector<wxString>& sources);

// The arguments made from the form's long lists (packages, included and
// excluded modules, data items), kept between two plans: a list's block is
// made again only when that list or the builder has changed, which a
// comparison with the kept copy tells cheaply. The block's quoted text is
// kept with it, so the one-line preview after a keystroke in another field
// quotes only the arguments outside the lists and copies the rest whole.
class ArgumentBlocks {
public:
    struct Block {
        bool made = false;
        wxString builder;
        // The list the block was made from: one of these, by the block.
        wxString text_key;
        std::vector<wxString> list_key;
        std::vector<DataItem> items_key;
        std::vector<wxString> arguments;
        // The arguments quoted and joined by blanks, as in one_line_command;
        // made when first asked for.
        std::optional<wxString> line;
    };
    Block packages, hidden_imports, excluded_modules, data_items;
    // How many blocks have been made (for tests).
    size_t made = 0;
};

// The steps of one build from the form's values. `config` holds the trimmed
// fields (its own copy of the data items is not used: `data_items` is the
// window's list); `python` is argument 0 of every step. A given, non-empty
// `setup_path` replaces the Cython placeholder. `batch` passes every
// argument through bat_escape.
// `blocks`, when given, keeps the list arguments for the next plan.
BuildPlan command_steps(const BuildConfig& config, const wxString& python,
                        const std::vector<DataItem>& data_items, bool batch = false,
                        const std::optional<wxString>& setup_path = std::nullopt,
                        ArgumentBlocks* blocks = nullptr);

// One quote_args line per step, joined by CR LF (none after the last).
wxString one_line_command(const BuildPlan& plan);

// The same text as one_line_command(command_steps(config, python,
// data_items, false, std::nullopt, &blocks)), written straight from the
// form's values: the kept blocks' quoted text is copied, not quoted again.
wxString one_line_preview(const BuildConfig& config, const wxString& python,
                          const std::vector<DataItem>& data_items, ArgumentBlocks& blocks);

// The command-window form: per step, the first argument, then each further
// argument on a line of its own after " ^" and four blanks, every argument
// quoted alone by quote_args; steps joined by CR LF (none after the last).
wxString caret_command(const BuildPlan& plan);

}  // namespace orvane
