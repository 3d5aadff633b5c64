// The configuration record read from the form, for the frame's own files.
#pragma once

#include "build/build_config.h"

namespace orvane::ui {

class BuilderFrame;

// The record `config` makes; with `read_environment` false the environment
// box is not read and the map stays empty (the command plan does not use it,
// so a half-typed line there must not stop the preview).
BuildConfig read_config(BuilderFrame& frame, bool read_environment);

}  // namespace orvane::ui
