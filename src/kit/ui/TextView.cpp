#include "kit/ui/TextView.h"

#include <algorithm>

#include "kit/foundation/NotificationCenter.h"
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
    if (text_.empty()) return;
    Rect tr = textRect();
    canvas.drawText(displayText(), textStyle(), {tr.x(), tr.y(), tr.width(), contentSize().height});
}

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    auto self = weak_from_this().lock();
    if (!self) return false;
    if (auto d = delegate(); d && !d->textViewShouldBeginEditing(*this)) return false;
    if (!View::becomeFirstResponder()) return false;
    if (auto d = delegate()) d->textViewDidBeginEditing(*this);
    return true;
}

bool TextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto self = weak_from_this().lock();
    if (auto d = delegate(); d && !d->textViewShouldEndEditing(*this) && !forcingResign()) return false;
    View::resignFirstResponder();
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
