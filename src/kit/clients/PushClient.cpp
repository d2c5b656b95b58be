#include "kit/clients/PushClient.h"

#include "kit/foundation/Log.h"
#include "kit/foundation/RunLoop.h"

namespace kit {

PushClient& PushClient::shared() {
    static PushClient* client = new PushClient();  // lives until the process ends
    return *client;
}

void PushClient::start(const std::string& appId, const std::string& appKey,
                       const std::string& appSecret, std::weak_ptr<PushClientDelegate> delegate) {
    appId_ = appId;
    appKey_ = appKey;
    appSecret_ = appSecret;
    delegate_ = std::move(delegate);
    started_ = true;
    ++startCount_;
}

void PushClient::setBackgroundEnabled(bool enabled) { backgroundEnabled_ = enabled; }

void PushClient::setLocationEnabled(bool enabled, bool userVerify) {
    locationEnabled_ = enabled;
    locationUserVerify_ = userVerify;
}

void PushClient::registerDeviceToken(const std::string& token) { deviceToken_ = token; }

void PushClient::setBadge(int badge) { badge_ = badge; }

void PushClient::resetBadge() {
    badge_ = 0;
    ++badgeResets_;
}

void PushClient::sendFeedback(int actionId, const std::string& taskId, const std::string& msgId) {
    feedbacks_.push_back({actionId, taskId, msgId});
}

void PushClient::deliverClientId(const std::string& clientId) {
    const std::uint64_t gen = generation_;
    RunLoop::main().post([this, gen, clientId] {
        if (gen != generation_) return;
        if (!started_) {
            Log::line("push client: not started, client id dropped");
            return;
        }
        clientId_ = clientId;
        if (auto d = delegate_.lock()) d->didRegisterClient(clientId);
    });
}

void PushClient::deliverPayload(const std::string& payload, const std::string& taskId,
                                const std::string& msgId, bool offLine) {
    const std::uint64_t gen = generation_;
    const std::uint64_t n = nextId_++;
    const std::string task = taskId.empty() ? "task-" + std::to_string(n) : taskId;
    const std::string msg = msgId.empty() ? "msg-" + std::to_string(n) : msgId;
    RunLoop::main().post([this, gen, payload, task, msg, offLine] {
        if (gen != generation_) return;
        if (!started_) {
            Log::line("push client: not started, payload dropped");
            return;
        }
        if (auto d = delegate_.lock()) d->didReceivePayload(payload, task, msg, offLine, appId_);
    });
}

void PushClient::deliverSendResult(const std::string& messageId, int result) {
    const std::uint64_t gen = generation_;
    RunLoop::main().post([this, gen, messageId, result] {
        if (gen != generation_ || !started_) return;
        if (auto d = delegate_.lock()) d->didSendMessage(messageId, result);
    });
}

void PushClient::reset() {
    ++generation_;
    delegate_.reset();
    started_ = false;
    startCount_ = 0;
    appId_.clear();
    appKey_.clear();
    appSecret_.clear();
    backgroundEnabled_ = locationEnabled_ = locationUserVerify_ = false;
    deviceToken_.clear();
    clientId_.clear();
    badge_ = 0;
    badgeResets_ = 0;
    feedbacks_.clear();
}

}  // namespace kit
