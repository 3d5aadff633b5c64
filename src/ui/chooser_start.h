// What the platform's file and folder choosers get beyond what the form
// asks for, where the platform's own defaults would hide files or folders.
#pragma once

#include <wx/string.h>

namespace orvane::ui {

// The filter as the chooser must get it. On Windows, unchanged. Elsewhere
// (GTK), "*.*" matches only names with a dot, and a virtual environment's
// bin/python3 would not show under "All files": every "*.*" pattern of the
// filter becomes "*", and its description says so.
wxString chooser_wildcard(const wxString& wildcard);

// The folder a folder chooser opens on. On Windows nothing (the platform's
// own choice). Elsewhere (GTK opens on its "Recent" list, where focus finds
// an empty list): the folder named in `field_text` when there is one, else
// the working folder, where the file choosers open.
wxString folder_chooser_start(const wxString& field_text);

}  // namespace orvane::ui
