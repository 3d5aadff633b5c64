#include "ui/frame/preview_refresh.h"

#include "ui/frame/builder_frame.h"
#include "ui/frame/form_readers.h"

#include <wx/notebook.h>
#include <wx/textctrl.h>

namespace orvane::ui {

PreviewRefresh::PreviewRefresh(BuilderFrame& frame) : frame_(frame), timer_(*this) {
    if (frame_.notebook)
        frame_.notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &PreviewRefresh::on_page_changed, this);
}

PreviewRefresh::~PreviewRefresh() {
    timer_.Stop();
    if (frame_.notebook)
        frame_.notebook->Unbind(wxEVT_NOTEBOOK_PAGE_CHANGED, &PreviewRefresh::on_page_changed, this);
}

bool PreviewRefresh::page_shown() const {
    if (!frame_.notebook || !frame_.command_preview) return false;
    const int selection = frame_.notebook->GetSelection();
    return selection != wxNOT_FOUND &&
           frame_.notebook->GetPage(static_cast<size_t>(selection)) == frame_.command_preview->GetParent();
}

void PreviewRefresh::changed() {
    behind_ = true;
    // Typing restarts the pause; on another page the control waits until
    // its page comes up.
    if (page_shown()) timer_.StartOnce(kTypingPauseMs);
}

void PreviewRefresh::flush() {
    timer_.Stop();
    if (!behind_ || !frame_.command_preview) return;
    behind_ = false;
    // The same text as one_line_command(command_steps()), with the kept
    // lists' quoted text copied whole. ChangeValue raises no text event, so
    // the setting handlers do not run again.
    const FormSnapshot form = with_absolute_paths(read_form(frame_));
    frame_.command_preview->ChangeValue(one_line_preview(form_config(form, FormReading::commands),
                                                         form.interpreter, form.data_items, blocks_));
}

void PreviewRefresh::on_page_changed(wxBookCtrlEvent& event) {
    event.Skip();
    if (page_shown()) flush();
}

}  // namespace orvane::ui
