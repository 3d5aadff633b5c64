// The validation gate: one snapshot of the form, checked by the runner
// without a window.
#include "runner/form_plan.h"
#include "ui/frame/builder_frame.h"
#include "ui/frame/form_readers.h"

namespace orvane::ui {

std::optional<wxString> BuilderFrame::validate() { return validate_form(read_form(*this)); }

}  // namespace orvane::ui
