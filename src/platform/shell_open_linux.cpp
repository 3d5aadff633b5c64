// xdg-open picks the desktop's handler for a URL or a file; it is given the
// target as one argument, never through a shell.
#include "platform/shell_open.h"

#include "platform/process.h"

#include <memory>
#include <thread>

namespace orvane::platform {

void open_with_default_handler(const wxString& target) {
    ProcessOptions options;
    options.args = {"xdg-open", target};
    options.output = ProcessOptions::Output::discard;
    std::shared_ptr<ChildProcess> child = ChildProcess::start(options);
    // Reaped in the background: xdg-open hands over to the handler and ends.
    std::thread([child] {
        try {
            child->wait();
        } catch (...) {
        }
    }).detach();
}

}  // namespace orvane::platform
