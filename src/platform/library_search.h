// Where the program looks for libraries that it loads by name.
#pragma once

namespace orvane::platform {

// Called first thing at start: libraries loaded by name come only from the
// program's own folder and the system's, never from the working folder
// (which is the user's project) or PATH. Nothing to do where the system's
// loader never searches the working folder.
void restrict_library_search();

}  // namespace orvane::platform
