#pragma once
// What a page must never open beside the app: a window of the desktop's
// own (an engine's dialog, menu or popup), read from the display's list of
// top-level windows.

#include <string>
#include <vector>

namespace kittest {

// The names of the top-level windows of this process shown on the display
// now ("" for one without a name); none without a display.
std::vector<std::string> shownDesktopWindows();

}  // namespace kittest
