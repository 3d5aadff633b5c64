#include "platform/process_text.h"

#include "text/command_line.h"

namespace orvane::platform {

wxString timeout_description(const std::vector<wxString>& args, std::chrono::milliseconds limit) {
    const long long ms = limit.count();
    wxString seconds;
    if (ms % 1000 == 0) {
        seconds << ms / 1000;
    } else {
        // Written by hand: a locale's decimal comma has no place in this text.
        wxString fraction = wxString::Format("%03lld", ms % 1000);
        while (fraction.EndsWith("0")) fraction.RemoveLast();
        seconds << ms / 1000 << '.' << fraction;
    }
    return text::windows_command_line(args) + " timed out after " + seconds + " seconds";
}

}  // namespace orvane::platform
