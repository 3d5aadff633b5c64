#include "ui/chooser_start.h"

#include "text/unicode.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/tokenzr.h>

#include <vector>

namespace orvane::ui {

wxString chooser_wildcard(const wxString& wildcard) {
#ifdef __WXMSW__
    return wildcard;
#else
    // Description and pattern alternate, separated by "|".
    std::vector<wxString> parts;
    wxStringTokenizer tokens(wildcard, "|", wxTOKEN_RET_EMPTY_ALL);
    while (tokens.HasMoreTokens()) parts.push_back(tokens.GetNextToken());
    if (parts.size() < 2) return wildcard;
    wxString result;
    for (size_t i = 0; i < parts.size(); ++i) {
        wxString part = parts[i];
        const bool pattern = i % 2 == 1;
        if (pattern) {
            wxString patterns;
            wxStringTokenizer each(part, ";", wxTOKEN_RET_EMPTY_ALL);
            while (each.HasMoreTokens()) {
                const wxString one = each.GetNextToken();
                if (!patterns.empty()) patterns += ";";
                patterns += one == "*.*" ? wxString("*") : one;
            }
            part = patterns;
        } else if (i + 1 < parts.size() && parts[i + 1] == "*.*") {
            part.Replace("(*.*)", "(*)");
        }
        if (i > 0) result += "|";
        result += part;
    }
    return result;
#endif
}

wxString folder_chooser_start(const wxString& field_text) {
#ifdef __WXMSW__
    (void)field_text;
    return wxString();
#else
    const wxString folder = text::trim(field_text);
    if (!folder.empty() && wxDirExists(folder)) {
        wxFileName name = wxFileName::DirName(folder);
        name.MakeAbsolute();
        return name.GetPath();
    }
    return wxGetCwd();
#endif
}

}  // namespace orvane::ui
