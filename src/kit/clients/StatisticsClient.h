#pragma once
#include <string>
#include <vector>

namespace kit {

// The usage-statistics client. This stand-in sends nothing anywhere; it
// records how it was configured and started.
class StatisticsClient {
public:
    struct Start {
        std::string appKey;
        std::string channelId;
        bool logEnabled = true;  // the log switch as it stood when starting
    };

    static StatisticsClient& shared();

    // The client's own log output; on until switched off.
    void setLogEnabled(bool enabled) { logEnabled_ = enabled; }
    bool logEnabled() const { return logEnabled_; }

    // Start with the application key and the channel id (main thread).
    void start(const std::string& appKey, const std::string& channelId);

    // What was asked.
    bool started() const { return !starts_.empty(); }
    const std::vector<Start>& starts() const { return starts_; }

    void reset();

private:
    StatisticsClient() = default;

    bool logEnabled_ = true;
    std::vector<Start> starts_;
};

}  // namespace kit
