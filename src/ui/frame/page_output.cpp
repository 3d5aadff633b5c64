// The Command and Output page: the generated commands with the copy buttons
// and the builder check, and the progress and output of a build.
#include "ui/frame/builder_frame.h"

#include "layout/text_sizes.h"
#include "text/i18n.h"
#include "ui/widgets/a11y.h"
#include "ui/widgets/controls.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace orvane::ui {

void BuilderFrame::_output_page(wxPanel* page) {
    auto* commands_caption = new wxStaticText(page, wxID_ANY, _("Generated commands:"));
    // Long command lines scroll sideways rather than wrap, so each one reads
    // as one line.
    command_preview = make_text(page, _("Generated build commands preview"), wxString(),
                                wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    keep_text_box_size(command_preview, 0, 11);
    // These buttons are announced by their labels.
    copy_one_line_button = make_button(page, _("Copy One Line"));
    copy_caret_button = make_button(page, _("Copy CMD Caret Format"));
    dry_run_button = make_button(page, _("Validate Builder"));
    progress_label = new wxStaticText(page, wxID_ANY, _("Progress: idle"));
    set_accessible(progress_label, _("Build progress description"));
    progress_gauge = new wxGauge(page, wxID_ANY, 100);
    set_accessible(progress_gauge, _("Build progress"));
    progress_gauge->SetValue(0);
    auto* output_caption = new wxStaticText(page, wxID_ANY, _("Build output:"));
    output_ctrl = make_text(page, _("Build process output"), wxString(),
                            wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxTE_DONTWRAP);

    auto* main = new wxBoxSizer(wxVERTICAL);
    const int gap = page->FromDIP(8);
    main->Add(commands_caption, 0, wxALL, gap);
    main->Add(command_preview, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    auto* command_buttons = new wxBoxSizer(wxHORIZONTAL);
    for (wxButton* button : {copy_one_line_button, copy_caret_button, dry_run_button})
        command_buttons->Add(button, 0, wxRIGHT, gap);
    main->Add(command_buttons, 0, wxLEFT | wxRIGHT | wxBOTTOM, gap);
    main->Add(progress_label, 0, wxLEFT | wxRIGHT | wxBOTTOM, gap);
    main->Add(progress_gauge, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    main->Add(output_caption, 0, wxLEFT | wxRIGHT | wxBOTTOM, gap);
    main->Add(output_ctrl, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    page->SetSizer(main);
}

}  // namespace orvane::ui
