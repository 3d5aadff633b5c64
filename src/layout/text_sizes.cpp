#include "layout/text_sizes.h"

#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace orvane {

int chars_width(const wxWindow* window, int chars) {
    return window ? chars * window->GetCharWidth() : 0;
}

wxSize text_box_size(const wxTextCtrl* box, int chars, int lines) {
    if (!box) return wxDefaultSize;
    // The toolkit's own figure for one line of that width, with the box's
    // frame, inner margins and vertical scroll bar; each further line adds
    // the font's line height.
    wxSize size = box->GetSizeFromTextSize(chars > 0 ? chars_width(box, chars) : 0, 1);
    if (lines > 1) size.y += (lines - 1) * box->GetCharHeight();
    // A box whose lines do not wrap keeps room for its horizontal scroll bar
    // below the last line.
    if (box->HasFlag(wxTE_DONTWRAP))
        size.y += wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, box);
    if (chars <= 0) size.x = wxDefaultCoord;
    return size;
}

void keep_text_box_size(wxTextCtrl* box, int chars, int lines) {
    if (!box) return;
    box->SetMinSize(text_box_size(box, chars, lines));
    box->Bind(wxEVT_DPI_CHANGED, [box, chars, lines](wxDPIChangedEvent& event) {
        event.Skip();
        // The toolkit has scaled the old least size by the DPI's ratio;
        // fonts do not grow exactly so (their heights are rounded to whole
        // pixels), so the box takes more where its new font needs it.
        wxSize least = text_box_size(box, chars, lines);
        least.IncTo(box->GetMinSize());
        box->SetMinSize(least);
    });
}

void wrap_in_chars(wxStaticText* label, int chars) {
    if (!label) return;
    const wxString text = label->GetLabel();
    label->Wrap(chars_width(label, chars));
    label->Bind(wxEVT_DPI_CHANGED, [label, text, chars](wxDPIChangedEvent& event) {
        event.Skip();
        label->SetLabel(text);
        label->Wrap(chars_width(label, chars));
        label->InvalidateBestSize();
    });
}

}  // namespace orvane
