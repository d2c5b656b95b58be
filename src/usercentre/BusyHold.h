#pragma once
#include <memory>

// Marks a request as under way for as long as its callbacks live. The
// caller takes a hold and captures it in the request's callbacks; the
// request counts as under way until the last of them is gone, however it
// ends: an answer, a failure, or no callback at all when the transport
// gives up and drops them.
class BusyHold {
public:
    bool busy() const { return !hold_.expired(); }
    // A new hold (the previous one, if any, no longer counts).
    std::shared_ptr<void> take()
    {
        auto hold = std::make_shared<char>(0);
        hold_ = hold;
        return hold;
    }

private:
    std::weak_ptr<void> hold_;
};
