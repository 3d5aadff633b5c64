// Saving the build files.
#include "ui/builder_frame.h"

namespace orvane::ui {

// Placeholder so the Ctrl+S shortcut links; filled by the build-files change.
void BuilderFrame::on_save(wxCommandEvent&) {}

}  // namespace orvane::ui
