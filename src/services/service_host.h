// What the background services (crash reporter, update manager) may reach
// of the program's window, and nothing more: they never see the window's
// own class. The application object implements it.
#pragma once

class wxWindow;

namespace orvane::services {

class ServiceHost {
public:
    virtual ~ServiceHost() = default;
    // The window that parents the services' dialogs; nullptr when there is
    // none (not made yet, or gone).
    virtual wxWindow* parent_window() = 0;
    // Puts the keyboard focus back where the user last had it in the main
    // window. GUI thread only; does nothing when the window is gone.
    virtual void restore_focus() = 0;
    // Closes the main window as its close box would. GUI thread only.
    virtual void Close() = 0;
};

}  // namespace orvane::services
