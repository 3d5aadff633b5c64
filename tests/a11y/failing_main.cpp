// The program as it starts, with one failure that escapes an operation
// shortly after the window has appeared: the error report dialog is then read
// from the running program as a screen reader reads it.
#include "app/builder_app.h"

#include <wx/timer.h>

#include <stdexcept>

namespace {

class FailingApp : public orvane::app::BuilderApp {
public:
    bool OnInit() override {
        if (!BuilderApp::OnInit()) return false;
        failure_.SetOwner(this);
        Bind(wxEVT_TIMER, [](wxTimerEvent&) { throw std::runtime_error("a failure to report"); },
             failure_.GetId());
        failure_.StartOnce(1000);
        return true;
    }

private:
    wxTimer failure_;
};

}  // namespace

int main(int argc, char** argv) {
    return orvane::app::run_program(argc, argv, new FailingApp());
}
