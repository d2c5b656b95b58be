#pragma once
#include <string>
#include <vector>

#include "kit/ui/Control.h"

namespace kit {

// Segments of equal width with titles. A tap on another segment selects it
// and sends ValueChanged; selecting by code sends nothing.
class SegmentedControl : public Control {
public:
    static constexpr long NoSegment = -1;

    explicit SegmentedControl(const std::vector<std::string>& items = {});
    std::string className() const override { return "SegmentedControl"; }
    // The selected segment's title.
    std::string accessibleText() const override;

    long numberOfSegments() const { return static_cast<long>(items_.size()); }
    std::string titleForSegmentAtIndex(long i) const;
    void setTitle(const std::string& title, long segment);
    void insertSegment(const std::string& title, long index);
    void removeAllSegments();

    long selectedSegmentIndex() const { return selected_; }
    void setSelectedSegmentIndex(long i);
    Color tintColor = Color::systemBlue();
    Font font = Font::system(13);
    bool momentary = false;

    Rect rectForSegment(long i) const;
    long segmentAtPoint(Point p) const;  // NoSegment outside
    // As a user's tap on segment i.
    void tapSegment(long i);

    void draw(Canvas& canvas, const Rect& dirty) override;

protected:
    void touchUpInside(const Touch& t) override;

private:
    std::vector<std::string> items_;
    long selected_ = NoSegment;
};

}  // namespace kit
