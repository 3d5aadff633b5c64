// The platform's choosers as the program opens them on this platform (GTK):
// "All files" shows every file, and folder choosers open on a folder.
#include "support/gui_support.h"
#include "support/temp_dir.h"
#include "ui/chooser_start.h"
#include "ui/dialogs.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/modalhook.h>
#include <wx/weakref.h>

#include <fstream>

#ifdef ORVANE_HAVE_GTK
#include <gtk/gtk.h>
#endif

using namespace orvane;

namespace {

#ifdef ORVANE_HAVE_GTK
wxString current_folder(wxDirDialog& dialog) {
    GtkWidget* widget = dialog.GetHandle();
    if (!widget || !GTK_IS_FILE_CHOOSER(widget)) return wxString();
    gchar* current = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(widget));
    const wxString folder = current ? wxString::FromUTF8(current) : wxString();
    g_free(current);
    return folder;
}
#endif

// Takes the place of every chooser shown: records what it was given and
// cancels it (a file chooser unseen).
class ChooserSpy : public wxModalDialogHook {
public:
    ChooserSpy() { Register(); }
    ~ChooserSpy() override { Unregister(); }
    wxString wildcard;
    wxString folder;

protected:
    int Enter(wxDialog* dialog) override {
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog)) {
            wildcard = files->GetWildcard();
            folder = files->GetDirectory();
        } else if (auto* folders = dynamic_cast<wxDirDialog*>(dialog)) {
#ifdef ORVANE_HAVE_GTK
            // The toolkit's chooser tells where it opens only once shown.
            wxWeakRef<wxDirDialog> shown(folders);
            wxTheApp->CallAfter([this, shown] {
                test::pump_until([&] { return !shown || !(folder = current_folder(*shown)).empty(); },
                                 5000);
                if (shown) shown->EndModal(wxID_CANCEL);
            });
            return wxID_NONE;
#else
            folder = folders->GetPath();
#endif
        }
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

}  // namespace

TEST(Choosers, AllFilesMatchesEveryFileHere) {
    const struct {
        const char* given;
        const char* shown;
    } cases[] = {
        {"Executable files (*.exe)|*.exe|All files (*.*)|*.*",
         "Executable files (*.exe)|*.exe|All files (*)|*"},
        {"Python and Cython files (*.py;*.pyx)|*.py;*.pyx|All files (*.*)|*.*",
         "Python and Cython files (*.py;*.pyx)|*.py;*.pyx|All files (*)|*"},
        // A translated description keeps its words.
        {"Symbole (*.ico)|*.ico|Alle Dateien (*.*)|*.*", "Symbole (*.ico)|*.ico|Alle Dateien (*)|*"},
        // Only a whole "*.*" pattern is every file; others stay as given.
        {"Batch files (*.bat)|*.bat", "Batch files (*.bat)|*.bat"},
        {"Spec (*.spec)|*.spec|JSON (*.json)|*.json", "Spec (*.spec)|*.spec|JSON (*.json)|*.json"},
        {"Some (*.*;*.py)|*.*;*.py", "Some (*.*;*.py)|*;*.py"},
        {"*.*", "*.*"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(ui::chooser_wildcard(c.given), c.shown);
    }
}

TEST(Choosers, RealFileChooserGetsTheFilterForThisPlatform) {
    auto dialogs = ui::make_wx_dialogs();
    ChooserSpy spy;
    EXPECT_FALSE(dialogs->choose_file(nullptr, "Choose Python executable", wxString(), wxString(),
                                      "Executable files (*.exe)|*.exe|All files (*.*)|*.*",
                                      wxFD_OPEN | wxFD_FILE_MUST_EXIST));
    EXPECT_EQ(spy.wildcard, "Executable files (*.exe)|*.exe|All files (*)|*");
}

TEST(Choosers, FolderChooserStartsOnTheFieldsFolderOrTheWorkingFolder) {
    test::TempDir root;
    const wxString folder = root.str();
    std::ofstream((root.path / "file.txt").string()) << "x";
    const wxString cwd = wxGetCwd();
    const struct {
        const char* what;
        wxString field;
        wxString start;
    } cases[] = {
        {"a folder", folder, folder},
        {"a folder with blanks around it", "  " + folder + "\t", folder},
        {"a folder with a separator at the end", folder + "/", folder},
        {"a file", folder + "/file.txt", cwd},
        {"a folder that does not exist", folder + "/missing", cwd},
        {"nothing", "", cwd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ui::folder_chooser_start(c.field), c.start);
    }

    // The real chooser opens there.
    auto dialogs = ui::make_wx_dialogs();
    ChooserSpy spy;
    EXPECT_FALSE(dialogs->choose_folder(nullptr, "Choose data directory",
                                        ui::folder_chooser_start(folder), wxDD_DEFAULT_STYLE));
    EXPECT_EQ(spy.folder, folder);
}
