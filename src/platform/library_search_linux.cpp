#include "platform/library_search.h"

namespace orvane::platform {

// dlopen searches the working folder only when LD_LIBRARY_PATH or a run path
// names it, and the program is linked without either.
void restrict_library_search() {}

}  // namespace orvane::platform
