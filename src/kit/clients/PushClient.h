#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/clients/PushClientDelegate.h"

namespace kit {

// The push-notification client. On Linux there is no push service: this
// stand-in records what the app asks of it, and tests (or the sandbox)
// deliver what the service would, a client id or a payload, which reach the
// delegate on the main thread as run-loop tasks.
//
// It also plays the service's side for a sandbox run: a message sent to
// the device is held until the app acknowledges it (feedback naming its
// task and message), and one that was not (the app was killed between its
// arrival and its storage) comes again at the next start, as a push
// service delivers again what the device did not acknowledge. What is held
// is kept in a file of the home, so that it outlives the process.
class PushClient {
public:
    struct Feedback {
        int actionId = 0;
        std::string taskId;
        std::string msgId;
    };

    static PushClient& shared();

    // ---- what the app calls (main thread) ----
    void start(const std::string& appId, const std::string& appKey, const std::string& appSecret,
               std::weak_ptr<PushClientDelegate> delegate);
    void setBackgroundEnabled(bool enabled);
    void setLocationEnabled(bool enabled, bool userVerify);
    void registerDeviceToken(const std::string& token);
    void setBadge(int badge);
    void resetBadge();
    void sendFeedback(int actionId, const std::string& taskId, const std::string& msgId);
    // The client id reported so far ("" before one was delivered).
    const std::string& clientId() const { return clientId_; }

    // ---- test and sandbox side (any thread) ----
    // The service assigned a client id: reported to the delegate.
    void deliverClientId(const std::string& clientId);
    // A payload arrived: handed to the delegate. Empty ids are made up,
    // unlike any of an earlier process.
    void deliverPayload(const std::string& payload, const std::string& taskId = "",
                        const std::string& msgId = "", bool offLine = false);
    // The result of an upstream message.
    void deliverSendResult(const std::string& messageId, int result);

    // ---- the service's side (main thread) ----
    // Holds what the service has for this device in the file at `path` (a
    // JSON list, the user's own, on the disk before anything is delivered),
    // and takes up what an earlier process left there unacknowledged: it is
    // delivered again once the client is started, as held while the app was
    // away (offLine). A file that cannot be read is set aside. Empty: held
    // in memory only.
    void holdIn(const std::string& path);
    // The service sends `payload` to this device: held, then delivered once
    // the client is started, and again at each start until acknowledged. A
    // message whose id is already held is not taken twice. At most
    // kMaxHeld messages, and kMaxStarts starts each: then it is given up
    // (a line in the log says so). True when it was taken.
    bool send(const std::string& payload, const std::string& taskId, const std::string& msgId);
    // Messages held and not acknowledged yet.
    std::size_t held() const { return held_.size(); }

    static constexpr std::size_t kMaxHeld = 1000;
    static constexpr int kMaxStarts = 10;

    // ---- what was asked (main thread) ----
    bool started() const { return started_; }
    int startCount() const { return startCount_; }
    const std::string& appId() const { return appId_; }
    const std::string& appKey() const { return appKey_; }
    bool hasAppSecret(const std::string& secret) const { return appSecret_ == secret; }
    bool backgroundEnabled() const { return backgroundEnabled_; }
    bool locationEnabled() const { return locationEnabled_; }
    bool locationUserVerify() const { return locationUserVerify_; }
    const std::string& deviceToken() const { return deviceToken_; }
    int badge() const { return badge_; }
    int badgeResets() const { return badgeResets_; }
    const std::vector<Feedback>& feedbacks() const { return feedbacks_; }

    // Forget everything, including deliveries not yet run and the held
    // messages in memory (tests: what a file holds stays for the next).
    void reset();

private:
    PushClient() = default;

    struct Held {
        std::string payload, taskId, msgId;
        int starts = 0;        // starts of the app it was delivered at
        bool earlier = false;  // held by an earlier process: it comes as held while the app was away
    };
    void post(const Held& message, bool offLine);
    void post(const Held& message, bool offLine, std::uint64_t generation);
    std::string heldText() const;
    // Writes what is held to its file; false when it could not be.
    bool keepHeld();
    bool keepHeld(const std::string& text);
    std::vector<Held> held_;
    std::string heldPath_;

    std::weak_ptr<PushClientDelegate> delegate_;
    bool started_ = false;
    int startCount_ = 0;
    std::string appId_, appKey_, appSecret_;
    bool backgroundEnabled_ = false;
    bool locationEnabled_ = false;
    bool locationUserVerify_ = false;
    std::string deviceToken_;
    std::string clientId_;
    int badge_ = 0;
    int badgeResets_ = 0;
    std::vector<Feedback> feedbacks_;
    std::atomic<std::uint64_t> generation_{0};
    std::atomic<std::uint64_t> nextId_{1};
};

}  // namespace kit
