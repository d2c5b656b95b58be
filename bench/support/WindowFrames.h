#pragma once
// The frames a window on the X display is given, as the display sees them:
// each time pixels of the window are drawn (the DAMAGE extension), when the
// display told of it and which box of the window was drawn. Drawing that
// comes within 2 ms of the drawing before it is the same frame. Watched on
// a thread of its own, from a connection of its own, from construction on.
// Times are seconds on the steady clock (bench::seconds()).

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace bench {

double seconds();

class WindowFrames {
public:
    explicit WindowFrames(unsigned long window);
    ~WindowFrames();
    WindowFrames(const WindowFrames&) = delete;
    WindowFrames& operator=(const WindowFrames&) = delete;

    bool watching() const { return watching_; }

    struct Frame {
        double at = 0;  // when the display told of its first drawing
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the box drawn, window pixels
        bool touches(int bx0, int by0, int bx1, int by1) const { return x0 < bx1 && bx0 < x1 && y0 < by1 && by0 < y1; }
    };
    std::vector<Frame> frames() const;
    // The first frame after `after` that drew in the box (window pixels);
    // negative when none has come.
    double firstAfter(double after, int x0, int y0, int x1, int y1) const;

private:
    void watch(unsigned long window);
    mutable std::mutex mutex_;
    std::vector<Frame> frames_;
    std::atomic<bool> stop_{false}, watching_{false};
    std::thread thread_;
};

}  // namespace bench
