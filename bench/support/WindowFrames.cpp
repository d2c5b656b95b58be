/*
 * Watches one X window for drawing through the DAMAGE extension and keeps a timed list of frames.
 * The constructor starts a thread with its own display connection and waits until that thread is
 * watching or has given up. The thread turns each damage rectangle into a frame, or merges it into
 * the last one, and reads the probe pixel when the rectangle covers it. frames() and firstAfter()
 * read the list under the mutex the thread writes it under. The destructor sets stop_ and joins,
 * which can wait for one 20 ms poll.
 */
#include "WindowFrames.h"

#include <poll.h>

#include <algorithm>
#include <chrono>

// Last: the X headers define macros (None, Bool, Status) other headers would meet.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

namespace bench {

double seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

unsigned long xWindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // Gives 0 when the call fails or the window's subsystem is not X11.
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
}

WindowFrames::WindowFrames(unsigned long window, int probeX, int probeY) {
    // Connected and watching before this returns, so no drawing after it
    // is missed.
    std::atomic<bool> ready{false};
    thread_ = std::thread([this, window, probeX, probeY, &ready] {
        Display* d = XOpenDisplay(nullptr);
        int eventBase = 0, errorBase = 0;
        if (!d || !XDamageQueryExtension(d, &eventBase, &errorBase)) {
            if (d) XCloseDisplay(d);
            ready = true;
            return;
        }
        const Damage damage = XDamageCreate(d, window, XDamageReportRawRectangles);
        // The sync makes the server hold the Damage before ready is set, so drawing after
        // construction is reported.
        XSync(d, False);
        watching_ = true;
        ready = true;
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        while (!stop_) {
            // Checking XPending first keeps XNextEvent from blocking, so stop_ is seen within a
            // poll.
            if (!XPending(d)) {
                ::poll(&fd, 1, 20);
                continue;
            }
            XEvent e;
            XNextEvent(d, &e);
            if (e.type != eventBase + XDamageNotify) continue;
            const auto& n = reinterpret_cast<const XDamageNotifyEvent&>(e);
            const double at = seconds();
            // Boxes are half-open: x 10 with width 5 gives x0 10 and x1 15, covering probe 14 but
            // not 15.
            const int x0 = n.area.x, y0 = n.area.y, x1 = n.area.x + n.area.width, y1 = n.area.y + n.area.height;
            long probe = -1;
            if (probeX >= x0 && probeX < x1 && probeY >= y0 && probeY < y1)
                if (XImage* image = XGetImage(d, window, probeX, probeY, 1, 1, AllPlanes, ZPixmap)) {
                    probe = static_cast<long>(XGetPixel(image, 0, 0) & 0xffffff);
                    XDestroyImage(image);
                }
            std::lock_guard<std::mutex> lock(mutex_);
            // Merging is measured from the frame's first rectangle: rectangles 1.5 ms apart join
            // it only until 2 ms past that first one.
            if (!frames_.empty() && at - frames_.back().at < 0.002) {
                Frame& f = frames_.back();
                f.x0 = std::min(f.x0, x0);
                f.y0 = std::min(f.y0, y0);
                f.x1 = std::max(f.x1, x1);
                f.y1 = std::max(f.y1, y1);
                if (probe >= 0) f.probe = probe;
            } else {
                frames_.push_back(Frame{at, x0, y0, x1, y1, probe});
            }
        }
        XDamageDestroy(d, damage);
        XCloseDisplay(d);
    });
    while (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

WindowFrames::~WindowFrames() {
    stop_ = true;
    thread_.join();
}

std::vector<WindowFrames::Frame> WindowFrames::frames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
}

double WindowFrames::firstAfter(double after, int x0, int y0, int x1, int y1) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Frame& f : frames_)
        if (f.at > after && f.touches(x0, y0, x1, y1)) return f.at;
    return -1;
}

}  // namespace bench
