#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/render/FrameSignature.h"
#include "kit/render/PixelRegion.h"
#include "kit/render/Surface.h"
#include "kit/ui/TouchDispatcher.h"
#include "kit/ui/View.h"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

namespace kit {

class Window;

// When a display event stamped `stamp` (SDL's milliseconds) happened, on a
// run loop clock that reads `loopNow` while SDL's count reads `ticksNow`.
// None for a missing stamp or one more than a second old.
std::optional<double> displayEventTime(std::uint32_t stamp, std::uint32_t ticksNow, double loopNow);

// Shows a view tree in an SDL2 window of the tree's size: 375 × 667 points
// are drawn at scale 2 (750 × 1334 pixels). A mouse click is a tap, a drag
// moves the finger (scroll views scroll), typed text (an input method's
// too) and Backspace go to the first responder, and Return is the return
// key of the focused field; Tab, the arrows, Delete, Home and End reach a
// web page's focused field. The
// mouse wheel scrolls the scroll view under the pointer (Shift turns it
// sideways). While the window is open, text the app copies to its
// pasteboard also goes to the desktop's clipboard. The kit's main run loop
// turns between frames.
//
// At rest the window sleeps: the run loop waits on the display's
// connection, its own timers and posted work, and nothing else. Before the
// loop waits (and after each step), the window looks at what its views
// would show: the first frame is drawn before the first wait, and a change
// is shown without waiting for another event. A frame costs what changed:
// the calls that differ from the last frame's (FrameSignature) and what the
// pages drew give the pixels to draw again; only those are drawn, over the
// last frame's pixels, and only those are sent to the display.
// A kit::Window root takes the events through its own touch and key entry
// points; any other view gets them through a TouchDispatcher of its own.
//
// `windowScale` shrinks (or grows) the window on the desktop without
// changing what is drawn; 0 fits the window to the display when it would
// not fit at full size. At full size the frame is drawn straight into the
// window's own pixels; scaled, what a frame drew is scaled into them.
// Needs a display (or SDL_VIDEODRIVER=dummy).
class SdlWindow {
public:
    explicit SdlWindow(View& root, double windowScale = 0);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // False when SDL could not open the window (error() says why).
    bool isOpen() const { return window_ != nullptr; }
    const std::string& error() const { return error_; }

    // Turns step() until the window is closed or stop() is called.
    void run();
    void stop() { running_ = false; }

    // One turn: handle pending window events, run the run loop for up to
    // `maxWait` seconds (negative: until something happens), handle the
    // events that came meanwhile, and draw the frame when it changed. False
    // once the window was closed or stop() was called.
    bool step(double maxWait = 0);
    // Handles one SDL event (mouse, keys, quit).
    void handleEvent(const SDL_Event& event);
    // Draws the whole tree and shows it.
    void present();
    // The user is at the window: a finger (the mouse's button) is down, or
    // a key, text or touch the display sent is waiting to be handled. Work
    // that can wait (the web engine's warm-up) waits while it is so.
    bool userActive();
    // Frames drawn and shown so far (another thread may read it).
    std::uint64_t framesPresented() const { return frames_.load(); }
    // The pixels the last frame drew (all of them for a whole frame).
    const PixelRegion& lastDrawn() const { return lastDrawn_; }
    // The window pixels the last frame sent to the display.
    const PixelRegion& lastSent() const { return lastSent_; }
    // True when frames go straight into the window's pixels (full size).
    bool drawsIntoWindow() const { return direct_; }

    // The last frame drawn, and the window's pixels (the same at full size).
    const Surface& frame() const { return frame_; }
    const Surface& windowPixels() const { return shown_; }
    // Frame pixels a window pixel moves on (1 at full size; scaled, a
    // whole number of 256ths).
    double framePixelsPerWindowPixel() const { return step_; }
    double scale() const { return scale_; }
    // The desktop window (a window manager, or a test, may change its size).
    SDL_Window* desktopWindow() const { return window_; }

private:
    Point toPoints(int x, int y) const;
    // Handles the events SDL has; true when there were any.
    bool handlePendingEvents();
    // Whether something may have changed what the frame shows since the
    // window last looked.
    bool needsLook() const;
    // Draws and shows what changed since the last frame.
    void refresh();
    // Draws `region` of the frame and shows `shown` (which holds it).
    void draw(const PixelRegion& region, const PixelRegion& shown);
    // The frame over the window's own pixels; false when they cannot be used.
    bool wrapWindowSurface();
    void typeText(const char* utf8);
    // A finger's event at `p`, `time` the run loop's time of the event.
    void touchDown(Point p, std::optional<double> time);
    void touchMove(Point p, std::optional<double> time);
    void touchUp(Point p, std::optional<double> time);
    void pressKey(int keycode);
    // The wheel under window point `p`: `dx`, `dy` in points, positive
    // towards the end of the content.
    void wheel(Point p, double dx, double dy);

    View& root_;
    Window* kitWindow_ = nullptr;  // root_ when it is a Window
    TouchDispatcher dispatcher_;
    SDL_Window* window_ = nullptr;
    SDL_Surface* windowSurface_ = nullptr;  // the window's own pixels
    void* windowPixels_ = nullptr;
    int windowW_ = 0, windowH_ = 0;
    Surface shown_;        // the window's pixels for Cairo (none when of another kind)
    bool direct_ = false;  // the frame is the window's pixels (full size)
    double step_ = 1.0;    // frame pixels a window pixel moves on
    Surface frame_;
    double scale_ = 2.0;
    int pixelW_ = 0, pixelH_ = 0;
    bool mouseDown_ = false;
    bool running_ = false;
    bool exposed_ = false;  // the desktop lost what the window showed
    bool handled_ = false;  // events were handled since the window last looked
    bool busy_ = false;     // handling events or drawing: no frame from inside
    std::optional<FrameSignature> last_;  // what the last frame showed
    PixelRegion lastDrawn_;
    PixelRegion lastSent_;
    std::uint64_t work_ = 0;  // the run loop's work() when the window last looked
    std::atomic<std::uint64_t> frames_{0};
    class DisplayEvents;
    std::uint64_t source_ = 0;  // the run loop's source for the display's events
    std::uint64_t observer_ = 0;  // the run loop's before-waiting observer
    bool sdlStarted_ = false;
    std::string error_;
};

}  // namespace kit
