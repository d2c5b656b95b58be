#pragma once
// The frames a window on the X display is given, as the display sees them:
// each time pixels of the window are drawn (the DAMAGE extension), when the
// display told of it and which box of the window was drawn. Drawing that
// comes within 2 ms of the drawing before it is the same frame. Watched on
// a thread of its own, from a connection of its own, from construction on.
// Times are seconds on the steady clock (bench::seconds()). Given a probe
// point, each drawing that covers it is followed by a reading of that
// pixel of the window (what the display shows there then).

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

struct SDL_Window;

namespace bench {

double seconds();

// The X window of an SDL window; 0 when it is none.
unsigned long xWindowOf(SDL_Window* window);

class WindowFrames {
public:
    explicit WindowFrames(unsigned long window, int probeX = -1, int probeY = -1);
    ~WindowFrames();
    WindowFrames(const WindowFrames&) = delete;
    WindowFrames& operator=(const WindowFrames&) = delete;

    bool watching() const { return watching_; }

    struct Frame {
        double at = 0;  // when the display told of its first drawing
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the box drawn, window pixels
        long probe = -1;  // the probe point's pixel (0xRRGGBB) after the frame drew it; -1: not drawn
        bool touches(int bx0, int by0, int bx1, int by1) const { return x0 < bx1 && bx0 < x1 && y0 < by1 && by0 < y1; }
    };
    std::vector<Frame> frames() const;
    // The first frame after `after` that drew in the box (window pixels);
    // negative when none has come.
    double firstAfter(double after, int x0, int y0, int x1, int y1) const;

private:
    mutable std::mutex mutex_;
    std::vector<Frame> frames_;
    std::atomic<bool> stop_{false}, watching_{false};
    std::thread thread_;
};

}  // namespace bench
