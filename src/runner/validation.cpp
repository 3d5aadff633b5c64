#include "runner/validation.h"

#include "base/convert.h"
#include "model/build_config.h"
#include "model/command_text.h"
#include "model/file_system.h"
#include "text/i18n.h"
#include "text/unicode.h"

#include <filesystem>
#include <system_error>

namespace orvane {

namespace {

// Creates `folder` with every missing parent; the system's failure text, or
// nothing on success. Parents made before a failure stay.
std::optional<wxString> create_output_folder(const wxString& folder) {
    const std::filesystem::path path = fs_path(folder);
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (std::filesystem::exists(status)) {
        if (std::filesystem::is_directory(status)) return std::nullopt;
        return system_error_text(std::make_error_code(std::errc::file_exists), folder);
    }
    ec.clear();
    std::filesystem::create_directories(path, ec);
    if (ec) return system_error_text(ec, folder);
    // Some libraries report success for a name they could not make.
    if (!std::filesystem::is_directory(path, ec))
        return system_error_text(ec ? ec : std::make_error_code(std::errc::not_a_directory), folder);
    return std::nullopt;
}

// Files and folders both count (and anything else the system lists).
bool path_exists(const wxString& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(fs_path(path), ec) && !ec;
}

}  // namespace

std::optional<wxString> validate_configuration(const ValidationInput& input) {
    if (std::optional<wxString> failure = check_configuration(input)) return failure;
    return make_output_folder(input);
}

std::optional<wxString> check_configuration(const ValidationInput& input) {
    if (!is_existing_file(input.python_path))
        return wxString("The selected Python interpreter could not be found.");

    if (input.environment_error) return *input.environment_error;

    const wxString source = text::trim(input.source);
    if (source.empty() || !is_existing_file(source))
        return wxString("Choose an existing source Python script or PyInstaller spec file.");

    if (text::ends_with_no_case(source, ".spec") && input.builder != BuilderKind::PyInstaller)
        return wxString("PyInstaller spec files can only be built with PyInstaller.");

    const wxString venv = text::trim(input.venv);
    if (!venv.empty() && !venv_python(venv))
        return wxString("The selected virtual environment does not contain a Python interpreter.");

    const wxString output_name = text::trim(input.output_name);
    if (output_name.find('/') != wxString::npos || output_name.find('\\') != wxString::npos)
        return _("Output file name must not contain a directory path.");

    const wxString icon = text::trim(input.icon);
    if (!icon.empty() && !is_existing_file(icon))
        return _("The selected application icon could not be found.");

    for (const wxString& entry : input.cython_sources) {
        if (!is_existing_file(entry))
            return format_placeholder(_("Cython source not found: {path}"), "path", entry);
    }

    const wxString working_dir = text::trim(input.working_dir);
    if (!working_dir.empty() && !is_existing_folder(working_dir))
        return _("The selected working directory does not exist.");

    for (const wxString& entry : input.search_paths) {
        if (!path_exists(entry))
            return format_placeholder(_("Search path not found: {path}"), "path", entry);
    }
    return std::nullopt;
}

std::optional<wxString> make_output_folder(const ValidationInput& input) {
    const wxString output_dir = text::trim(input.output_dir);
    if (!output_dir.empty()) {
        if (auto failure = create_output_folder(output_dir))
            return format_placeholder(_("Could not create the output directory: {error}"),
                                      "error", *failure);
    }
    return std::nullopt;
}

}  // namespace orvane
