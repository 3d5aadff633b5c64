#include "support/text_sizes.h"

#include "services/crash_reporter.h"
#include "services/http_client.h"
#include "services/update_dialog.h"
#include "support/form_driver.h"
#include "support/gui_support.h"
#include "support/recording_host.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/font.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>

#include <algorithm>

#ifdef __WXMSW__
#include <wx/listctrl.h>
#include <windows.h>
#include <commctrl.h>
#else
#include <wx/dataview.h>
#endif
#ifdef ORVANE_HAVE_GTK
#include <gtk/gtk.h>
#endif

namespace orvane::test {

std::vector<BoxLines> frame_boxes(ui::BuilderFrame& f) {
    return {
        {"search paths", FormDriver(f).control(Field::search_paths), 5},
        {"package data patterns", FormDriver(f).control(Field::package_data), 5},
        {"data file patterns", FormDriver(f).control(Field::data_files), 5},
        {"build environment", FormDriver(f).control(Field::environment), 6},
        {"command preview", f.command_preview, 11},
    };
}

std::vector<std::pair<const char*, wxWindow*>> frame_lists(ui::BuilderFrame& f) {
    return {
        {"packages", f.package_list->window()},
        {"included modules", f.include_module_list->window()},
        {"excluded modules", f.exclude_module_list->window()},
        {"data files", f.data_list->window()},
        {"Cython sources", f.cython_list->window()},
    };
}

namespace {

constexpr int filler_lines = 60;

wxString numbered_lines() {
    wxString text;
    for (int i = 1; i <= filler_lines; ++i) text += wxString::Format("line %d\n", i);
    return text;
}

#ifdef __WXMSW__

// The edit control's own figures: its formatting rectangle (where it draws
// text, inside the client area) and where each line starts.
int count_whole_lines(wxTextCtrl* box) {
    HWND edit = static_cast<HWND>(box->GetHWND());
    RECT format{};
    ::SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    RECT client{};
    ::GetClientRect(edit, &client);
    const LONG top = std::max(format.top, client.top);
    const LONG bottom = std::min(format.bottom, client.bottom);
    auto line_top = [edit](int line) {
        const LRESULT first = ::SendMessageW(edit, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
        const LRESULT place = ::SendMessageW(edit, EM_POSFROMCHAR, static_cast<WPARAM>(first), 0);
        return static_cast<int>(static_cast<short>(HIWORD(place)));
    };
    const int spacing = line_top(1) - line_top(0);
    if (spacing <= 0) return 0;
    int whole = 0;
    for (int line = 0; line < filler_lines; ++line) {
        const int y = line_top(line);
        if (y >= top && y + spacing <= bottom) ++whole;
    }
    return whole;
}

#elif defined(ORVANE_HAVE_GTK)

// The text view's own figures: the part of its buffer in view, and where
// each line lies in it.
int count_whole_lines(wxTextCtrl* box) {
    GtkWidget* scrolled = static_cast<GtkWidget*>(box->GetHandle());
    GtkWidget* child = scrolled && GTK_IS_BIN(scrolled) ? gtk_bin_get_child(GTK_BIN(scrolled)) : nullptr;
    if (!child || !GTK_IS_TEXT_VIEW(child)) return 0;
    GtkTextView* view = GTK_TEXT_VIEW(child);
    GdkRectangle visible{};
    gtk_text_view_get_visible_rect(view, &visible);
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
    int whole = 0;
    for (int line = 0; line < filler_lines; ++line) {
        GtkTextIter iter;
        gtk_text_buffer_get_iter_at_line(buffer, &iter, line);
        int y = 0, height = 0;
        gtk_text_view_get_line_yrange(view, &iter, &y, &height);
        if (y >= visible.y && y + height <= visible.y + visible.height) ++whole;
    }
    return whole;
}

#endif

}  // namespace

int lines_shown(wxTextCtrl* box) {
    if (!box) return 0;
    const wxString kept = box->GetValue();
    box->ChangeValue(numbered_lines());
    box->SetInsertionPoint(0);
    box->ShowPosition(0);
    pump();
    const int whole = count_whole_lines(box);
    box->ChangeValue(kept);
    return whole;
}

namespace {

// Shows `dialog` as it would open, measures its box named `box_name`, and
// hides it again.
int measure_box(wxDialog& dialog, const wxString& box_name) {
    dialog.Show();
    pump();
    const int shown =
        lines_shown(dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName(box_name, &dialog)));
    dialog.Hide();
    return shown;
}

// Measures the next modal dialog's box instead of running the dialog.
class MeasuringHook : public wxModalDialogHook {
public:
    explicit MeasuringHook(const wxString& box_name) : box_name_(box_name) { Register(); }
    ~MeasuringHook() override { Unregister(); }
    int shown = 0;

protected:
    int Enter(wxDialog* dialog) override {
        shown = measure_box(*dialog, box_name_);
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}

private:
    wxString box_name_;
};

}  // namespace

std::vector<DialogBoxLines> dialog_boxes(FrameHarness& harness) {
    ui::BuilderFrame& f = *harness.frame;
    std::vector<DialogBoxLines> boxes;

    int paste = 0;
    harness.dialogs->modal_answers.push_back([&paste](wxDialog& dialog) {
        paste = measure_box(dialog, "Pasted build command");
        return wxID_CANCEL;
    });
    wxCommandEvent press(wxEVT_BUTTON, f.import_command_button->GetId());
    press.SetEventObject(f.import_command_button);
    f.import_command_button->ProcessWindowEvent(press);
    pump();
    boxes.push_back({"the pasted command", paste, 18});

    auto* update = new services::UpdateDialog(&f, "1.0", "2.0", "Faster builds.", nullptr, nullptr);
    boxes.push_back({"the update's notes", measure_box(*update, "Changes in the new version"), 22});
    update->Destroy();
    pump();

    // Nothing is sent: the dialog is cancelled before it runs.
    services::load_http_client();
    services::CrashReporter reporter("https://127.0.0.1:9/report", "Orvane", "1.0");
    MeasuringHook hook("Error description");
    RecordingHost host;
    host.frame = &f;
    reporter.ask_and_post(std::nullopt, "measuring", &host);
    pump();
    boxes.push_back({"the error report's description", hook.shown, 8});
    return boxes;
}

namespace {

void grow_fonts_and_tell(wxWindow* window, const wxSize& old_dpi, const wxSize& new_dpi,
                         int percent) {
    for (wxWindow* child : window->GetChildren())
        if (!child->IsTopLevel()) grow_fonts_and_tell(child, old_dpi, new_dpi, percent);
    wxFont font = window->GetFont();
    font.SetFractionalPointSize(font.GetFractionalPointSize() * percent / 100);
    window->SetFont(font);
    wxDPIChangedEvent event(old_dpi, new_dpi);
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

}  // namespace

void grow_as_on_a_dpi_change(wxWindow* window, int percent) {
    const wxSize dpi = window->GetDPI();
    grow_fonts_and_tell(window, dpi, dpi * percent / 100, percent);
    window->Layout();
    for (wxWindow* child : window->GetChildren()) child->Layout();
    window->SendSizeEvent();
    pump();
}

std::vector<ColumnFit> column_fits(wxWindow* list) {
    std::vector<ColumnFit> fits;
#ifdef __WXMSW__
    auto* view = dynamic_cast<wxListCtrl*>(list);
    if (!view) return fits;
    HWND header = ListView_GetHeader(static_cast<HWND>(view->GetHWND()));
    HDC dc = ::GetDC(header);
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(header, WM_GETFONT, 0, 0)));
    for (int i = 0; i < view->GetColumnCount(); ++i) {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT);
        view->GetColumn(i, item);
        const std::wstring heading = item.GetText().ToStdWstring();
        SIZE extent{};
        ::GetTextExtentPoint32W(dc, heading.c_str(), static_cast<int>(heading.size()), &extent);
        fits.push_back({item.GetText(), view->GetColumnWidth(i), extent.cx});
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(header, dc);
#else
    auto* view = dynamic_cast<wxDataViewCtrl*>(list);
    if (!view) return fits;
    for (unsigned i = 0; i < view->GetColumnCount(); ++i) {
        wxDataViewColumn* column = view->GetColumn(i);
        ColumnFit fit{column->GetTitle(), column->GetWidth(), 0};
#ifdef ORVANE_HAVE_GTK
        // The header's button: what it needs to show the heading whole,
        // with the theme's padding.
        if (GtkWidget* button = gtk_tree_view_column_get_button(
                GTK_TREE_VIEW_COLUMN(column->GetGtkHandle()))) {
            int least = 0, natural = 0;
            gtk_widget_get_preferred_width(button, &least, &natural);
            fit.heading_width = natural;
        }
#else
        fit.heading_width = view->GetTextExtent(fit.heading).x;
#endif
        fits.push_back(fit);
    }
#endif
    return fits;
}

}  // namespace orvane::test
