#include "runner/form_plan.h"

#include "base/convert.h"
#include "model/batch_escape.h"
#include "model/command_text.h"
#include "model/config_file.h"
#include "model/form_values.h"
#include "model/startup_constants.h"
#include "platform/host_rules.h"
#include "runner/build_setup.h"
#include "text/command_line.h"
#include "text/i18n.h"
#include "text/unicode.h"

#include <filesystem>
#include <system_error>

namespace orvane {

ValidationInput validation_input(const FormSnapshot& form) {
    ValidationInput input;
    input.python_path = form.interpreter;
    try {
        parse_environment(form.environment);
    } catch (const EnvironmentError& failure) {
        input.environment_error = failure.message();
    }
    input.source = text::trim(form.source);
    input.venv = text::trim(form.venv);
    input.output_name = text::trim(form.output_name);
    input.icon = text::trim(form.icon);
    input.cython_sources = form.cython_sources;
    input.working_dir = text::trim(form.working_dir);
    input.search_paths = form.search_paths;
    input.output_dir = text::trim(form.output_dir);
    input.builder = form.builder;
    return input;
}

std::optional<wxString> validate_form(const FormSnapshot& form) {
    return validate_configuration(validation_input(form));
}

std::optional<wxString> check_form(const FormSnapshot& form) {
    return check_configuration(validation_input(form));
}

std::optional<wxString> make_form_output_folder(const FormSnapshot& form) {
    return make_output_folder(validation_input(form));
}

wxString setup_script_folder(const FormSnapshot& form) {
    std::error_code code;
    return from_fs_path(
        std::filesystem::absolute(fs_path(text::trim(form.source)), code).parent_path());
}

wxString form_working_folder(const FormSnapshot& form) {
    return build_working_folder(form.working_dir, form.source, form.path_base);
}

namespace {

// The batch file of a save, its steps running the setup script `setup`.
// `environment_lines` gets the box line that set each variable.
BatchFileInput batch_input(const FormSnapshot& form, const wxString& setup,
                           const wxString& working_folder, ArgumentBlocks* blocks,
                           std::vector<size_t>* environment_lines = nullptr) {
    BatchFileInput batch;
    batch.title = startup_constants().APP_TITLE;
    batch.working_folder = working_folder;
    batch.environment = parse_environment(form.environment, environment_lines);
    batch.builder = form.builder;
    batch.search_paths = with_absolute_paths(form).search_paths;
    batch.steps = form_steps(form, true, setup, blocks);
    return batch;
}

std::optional<wxString> form_length_problem(const FormSnapshot& form, const wxString& setup,
                                            const wxString& working_folder) {
    std::vector<size_t> environment_lines;
    const BatchFileInput batch =
        batch_input(form, setup, working_folder, nullptr, &environment_lines);
    return batch_length_problem(batch, environment_lines);
}

}  // namespace

std::optional<wxString> save_problem(const FormSnapshot& form, const wxString& working_folder) {
    if (std::optional<wxString> problem = batch_environment_problem(form.environment))
        return problem;
    // No text may end its line early and start a command of its own: the
    // texts as the file holds them.
    const FormSnapshot steps = with_absolute_paths(form);
    if (std::optional<wxString> problem = batch_line_problem(batch_line_values(
            form_config(steps), steps.interpreter, steps.data_items, working_folder)))
        return problem;
    // Nor may a line be so long that cmd runs its tail as a line of its own.
    // Any setup script the user can choose has a longer name than this one,
    // so nothing is refused here that a chosen name would let through.
    return form_length_problem(form, save_paths("x").setup, working_folder);
}

std::optional<wxString> save_name_problem(const FormSnapshot& form, const SavePaths& paths,
                                          const wxString& working_folder) {
    if (!has_cython_step(form.cython_enabled, form.cython_sources)) return std::nullopt;
    if (std::optional<wxString> problem =
            batch_line_problem({{_("The batch file's name"), paths.setup}}))
        return problem;
    return form_length_problem(form, paths.setup, working_folder);
}

std::vector<FileContent> save_files(const FormSnapshot& form, const SavePaths& paths,
                                    const wxString& working_folder, ArgumentBlocks* blocks) {
    std::vector<FileContent> files;
    if (has_cython_step(form.cython_enabled, form.cython_sources))
        files.push_back({paths.setup, to_utf8(windows_line_ends(form_cython_setup_text(form)))});
    const BatchFileInput batch = batch_input(form, paths.setup, working_folder, blocks);
    files.push_back({paths.batch, batch_file_bytes(batch_file_text(batch))});
    files.push_back({paths.config, config_file_text(form_config(form))});
    return files;
}

std::optional<wxString> run_problem(const FormSnapshot& form) {
    std::optional<wxString> setup;
    // The run's script gets a name of this very length in this folder.
    if (has_cython_step(form.cython_enabled, form.cython_sources))
        setup = from_fs_path(fs_path(setup_script_folder(form)) /
                             fs_path(random_setup_script_name()));
    const BuildPlan steps = form_steps(form, false, setup, nullptr);
    for (size_t i = 0; i < steps.size(); ++i) {
        const size_t length = text::utf16_length(quote_args(steps[i]));
        if (length <= text::WINDOWS_COMMAND_LINE_LIMIT) continue;
        const auto decimal = [](size_t value) { return wxString::Format("%zu", value); };
        wxString message = _("Build step {number} cannot be run: its command line would be "
                             "{length} characters long, more than the {limit} that Windows takes.");
        message = format_placeholder(message, "limit", decimal(text::WINDOWS_COMMAND_LINE_LIMIT));
        message = format_placeholder(message, "length", decimal(length));
        return format_placeholder(message, "number", decimal(i + 1));
    }
    return std::nullopt;
}

RunPlan plan_run(const FormSnapshot& form, const std::optional<wxString>& setup_path,
                 EnvironmentBlock inherited, ArgumentBlocks* blocks) {
    RunPlan plan;
    plan.steps = form_steps(form, false, setup_path, blocks);
    plan.working_folder = form_working_folder(form);
    plan.environment = make_build_environment(
        std::move(inherited), parse_environment(form.environment),
        form.builder == BuilderKind::Nuitka, with_absolute_paths(form).search_paths,
        platform::path_list_separator,
        platform::environment_names_ignore_case);
    return plan;
}

}  // namespace orvane
