#include "platform/facilities.h"

namespace orvane::platform {

// The screen-reader back-ends are reached at run time, each one optional;
// their dispatcher itself is part of the program.
bool screen_reader_output_loadable() { return true; }

// MessageBeep is part of every Windows.
bool system_sounds_present() { return true; }

}  // namespace orvane::platform
