// The program's message boxes on the real window: the native box, modal
// over the window, with wxMessageBox's styles and answers, and no focus
// restoration of the window while it is open.
#include "support/real_focus.h"

#include "ui/widgets/message_box.h"

#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <functional>

#ifdef ORVANE_HAVE_GTK
#include <gtk/gtk.h>
#endif

using namespace orvane;
using orvane::test::FormDriver;
using orvane::test::Field;
using orvane::test::pump;
using orvane::test::pump_until;

#ifdef ORVANE_HAVE_GTK
namespace {

class MessageBox : public test::RealFocusTest {};

GtkDialog* open_box() {
    GtkDialog* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_mapped(GTK_WIDGET(item->data)))
            found = GTK_DIALOG(item->data);
    }
    g_list_free(windows);
    return found;
}

// Runs `inside` once the box is shown (from the box's own loop), then shows
// the box; returns its answer.
int with_open_box(wxWindow* parent, const wxString& text, const wxString& caption, long style,
                  std::function<void(GtkDialog*)> inside) {
    struct Call {
        std::function<void(GtkDialog*)> inside;
        int waited_ms = 0;
    } call{std::move(inside)};
    g_timeout_add(
        10,
        [](gpointer data) -> gboolean {
            auto* call = static_cast<Call*>(data);
            GtkDialog* box = open_box();
            if (!box) {
                call->waited_ms += 10;
                if (call->waited_ms < 5000) return G_SOURCE_CONTINUE;
                ADD_FAILURE() << "the box did not appear";
                return G_SOURCE_REMOVE;  // nothing to close: the test would hang
            }
            call->inside(box);
            return G_SOURCE_REMOVE;
        },
        &call);
    return ui::show_message_box(parent, text, caption, style);
}

gint default_response(GtkDialog* box, std::initializer_list<gint> responses) {
    for (gint response : responses) {
        GtkWidget* button = gtk_dialog_get_widget_for_response(box, response);
        if (button && gtk_widget_has_default(button)) return response;
    }
    return GTK_RESPONSE_NONE;
}

}  // namespace

TEST_F(MessageBox, StylesGiveTheirButtonsIconDefaultAndAnswer) {
    struct Case {
        long style;
        GtkMessageType type;
        std::initializer_list<gint> buttons;
        gint default_button;
        gint pressed;
        int answer;
    };
    const Case cases[] = {
        {wxOK | wxICON_ERROR, GTK_MESSAGE_ERROR, {GTK_RESPONSE_OK}, GTK_RESPONSE_OK, GTK_RESPONSE_OK, wxOK},
        {wxOK | wxICON_INFORMATION, GTK_MESSAGE_INFO, {GTK_RESPONSE_OK}, GTK_RESPONSE_OK,
         GTK_RESPONSE_DELETE_EVENT, wxCANCEL},
        {wxOK, GTK_MESSAGE_INFO, {GTK_RESPONSE_OK}, GTK_RESPONSE_OK, GTK_RESPONSE_OK, wxOK},
        {wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, GTK_MESSAGE_WARNING, {GTK_RESPONSE_YES, GTK_RESPONSE_NO},
         GTK_RESPONSE_NO, GTK_RESPONSE_YES, wxYES},
        {wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, GTK_MESSAGE_WARNING, {GTK_RESPONSE_YES, GTK_RESPONSE_NO},
         GTK_RESPONSE_NO, GTK_RESPONSE_NO, wxNO},
        {wxYES_NO, GTK_MESSAGE_QUESTION, {GTK_RESPONSE_YES, GTK_RESPONSE_NO}, GTK_RESPONSE_YES,
         GTK_RESPONSE_DELETE_EVENT, wxCANCEL},
        {wxYES_NO | wxCANCEL | wxICON_QUESTION, GTK_MESSAGE_QUESTION,
         {GTK_RESPONSE_YES, GTK_RESPONSE_NO, GTK_RESPONSE_CANCEL}, GTK_RESPONSE_YES, GTK_RESPONSE_CANCEL,
         wxCANCEL},
        {wxOK | wxCANCEL | wxCANCEL_DEFAULT | wxICON_NONE, GTK_MESSAGE_OTHER,
         {GTK_RESPONSE_OK, GTK_RESPONSE_CANCEL}, GTK_RESPONSE_CANCEL, GTK_RESPONSE_OK, wxOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style 0x" << std::hex << c.style << ", pressed " << std::dec
                                        << c.pressed);
        const int answer = with_open_box(FormDriver(*f).control(Field::source), "Line one\nLine two", "Builder Error", c.style,
                                         [&](GtkDialog* box) {
            EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(box)), "Builder Error");
            EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(box)), GTK_WINDOW(f->GetHandle()))
                << "parented to the window of the control given";
            EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(box)));
            GtkMessageType type = GTK_MESSAGE_OTHER;
            gchar* text = nullptr;
            g_object_get(box, "message-type", &type, "text", &text, nullptr);
            EXPECT_EQ(type, c.type);
            EXPECT_STREQ(text, "Line one\nLine two");
            g_free(text);
            for (gint response : {GTK_RESPONSE_OK, GTK_RESPONSE_YES, GTK_RESPONSE_NO, GTK_RESPONSE_CANCEL}) {
                const bool wanted = std::find(c.buttons.begin(), c.buttons.end(), response) != c.buttons.end();
                EXPECT_EQ(gtk_dialog_get_widget_for_response(box, response) != nullptr, wanted)
                    << "button of response " << response;
            }
            EXPECT_EQ(default_response(box, c.buttons), c.default_button);
            // A screen reader reads the box by its title, not its type.
            EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(GTK_WIDGET(box))), "Builder Error");
            gtk_dialog_response(box, c.pressed);
        });
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(open_box(), nullptr) << "the box is gone once answered";
    }
}

TEST_F(MessageBox, WindowRestoresNoFocusWhileTheBoxIsOpen) {
    for (wxWindow* window : {static_cast<wxWindow*>(FormDriver(*f).control(Field::python)), static_cast<wxWindow*>(f->notebook)}) {
        window->SetFocus();  // the field is remembered, the tab strip is not
        ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == window; }, 3000));
    }
    bool moved = false;
    with_open_box(f, "Choose a file.", "Builder Error", wxOK | wxICON_ERROR, [&](GtkDialog* box) {
        // The window's activation as the box appears posts a restoration,
        // which runs here, inside the box's loop.
        f->restore_focus();
        moved = wxWindow::FindFocus() == FormDriver(*f).control(Field::python);
        pump(10);
        moved = moved || wxWindow::FindFocus() == FormDriver(*f).control(Field::python);
        gtk_dialog_response(box, GTK_RESPONSE_OK);
    });
    EXPECT_FALSE(moved) << "focus was put back on the window behind the open box";
    // Once the box is closed, restoring works as before.
    f->restore_focus();
    EXPECT_TRUE(pump_until([&] { return wxWindow::FindFocus() == FormDriver(*f).control(Field::python); }, 3000));
}

#endif
