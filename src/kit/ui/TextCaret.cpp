#include "kit/ui/TextCaret.h"

#include "kit/ui/Canvas.h"
#include "kit/ui/View.h"

namespace kit {

TextCaret::TextCaret(View& input) : input_(input) {}

TextCaret::~TextCaret() { stop(); }

bool TextCaret::hasKeyboard() const { return input_.isFirstResponder() && input_.window() != nullptr; }

bool TextCaret::visible() const { return on_ && hasKeyboard(); }

void TextCaret::update() {
    if (!hasKeyboard()) return stop();
    if (!blink_) start();
}

void TextCaret::edited() {
    if (!hasKeyboard()) return stop();
    stop();
    start();
}

void TextCaret::start() {
    on_ = true;
    blink_ = Timer::scheduled(kBlink, true, [this](Timer&) {
        if (!hasKeyboard()) return stop();
        on_ = !on_;
    });
}

void TextCaret::stop() {
    if (blink_) blink_->invalidate();
    blink_.reset();
    on_ = false;
}

void TextCaret::draw(Canvas& canvas, const Rect& rect, const Color& color) const {
    if (visible()) canvas.fillRect(rect, color);
}

}  // namespace kit
