#include "kit/ui/ProgressView.h"

#include <algorithm>
#include <cmath>

namespace kit {

ProgressView::ProgressView() { setFrame({0, 0, 150, 2}); }

ProgressView::ProgressView(const Rect& frame) { setFrame(frame); }

void ProgressView::setFrame(const Rect& f) { View::setFrame({f.x(), f.y(), f.width(), 2}); }

void ProgressView::setProgress(double p, bool) {
    progress_ = std::isfinite(p) ? std::clamp(p, 0.0, 1.0) : 0.0;
}

void ProgressView::draw(Canvas& canvas, const Rect& dirty) {
    const Rect b = bounds();
    canvas.fillRect(b, trackTintColor);
    canvas.fillRect({b.x(), b.y(), b.width() * progress_, b.height()}, progressTintColor);
}

}  // namespace kit
