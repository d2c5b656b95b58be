#pragma once
#include <memory>

// The weak link from a popup of the game detail page to its delegate (the
// page). Besides the delegate it remembers whether one was ever set, so a
// popup can tell "never given a delegate" (its buttons do nothing) from "its
// delegate has gone" (nobody is left to close it: it closes itself).
template <class D>
class PopupDelegate {
public:
    void set(std::weak_ptr<D> d)
    {
        delegate_ = std::move(d);
        wasSet_ = true;
    }
    std::shared_ptr<D> lock() const { return delegate_.lock(); }
    // A delegate was set and has been released since.
    bool gone() const { return wasSet_ && delegate_.expired(); }

private:
    std::weak_ptr<D> delegate_;
    bool wasSet_ = false;
};
