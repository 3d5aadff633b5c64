#include "ui/builder_frame.h"

#include <wx/timer.h>

namespace orvane::ui {

void BuilderFrame::on_timer(wxTimerEvent&) {}

// Placeholders so the shortcuts link; filled by the build-run change.
void BuilderFrame::on_run(wxCommandEvent&) {}
void BuilderFrame::on_stop(wxCommandEvent&) {}
void BuilderFrame::on_clear(wxCommandEvent&) {}

void BuilderFrame::stop_for_close() {}

}  // namespace orvane::ui
