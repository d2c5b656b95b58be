#pragma once
#include <memory>
#include <string>

#include "kit/ui/View.h"

namespace kit {

class Label;

// The progress indicator: a light panel in the middle of the key window
// with a dark ring and a status text under it. It lays no mask over the
// screen and takes no touches, so the screen under it stays usable. One
// indicator at a time: showing it again changes its text.
class ProgressHUD : public View {
public:
    static void show(const std::string& status = {});
    static void dismiss();
    static bool isVisible();
    static std::string status();
    static std::shared_ptr<ProgressHUD> current();

    ProgressHUD();
    std::string className() const override { return "ProgressHUD"; }
    std::string accessibleText() const override;
    ViewPtr hitTest(Point) override { return nullptr; }
    void draw(Canvas& canvas, const Rect& dirty) override;

private:
    void setStatus(const std::string& status);
    std::shared_ptr<Label> label_;
};

}  // namespace kit
