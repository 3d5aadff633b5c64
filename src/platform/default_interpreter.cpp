#include "platform/default_interpreter.h"

#include <wx/filename.h>
#include <wx/tokenzr.h>

namespace orvane::platform {

wxString default_python_executable(InterpreterHost host, const wxString& program_folder,
                                   const std::optional<wxString>& path_variable,
                                   const std::function<bool(const wxString&)>& is_executable) {
    if (host == InterpreterHost::windows)
        return wxFileName(program_folder, "python38.exe").GetFullPath();

    if (path_variable) {
        wxStringTokenizer folders(*path_variable, ":", wxTOKEN_RET_EMPTY_ALL);
        while (folders.HasMoreTokens()) {
            const wxString folder = folders.GetNextToken();
            if (folder.empty() || !folder.StartsWith("/")) continue;
            const wxString candidate = wxFileName(folder, "python3").GetFullPath(wxPATH_UNIX);
            if (is_executable && is_executable(candidate)) return candidate;
        }
    }
    return wxFileName(program_folder, "python3").GetFullPath();
}

}  // namespace orvane::platform
