#pragma once

namespace kit {

class ScrollView;

// All optional. Table and collection view delegates derive from this
// (virtually, so a screen may list both).
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView& sv) {}
    virtual void scrollViewWillBeginDragging(ScrollView& sv) {}
    virtual void scrollViewDidEndDragging(ScrollView& sv, bool willDecelerate) {}
    virtual void scrollViewDidEndDecelerating(ScrollView& sv) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView& sv) {}
};

}  // namespace kit
