#pragma once
#include <functional>
#include <memory>
#include <utility>

namespace kit {

// Runs an action when it is released. Shared by the callbacks of one
// asynchronous exchange, it tells when the exchange is over, whether a
// callback ran or not (a transport may end without calling any):
//
//   auto end = kit::OnRelease::make([weak] { if (auto vc = weak.lock()) vc->busy = false; });
//   send(..., [end](const Answer&) { ... }, [end](const Error&) { ... });
class OnRelease {
public:
    explicit OnRelease(std::function<void()> action) : action_(std::move(action)) {}
    ~OnRelease()
    {
        if (action_)
            action_();
    }
    OnRelease(const OnRelease&) = delete;
    OnRelease& operator=(const OnRelease&) = delete;

    static std::shared_ptr<OnRelease> make(std::function<void()> action)
    {
        return std::make_shared<OnRelease>(std::move(action));
    }

private:
    std::function<void()> action_;
};

}  // namespace kit
