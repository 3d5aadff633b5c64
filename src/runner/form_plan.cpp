#include "runner/form_plan.h"

#include "build/file_system.h"
#include "build/form_values.h"
#include "platform/host_rules.h"
#include "runner/build_setup.h"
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

wxString setup_script_folder(const FormSnapshot& form) {
    std::error_code code;
    return from_fs_path(
        std::filesystem::absolute(fs_path(text::trim(form.source)), code).parent_path());
}

wxString run_working_folder(const FormSnapshot& form) {
    const wxString chosen = text::trim(form.working_dir);
    if (!chosen.empty()) return chosen;
    const std::filesystem::path source = fs_path(text::trim(form.source));
    std::error_code code;
    std::filesystem::path path = std::filesystem::weakly_canonical(source, code);
    if (code) path = std::filesystem::absolute(source, code);
    return from_fs_path(path.parent_path());
}

RunPlan plan_run(const FormSnapshot& form, const std::optional<wxString>& setup_path,
                 EnvironmentBlock inherited, ArgumentBlocks* blocks) {
    RunPlan plan;
    plan.steps = form_steps(form, false, setup_path, blocks);
    plan.working_folder = run_working_folder(form);
    plan.environment = make_build_environment(
        std::move(inherited), parse_environment(form.environment),
        form.builder == BuilderKind::Nuitka, form.search_paths, platform::path_list_separator,
        platform::environment_names_ignore_case);
    return plan;
}

}  // namespace orvane
