// Event wiring and keyboard shortcuts: the one table of what triggers each handler.
#include "ui/builder_frame.h"

#include <wx/notebook.h>

namespace orvane::ui {

void BuilderFrame::_bind() {
    Bind(wxEVT_CLOSE_WINDOW, &BuilderFrame::on_close, this);
    Bind(wxEVT_ACTIVATE, &BuilderFrame::on_activate, this);
    Bind(wxEVT_CHILD_FOCUS, &BuilderFrame::on_child_focus, this);
    notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &BuilderFrame::on_page_changed, this);
}

void BuilderFrame::_accelerators() {}

}  // namespace orvane::ui
