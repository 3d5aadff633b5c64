#include "app/builder_app.h"

#include "build/startup_constants.h"
#include "ui/builder_frame.h"

#include <wx/cshelp.h>
#include <wx/timer.h>

namespace orvane::app {

bool BuilderApp::OnInit() {
    // No wxApp::OnInit: the program reads no command-line arguments.
    const StartupConstants& constants = startup_constants();
    SetAppName(constants.APP_TITLE);

    auto* frame = new ui::BuilderFrame();
    SetTopWindow(frame);

    frame->Show();
    frame->Raise();
    frame->post([](ui::BuilderFrame& f) { f.focus_current_page(); });
    return true;
}

}  // namespace orvane::app
