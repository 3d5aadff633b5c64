// Command generation and the live preview on the last page.
#include "ui/frame/builder_frame.h"
#include "ui/frame/form_readers.h"
#include "ui/frame/preview_refresh.h"

#include <wx/textctrl.h>

namespace orvane::ui {

wxString BuilderFrame::cython_setup_text() { return form_cython_setup_text(read_form(*this)); }

BuildPlan BuilderFrame::command_steps(bool batch, const std::optional<wxString>& setup_path) {
    return form_steps(read_form(*this), batch, setup_path,
                      preview_refresh_ ? &preview_refresh_->blocks() : nullptr);
}

void BuilderFrame::update_preview() {
    if (!command_preview) return;
    if (!preview_refresh_) preview_refresh_ = std::make_unique<PreviewRefresh>(*this);
    preview_refresh_->changed();
}

void BuilderFrame::flush_preview() {
    if (preview_refresh_) preview_refresh_->flush();
}

}  // namespace orvane::ui
