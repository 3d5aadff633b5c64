#include "platform/facilities.h"

namespace orvane::platform {

// speech-dispatcher's client library is linked into the program, so it is
// loaded whenever the program runs.
bool screen_reader_output_loadable() { return true; }

// There is no system beep here: announcements ring the toolkit's bell.
bool system_sounds_present() { return false; }

}  // namespace orvane::platform
