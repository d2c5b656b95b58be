#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace kit {

// The Alipay payment client. This stand-in pays nothing: it records the
// order it was given and keeps the result callback pending until a test (or
// the sandbox) delivers the result dictionary the real client would return,
// such as {"resultStatus":"9000"} (paid) or {"resultStatus":"6001"}.
// Main thread only; result callbacks run as run-loop tasks.
class AlipayClient {
public:
    using ResultCallback = std::function<void(const nlohmann::json& resultDic)>;

    struct Order {
        std::string orderString;
        std::string scheme;  // the application's URL scheme to return through
    };

    static AlipayClient& shared();

    // Pay an order text from the service. `done` receives the result
    // dictionary; a later payOrder replaces a callback still pending.
    void payOrder(const std::string& orderString, const std::string& scheme, ResultCallback done);

    // A payment-result URL that returned to the application (host "safepay").
    // Its result goes to the callback of the pending payment, or to
    // `fallback` when no payment is pending. The result dictionary is read
    // from the URL's query, either a JSON object or "key=value" pairs, both
    // percent-encoded; decoded bytes that are not UTF-8 become U+FFFD. A
    // query that yields no "resultStatus" gives
    // {"resultStatus":"4000", "memo":...} (not paid).
    void processOrderWithPaymentResult(const std::string& url, ResultCallback fallback);

    // ---- test and sandbox side ----
    // Hand `result` to the pending payment's callback; false when none is
    // pending.
    bool deliverResult(const nlohmann::json& result);
    bool hasPendingPayment() const { return static_cast<bool>(pending_); }
    // Called (inside payOrder) each time a payment becomes pending, so that
    // whoever plays the real client answers then (reset() forgets it).
    void setPendingHandler(std::function<void()> handler) { onPending_ = std::move(handler); }

    // ---- what was asked ----
    const std::vector<Order>& orders() const { return orders_; }
    const std::vector<std::string>& processedUrls() const { return processedUrls_; }

    void reset();

    // The result dictionary carried by a returning URL (see above).
    static nlohmann::json resultFromUrl(const std::string& url);

private:
    AlipayClient() = default;
    void post(ResultCallback cb, const nlohmann::json& result);

    ResultCallback pending_;
    std::function<void()> onPending_;
    std::vector<Order> orders_;
    std::vector<std::string> processedUrls_;
    std::uint64_t generation_ = 0;
};

}  // namespace kit
