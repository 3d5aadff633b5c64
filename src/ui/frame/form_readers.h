// The form read once, as plain values, for the frame's own files.
#pragma once

#include "model/build_config.h"
#include "model/form_snapshot.h"

namespace orvane::ui {

class BuilderFrame;

using FormReading = orvane::FormReading;

// The form's values now, through the readers; an operation takes one
// snapshot and derives everything else from it.
FormSnapshot read_form(BuilderFrame& frame);

// The record `config` makes, or its part that `reading` names.
BuildConfig read_config(BuilderFrame& frame, FormReading reading);

}  // namespace orvane::ui
