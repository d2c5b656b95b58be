#pragma once
#include "kit/ui/View.h"

namespace kit {

// A bar showing a progress between 0 and 1: the tint fills that share of
// the track from the left.
class ProgressView : public View {
public:
    ProgressView();
    explicit ProgressView(const Rect& frame);
    std::string className() const override { return "ProgressView"; }
    // The bar is 2 points high whatever height the frame asks for (a
    // transform makes it thicker).
    void setFrame(const Rect& frame) override;

    double progress() const { return progress_; }
    void setProgress(double p, bool animated = false);  // clamped to 0...1
    Color progressTintColor = Color::systemBlue();
    Color trackTintColor = Color::fromHex(0xb7b7b7);

    void draw(Canvas& canvas, const Rect& dirty) override;

private:
    double progress_ = 0;
};

}  // namespace kit
