#include "ui/first_size.h"

#include "base/threads.h"

#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <algorithm>
#include <memory>

namespace orvane::ui {

void grow_to_page_while_settling(wxTopLevelWindow* window, wxWindow* page, int page_height,
                                 int most_height) {
    if (!window || !page) return;
    struct Settling {
        int sizes_left = 5;
        int asked = 0;  // the last height asked for (at first, the height given)
    };
    auto settling = std::make_shared<Settling>();
    settling->asked = window->GetSize().y;
    wxWeakRef<wxTopLevelWindow> self(window);
    wxWeakRef<wxWindow> shown(page);
    page->Bind(wxEVT_SIZE, [self, shown, page_height, most_height, settling](wxSizeEvent& event) {
        event.Skip();
        if (!self || !self->IsShown() || settling->sizes_left <= 0) return;
        // Made smaller by someone else (the user, the program): that size stays.
        if (self->GetSize().y < settling->asked) settling->sizes_left = 0;
        if (settling->sizes_left <= 0) return;
        --settling->sizes_left;
        // Measured once the size has been handled, at the page's size then;
        // a height already asked for is not asked again on top of itself.
        platform::post_to_main_thread([self, shown, page_height, most_height, settling] {
            if (!self || !shown) return;
            if (settling->sizes_left <= 0) return;
            const int lacking = page_height - shown->GetClientSize().y;
            wxSize grown = self->GetSize();
            if (lacking <= 0 || grown.y >= most_height || grown.y < settling->asked) return;
            grown.y = std::min(grown.y + lacking, most_height);
            if (grown.y == settling->asked) return;
            settling->asked = grown.y;
            self->SetSize(grown);
        });
    });
}

}  // namespace orvane::ui
