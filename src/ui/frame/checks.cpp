// The interpreter probes as the window asks them, and the Validate Builder
// button. The probes run on the GUI thread, which waits for each child.
#include "ui/frame/builder_frame.h"

#include "runner/form_plan.h"
#include "runner/probes.h"
#include "ui/frame/form_readers.h"
#include "text/i18n.h"

namespace orvane::ui {

ModuleCheckResult BuilderFrame::module_installed(const wxString& module) {
    return orvane::module_installed(python_path(), module, services_.module_probe_limit);
}

BuilderCheckResult BuilderFrame::builder_available() {
    // Nothing can change the form while the GUI thread waits for the two
    // children, so one reading of the interpreter serves both.
    return orvane::builder_available(python_path(), selected_builder());
}

void BuilderFrame::on_validate_builder(wxCommandEvent&) {
    const FormSnapshot form = read_form(*this);
    if (const std::optional<wxString> message = validate_form(form)) {
        error(*message);
        return;
    }
    const BuilderCheckResult result = orvane::builder_available(form.interpreter, form.builder);
    const wxString& builder = form.builder;
    if (!result.found) {
        error(builder_missing_message(builder, result.detail));
        return;
    }
    sound_success();
    dialogs().message_box(
        this,
        format_placeholder(
            format_placeholder(
                _("{builder} is available.\n\n{detail}\n\nThe configuration passed validation."),
                "builder", builder),
            "detail", result.detail),
        _("Validation successful"), wxOK | wxICON_INFORMATION);
    set_status(_("Builder and configuration validated."));
}

}  // namespace orvane::ui
