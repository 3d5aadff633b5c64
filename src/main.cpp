// The program's entry: start-up constants and translation, then the
// application object and its event loop. Command-line arguments are ignored.
#include "app/builder_app.h"
#include "app/startup.h"
#include "platform/library_search.h"

#include <wx/cshelp.h>
#include <wx/init.h>

int main(int argc, char** argv) {
    try {
        // Before anything loads a library by name.
        orvane::platform::restrict_library_search();
        // Help texts are dropped unless a help provider exists before any window.
        wxHelpProvider::Set(new wxSimpleHelpProvider);
        wxApp::SetInstance(new orvane::app::BuilderApp());
        // The toolkit gets the program name only: the program takes no arguments.
        int toolkit_argc = argc > 0 ? 1 : 0;
        if (!wxEntryStart(toolkit_argc, argv)) return 1;
        orvane::app::run_startup();
        int code = 1;
        if (wxTheApp->CallOnInit()) {
            wxTheApp->OnRun();
            code = 0;
        }
        wxTheApp->OnExit();
        wxEntryCleanup();
        return code;
    } catch (...) {
        return 1;
    }
}
