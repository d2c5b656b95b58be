/*
 * Holds the single payment client. payOrder records the order and keeps one pending callback. A
 * returning URL or deliverResult takes that callback and clears it before queuing, so each payment
 * is answered at most once. Results reach callbacks only as main run-loop tasks, and reset bumps a
 * generation that drops tasks queued before it.
 */
#include "kit/clients/AlipayClient.h"

#include <nlohmann/json.hpp>

#include "kit/foundation/BoundedJson.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Text.h"

namespace kit {

AlipayClient& AlipayClient::shared() {
    static AlipayClient* client = new AlipayClient();  // lives until the process ends
    return *client;
}

void AlipayClient::post(ResultCallback cb, const nlohmann::json& result) {
    if (!cb) return;
    // The generation is captured when the task is queued, so a reset before the task runs drops
    // the result; capturing `this` relies on the client never being destroyed.
    const std::uint64_t gen = generation_;
    RunLoop::main().post([this, gen, cb = std::move(cb), result] {
        if (gen == generation_) cb(result);
    });
}

void AlipayClient::payOrder(const std::string& orderString, const std::string& scheme,
                            ResultCallback done) {
    orders_.push_back({orderString, scheme});
    // Replaces any earlier pending callback, which is then never called.
    pending_ = std::move(done);
    // The callback is stored first, so a handler that calls deliverResult from inside this call
    // finds it pending.
    if (pending_ && onPending_) {
        auto told = onPending_;  // the handler may replace itself
        told();
    }
}

void AlipayClient::processOrderWithPaymentResult(const std::string& url, ResultCallback fallback) {
    // Every URL is recorded, even one whose result cannot be read.
    processedUrls_.push_back(url);
    const nlohmann::json result = resultFromUrl(url);
    // A pending payment takes the result; `fallback` gets it only when none is pending, and post
    // drops an empty one.
    if (pending_) {
        ResultCallback cb = std::move(pending_);
        pending_ = nullptr;
        post(std::move(cb), result);
    } else {
        post(std::move(fallback), result);
    }
}

bool AlipayClient::deliverResult(const nlohmann::json& result) {
    if (!pending_) return false;
    ResultCallback cb = std::move(pending_);
    pending_ = nullptr;
    post(std::move(cb), result);
    return true;
}

nlohmann::json AlipayClient::resultFromUrl(const std::string& url) {
    const std::string query = URL::parse(url).query;
    nlohmann::json result = nlohmann::json::object();
    // Decoded bytes are whatever the other app sent: they are made UTF-8
    // before they become JSON texts (which the log and every reader of the
    // result take as UTF-8).
    if (!query.empty()) {
        // First the whole decoded query is tried as JSON; only if that yields no object is the raw
        // query split into pairs.
        nlohmann::json parsed = BoundedJson::parse(validUtf8(percentDecode(query))).value_or(nlohmann::json());
        if (parsed.is_object()) {
            result = std::move(parsed);
        } else {
            for (const std::string& pair : split(query, "&")) {
                const auto eq = pair.find('=');
                // Pairs without '=' or with an empty key are skipped, and a repeated key keeps its
                // last value; "resultStatus=9000&memo=ok" gives
                // {"resultStatus":"9000","memo":"ok"}.
                if (eq == std::string::npos || eq == 0) continue;
                result[validUtf8(percentDecode(pair.substr(0, eq), true))] =
                    validUtf8(percentDecode(pair.substr(eq + 1), true));
            }
        }
    }
    // Only a missing status is filled in; any other keys that were read are kept.
    if (!result.contains("resultStatus")) {
        result["resultStatus"] = "4000";
        result["memo"] = "unreadable payment result";
    }
    return result;
}

void AlipayClient::reset() {
    ++generation_;
    pending_ = nullptr;
    onPending_ = nullptr;
    orders_.clear();
    processedUrls_.clear();
}

}  // namespace kit
