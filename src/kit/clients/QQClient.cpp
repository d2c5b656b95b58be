#include "kit/clients/QQClient.h"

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
    return result;
}

void QQClient::reset() {
    appId_.clear();
    registerCount_ = 0;
    installed_ = true;
    sendResult_ = kSent;
    sent_.clear();
}

}  // namespace kit
