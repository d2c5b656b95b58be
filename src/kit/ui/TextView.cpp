#include "kit/ui/TextView.h"

#include <algorithm>

#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/KeyboardManager.h"
#include "kit/ui/TextEngine.h"
#include "kit/ui/Utf8.h"

namespace kit {

namespace {
constexpr double kLinePadding = 5;
}

TextView::TextView() { backgroundColor = Color::white(); }

TextView::TextView(const Rect& frame) : ScrollView(frame) { backgroundColor = Color::white(); }

void TextView::setText(const std::string& text) {
    text_ = text;
    attributed_.reset();
    updateContentSize();
}

void TextView::setAttributedText(const AttributedString& text) {
    attributed_ = text;
    text_ = text.text();
    updateContentSize();
}

AttributedString TextView::displayText() const { return attributed_ ? *attributed_ : AttributedString(text_); }

TextStyle TextView::textStyle() const {
    TextStyle s;
    s.font = font;
    s.color = textColor;
    s.alignment = textAlignment == TextAlignment::Natural ? TextAlignment::Left : textAlignment;
    s.numberOfLines = 0;
    s.lineBreakMode = LineBreakMode::WordWrap;
    return s;
}

Rect TextView::textRect() const {
    Rect b({0, 0}, bounds().size);
    b = b.inset(textContainerInset);
    return b.inset(kLinePadding, 0);
}

void TextView::updateContentSize() {
    Rect tr = textRect();
    Size s = text_.empty() ? Size() : textEngine().measure(displayText(), textStyle(), tr.width());
    setContentSize({bounds().width(), s.height + textContainerInset.top + textContainerInset.bottom});
}

void TextView::layoutSubviews() { updateContentSize(); }

void TextView::draw(Canvas& canvas, const Rect& dirty) {
    if (!text_.empty()) {
        Rect tr = textRect();
        canvas.drawText(displayText(), textStyle(), {tr.x(), tr.y(), tr.width(), contentSize().height});
    }
    caret_.draw(canvas, caretRect(), Color::systemBlue());
}

Rect TextView::caretRect() const {
    if (!caret_.visible()) return {};
    const Rect tr = textRect();
    const TextStyle style = textStyle();
    auto measure = [&](const std::string& text, double width) { return textEngine().measure(AttributedString(text), style, width); };
    const double line = measure("A", 0).height;
    // After the last character: the last line is the text's end from the
    // first character whose line is the last (the shortest beginning of the
    // text that is as tall as all of it, less one character). A text that
    // ends with a line break has its caret on the empty line after it.
    double y = tr.y(), lastLine = 0;
    if (!text_.empty()) {
        const double height = measure(text_, tr.width()).height;
        if (text_.back() == '\n') {
            y = tr.y() + measure(text_ + "A", tr.width()).height - line;
        } else {
            std::size_t lo = 1, hi = utf8::length(text_);
            while (lo < hi) {
                const std::size_t mid = (lo + hi) / 2;
                if (measure(text_.substr(0, AttributedString::byteOffset(text_, mid)), tr.width()).height < height - line / 2) lo = mid + 1;
                else hi = mid;
            }
            const std::string last = text_.substr(AttributedString::byteOffset(text_, lo - 1));
            lastLine = std::min(tr.width(), measure(last, 0).width);
            y = tr.y() + height - line;
        }
    }
    double x = tr.x() + lastLine;
    if (style.alignment == TextAlignment::Center) x = tr.midX() + lastLine / 2;
    else if (style.alignment == TextAlignment::Right) x = tr.maxX();
    x = std::clamp(x, tr.x(), std::max(tr.x(), tr.maxX() - TextCaret::kWidth));
    return Rect(x, y, TextCaret::kWidth, line);
}

void TextView::didMoveToWindow() {
    caret_.update();
    KeyboardManager::shared().editingChanged(*this);
}

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    auto self = weak_from_this().lock();
    if (!self) return false;
    if (auto d = delegate(); d && !d->textViewShouldBeginEditing(*this)) return false;
    if (!View::becomeFirstResponder()) return false;
    caret_.update();
    KeyboardManager::shared().editingChanged(*this);
    if (auto d = delegate()) d->textViewDidBeginEditing(*this);
    return true;
}

bool TextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto self = weak_from_this().lock();
    if (auto d = delegate(); d && !d->textViewShouldEndEditing(*this) && !forcingResign()) return false;
    View::resignFirstResponder();
    caret_.update();
    KeyboardManager::shared().editingChanged(*this);
    if (auto d = delegate()) d->textViewDidEndEditing(*this);
    return true;
}

bool TextView::replace(AttributedString::Range range, const std::string& replacement) {
    if (!editable) return false;
    if (!isFirstResponder() && !becomeFirstResponder()) return false;
    auto self = weak_from_this().lock();
    if (auto d = delegate(); d && !d->shouldChangeTextInRange(*this, range, replacement)) return false;
    std::size_t from = AttributedString::byteOffset(text_, range.location);
    std::size_t to = AttributedString::byteOffset(text_, range.location + range.length);
    text_.replace(from, to - from, replacement);
    attributed_.reset();
    updateContentSize();
    caret_.edited();
    if (auto d = delegate()) d->textViewDidChange(*this);
    NotificationCenter::defaultCenter().post(TextDidChangeNotification, nullptr, this);
    return true;
}

bool TextView::insertText(const std::string& text) {
    if (text.empty()) return false;
    return replace({utf8::length(text_), 0}, text);
}

bool TextView::typeText(const std::string& text) {
    bool changed = false;
    utf8::forEachCharacter(text, [&](const std::string& ch) { changed = insertText(ch) || changed; });
    return changed;
}

bool TextView::deleteBackward() {
    if (!editable) return false;
    if (!isFirstResponder() && !becomeFirstResponder()) return false;
    std::size_t n = utf8::length(text_);
    if (n == 0) return false;
    return replace({n - 1, 1}, "");
}

void TextView::touchesEnded(const Touch& t) {
    if (editable && bounds().contains(t.locationIn(this))) {
        becomeFirstResponder();
        return;
    }
    ScrollView::touchesEnded(t);
}

}  // namespace kit
