#include "text/i18n.h"

#include <wx/filename.h>
#include <wx/translation.h>

#include <climits>

namespace orvane {

namespace {
// Catalogues live for the whole process: the toolkit does not export what
// deleting one needs, and the translation is set once at start-up anyway.
// Keeping them in one reachable pool also keeps leak checkers quiet.
// The pool itself is never destroyed, so that it still holds the catalogues
// when leak checkers look at exit, after static destructors have run.
std::vector<wxMsgCatalog*>& catalogue_pool() {
    static auto* pool = new std::vector<wxMsgCatalog*>;
    return *pool;
}
}  // namespace

struct Translation::Impl {
    std::vector<const wxMsgCatalog*> catalogues;
};

Translation::Translation() : impl_(std::make_unique<Impl>()) {}
Translation::~Translation() = default;
Translation::Translation(Translation&&) noexcept = default;
Translation& Translation::operator=(Translation&&) noexcept = default;

bool Translation::add_catalogue(const wxString& path) {
    if (!wxFileName::FileExists(path)) return false;
    wxMsgCatalog* cat = wxMsgCatalog::CreateFromFile(path, "orvane");
    if (!cat) return false;
    catalogue_pool().push_back(cat);
    impl_->catalogues.push_back(cat);
    return true;
}

size_t Translation::size() const { return impl_->catalogues.size(); }

wxString Translation::gettext(const wxString& text) const {
    for (const auto& cat : impl_->catalogues) {
        if (const wxString* found = cat->GetString(text)) return *found;
    }
    return text;
}

wxString Translation::ngettext(const wxString& singular, const wxString& plural, unsigned long n) const {
    // The catalogue's own plural rule picks the form; the count is clamped to
    // what the toolkit's lookup takes (UINT_MAX means "no plural" there).
    const unsigned count = n >= UINT_MAX ? UINT_MAX - 1 : static_cast<unsigned>(n);
    for (const auto& cat : impl_->catalogues) {
        if (const wxString* found = cat->GetString(singular, count)) return *found;
    }
    return n == 1 ? singular : plural;
}

namespace {
Translation& global_translation() {
    static Translation translation;
    return translation;
}
}  // namespace

void install_translation(Translation translation) { global_translation() = std::move(translation); }
const Translation& current_translation() { return global_translation(); }

wxString format_placeholder(const wxString& text, const wxString& name, const wxString& value) {
    wxString result = text;
    result.Replace("{" + name + "}", value, true);
    return result;
}

}  // namespace orvane
