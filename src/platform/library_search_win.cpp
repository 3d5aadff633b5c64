#include "platform/library_search.h"
#include "platform/library_search_win.h"

namespace orvane::platform {

// The default search of LoadLibrary includes the working folder and PATH;
// this leaves the program's folder, the system folder and folders added
// with AddDllDirectory, for every later load by name, the toolkit's too.
void restrict_library_search() { ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS); }

HMODULE load_optional_library(const wchar_t* file_name) {
    return ::LoadLibraryExW(file_name, nullptr,
                            LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace orvane::platform
