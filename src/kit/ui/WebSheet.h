#pragma once
#include <functional>
#include <memory>

#include "kit/ui/View.h"

namespace kit {

class Button;

// What a page's control opens, as a phone opens its pickers: a white panel
// at the bottom of the window, over a dimmed band that reaches up to the
// top of the page only, so that the bar above the page (its back button)
// stays within reach. A tap on the band closes the sheet with no answer;
// the web view closes it too when it leaves the window. The panel's
// content is the subclass's; each sheet answers once at most.
class WebSheet : public View {
public:
    // `frame`: the band and the panel, in the window's coordinates; the
    // panel is `panelHeight` high (at most the frame's height).
    WebSheet(const Rect& frame, double panelHeight);

    ViewPtr panel() const { return panel_; }
    // The toolbar's buttons (null for a sheet without them).
    std::shared_ptr<Button> cancelButton() const { return cancel_; }
    std::shared_ptr<Button> doneButton() const { return done_; }
    // Closes it with no answer, as a tap on the band does.
    void dismiss();
    void touchesEnded(const Touch& t) override;

    static constexpr double kToolbarHeight = 44;
    // What the web view's sheets use of the window: the band from the
    // page's top (`pageTop`, window coordinates) to the window's bottom,
    // reaching higher only where the panel would not fit.
    static Rect frameIn(const Rect& window, double pageTop, double panelHeight);

protected:
    // The answer "none" (the band was tapped, the sheet dismissed).
    virtual void dismissed() = 0;
    // A toolbar across the panel's top: 取消 on the left (dismisses) and,
    // when `done` is given, 完成 on the right, which calls it.
    void addToolbar(std::function<void()> done);

private:
    ViewPtr panel_;
    std::shared_ptr<Button> cancel_, done_;
};

}  // namespace kit
