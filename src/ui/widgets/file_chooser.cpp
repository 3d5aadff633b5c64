#include "ui/widgets/file_chooser.h"

#include <wx/filedlg.h>

#ifdef ORVANE_HAVE_GTK
#include <gtk/gtk.h>
#endif

namespace orvane::ui {

#ifdef ORVANE_HAVE_GTK
namespace {

GtkWidget* find_name_field(GtkWidget* widget);

void find_in_child(GtkWidget* child, gpointer found) {
    auto* field = static_cast<GtkWidget**>(found);
    if (!*field) *field = find_name_field(child);
}

// The chooser's own entry type, which does the partial selection.
GtkWidget* find_name_field(GtkWidget* widget) {
    if (GTK_IS_ENTRY(widget) && g_strcmp0(G_OBJECT_TYPE_NAME(widget), "GtkFileChooserEntry") == 0)
        return widget;
    GtkWidget* field = nullptr;
    if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), find_in_child, &field);
    return field;
}

void select_whole_text(GtkWidget* field, gpointer) {
    gtk_editable_select_region(GTK_EDITABLE(field), 0, -1);
}

}  // namespace
#endif

void select_whole_name_on_focus(wxFileDialog& dialog) {
#ifdef ORVANE_HAVE_GTK
    GtkWidget* chooser = dialog.GetHandle();
    if (!chooser || !GTK_IS_WIDGET(chooser)) return;
    // After the field's own selection, each time it takes focus.
    if (GtkWidget* field = find_name_field(chooser))
        g_signal_connect_after(field, "grab-focus", G_CALLBACK(select_whole_text), nullptr);
#else
    (void)dialog;
#endif
}

}  // namespace orvane::ui
