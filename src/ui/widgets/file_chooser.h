// The native file chooser's name field, where it differs from what typing a
// name over the proposed one should give.
#pragma once

class wxFileDialog;

namespace orvane::ui {

// GTK's save chooser selects the proposed name without its extension
// whenever its name field takes focus, so a name typed with the extension
// ("first.bat") over it keeps the proposed one too ("first.bat.bat"). Has
// the field select the whole name instead, so that a name typed with or
// without the extension replaces all of it. Elsewhere, nothing to do.
void select_whole_name_on_focus(wxFileDialog& dialog);

}  // namespace orvane::ui
