#include "kit/render/SdlWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "kit/foundation/RunLoop.h"
#include "kit/render/FrameSignature.h"
#include "kit/render/Painter.h"
#include "kit/ui/Pasteboard.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"
#include "kit/ui/WebView.h"
#include "kit/ui/Window.h"

namespace kit {

int sdlDisplayConnection(SDL_Window* window);  // SdlDisplayConnection.cpp

// The display's events as a source of the run loop: the loop sleeps on the
// display connection, and not at all while SDL holds events not yet
// handled. Where the connection cannot be watched (SDL's dummy driver, a
// display server other than X11) the loop looks again every 10 ms.
class SdlWindow::DisplayEvents : public RunLoop::EventSource {
public:
    explicit DisplayEvents(SDL_Window* window) : fd_(sdlDisplayConnection(window)) {}
    double prepare(std::vector<pollfd>& fds) override {
        // Reads what the connection has into SDL's queue (Xlib may have
        // taken events off the socket while the app drew).
        SDL_PumpEvents();
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return 0;
        if (fd_ < 0) return 0.01;
        fds.push_back({fd_, POLLIN, 0});
        return -1;
    }
    // The window reads the events itself, after the turn.
    bool dispatch(const pollfd*, std::size_t) override { return false; }

private:
    int fd_ = -1;
};

SdlWindow::SdlWindow(View& root, double windowScale)
    : root_(root), kitWindow_(dynamic_cast<Window*>(&root)), dispatcher_(&root) {
    scale_ = Screen::main().scale() > 0 ? Screen::main().scale() : 2.0;
    const Size size = root_.bounds().size;
    pixelW_ = std::max(1, static_cast<int>(std::lround(size.width * scale_)));
    pixelH_ = std::max(1, static_cast<int>(std::lround(size.height * scale_)));

    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error_ = SDL_GetError();
        return;
    }
    sdlStarted_ = true;

    if (!(windowScale > 0)) {
        windowScale = 1.0;
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
            const double fit = std::min(static_cast<double>(usable.w) / pixelW_,
                                        static_cast<double>(usable.h - 40) / pixelH_);
            if (fit > 0 && fit < 1) windowScale = fit;
        }
    }
    // A scaled window's pixel samples the frame at steps of a whole 256th
    // of a frame pixel (rounded up: the window still fits), which the
    // filter takes exactly: a window pixel then comes out the same however
    // much of the window is drawn with it.
    step_ = std::max(1.0, std::ceil(256.0 / windowScale - 1e-9)) / 256.0;
    const int w = std::max(1, static_cast<int>(std::lround(pixelW_ / step_)));
    const int h = std::max(1, static_cast<int>(std::lround(pixelH_ / step_)));

    window_ = SDL_CreateWindow("Vexo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, SDL_WINDOW_SHOWN);
    if (!window_) {
        error_ = SDL_GetError();
        return;
    }
    // Every pixel is drawn by Cairo, and the frame goes into the window's
    // own pixels (SDL keeps them in memory shared with the display where it
    // can): at full size the frame is those pixels; scaled, what a frame
    // drew is scaled into them. A frame sends the display only what it
    // drew. No OpenGL is loaded for it: where it is itself software it
    // costs a hundred MiB, half a second to load and a thread per core, for
    // a copy. (SDL would otherwise load it to find out whether it is faster.)
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!wrapWindowSurface()) {
        error_ = std::string("no pixels for the window: ") + SDL_GetError();
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return;
    }
    SDL_StartTextInput();
    Pasteboard::general().setMirror([](const std::string& text) { SDL_SetClipboardText(text.c_str()); });
    source_ = RunLoop::main().addSource(std::make_shared<DisplayEvents>(window_));
    // What a turn changed is drawn before the loop sleeps.
    observer_ = RunLoop::main().addBeforeWaiting([this] {
        if (running_ && !busy_ && needsLook()) refresh();
    });
    running_ = true;
}

