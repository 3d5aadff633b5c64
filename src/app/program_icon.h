// The program's icon on its main window (title bar, taskbar, Alt+Tab).
#pragma once

class wxTopLevelWindow;

namespace orvane::app {

// Windows: the icon the executable carries, at every size it holds. Linux:
// nothing (the desktop's launcher names the program's icon there).
void set_program_icon(wxTopLevelWindow& window);

}  // namespace orvane::app
