#include "kit/clients/QQClient.h"

#include "kit/foundation/Log.h"
#include "kit/foundation/Text.h"

namespace kit {

QQClient& QQClient::shared() {
    static QQClient* client = new QQClient();  // lives until the process ends
    return *client;
}

void QQClient::registerApp(const std::string& appId) {
    appId_ = appId;
    ++registerCount_;
}

int QQClient::sendNews(const QQNewsMessage& message, QQScene scene) {
    int result = sendResult_;
    if (appId_.empty())
        result = kAppNotRegistered;
    else if (!installed_)
        result = kNotInstalled;
    sent_.push_back({message, scene, result});
    Log::tell(std::string("QQ: ") + (scene == QQScene::QZone ? "QZone" : "contact") + " news \"" + message.title +
              "\" " + message.url + " -> " + std::to_string(result));
    return result;
}

std::string QQClient::groupCardURL(const std::string& uin, const std::string& key) {
    return "mqqapi://card/show_pslcard?src_type=internal&version=1&uin=" + percentEncode(uin) +
           "&key=" + percentEncode(key) + "&card_type=group&source=external";
}

std::string QQClient::chatURL(const std::string& uin) {
    return "mqq://im/chat?chat_type=wpa&uin=" + percentEncode(uin) + "&version=1&src_type=web";
}

void QQClient::reset() {
    appId_.clear();
    registerCount_ = 0;
    installed_ = true;
    sendResult_ = kSent;
    sent_.clear();
}

}  // namespace kit
