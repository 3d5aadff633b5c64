#include "ui/a11y.h"

#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#if wxUSE_ACCESSIBILITY
#include <wx/access.h>
#endif

#ifdef ORVANE_HAVE_GTK
#include <gtk/gtk.h>
#endif

namespace orvane::ui {
namespace {

#ifdef ORVANE_HAVE_GTK
AtkObject* accessible_of(wxWindow* window) {
    // The connect widget is the one that takes focus and input: the inner
    // text view of a multi-line field, the tree view of a data view.
    GtkWidget* widget = window->GetConnectWidget();
    if (!widget) widget = window->GetHandle();
    if (!widget || !GTK_IS_WIDGET(widget)) return nullptr;
    // A data view's connect widget is the scrolled window around its tree
    // view; the screen reader reads the tree view (the table) itself.
    if (GTK_IS_SCROLLED_WINDOW(widget)) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
        if (child && GTK_IS_TREE_VIEW(child)) widget = child;
    }
    return gtk_widget_get_accessible(widget);
}

// Runs as each message box is mapped, before a screen reader can read it.
gboolean name_box_by_title(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
    if (count < 1) return TRUE;
    GObject* object = static_cast<GObject*>(g_value_get_object(&values[0]));
    if (!object || !GTK_IS_MESSAGE_DIALOG(object)) return TRUE;
    const gchar* title = gtk_window_get_title(GTK_WINDOW(object));
    if (title && *title) {
        if (AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(object)))
            atk_object_set_name(accessible, title);
    }
    return TRUE;  // stay installed
}
#endif

#if wxUSE_ACCESSIBILITY
// Answers a screen reader's questions about the control itself with its
// window name and help text, read when asked so that later changes count.
// A label answers the text it shows instead: its window name only says what
// it is, and a changing label (the progress) or a paragraph of explanation
// would otherwise never be read.
// Everything else (role, state, value, the items of a list) is left to the
// system's standard object for the control.
class NamedAccessible : public wxWindowAccessible {
public:
    using wxWindowAccessible::wxWindowAccessible;

    wxAccStatus GetName(int child, wxString* name) override {
        if (child != wxACC_SELF || !GetWindow()) return wxACC_NOT_IMPLEMENTED;
        // (dynamic_cast: wxDynamicCast casts down before it checks the type.)
        if (const auto* label = dynamic_cast<const wxStaticText*>(GetWindow()))
            *name = label->GetLabelText();
        else
            *name = GetWindow()->GetName();
        return wxACC_OK;
    }

    wxAccStatus GetDescription(int child, wxString* description) override {
        if (child != wxACC_SELF || !GetWindow()) return wxACC_NOT_IMPLEMENTED;
        const wxString help = GetWindow()->GetHelpText();
        if (help.empty()) return wxACC_NOT_IMPLEMENTED;
        *description = help;
        return wxACC_OK;
    }
};

// The status bar: read by its role and its current text.
class StatusAccessible : public wxWindowAccessible {
public:
    using wxWindowAccessible::wxWindowAccessible;

    wxAccStatus GetName(int child, wxString* name) override {
        auto* bar = dynamic_cast<wxStatusBar*>(GetWindow());
        if (child != wxACC_SELF || !bar) return wxACC_NOT_IMPLEMENTED;
        *name = bar->GetStatusText();
        return wxACC_OK;
    }

    wxAccStatus GetRole(int child, wxAccRole* role) override {
        if (child != wxACC_SELF) return wxACC_NOT_IMPLEMENTED;
        *role = wxROLE_SYSTEM_STATUSBAR;
        return wxACC_OK;
    }
};

template <typename Accessible>
void give_accessible(wxWindow* window) {
    if (!dynamic_cast<Accessible*>(window->GetAccessible()))
        window->SetAccessible(new Accessible(window));
}
#endif

