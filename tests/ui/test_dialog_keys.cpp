// The program's own dialogs, shown for real and answered with real keys
// through the X server: Enter accepts, Escape cancels, and every control
// that takes keyboard focus has a name a screen reader can read.
#include "app/builder_app.h"
#include "model/build_config.h"
#include "model/startup_constants.h"
#include "services/crash_reporter.h"
#include "services/http_client.h"
#include "services/update_dialog.h"
#include "support/form_driver.h"
#include "support/gui_support.h"
#include "support/real_focus.h"
#include "support/recording_host.h"
#include "ui/widgets/a11y.h"
#include "ui/widgets/add_data_dialog.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <functional>
#include <string>
#include <vector>

#ifdef ORVANE_HAVE_GTK
#include <gtk/gtk.h>
#endif

using namespace orvane;
using orvane::test::FormDriver;
using orvane::test::Field;
using orvane::test::pump;
using orvane::test::pump_until;

namespace {

// What one dialog showed while it was open.
struct Seen {
    wxString title;
    wxString focused;             // the window name of the control focused first
    int default_id = wxID_NONE;   // the id of the default button
    std::vector<std::string> nameless;  // focusable controls without an accessible name
    bool closed_by_key = false;
};

#ifdef ORVANE_HAVE_GTK
// The widget a screen reader reads: the one that takes focus (the text view
// inside a multi-line field's scrolled window).
GtkWidget* read_widget(wxWindow* window) {
    GtkWidget* widget = window->GetConnectWidget();
    if (widget && GTK_IS_SCROLLED_WINDOW(widget)) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
        if (child) widget = child;
    }
    return widget && GTK_IS_WIDGET(widget) ? widget : nullptr;
}
#endif

// Whether Tab can stop on the control itself.
bool focus_stop(wxWindow* window) {
    if (!window->IsShown() || !window->IsEnabled() || !window->AcceptsFocusFromKeyboard())
        return false;
#ifdef ORVANE_HAVE_GTK
    GtkWidget* widget = read_widget(window);
    return widget && gtk_widget_get_can_focus(widget);
#else
    return true;
#endif
}

std::string accessible_name(wxWindow* window) {
#ifdef ORVANE_HAVE_GTK
    GtkWidget* widget = read_widget(window);
    if (!widget) return {};
    const char* name = atk_object_get_name(gtk_widget_get_accessible(widget));
    return name ? name : "";
#else
    return window->GetName().utf8_string();
#endif
}

void collect_nameless(wxWindow* window, std::vector<std::string>& nameless) {
    for (wxWindow* child : window->GetChildren()) {
        if (child->IsTopLevel()) continue;
        if (focus_stop(child) && accessible_name(child).empty())
            nameless.push_back(wxString(child->GetClassInfo()->GetClassName()).utf8_string() + " labelled '" +
                               child->GetLabel().utf8_string() + "'");
        collect_nameless(child, nameless);
    }
}

// Answers each dialog shown with one key, pressed once the dialog has the
// keyboard, and records what it showed.
class KeyAnswer : public wxModalDialogHook {
public:
    explicit KeyAnswer(int key) : key_(key) { Register(); }
    ~KeyAnswer() override { Unregister(); }
    std::vector<Seen> seen;

protected:
    int Enter(wxDialog* dialog) override {
        wxWeakRef<wxDialog> target(dialog);
        wxTheApp->CallAfter([this, target] {
            if (!target) return;
            wxDialog& shown = *target;
            Seen look;
            look.title = shown.GetTitle();
            pump_until([&] {
                wxWindow* focused = wxWindow::FindFocus();
                return focused && shown.IsDescendant(focused);
            }, 5000);
            // The dialog's own posted calls (a first focus of its own) run first.
            pump();
            if (wxWindow* focused = wxWindow::FindFocus()) look.focused = focused->GetName();
            if (wxWindow* item = shown.GetDefaultItem()) look.default_id = item->GetId();
            collect_nameless(&shown, look.nameless);
            wxUIActionSimulator().Char(key_);
            look.closed_by_key = pump_until([&] { return !target || !target->IsModal(); }, 5000);
            seen.push_back(look);
            // A key that did nothing must not leave the test waiting.
            if (target && target->IsModal()) target->EndModal(wxID_ABORT);
        });
        return wxID_NONE;  // show it
    }
    void Exit(wxDialog*) override {}

private:
    int key_;
};

