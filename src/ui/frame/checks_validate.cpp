// The validation gate: reads the form and hands the values to the runner's
// checks, which do the work without a window.
#include "model/form_values.h"
#include "runner/validation.h"
#include "text/unicode.h"
#include "ui/frame/builder_frame.h"

#include <wx/textctrl.h>

namespace orvane::ui {

std::optional<wxString> BuilderFrame::validate() {
    ValidationInput input;
    input.python_path = python_path();
    try {
        environment_variables();
    } catch (const EnvironmentError& failure) {
        input.environment_error = failure.message();
    }
    input.source = text::trim(source_text->GetValue());
    input.venv = text::trim(venv_text->GetValue());
    input.output_name = text::trim(output_name_text->GetValue());
    input.icon = text::trim(icon_text->GetValue());
    input.cython_sources = cython_sources();
    input.working_dir = text::trim(working_dir_text->GetValue());
    input.search_paths = search_paths();
    input.output_dir = text::trim(output_dir_text->GetValue());
    input.builder = selected_builder();
    return validate_configuration(input);
}

}  // namespace orvane::ui