void mirror(wxWindow* window, const wxString& name, const wxString& help) {
#if wxUSE_ACCESSIBILITY
    give_accessible<NamedAccessible>(window);
#endif
#ifdef ORVANE_HAVE_GTK
    if (AtkObject* accessible = accessible_of(window)) {
        // A fixed name would hide a label's text, also every later text of
        // a label that changes (the progress label).
        // (dynamic_cast: wxDynamicCast casts down before it checks the type.)
        const bool shows_its_text = dynamic_cast<wxStaticText*>(window) != nullptr;
        if (!name.empty() && !shows_its_text) atk_object_set_name(accessible, name.utf8_str());
        if (!help.empty()) atk_object_set_description(accessible, help.utf8_str());
    }
#else
    (void)window;
    (void)name;
    (void)help;
#endif
}

}  // namespace

void set_accessible(wxWindow* window, const wxString& name, const wxString& help) {
    if (!window) return;
    window->SetName(name);
    if (!help.empty()) window->SetHelpText(help);
    mirror(window, name, help);
}

void set_accessible_name(wxWindow* window, const wxString& name) { set_accessible(window, name); }

void sync_accessible(wxWindow* window) {
    if (!window) return;
    mirror(window, window->GetName(), window->GetHelpText());
}

void select_page_without_focus(wxNotebook* notebook, int index) {
    if (!notebook) return;
#ifdef ORVANE_HAVE_GTK
    GtkWidget* book = notebook->GetHandle();
    if (book && GTK_IS_NOTEBOOK(book)) {
        // wxNotebook::SetSelection would also focus the page (and so its
        // first control); the toolkit's own call only sends the events.
        wxWindow* focused = wxWindow::FindFocus();
        if (focused && focused != notebook && notebook->IsDescendant(focused)) {
            wxWindow* top = wxGetTopLevelParent(notebook);
            GtkWidget* window = top ? top->GetHandle() : nullptr;
            if (window && GTK_IS_WINDOW(window)) gtk_window_set_focus(GTK_WINDOW(window), nullptr);
        }
        gtk_notebook_set_current_page(GTK_NOTEBOOK(book), index);
        return;
    }
#endif
    notebook->SetSelection(static_cast<size_t>(index));
}

void keep_focus_on_children(wxWindow* panel) {
    if (!panel) return;
#ifdef ORVANE_HAVE_GTK
    GtkWidget* widget = panel->GetConnectWidget();
    if (widget && GTK_IS_WIDGET(widget)) gtk_widget_set_can_focus(widget, FALSE);
#endif
}

void set_initial_focus(wxWindow* control) {
    if (!control) return;
#ifdef ORVANE_HAVE_GTK
    wxWindow* top = wxGetTopLevelParent(control);
    GtkWidget* window = top ? top->GetHandle() : nullptr;
    GtkWidget* widget = control->GetConnectWidget();
    if (!widget) widget = control->GetHandle();
    if (!window || !GTK_IS_WINDOW(window) || !widget || !GTK_IS_WIDGET(widget) ||
        gtk_widget_get_visible(window))
        return;
    gtk_window_set_focus(GTK_WINDOW(window), widget);
    // The hidden window takes the widget as its focus without recording, in
    // each container on the way, which child leads to it; Tab and Shift+Tab
    // move on from that record, and the first Tab would leave the page for
    // the notebook's tabs.
    for (GtkWidget* child = widget; child != window;) {
        GtkWidget* parent = gtk_widget_get_parent(child);
        if (!parent || !GTK_IS_CONTAINER(parent)) break;
        gtk_container_set_focus_child(GTK_CONTAINER(parent), child);
        child = parent;
    }
#endif
}

void name_message_boxes_by_title() {
#ifdef ORVANE_HAVE_GTK
    static bool installed = false;
    if (installed) return;
    const guint map_signal = g_signal_lookup("map", GTK_TYPE_WIDGET);
    if (map_signal == 0) return;
    g_signal_add_emission_hook(map_signal, 0, name_box_by_title, nullptr, nullptr);
    installed = true;
#endif
}

void set_status_accessible(wxStatusBar* bar, const wxString& text) {
    if (!bar) return;
#if wxUSE_ACCESSIBILITY
    give_accessible<StatusAccessible>(bar);
#endif
#ifdef ORVANE_HAVE_GTK
    if (AtkObject* accessible = accessible_of(bar)) {
        atk_object_set_role(accessible, ATK_ROLE_STATUSBAR);
        atk_object_set_name(accessible, text.utf8_str());
    }
#else
    (void)text;
#endif
}

}  // namespace orvane::ui