bool SdlWindow::wrapWindowSurface() {
    SDL_Surface* ws = SDL_GetWindowSurface(window_);
    if (!ws || !ws->pixels || ws->w <= 0 || ws->h <= 0) return false;
    if (ws == windowSurface_ && ws->pixels == windowPixels_ && ws->w == windowW_ && ws->h == windowH_) return true;
    windowSurface_ = ws;
    windowPixels_ = ws->pixels;
    windowW_ = ws->w;
    windowH_ = ws->h;
    // 32-bit pixels with alpha, or with the top byte unused (which Cairo's
    // ARGB32 fills and the display ignores), Cairo draws into; others SDL
    // converts.
    const bool cairoPixels =
        ws->format->BytesPerPixel == 4 &&
        (ws->format->format == SDL_PIXELFORMAT_ARGB8888 || ws->format->format == SDL_PIXELFORMAT_RGB888) &&
        ws->pitch >= cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, ws->w) && ws->pitch % 4 == 0;
    // At full size the frame was the old window pixels, which SDL has let go
    // with the old surface: then the frame is made anew as well.
    const bool frameWasWindow = frame_ && frame_.get() == shown_.get();
    shown_ = Surface();
    if (cairoPixels) {
        cairo_surface_t* over = cairo_image_surface_create_for_data(static_cast<unsigned char*>(ws->pixels),
                                                                    CAIRO_FORMAT_ARGB32, ws->w, ws->h, ws->pitch);
        if (cairo_surface_status(over) == CAIRO_STATUS_SUCCESS) shown_ = Surface::adopt(over, scale_);
        else cairo_surface_destroy(over);
    }
    direct_ = shown_ && ws->w == pixelW_ && ws->h == pixelH_;
    if (direct_) frame_ = shown_;
    else if (!frame_ || frameWasWindow || frame_.width() != pixelW_) frame_ = Surface(pixelW_, pixelH_, scale_);
    last_.reset();  // new pixels: the next frame is a whole one
    return true;
}

