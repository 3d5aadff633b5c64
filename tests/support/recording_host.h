// The main window as the services see it, for tests: a frame of the test's
// own as parent, and counts of what the services asked of the window.
#pragma once

#include "services/service_host.h"

#include <wx/frame.h>
#include <wx/weakref.h>

namespace orvane::test {

struct RecordingHost : services::ServiceHost {
    wxWeakRef<wxFrame> frame;
    int focus_restored = 0;
    int closed = 0;
    wxWindow* parent_window() override { return frame.get(); }
    void restore_focus() override { ++focus_restored; }
    void Close() override { ++closed; }
};

}  // namespace orvane::test
