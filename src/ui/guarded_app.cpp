#include "ui/guarded_app.h"

#include "base/failure.h"

namespace orvane::ui {

void GuardedApp::CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor,
                                  wxEvent& event) const {
    try {
        wxApp::CallEventHandler(handler, functor, event);
    } catch (...) {
        report_failure(std::current_exception());
    }
}

bool GuardedApp::OnExceptionInMainLoop() {
    try {
        throw;
    } catch (...) {
        report_failure(std::current_exception());
    }
    return true;  // the event loop goes on with the next event
}

void GuardedApp::OnUnhandledException() {
    try {
        throw;
    } catch (...) {
        report_failure(std::current_exception());
    }
}

}  // namespace orvane::ui
