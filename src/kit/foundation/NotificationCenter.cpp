#include "kit/foundation/NotificationCenter.h"

#include <algorithm>

namespace kit {

NotificationCenter::Token& NotificationCenter::Token::operator=(Token&& o) noexcept {
    if (this != &o) {
        reset();
        center_ = o.center_;
        id_ = o.id_;
        o.center_ = nullptr;
        o.id_ = 0;
    }
    return *this;
}

void NotificationCenter::Token::reset() {
    if (center_) center_->removeObserver(id_);
    center_ = nullptr;
    id_ = 0;
}

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter* c = new NotificationCenter();
    return *c;
}

NotificationCenter::Token NotificationCenter::addObserver(const std::string& name, Handler handler) {
    std::uint64_t id = next_++;
    observers_.push_back({id, name, std::make_shared<Handler>(std::move(handler))});
    return Token(this, id);
}

void NotificationCenter::removeObserver(std::uint64_t id) {
    observers_.erase(std::remove_if(observers_.begin(), observers_.end(),
                                    [id](const Obs& o) { return o.id == id; }),
                     observers_.end());
}

void NotificationCenter::post(const std::string& name, const nlohmann::json& userInfo, const void* object) {
    Notification n{name, userInfo, object};
    // Snapshot: handlers may add or remove observers. A removed observer is
    // not called afterwards.
    std::vector<std::pair<std::uint64_t, std::shared_ptr<Handler>>> targets;
    for (const auto& o : observers_)
        if (o.name == name) targets.emplace_back(o.id, o.handler);
    for (auto& [id, h] : targets) {
        bool still = std::any_of(observers_.begin(), observers_.end(),
                                 [id = id](const Obs& o) { return o.id == id; });
        if (still && h && *h) (*h)(n);
    }
}

std::size_t NotificationCenter::observerCount(const std::string& name) const {
    return std::count_if(observers_.begin(), observers_.end(),
                         [&](const Obs& o) { return o.name == name; });
}

}  // namespace kit
