#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kit {

// Where a WeChat message goes.
enum class WeChatScene {
    Session = 0,   // a chat
    Timeline = 1,  // the moments timeline
};

// A web-page message: the page address, its texts and a thumbnail (encoded
// image bytes; empty for none).
struct WeChatWebPageMessage {
    std::string webpageUrl;
    std::string title;
    std::optional<std::string> description;
    std::vector<std::uint8_t> thumbData;
};

// The WeChat share client. This stand-in records the registration and every
// message it was asked to send (with a log line each, so that a person
// running the app sees the share); whether WeChat counts as installed and
// supporting the share interface can be set (both yes by default), and a
// test can deliver WeChat's later response code. Main thread only.
class WeChatClient {
public:
    struct Sent {
        WeChatWebPageMessage message;
        WeChatScene scene;
    };
    using ResponseHandler = std::function<void(int errCode)>;

    static WeChatClient& shared();

    bool registerApp(const std::string& appId);
    bool isInstalled() const { return installed_; }
    bool isApiSupported() const { return apiSupported_; }
    // Send a web-page message. False (and nothing sent) when the app is not
    // registered or WeChat is missing or does not support sharing.
    bool sendReq(const WeChatWebPageMessage& message, WeChatScene scene);
    // Receives WeChat's response to a sent message (as a run-loop task).
    void setResponseHandler(ResponseHandler handler) { handler_ = std::move(handler); }

    // ---- test and sandbox side ----
    void setInstalled(bool installed) { installed_ = installed; }
    void setApiSupported(bool supported) { apiSupported_ = supported; }
    // WeChat answers the last request (0 = done, -2 = cancelled by the user).
    void deliverResponse(int errCode);

    // ---- what was asked ----
    const std::string& appId() const { return appId_; }
    int registerCount() const { return registerCount_; }
    const std::vector<Sent>& sent() const { return sent_; }

    void reset();

private:
    WeChatClient() = default;

    std::string appId_;
    int registerCount_ = 0;
    bool installed_ = true;
    bool apiSupported_ = true;
    std::vector<Sent> sent_;
    ResponseHandler handler_;
    std::uint64_t generation_ = 0;
};

}  // namespace kit
