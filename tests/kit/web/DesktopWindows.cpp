#include "kit/web/DesktopWindows.h"

// Compiled on its own (no unity batch): Xlib's names and macros (Window,
// Font, None, Status) would meet the tests'.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kittest {

namespace {

// The process that made `window`, as its toolkit says (0 when it says
// nothing).
long ownerOf(Display* display, ::Window window) {
    static const Atom pid = XInternAtom(display, "_NET_WM_PID", True);
    if (pid == 0) return 0;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    long owner = 0;
    if (XGetWindowProperty(display, window, pid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &left, &data) ==
            Success &&
        data && format == 32 && count == 1)
        owner = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return owner;
}

// Whether `window` names this program as its class (a popup may carry no
// process id).
bool ofThisProgram(Display* display, ::Window window) {
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint)) return false;
    const bool mine = hint.res_name && std::strcmp(hint.res_name, program_invocation_short_name) == 0;
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return mine;
}

}  // namespace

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
            // Other programs may share the display (tests run side by side).
            const long owner = ownerOf(display, children[i]);
            if (owner ? owner != static_cast<long>(getpid()) : !ofThisProgram(display, children[i])) continue;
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
