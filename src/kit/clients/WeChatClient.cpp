#include "kit/clients/WeChatClient.h"

#include "kit/foundation/Log.h"
#include "kit/foundation/RunLoop.h"

namespace kit {

WeChatClient& WeChatClient::shared() {
    static WeChatClient* client = new WeChatClient();  // lives until the process ends
    return *client;
}

bool WeChatClient::registerApp(const std::string& appId) {
    if (appId.empty()) return false;
    appId_ = appId;
    ++registerCount_;
    return true;
}

bool WeChatClient::sendReq(const WeChatWebPageMessage& message, WeChatScene scene) {
    if (appId_.empty() || !installed_ || !apiSupported_) return false;
    sent_.push_back({message, scene});
    Log::tell(std::string("WeChat: ") + (scene == WeChatScene::Timeline ? "moments" : "chat") + " web page \"" +
              message.title + "\" " + message.webpageUrl +
              (message.thumbData.empty() ? "" : " with a thumbnail of " + std::to_string(message.thumbData.size()) + " bytes"));
    return true;
}

void WeChatClient::deliverResponse(int errCode) {
    if (!handler_) return;
    const std::uint64_t gen = generation_;
    RunLoop::main().post([this, gen, errCode] {
        if (gen == generation_ && handler_) handler_(errCode);
    });
}

void WeChatClient::reset() {
    ++generation_;
    appId_.clear();
    registerCount_ = 0;
    installed_ = true;
    apiSupported_ = true;
    sent_.clear();
    handler_ = nullptr;
}

}  // namespace kit
