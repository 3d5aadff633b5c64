#include "ui/a11y.h"

#include <wx/statusbr.h>
#include <wx/window.h>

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
#endif

void mirror(wxWindow* window, const wxString& name, const wxString& help) {
#ifdef ORVANE_HAVE_GTK
    if (AtkObject* accessible = accessible_of(window)) {
        if (!name.empty()) atk_object_set_name(accessible, name.utf8_str());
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

void sync_accessible(wxWindow* window) {
    if (!window) return;
    mirror(window, window->GetName(), window->GetHelpText());
}

void set_status_accessible(wxStatusBar* bar, const wxString& text) {
    if (!bar) return;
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
