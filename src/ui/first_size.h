// The main window's first size, where the toolkit can only guess part of it.
#pragma once

class wxTopLevelWindow;
class wxWindow;

namespace orvane::ui {

// The height given to `window` before it shows counts the window manager's
// frame by the toolkit's guess, which can fall short by a few pixels: a page
// of `page_height` would then scroll though the screen has room. While the
// window settles (its first few sizes once shown), it grows by what `page`
// still lacks of `page_height`, up to `most_height`.
void grow_to_page_while_settling(wxTopLevelWindow* window, wxWindow* page, int page_height,
                                 int most_height);

}  // namespace orvane::ui
