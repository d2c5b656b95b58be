/*
 * Builds a dimmed band over the window with a white panel pinned to its bottom, and routes every
 * "no answer" (a tap on the band, or the toolbar's 取消) through dismiss to the subclass's
 * dismissed. addToolbar sizes its bar from the panel, so it needs the panel built first.
 */
#include "kit/ui/WebSheet.h"

#include <algorithm>
#include <utility>

#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/Touch.h"

namespace kit {

WebSheet::WebSheet(const Rect& frame, double panelHeight) : View(frame) {
    backgroundColor = Color(0, 0, 0, 0.4);
    // Keeps the panel inside the frame: a 600-high frame given 800 gets a 600-high panel at y 0.
    const double h = std::clamp(panelHeight, 0.0, frame.height());
    panel_ = std::make_shared<View>(Rect(0, frame.height() - h, frame.width(), h));
    panel_->backgroundColor = Color::white();
    addSubview(panel_);
}

Rect WebSheet::frameIn(const Rect& window, double pageTop, double panelHeight) {
    // Example: window y 0, height 800, panel 300 gives most 500; a pageTop of 600 clamps to 500,
    // so the band starts at 500 and is 300 high.
    const double most = std::max(0.0, window.height() - panelHeight);
    const double top = std::clamp(pageTop - window.y(), 0.0, most);
    return Rect(window.x(), window.y() + top, window.width(), window.height() - top);
}

void WebSheet::touchesEnded(const Touch& t) {
    // On the band, beside the panel: no answer.
    if (!panel_->frame().contains(t.locationIn(this))) dismiss();
}

void WebSheet::dismiss() {
    // Holds the sheet alive through dismissed(), whose answer may drop its last owner.
    auto keep = weak_from_this().lock();
    dismissed();
}

void WebSheet::addToolbar(std::function<void()> done) {
    const double w = panel_->bounds().width();
    auto bar = std::make_shared<View>(Rect(0, 0, w, kToolbarHeight));
    bar->backgroundColor = Color::fromHex(0xf7f7f7);
    auto rule = std::make_shared<View>(Rect(0, kToolbarHeight - 0.5, w, 0.5));
    rule->backgroundColor = Color::fromHex(0xd0d0d0);
    rule->userInteractionEnabled = false;
    bar->addSubview(rule);
    auto button = [&](const std::string& title, const Rect& frame) {
        auto b = std::make_shared<Button>(frame);
        b->setTitle(title);
        b->setTitleColor(Color::systemBlue());
        b->titleLabel()->font = Font::system(17);
        bar->addSubview(b);
        return b;
    };
    // The sheet holds its buttons: it is there when one is tapped.
    cancel_ = button("取消", Rect(0, 0, 72, kToolbarHeight));
    cancel_->addTarget([this](Control&) { dismiss(); }, ControlEvent::TouchUpInside);
    if (done) {
        done_ = button("完成", Rect(w - 72, 0, 72, kToolbarHeight));
        done_->titleLabel()->font = Font::bold(17);
        done_->addTarget([this, done = std::move(done)](Control&) {
            // Same guard as dismiss: done() may drop the sheet.
            auto keep = weak_from_this().lock();
            done();
        }, ControlEvent::TouchUpInside);
    }
    panel_->addSubview(bar);
}

}  // namespace kit
