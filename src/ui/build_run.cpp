#include "ui/builder_frame.h"

#include <wx/timer.h>

namespace orvane::ui {

void BuilderFrame::on_timer(wxTimerEvent&) {}

void BuilderFrame::stop_for_close() {}

}  // namespace orvane::ui
