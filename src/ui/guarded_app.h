// The application base: every failure that escapes a handler, a bound
// functor or the event loop ends only that operation and goes to the one
// failure sink (the crash reporter, once installed).
#pragma once

#include <wx/app.h>

namespace orvane::ui {

class GuardedApp : public wxApp {
public:
    void CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor,
                          wxEvent& event) const override;
    bool OnExceptionInMainLoop() override;
    void OnUnhandledException() override;
};

}  // namespace orvane::ui
