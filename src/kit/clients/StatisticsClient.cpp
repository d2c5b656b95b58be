#include "kit/clients/StatisticsClient.h"

namespace kit {

StatisticsClient& StatisticsClient::shared() {
    static StatisticsClient* client = new StatisticsClient();  // lives until the process ends
    return *client;
}

void StatisticsClient::start(const std::string& appKey, const std::string& channelId) {
    starts_.push_back({appKey, channelId, logEnabled_});
}

void StatisticsClient::reset() {
    logEnabled_ = true;
    starts_.clear();
}

}  // namespace kit
