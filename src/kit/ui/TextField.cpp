#include "kit/ui/TextField.h"

#include <algorithm>

#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/KeyboardManager.h"
#include "kit/ui/TextEngine.h"
#include "kit/ui/Utf8.h"

namespace kit {

TextField::TextField() = default;

TextField::TextField(const Rect& frame) : Control(frame) {}

void TextField::setText(const std::string& text) { text_ = text; }

std::string TextField::displayedText() const {
    if (!secureTextEntry) return text_;
    std::string out;
    for (std::size_t i = 0, n = utf8::length(text_); i < n; ++i) out += "\u2022";
    return out;
}

std::string TextField::accessibleText() const { return text_.empty() ? placeholder : displayedText(); }

void TextField::setLeftView(std::shared_ptr<View> v) {
    if (leftView_) leftView_->removeFromSuperview();
    leftView_ = std::move(v);
    if (leftView_) addSubview(leftView_);
    setNeedsLayout();
}

void TextField::setRightView(std::shared_ptr<View> v) {
    if (rightView_) rightView_->removeFromSuperview();
    rightView_ = std::move(v);
    if (rightView_) addSubview(rightView_);
    setNeedsLayout();
}

bool TextField::showsView(TextFieldViewMode m) const {
    switch (m) {
    case TextFieldViewMode::Never: return false;
    case TextFieldViewMode::Always: return true;
    case TextFieldViewMode::WhileEditing: return editing_;
    case TextFieldViewMode::UnlessEditing: return !editing_;
    }
    return false;
}

Rect TextField::leftViewRect() const {
    if (!leftView_ || !showsView(leftViewMode)) return {};
    Size s = leftView_->bounds().size;
    return {0, (bounds().height() - s.height) / 2, s.width, s.height};
}

Rect TextField::rightViewRect() const {
    if (!rightView_ || !showsView(rightViewMode)) return {};
    Size s = rightView_->bounds().size;
    return {bounds().width() - s.width, (bounds().height() - s.height) / 2, s.width, s.height};
}

Rect TextField::textRect() const {
    Rect r = bounds();
    double pad = borderStyle == TextBorderStyle::None ? 0 : borderStyle == TextBorderStyle::RoundedRect ? 7 : 2;
    r = r.inset(pad, 0);
    Rect l = leftViewRect(), rr = rightViewRect();
    if (l.width() > 0) {
        double left = std::max(r.minX(), l.maxX());
        r = {left, r.y(), r.maxX() - left, r.height()};
    }
    if (rr.width() > 0) r.size.width = std::max(0.0, std::min(r.maxX(), rr.minX()) - r.minX());
    return r;
}

void TextField::layoutSubviews() {
    if (leftView_) {
        leftView_->hidden = !showsView(leftViewMode);
        leftView_->setFrame(leftViewRect().isEmpty() ? leftView_->frame() : leftViewRect());
    }
    if (rightView_) {
        rightView_->hidden = !showsView(rightViewMode);
        rightView_->setFrame(rightViewRect().isEmpty() ? rightView_->frame() : rightViewRect());
    }
}

void TextField::draw(Canvas& canvas, const Rect& dirty) {
    const Rect b = bounds();
    switch (borderStyle) {
    case TextBorderStyle::None: break;
    case TextBorderStyle::Line:
        canvas.strokeRoundedRect(b, 0, 1, Color::black());
        break;
    case TextBorderStyle::Bezel:
        canvas.strokeRoundedRect(b, 0, 1, Color::fromWhite(0.5));
        break;
    case TextBorderStyle::RoundedRect:
        canvas.fillRoundedRect(b, 5, Color::white());
        canvas.strokeRoundedRect(b, 5, 0.5, Color::fromWhite(0.8));
        break;
    }
    layoutSubviews();
    drawText(canvas);
    caret_.draw(canvas, caretRect(), tintColor);
}

TextStyle TextField::textStyle(bool placeholderShown) const {
    TextStyle style;
    style.font = font;
    style.color = placeholderShown ? placeholderColor : (isEnabled() ? textColor : Color::fromWhite(0.56));
    style.alignment = textAlignment == TextAlignment::Natural ? TextAlignment::Left : textAlignment;
    style.numberOfLines = 1;
    style.lineBreakMode = placeholderShown ? LineBreakMode::TruncatingTail : LineBreakMode::Clip;
    return style;
}

void TextField::drawText(Canvas& canvas) const {
    const bool showPlaceholder = text_.empty();
    std::string shown = showPlaceholder ? placeholder : displayedText();
    if (shown.empty()) return;
    const TextStyle style = textStyle(showPlaceholder);
    Rect tr = textRect();
    AttributedString text(shown);
    Size sz = textEngine().measure(text, style, tr.width());
    // While editing, a text longer than the field shows its end (the caret's
    // side), with room for the caret after it.
    Rect r{tr.x(), tr.midY() - sz.height / 2, tr.width(), sz.height};
    if (!showPlaceholder && editing_ && style.alignment == TextAlignment::Left) {
        const double full = textEngine().measure(text, style, 0).width;
        const double room = std::max(0.0, tr.width() - TextCaret::kWidth);
        if (full > room) {
            canvas.save();
            canvas.clipRect(tr);
            canvas.drawText(text, style, {tr.x() + room - full, r.y(), full, r.height()});
            canvas.restore();
            return;
        }
    }
    canvas.drawText(text, style, r);
}

Rect TextField::caretRect() const {
    if (!caret_.visible()) return {};
    const Rect tr = textRect();
    const TextStyle style = textStyle(false);
    // A line of the field's font high, after the last character (at the
    // field's edge when the text is longer than it, where its end is drawn).
    const double height = textEngine().measure(AttributedString(text_.empty() ? "A" : displayedText()), style, 0).height;
    const double width = text_.empty() ? 0 : std::min(tr.width(), textEngine().measure(AttributedString(displayedText()), style, 0).width);
    double x = tr.x() + width;
    if (style.alignment == TextAlignment::Center) x = tr.midX() + width / 2;
    else if (style.alignment == TextAlignment::Right) x = tr.maxX();
    x = std::clamp(x, tr.x(), std::max(tr.x(), tr.maxX() - TextCaret::kWidth));
    return Rect(x, tr.midY() - height / 2, TextCaret::kWidth, height);
}

// ---- editing ------------------------------------------------------------

bool TextField::canBecomeFirstResponder() const { return isEnabled(); }

bool TextField::becomeFirstResponder() {
    if (editing_ && isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    auto self = std::static_pointer_cast<TextField>(weak_from_this().lock());
    if (!self) return false;
    if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) return false;
    if (!View::becomeFirstResponder()) return false;
    editing_ = true;
    caret_.update();
    if (clearsOnBeginEditing) text_.clear();
    setNeedsLayout();
    if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
    sendActions(ControlEvent::EditingDidBegin);
    NotificationCenter::defaultCenter().post(TextDidBeginEditingNotification, nullptr, this);
    return true;
}

bool TextField::resignFirstResponder() {
    if (!isFirstResponder()) {
        editing_ = false;
        return true;
    }
    auto self = weak_from_this().lock();  // the delegate may drop us
    if (auto d = delegate(); d && !d->textFieldShouldEndEditing(*this) && !forcingResign()) return false;
    View::resignFirstResponder();
    editing_ = false;
    caret_.update();
    setNeedsLayout();
    if (auto d = delegate()) d->textFieldDidEndEditing(*this);
    sendActions(ControlEvent::EditingDidEnd);
    NotificationCenter::defaultCenter().post(TextDidEndEditingNotification, nullptr, this);
    return true;
}

bool TextField::replace(AttributedString::Range range, const std::string& replacement) {
    if (!isFirstResponder() && !becomeFirstResponder()) return false;
    auto self = weak_from_this().lock();
    if (auto d = delegate(); d && !d->shouldChangeCharactersInRange(*this, range, replacement)) return false;
    std::size_t from = AttributedString::byteOffset(text_, range.location);
    std::size_t to = AttributedString::byteOffset(text_, range.location + range.length);
    text_.replace(from, to - from, replacement);
    caret_.edited();
    sendActions(ControlEvent::EditingChanged);
    NotificationCenter::defaultCenter().post(TextDidChangeNotification, nullptr, this);
    return true;
}

bool TextField::insertText(const std::string& text) {
    if (text.empty()) return false;
    return replace({utf8::length(text_), 0}, text);
}

bool TextField::typeText(const std::string& text) {
    bool changed = false;
    utf8::forEachCharacter(text, [&](const std::string& ch) { changed = insertText(ch) || changed; });
    return changed;
}

bool TextField::deleteBackward() {
    if (!isFirstResponder() && !becomeFirstResponder()) return false;
    std::size_t n = utf8::length(text_);
    if (n == 0) return false;
    return replace({n - 1, 1}, "");
}

bool TextField::pressReturn() {
    auto self = weak_from_this().lock();
    bool ok = true;
    if (auto d = delegate()) ok = d->textFieldShouldReturn(*this);
    if (ok) sendActions(ControlEvent::EditingDidEndOnExit);
    return ok;
}

bool TextField::clear() {
    auto self = weak_from_this().lock();
    if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) return false;
    if (text_.empty()) return true;
    text_.clear();
    caret_.edited();
    sendActions(ControlEvent::EditingChanged);
    NotificationCenter::defaultCenter().post(TextDidChangeNotification, nullptr, this);
    return true;
}

void TextField::didMoveToWindow() {
    caret_.update();
    KeyboardManager::shared().editingChanged(*this);
}

void TextField::touchesEnded(const Touch& t) {
    bool wasTracking = isTracking();
    Control::touchesEnded(t);
    if (wasTracking && isEnabled() && bounds().contains(t.locationIn(this))) becomeFirstResponder();
}

}  // namespace kit
