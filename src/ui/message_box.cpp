#include "ui/message_box.h"

#include "ui/modal_watch.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#ifdef ORVANE_HAVE_GTK
#include <gtk/gtk.h>
#endif

namespace orvane::ui {

#ifdef ORVANE_HAVE_GTK
namespace {

// wxGTK's own message box asks the window manager to activate its parent
// just before the box appears. The two requests race: the parent can take
// focus from the box for a moment, and a screen reader then announces the
// parent's focused control between the box's button and itself again. This
// box is the toolkit's same native one, shown without that request.

GtkMessageType message_type(long style) {
    if (style & wxICON_NONE) return GTK_MESSAGE_OTHER;
    if (style & wxICON_ERROR) return GTK_MESSAGE_ERROR;
    if (style & wxICON_WARNING) return GTK_MESSAGE_WARNING;
    if (style & wxICON_QUESTION) return GTK_MESSAGE_QUESTION;
    if (style & wxICON_INFORMATION) return GTK_MESSAGE_INFO;
    // No icon asked for: the one wxMessageBox would add.
    return style & wxYES ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO;
}

GtkWindow* transient_parent(wxWindow* parent) {
    wxWindow* top = parent ? wxGetTopLevelParent(parent) : nullptr;
    if (!top && wxTheApp) top = wxTheApp->GetTopWindow();
    if (!top || top->IsBeingDeleted() || !top->IsShown()) return nullptr;
    GtkWidget* widget = top->GetHandle();
    return widget && GTK_IS_WINDOW(widget) ? GTK_WINDOW(widget) : nullptr;
}

// GTK's own labels (and their translations), as its predefined button sets use.
const char* gtk_label(const char* label) { return g_dgettext("gtk30", label); }

GtkWidget* make_box(wxWindow* parent, const wxString& text, const wxString& caption, long style) {
    const bool yes_no = style & wxYES_NO;
    const bool cancel = style & wxCANCEL;
    GtkButtonsType buttons = GTK_BUTTONS_NONE;
    if (yes_no && !cancel) buttons = GTK_BUTTONS_YES_NO;
    else if (!yes_no) buttons = cancel ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK;

    GtkWidget* box = gtk_message_dialog_new(transient_parent(parent), GTK_DIALOG_MODAL,
                                            message_type(style), buttons, "%s",
                                            static_cast<const char*>(text.utf8_str()));
    if (!caption.empty()) gtk_window_set_title(GTK_WINDOW(box), caption.utf8_str());
    GtkDialog* dialog = GTK_DIALOG(box);
    if (buttons == GTK_BUTTONS_NONE) {
        // Yes, No and Cancel: no predefined set; the order of GTK's sets.
        gtk_dialog_add_button(dialog, gtk_label("_No"), GTK_RESPONSE_NO);
        gtk_dialog_add_button(dialog, gtk_label("_Cancel"), GTK_RESPONSE_CANCEL);
        gtk_dialog_add_button(dialog, gtk_label("_Yes"), GTK_RESPONSE_YES);
    }
    gint default_response = yes_no ? GTK_RESPONSE_YES : GTK_RESPONSE_OK;
    if (style & wxCANCEL_DEFAULT) default_response = GTK_RESPONSE_CANCEL;
    else if (yes_no && (style & wxNO_DEFAULT)) default_response = GTK_RESPONSE_NO;
    gtk_dialog_set_default_response(dialog, default_response);
    if (style & wxSTAY_ON_TOP) gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);

    // The text can be selected and copied, as in the toolkit's own box.
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box));
    GList* labels = gtk_container_get_children(GTK_CONTAINER(area));
    for (GList* item = labels; item; item = item->next) {
        if (GTK_IS_LABEL(item->data)) gtk_label_set_selectable(GTK_LABEL(item->data), TRUE);
    }
    g_list_free(labels);
    return box;
}

// A box shown while its window is not active (a chooser has just closed, or
// the window manager holds the keyboard for a key of its own, as for Alt+F4)
// would let the window take the keyboard back for a moment before the box
// does, and a screen reader would announce the window's control first. The
// window keeps no focused control while the box is up; the control is put
// back, unfocused, once the box has closed, and takes focus as the window is
// activated again.
class ParkedFocus {
public:
    explicit ParkedFocus(GtkWindow* window) {
        if (!window || gtk_window_is_active(window)) return;
        GtkWidget* focused = gtk_window_get_focus(window);
        if (!focused) return;
        window_ = GTK_WINDOW(g_object_ref(window));
        control_ = GTK_WIDGET(g_object_ref(focused));
        gtk_window_set_focus(window_, nullptr);
    }
    ~ParkedFocus() {
        if (!window_) return;
        // Unless the window has meanwhile given focus elsewhere, or lost the control.
        if (!gtk_window_get_focus(window_) &&
            gtk_widget_get_toplevel(control_) == GTK_WIDGET(window_) &&
            gtk_widget_is_sensitive(control_) && gtk_widget_get_mapped(control_))
            gtk_window_set_focus(window_, control_);
        g_object_unref(control_);
        g_object_unref(window_);
    }
    ParkedFocus(const ParkedFocus&) = delete;
    ParkedFocus& operator=(const ParkedFocus&) = delete;

private:
    GtkWindow* window_ = nullptr;
    GtkWidget* control_ = nullptr;
};

int answer_of(gint response) {
    switch (response) {
        case GTK_RESPONSE_OK: return wxOK;
        case GTK_RESPONSE_YES: return wxYES;
        case GTK_RESPONSE_NO: return wxNO;
        default: return wxCANCEL;  // Cancel, Escape, or closed by the window manager
    }
}

}  // namespace

int show_message_box(wxWindow* parent, const wxString& text, const wxString& caption, long style) {
    // A mouse capture held by a window behind the box would take its input.
    if (wxWindow* captured = wxWindow::GetCapture()) captured->ReleaseMouse();
    GtkWidget* box = make_box(parent, text, caption, style);
    int answer;
    {
        ParkedFocus parked(gtk_window_get_transient_for(GTK_WINDOW(box)));
        ModalWatch::NativeDialog open;
        answer = answer_of(gtk_dialog_run(GTK_DIALOG(box)));
    }
    gtk_widget_destroy(box);
    return answer;
}

#else

int show_message_box(wxWindow* parent, const wxString& text, const wxString& caption, long style) {
    return wxMessageBox(text, caption, style, parent);
}

#endif

}  // namespace orvane::ui
