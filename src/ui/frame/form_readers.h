// The configuration record read from the form, for the frame's own files.
#pragma once

#include "model/build_config.h"

namespace orvane::ui {

class BuilderFrame;

enum class FormReading {
    // Everything `config` holds.
    whole,
    // What the command plan uses: the environment box is not read (a
    // half-typed line there must not stop the preview) and the record's own
    // copy of the data items stays empty (the plan takes the window's list).
    commands,
};

// The record `config` makes, or its part that `reading` names.
BuildConfig read_config(BuilderFrame& frame, FormReading reading);

}  // namespace orvane::ui
