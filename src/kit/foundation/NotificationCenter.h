#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kit {

struct Notification {
    std::string name;
    nlohmann::json userInfo;  // object or null
    const void* object = nullptr;
};

// Observers are kept by token: destroying (or reset()ing) the token removes
// the observer, so an observer never outlives its owner.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    class Token {
    public:
        Token() = default;
        Token(NotificationCenter* c, std::uint64_t id) : center_(c), id_(id) {}
        Token(Token&& o) noexcept { *this = std::move(o); }
        Token& operator=(Token&& o) noexcept;
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;
        ~Token() { reset(); }
        void reset();
        bool active() const { return center_ != nullptr; }

    private:
        NotificationCenter* center_ = nullptr;
        std::uint64_t id_ = 0;
    };

    static NotificationCenter& defaultCenter();

    [[nodiscard]] Token addObserver(const std::string& name, Handler handler);
    void post(const std::string& name, const nlohmann::json& userInfo = nullptr,
              const void* object = nullptr);
    void removeObserver(std::uint64_t id);
    std::size_t observerCount(const std::string& name) const;

private:
    struct Obs {
        std::uint64_t id;
        std::string name;
        std::shared_ptr<Handler> handler;
    };
    std::vector<Obs> observers_;
    std::uint64_t next_ = 1;
};

}  // namespace kit
