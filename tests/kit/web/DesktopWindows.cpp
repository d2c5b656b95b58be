#include "kit/web/DesktopWindows.h"

// Compiled on its own (no unity batch): Xlib's names and macros (Window,
// Font, None, Status) would meet the tests'.
#include <X11/Xlib.h>

namespace kittest {

std::vector<std::string> shownDesktopWindows() {
    std::vector<std::string> shown;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return shown;
    ::Window root = DefaultRootWindow(display), parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            char* name = nullptr;
            XFetchName(display, children[i], &name);
            shown.emplace_back(name ? name : "");
            if (name) XFree(name);
        }
        if (children) XFree(children);
    }
    XCloseDisplay(display);
    return shown;
}

}  // namespace kittest
