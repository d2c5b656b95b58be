#include "kit/ui/TextCaret.h"

#include "kit/ui/Canvas.h"
#include "kit/ui/View.h"

namespace kit {

TextCaret::TextCaret(View& input) : input_(input), self_(std::make_shared<TextCaret*>(this)) {}

TextCaret::~TextCaret() {
    *self_ = nullptr;
    stop();
}

bool TextCaret::hasKeyboard() const { return input_.isFirstResponder() && input_.window() != nullptr; }

bool TextCaret::visible() const { return on_ && hasKeyboard(); }

void TextCaret::update() {
    if (!hasKeyboard()) return stop();
    if (!RunLoop::main().isScheduled(timer_)) start();
}

void TextCaret::edited() {
    if (!hasKeyboard()) return stop();
    stop();
    start();
}

void TextCaret::start() {
    on_ = true;
    schedule();
}

void TextCaret::stop() {
    if (timer_) RunLoop::main().cancel(timer_);
    timer_ = 0;
    on_ = false;
}

void TextCaret::tick() {
    timer_ = 0;
    if (!hasKeyboard()) return stop();
    on_ = !on_;
    schedule();
}

void TextCaret::schedule() {
    std::weak_ptr<TextCaret*> self = self_;
    timer_ = RunLoop::main().schedule(kBlink, [self] {
        if (auto caret = self.lock(); caret && *caret) (*caret)->tick();
    });
}

void TextCaret::draw(Canvas& canvas, const Rect& rect, const Color& color) const {
    if (visible()) canvas.fillRect(rect, color);
}

}  // namespace kit
