// Translation: `_` and `ngettext` over a chain of gettext catalogues.
//
// The chain is set once at start-up (before any window exists) and only read
// afterwards. The first catalogue that holds a text translates it; a text
// found in none stays in English. Without catalogues `ngettext` picks the
// singular for exactly 1 and the plural otherwise.
#pragma once

#include <wx/intl.h>
#include <wx/string.h>

#include <memory>
#include <vector>

namespace orvane {

// A loaded catalogue chain. Catalogues are searched in order.
class Translation {
public:
    Translation();
    ~Translation();
    Translation(Translation&&) noexcept;
    Translation& operator=(Translation&&) noexcept;

    // Adds the MO file at `path` to the end of the chain. Returns false (and
    // adds nothing) when it cannot be read as a catalogue.
    bool add_catalogue(const wxString& path);
    size_t size() const;

    wxString gettext(const wxString& text) const;
    wxString ngettext(const wxString& singular, const wxString& plural, unsigned long n) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The process-wide translation that `_` and `ngettext` use.
void install_translation(Translation translation);
const Translation& current_translation();

inline wxString gettext(const wxString& text) { return current_translation().gettext(text); }
inline wxString ngettext(const wxString& singular, const wxString& plural, unsigned long n) {
    return current_translation().ngettext(singular, plural, n);
}
// Source literals are UTF-8, as for `_`; the toolkit's implicit conversion
// would read them in the process locale and lose non-ASCII texts.
inline wxString ngettext(const char* singular, const char* plural, unsigned long n) {
    return ngettext(wxString::FromUTF8(singular), wxString::FromUTF8(plural), n);
}

// Fills "{name}" placeholders after translation, so catalogue keys keep them.
wxString format_placeholder(const wxString& text, const wxString& name, const wxString& value);

}  // namespace orvane

// Our own `_` replaces the toolkit's so that the catalogue chain above
// answers; xgettext extracts it with the keyword `_`.
#ifdef _
#undef _
#endif
#define _(s) (::orvane::gettext(wxString::FromUTF8(s)))
