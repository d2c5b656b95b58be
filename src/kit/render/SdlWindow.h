#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "kit/render/Surface.h"
#include "kit/ui/TouchDispatcher.h"
#include "kit/ui/View.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace kit {

class Window;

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
// connection, its own timers and posted work, and nothing else. After an
// event or a turn that ran something, the frame is drawn only when it
// would look different (its FrameSignature changed, or a page drew).
// A kit::Window root takes the events through its own touch and key entry
// points; any other view gets them through a TouchDispatcher of its own.
//
// `windowScale` shrinks (or grows) the window on the desktop without
// changing what is drawn; 0 fits the window to the display when it would
// not fit at full size. Needs a display (or SDL_VIDEODRIVER=dummy).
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
    // Draws the tree and shows it.
    void present();
    // Frames drawn and shown so far.
    std::uint64_t framesPresented() const { return frames_; }

    // The last frame drawn.
    const Surface& frame() const { return frame_; }
    double scale() const { return scale_; }

private:
    Point toPoints(int x, int y) const;
    // Handles the events SDL has; true when there were any.
    bool handlePendingEvents();
    // Draws and shows the frame when it would look different from the last.
    void refresh();
    void typeText(const char* utf8);
    void touchDown(Point p);
    void touchMove(Point p);
    void touchUp(Point p);
    void pressKey(int keycode);
    // The wheel under window point `p`: `dx`, `dy` in points, positive
    // towards the end of the content.
    void wheel(Point p, double dx, double dy);

    View& root_;
    Window* kitWindow_ = nullptr;  // root_ when it is a Window
    TouchDispatcher dispatcher_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    Surface frame_;
    double scale_ = 2.0;
    int pixelW_ = 0, pixelH_ = 0;
    bool mouseDown_ = false;
    bool running_ = false;
    bool drawn_ = false;
    bool exposed_ = false;  // the desktop lost what the window showed
    std::uint64_t signature_ = 0;
    std::uint64_t work_ = 0;  // the run loop's work() when the window last looked
    std::uint64_t frames_ = 0;
    class DisplayEvents;
    std::uint64_t source_ = 0;  // the run loop's source for the display's events
    bool sdlStarted_ = false;
    std::string error_;
};

}  // namespace kit
