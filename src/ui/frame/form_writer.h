// The mirror of the form readers: records written into the form's controls.
#pragma once

#include "model/pasted_command.h"

namespace orvane::ui {

class BuilderFrame;

// Writes what a pasted command asks for: the builder radios, the
// interpreter, the three emptied and refilled lists, the options the
// command names and the extras; everything else stays as it is. The command
// has been read whole, so nothing here can fail half way. The caller
// refreshes the preview and announces.
void write_pasted_command(BuilderFrame& frame, const PastedCommand& command);

}  // namespace orvane::ui
