#include "kit/clients/PushClient.h"

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "kit/foundation/BoundedJson.h"
#include "kit/foundation/Limits.h"
#include "kit/foundation/LocalFiles.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Text.h"

namespace kit {

namespace {

// An id the service would have given: never one of an earlier process (the
// app keeps the ids of the messages it stored, and stores a message whose
// id it knows no second time).
std::string madeUpId(const char* kind, std::uint64_t n) {
    return std::string(kind) + "-" + std::to_string(std::time(nullptr)) + "-" + std::to_string(::getpid()) + "-" +
           std::to_string(n);
}

}  // namespace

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
    // What the service holds comes now. Each start counts, on the disk
    // before anything is delivered, so that a message the app can never
    // store is given up in the end.
    std::vector<Held> due;
    const std::size_t before = held_.size();
    for (auto it = held_.begin(); it != held_.end();) {
        if (it->starts >= kMaxStarts) {
            Log::line("push service: message " + it->msgId + " given up, not acknowledged after " +
                      std::to_string(it->starts) + " starts");
            it = held_.erase(it);
            continue;
        }
        ++it->starts;
        due.push_back(*it);
        ++it;
    }
    if (before > 0) keepHeld();
    for (const Held& m : due) post(m, m.earlier);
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
    // Acknowledged: the service holds it no longer.
    const auto it = std::find_if(held_.begin(), held_.end(),
                                 [&](const Held& m) { return m.msgId == msgId && m.taskId == taskId; });
    if (it == held_.end()) return;
    held_.erase(it);
    keepHeld();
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
    post({payload, taskId.empty() ? madeUpId("task", n) : taskId, msgId.empty() ? madeUpId("msg", n) : msgId},
         offLine, gen);
}

void PushClient::post(const Held& m, bool offLine, std::uint64_t gen) {
    RunLoop::main().post([this, gen, m, offLine] {
        if (gen != generation_) return;
        if (!started_) {
            Log::line("push client: not started, payload dropped");
            return;
        }
        if (auto d = delegate_.lock()) d->didReceivePayload(m.payload, m.taskId, m.msgId, offLine, appId_);
    });
}

void PushClient::post(const Held& m, bool offLine) { post(m, offLine, generation_); }

namespace {

nlohmann::json heldJson(const std::string& payload, const std::string& taskId, const std::string& msgId, int starts) {
    return {{"payload", validUtf8(payload)}, {"task", taskId}, {"msg", msgId}, {"starts", starts}};
}

}  // namespace

void PushClient::holdIn(const std::string& path) {
    held_.clear();
    heldPath_ = path;
    if (path.empty()) return;
    LocalFiles::Contents file = LocalFiles::readFile(path, Limits::maxAnswerBytes());
    if (file.outcome == LocalFiles::Outcome::Broken) {
        // Something other than a folder in the folder's place is set aside
        // first (and then nothing is held).
        LocalFiles::makeFolder(std::filesystem::path(path).parent_path().string());
        file = LocalFiles::readFile(path, Limits::maxAnswerBytes());
    }
    if (file.outcome == LocalFiles::Outcome::Missing) return;
    std::string why = file.why;
    if (file.outcome == LocalFiles::Outcome::Read) {
        std::string error;
        const auto list = BoundedJson::parse(file.bytes, &error);
        if (list && list->is_array()) {
            // What is not a message of ours is passed over; the rest is held.
            for (const auto& item : *list) {
                if (held_.size() >= kMaxHeld) break;
                if (!item.is_object()) continue;
                const auto text = [&item](const char* key) -> const std::string* {
                    const auto it = item.find(key);
                    return it != item.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
                };
                const auto starts = item.find("starts");
                const std::string *payload = text("payload"), *task = text("task"), *msg = text("msg");
                if (!payload || !task || !msg || msg->empty() || starts == item.end() || !starts->is_number_integer())
                    continue;
                if (std::any_of(held_.begin(), held_.end(), [&](const Held& m) { return m.msgId == *msg; })) continue;
                const auto n = starts->get<long long>();
                held_.push_back({*payload, *task, *msg, static_cast<int>(std::clamp<long long>(n, 0, kMaxStarts)), true});
            }
            return;
        }
        why = list ? "is not a list of messages" : "is not readable JSON (" + error + ")";
    }
    // Kept for whoever wants to look; the service holds nothing more.
    LocalFiles::setAside(path, why);
}

bool PushClient::send(const std::string& payload, const std::string& taskId, const std::string& msgId) {
    const std::uint64_t n = nextId_++;
    Held m{payload, taskId.empty() ? madeUpId("task", n) : taskId, msgId.empty() ? madeUpId("msg", n) : msgId};
    if (std::any_of(held_.begin(), held_.end(), [&](const Held& h) { return h.msgId == m.msgId; })) return false;
    if (held_.size() >= kMaxHeld) {
        Log::line("push service: message " + m.msgId + " not held, " + std::to_string(held_.size()) +
                  " are held already");
        return false;
    }
    m.starts = started_ ? 1 : 0;
    held_.push_back(m);
    // Read back at the next start within the cap of a file from outside.
    const std::string text = heldText();
    if (text.size() > Limits::maxAnswerBytes()) {
        held_.pop_back();
        Log::line("push service: message " + m.msgId + " not held, the held ones would pass " +
                  std::to_string(Limits::maxAnswerBytes()) + " bytes");
        return false;
    }
    if (!keepHeld(text)) Log::line("push service: message " + m.msgId + " held for this run only (it cannot be kept)");
    if (started_) post(m, false);
    return true;
}

std::string PushClient::heldText() const {
    nlohmann::json list = nlohmann::json::array();
    for (const Held& m : held_) list.push_back(heldJson(m.payload, m.taskId, m.msgId, m.starts));
    return jsonText(list, 1);
}

bool PushClient::keepHeld() { return keepHeld(heldText()); }

bool PushClient::keepHeld(const std::string& text) {
    if (heldPath_.empty()) return true;
    // The folder is made with the first message held: a home that never
    // had one has none.
    return LocalFiles::makeFolder(std::filesystem::path(heldPath_).parent_path().string()) &&
           LocalFiles::writeFile(heldPath_, text, LocalFiles::Write::Durable);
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
    held_.clear();
    heldPath_.clear();
}

}  // namespace kit