SdlWindow::~SdlWindow() {
    if (observer_) RunLoop::main().removeBeforeWaiting(observer_);
    if (source_) RunLoop::main().removeSource(source_);
    if (running_ || source_) Pasteboard::general().setMirror(nullptr);
    frame_ = Surface();  // before the window's pixels go
    shown_ = Surface();
    if (window_) {
        SDL_StopTextInput();
        SDL_DestroyWindow(window_);
    }
    if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Point SdlWindow::toPoints(int x, int y) const { return {x * step_ / scale_, y * step_ / scale_}; }

void SdlWindow::typeText(const char* utf8) {
    if (!utf8 || !*utf8) return;
    if (kitWindow_) {
        kitWindow_->sendText(utf8);
        return;
    }
    ViewPtr responder = View::firstResponder();
    if (!responder) return;
    if (auto* field = dynamic_cast<TextField*>(responder.get())) field->typeText(utf8);
    else if (auto* text = dynamic_cast<TextView*>(responder.get())) text->typeText(utf8);
    else if (auto* web = dynamic_cast<WebView*>(responder.get())) web->insertText(utf8);
}

namespace {

// The keys that edit or move rather than type (their characters, if any,
// come as text input).
std::optional<Key> editingKey(int keycode) {
    switch (keycode) {
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_TAB: return Key::Tab;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    default: return std::nullopt;
    }
}

}  // namespace

void SdlWindow::pressKey(int keycode) {
    const std::optional<Key> key = editingKey(keycode);
    if (!key) return;
    if (kitWindow_) {
        kitWindow_->sendKey(*key);
        return;
    }
    ViewPtr responder = View::firstResponder();
    if (!responder) return;
    auto* field = dynamic_cast<TextField*>(responder.get());
    auto* text = dynamic_cast<TextView*>(responder.get());
    if (auto* web = dynamic_cast<WebView*>(responder.get())) web->pressKey(*key);
    else if (*key == Key::Backspace) {
        if (field) field->deleteBackward();
        else if (text) text->deleteBackward();
    } else if (*key == Key::Return) {
        if (field) field->pressReturn();
        else if (text) text->typeText("\n");
    }
}

void SdlWindow::touchDown(Point p, std::optional<double> time) {
    if (kitWindow_) kitWindow_->touchDown(p, time);
    else dispatcher_.touchDown(p, time);
}

void SdlWindow::touchMove(Point p, std::optional<double> time) {
    if (kitWindow_) kitWindow_->touchMove(p, time);
    else dispatcher_.touchMove(p, time);
}

void SdlWindow::touchUp(Point p, std::optional<double> time) {
    if (kitWindow_) kitWindow_->touchUp(p, time);
    else dispatcher_.touchUp(p, time);
}

std::optional<double> displayEventTime(std::uint32_t stamp, std::uint32_t ticksNow, double loopNow) {
    if (stamp == 0) return std::nullopt;
    // Unsigned: SDL's count wraps after 49 days; a stamp "after" now is
    // a wrap of more than a second.
    const double age = static_cast<std::uint32_t>(ticksNow - stamp) / 1000.0;
    if (age > 1) return std::nullopt;
    return loopNow - age;
}

namespace {

// Events handled in a batch keep the pace of the hand that made them, so
// the finger's velocity comes out right; on a manual clock they happen now.
std::optional<double> eventTime(std::uint32_t stamp) {
    auto& loop = RunLoop::main();
    if (loop.manualClock()) return std::nullopt;
    return displayEventTime(stamp, SDL_GetTicks(), loop.now());
}

// How far one notch of the wheel moves the content, in points.
constexpr double kWheelStep = 40;

// Whether `sv` can still move by `delta` along the axis of `delta`.
bool canMove(const ScrollView& sv, double delta, bool vertical) {
    if (delta == 0) return false;
    if (vertical ? !sv.canScrollVertically() : !sv.canScrollHorizontally()) return false;
    const double at = vertical ? sv.contentOffset().y : sv.contentOffset().x;
    const double lo = vertical ? sv.minContentOffset().y : sv.minContentOffset().x;
    const double hi = vertical ? sv.maxContentOffset().y : sv.maxContentOffset().x;
    return delta > 0 ? at < hi : at > lo;
}

}  // namespace

void SdlWindow::wheel(Point p, double dx, double dy) {
    const bool vertical = dy != 0;
    const double delta = vertical ? dy : dx;
    // The innermost scroll view under the pointer that can still move that
    // way: a sideways strip inside a page passes an up-down turn to the page.
    ScrollView* target = nullptr;
    for (View* v = root_.hitTest(p).get(); v; v = v->superviewPointer()) {
        // A shown page scrolls itself.
        if (auto* web = dynamic_cast<WebView*>(v); web && web->page()) {
            auto keep = web->shared_from_this();
            web->wheel(web->convertPointFrom(p, nullptr), dx, dy);
            return;
        }
        auto* sv = dynamic_cast<ScrollView*>(v);
        if (sv && canMove(*sv, delta, vertical)) {
            target = sv;
            break;
        }
    }
    if (!target) return;
    auto keep = target->shared_from_this();
    // A paging view moves a page; any view stops at its ends (no bounce, so
    // no pull-to-refresh from the wheel).
    const double page = vertical ? target->bounds().height() : target->bounds().width();
    double step = target->pagingEnabled ? (delta > 0 ? page : -page) : delta;
    const double at = vertical ? target->contentOffset().y : target->contentOffset().x;
    const double lo = vertical ? target->minContentOffset().y : target->minContentOffset().x;
    const double hi = vertical ? target->maxContentOffset().y : target->maxContentOffset().x;
    step = std::clamp(at + step, lo, hi) - at;
    target->beginDragging();
    target->dragBy(vertical ? Point(0, step) : Point(step, 0));
    target->endDragging();
}

void SdlWindow::handleEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT: running_ = false; break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) running_ = false;
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_RESTORED)
            exposed_ = true;
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT && !mouseDown_) {
            mouseDown_ = true;
            touchDown(toPoints(e.button.x, e.button.y), eventTime(e.button.timestamp));
        }
        break;
    case SDL_MOUSEMOTION:
        if (mouseDown_) touchMove(toPoints(e.motion.x, e.motion.y), eventTime(e.motion.timestamp));
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
            mouseDown_ = false;
            touchUp(toPoints(e.button.x, e.button.y), eventTime(e.button.timestamp));
        }
        break;
    case SDL_MOUSEWHEEL: {
        const double flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
        // Away from the user (up) shows what is above: the offset shrinks.
        double dy = -e.wheel.preciseY * flip * kWheelStep;
        double dx = e.wheel.preciseX * flip * kWheelStep;
        if (SDL_GetModState() & KMOD_SHIFT) {
            if (dx == 0) dx = dy;
            dy = 0;
        }
        if (dy != 0) dx = 0;
        wheel(toPoints(e.wheel.mouseX, e.wheel.mouseY), dx, dy);
        break;
    }
    case SDL_TEXTINPUT: typeText(e.text.text); break;
    case SDL_KEYDOWN: pressKey(e.key.keysym.sym); break;
    default: break;
    }
}

void SdlWindow::present() {
    if (!frame_) return;
    last_.reset();
    exposed_ = true;
    refresh();
}

