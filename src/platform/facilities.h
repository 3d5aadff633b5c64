// Whether the optional back-ends of this platform can be used at all. Asked
// once at start-up; a facility that is not there is simply left unused.
#pragma once

namespace orvane::platform {

// The screen-reader output library can be loaded (it may still find no
// screen reader running later; that is the speech object's business).
bool screen_reader_output_loadable();

// The platform has system message beeps of its own.
bool system_sounds_present();

}  // namespace orvane::platform
