#include "kit/ui/SegmentedControl.h"

#include <algorithm>

namespace kit {

SegmentedControl::SegmentedControl(const std::vector<std::string>& items) : items_(items) {
    setFrame({0, 0, 60.0 * static_cast<double>(std::max<std::size_t>(1, items.size())), 29});
    cornerRadius = 4;
}

std::string SegmentedControl::accessibleText() const { return titleForSegmentAtIndex(selected_); }

std::string SegmentedControl::titleForSegmentAtIndex(long i) const {
    if (i < 0 || i >= numberOfSegments()) return {};
    return items_[static_cast<std::size_t>(i)];
}

void SegmentedControl::setTitle(const std::string& title, long segment) {
    if (segment >= 0 && segment < numberOfSegments()) items_[static_cast<std::size_t>(segment)] = title;
}

void SegmentedControl::insertSegment(const std::string& title, long index) {
    index = std::clamp(index, 0L, numberOfSegments());
    items_.insert(items_.begin() + index, title);
    if (selected_ >= index) ++selected_;
}

void SegmentedControl::removeAllSegments() {
    items_.clear();
    selected_ = NoSegment;
}

void SegmentedControl::setSelectedSegmentIndex(long i) {
    selected_ = (i >= 0 && i < numberOfSegments()) ? i : NoSegment;
}

Rect SegmentedControl::rectForSegment(long i) const {
    long n = numberOfSegments();
    if (i < 0 || i >= n) return {};
    const Rect b = bounds();
    double w = b.width() / static_cast<double>(n);
    return {b.x() + w * static_cast<double>(i), b.y(), w, b.height()};
}

long SegmentedControl::segmentAtPoint(Point p) const {
    for (long i = 0; i < numberOfSegments(); ++i)
        if (rectForSegment(i).contains(p)) return i;
    return NoSegment;
}

void SegmentedControl::tapSegment(long i) {
    if (!isEnabled() || i < 0 || i >= numberOfSegments()) return;
    if (momentary) {
        selected_ = i;
        sendActions(ControlEvent::ValueChanged);
        selected_ = NoSegment;
        return;
    }
    if (i == selected_) return;
    selected_ = i;
    sendActions(ControlEvent::ValueChanged);
}

void SegmentedControl::touchUpInside(const Touch& t) {
    long i = segmentAtPoint(t.locationIn(this));
    if (i != NoSegment) tapSegment(i);
}

void SegmentedControl::draw(Canvas& canvas, const Rect& dirty) {
    const Rect b = bounds();
    const double radius = cornerRadius > 0 ? cornerRadius : 4;
    const Color tint = isEnabled() ? tintColor : tintColor.withAlpha(tintColor.a * 0.4);
    if (selected_ != NoSegment) {
        canvas.save();
        canvas.clipRoundedRect(b, radius);
        canvas.fillRect(rectForSegment(selected_), tint);
        canvas.restore();
    }
    canvas.strokeRoundedRect(b, radius, 1, tint);
    for (long i = 1; i < numberOfSegments(); ++i) {
        Rect r = rectForSegment(i);
        canvas.fillRect({r.x() - 0.5, b.y(), 1, b.height()}, tint);
    }
    for (long i = 0; i < numberOfSegments(); ++i) {
        Rect r = rectForSegment(i);
        TextStyle st;
        st.font = font;
        st.color = i == selected_ ? Color::white() : tint;
        st.alignment = TextAlignment::Center;
        st.numberOfLines = 1;
        st.lineBreakMode = LineBreakMode::TruncatingTail;
        double h = font.size * 1.2;
        canvas.drawText(AttributedString(items_[static_cast<std::size_t>(i)]), st,
                        {r.x() + 4, r.midY() - h / 2, std::max(0.0, r.width() - 8), h});
    }
}

}  // namespace kit
