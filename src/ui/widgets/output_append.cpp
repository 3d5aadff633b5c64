#include "ui/widgets/output_append.h"

#include "text/utf8.h"

#include <wx/textctrl.h>

#include <string>

#ifdef ORVANE_HAVE_GTK
#include <gtk/gtk.h>
#endif

namespace orvane::ui {

namespace {

void append_converted(wxTextCtrl& control, std::string_view utf8) {
    control.AppendText(wxString::FromUTF8(utf8.data(), utf8.size()));
}

}  // namespace

void append_output(wxTextCtrl& control, std::string_view utf8) {
    if (utf8.empty()) return;
    // A character the control cannot hold would cost the whole piece (GTK
    // refuses it, Windows ends the text there): it is shown replaced.
    std::string shown;
    if (text::has_undisplayable(utf8)) {
        text::append_displayable(utf8, shown);
        utf8 = shown;
    }
#ifdef ORVANE_HAVE_GTK
    // The start of the last character: everything before it goes straight in.
    size_t last = utf8.size() - 1;
    while (last > 0 && (static_cast<unsigned char>(utf8[last]) & 0xC0) == 0x80) --last;
    GtkWidget* widget = control.GetConnectWidget();
    // A frozen control shows a buffer of its own until it is thawed; text
    // that is not UTF-8 is left to the converting path, as before.
    if (last > 0 && !control.IsFrozen() && widget && GTK_IS_TEXT_VIEW(widget) &&
        g_utf8_validate(utf8.data(), static_cast<gssize>(utf8.size()), nullptr)) {
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget));
        GtkTextIter end;
        gtk_text_buffer_get_end_iter(buffer, &end);
        // Text put in by the program does not make the control "modified".
        control.DontMarkDirtyOnNextChange();
        gtk_text_buffer_insert(buffer, &end, utf8.data(), static_cast<gint>(last));
        append_converted(control, utf8.substr(last));
        return;
    }
#endif
    append_converted(control, utf8);
}

}  // namespace orvane::ui