class DialogKeys : public test::RealFocusTest {
protected:
    // The program's own modal dialogs, shown for real.
    void show_for_real() {
        h.dialogs->modal_answers.push_back([](wxDialog& dialog) { return dialog.ShowModal(); });
    }

    static void expect_one_dialog(const KeyAnswer& answer, const wxString& title,
                                  int default_id) {
        ASSERT_EQ(answer.seen.size(), 1u);
        const Seen& seen = answer.seen[0];
        EXPECT_EQ(seen.title, title);
        EXPECT_TRUE(seen.closed_by_key) << "the key did not close the dialog";
        EXPECT_EQ(seen.default_id, default_id);
        EXPECT_EQ(seen.nameless, std::vector<std::string>{}) << "focusable controls without a name";
    }
};

}  // namespace

TEST_F(DialogKeys, AddDataItemAcceptsOnEnterAndCancelsOnEscape) {
    const struct {
        int key;
        size_t rows;
    } cases[] = {{WXK_RETURN, 1}, {WXK_ESCAPE, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        f->data_items.replace_all({});
        show_for_real();
        KeyAnswer answer(c.key);
        f->add_data("/srv/app/assets", DataItemKind::directory);
        pump();
        expect_one_dialog(answer, "Add Data Item", wxID_OK);
        if (!answer.seen.empty()) {
            EXPECT_EQ(answer.seen[0].focused, "Data destination path") << "the first key goes there";
        }
        ASSERT_EQ(f->data_items.items().size(), c.rows);
        if (c.rows) {
            EXPECT_EQ(f->data_items.items()[0].destination, "assets");
        }
    }
}

TEST_F(DialogKeys, PasteDialogCancelsOnEscape) {
    // Enter in its multi-line box starts a new line of the command; OK is
    // the default button for a mouse or Tab user.
    show_for_real();
    KeyAnswer answer(WXK_ESCAPE);
    const wxString python = FormDriver(*f).text(Field::python);
    wxCommandEvent event;
    f->on_import_command(event);
    pump();
    expect_one_dialog(answer, "Paste Build Command", wxID_OK);
    EXPECT_EQ(FormDriver(*f).text(Field::python), python);
}

TEST_F(DialogKeys, CrashReportDialogSendsNothingOnEscape) {
    ASSERT_TRUE(services::load_http_client());
    test::RecordingHost host;
    host.frame = f;
    StartupConstants constants = startup_constants();
    // Nothing listens there: a report sent would fail and show a box.
    constants.CRASH_REPORT_URL = "http://127.0.0.1:9/report";
    auto reporter = app::make_crash_reporter(constants, h.dialogs);
    KeyAnswer answer(WXK_ESCAPE);
    EXPECT_FALSE(reporter->ask_and_post(std::nullopt, "context", &host));
    pump();
    expect_one_dialog(answer, "Orvane encountered an error", wxID_OK);
    EXPECT_TRUE(h.dialogs->messages().empty()) << "nothing was sent, so nothing failed";
}

TEST_F(DialogKeys, UpdateOfferSkipsOnEscapeAndUpdatesOnEnter) {
    const struct {
        int key;
        int result;
    } cases[] = {{WXK_ESCAPE, wxID_CANCEL}, {WXK_RETURN, wxID_OK}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        KeyAnswer answer(c.key);
        services::UpdateDialog offer(f, "1.0", "2.0", "Faster builds.\n", nullptr,
                                     [](wxWindow* window, const wxString& name) {
                                         ui::set_accessible(window, name);
                                     });
        EXPECT_EQ(offer.ShowModal(), c.result);
        expect_one_dialog(answer, "A new version is available: 2.0", wxID_OK);
    }
}
