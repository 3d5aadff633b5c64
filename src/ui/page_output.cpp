#include "ui/builder_frame.h"

#include <wx/panel.h>

namespace orvane::ui {

void BuilderFrame::_output_page(wxPanel* page) { (void)page; }

}  // namespace orvane::ui
