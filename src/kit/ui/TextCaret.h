#pragma once
#include <memory>

#include "kit/foundation/Timer.h"
#include "kit/ui/Color.h"
#include "kit/ui/Geometry.h"

namespace kit {

class Canvas;
class View;

// The blinking caret of a text input that has the keyboard (the first
// responder, in a window), however it got it: shown for half a second,
// hidden for half a second, and shown again at each edit, as a phone's is.
// While its input does not have the keyboard it is neither drawn nor
// blinking (nothing wakes the run loop for it).
class TextCaret {
public:
    explicit TextCaret(View& input);
    ~TextCaret();
    TextCaret(const TextCaret&) = delete;
    TextCaret& operator=(const TextCaret&) = delete;

    static constexpr double kBlink = 0.5;  // seconds shown, then hidden
    static constexpr double kWidth = 2;    // points

    // The input took or gave up the keyboard, or came into a window or left
    // one: the caret starts blinking (shown) or stops.
    void update();
    // An edit: the caret is shown, and blinks from now.
    void edited();
    // Drawn now: the input has the keyboard and the caret is in its shown half.
    bool visible() const;
    // Draws it at `rect` (the input's coordinates) when visible.
    void draw(Canvas& canvas, const Rect& rect, const Color& color) const;

private:
    void start();
    void stop();
    bool hasKeyboard() const;

    View& input_;
    bool on_ = false;
    std::shared_ptr<Timer> blink_;  // goes with the caret, and its ticks with it
};

}  // namespace kit