void SdlWindow::draw(const PixelRegion& region, const PixelRegion& shown) {
    Painter::renderInto(root_, frame_, region);
    lastDrawn_ = region;
    frame_.flush();
    PixelRegion sent;
    const PixelBox window{0, 0, windowW_, windowH_};
    if (direct_) {
        sent = shown;
    } else if (shown_) {
        // Scaled: a window pixel is filtered from the frame's pixels around
        // where it samples; those a changed frame pixel reaches are drawn
        // again, from the whole frame.
        for (const PixelBox& b : shown.boxes())
            sent.add(PixelBox::around((b.x0 - 2) / step_, (b.y0 - 2) / step_, (b.x1 + 2) / step_, (b.y1 + 2) / step_)
                         .intersection(window));
        cairo_t* cr = cairo_create(shown_.get());
        cairo_new_path(cr);
        for (const PixelBox& b : sent.boxes()) cairo_rectangle(cr, b.x0, b.y0, b.width(), b.height());
        cairo_clip(cr);
        cairo_set_source_surface(cr, frame_.get(), 0, 0);
        cairo_matrix_t toFrame;
        cairo_matrix_init_scale(&toFrame, step_, step_);  // exactly: no inverse worked out in floating point
        cairo_pattern_set_matrix(cairo_get_source(cr), &toFrame);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        shown_.flush();
    } else {
        // Pixels of another kind: SDL converts the whole frame.
        SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(frame_.data(), pixelW_, pixelH_, 32, frame_.stride(),
                                                               SDL_PIXELFORMAT_ARGB8888);
        if (from) {
            SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_NONE);
            SDL_BlitScaled(from, nullptr, windowSurface_, nullptr);
            SDL_FreeSurface(from);
        }
        sent.add(window);
    }
    std::vector<SDL_Rect> rects;
    for (const PixelBox& b : sent.boxes()) rects.push_back({b.x0, b.y0, b.width(), b.height()});
    if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
    lastSent_ = std::move(sent);
    ++frames_;
}

bool SdlWindow::userActive() {
    if (mouseDown_) return true;
    if (!isOpen()) return false;
    // What the display sent meanwhile, read into SDL's queue: keys and text,
    // the mouse and touches (not the window's own events).
    SDL_PumpEvents();
    return SDL_HasEvents(SDL_KEYDOWN, SDL_MULTIGESTURE) == SDL_TRUE;
}

bool SdlWindow::handlePendingEvents() {
    bool any = false;
    SDL_Event e;
    busy_ = true;
    while (running_ && SDL_PollEvent(&e)) {
        handleEvent(e);
        any = true;
    }
    busy_ = false;
    if (any) handled_ = true;
    return any;
}

namespace {
constexpr int kMaxBoxes = 16;
}  // namespace

bool SdlWindow::needsLook() const {
    return !last_ || exposed_ || handled_ || RunLoop::main().work() != work_ || RunLoop::main().screenChanged();
}

void SdlWindow::refresh() {
    if (!frame_ || busy_) return;
    busy_ = true;
    work_ = RunLoop::main().work();
    RunLoop::main().takeScreenChanged();
    handled_ = false;
    const PixelBox whole{0, 0, pixelW_, pixelH_};
    // The window's pixels may have been made anew (SDL does on a new size).
    if (!wrapWindowSurface()) {
        busy_ = false;
        return;
    }
    FrameSignature next = FrameSignature::of(root_, scale_, true);
    PixelRegion region;
    if (last_) region = FrameSignature::changes(*last_, next);
    else region.add(whole);
    region.clip(whole);
    // Scattered changes make many boxes: past a few, one box around them
    // costs less than a clip and a transfer for each.
    if (region.boxCount() > kMaxBoxes) {
        const PixelBox around = region.bounds();
        region.clear();
        region.add(around);
    }
    last_ = std::move(next);
    PixelRegion shown = region;
    if (exposed_) shown.add(whole);
    exposed_ = false;
    if (!shown.empty()) draw(region, shown);
    busy_ = false;
}

bool SdlWindow::step(double maxWait) {
    if (!isOpen() || !running_) return false;
    handlePendingEvents();
    // Timers, posted work, network completions and pages; what they change
    // is drawn before the loop waits; the wait ends early for the display's
    // events, which are handled right after.
    if (running_) RunLoop::main().runOnce(maxWait);
    handlePendingEvents();
    if (!running_) return false;
    // Work the loop did another way (a test moving the clock) counts too.
    if (needsLook()) refresh();
    return running_;
}

void SdlWindow::run() {
    if (!isOpen()) return;
    running_ = true;
    while (step(-1)) {
    }
}

}  // namespace kit
