#pragma once
#include <string>
#include <vector>

namespace kit {

// Where a QQ message goes.
enum class QQScene {
    Contact,  // a contact chosen in QQ
    QZone,    // the user's QZone
};

// A news message: page address, texts and the address of a preview image.
struct QQNewsMessage {
    std::string url;
    std::string title;
    std::string description;
    std::string previewImageUrl;
};

// The QQ share client. This stand-in records the registration and every
// message it is handed (and writes a log line for each, so that a person
// running the app sees the share), and answers each send with a result
// code that a test can choose (0 by default). Main thread only.
//
// It also knows the addresses that open the QQ app itself: a group's card
// and a chat with a QQ number.
class QQClient {
public:
    // Send result codes.
    static constexpr int kSent = 0;
    static constexpr int kFailed = -1;
    static constexpr int kNotInstalled = 1;
    static constexpr int kApiUnsupported = 2;
    static constexpr int kMessageTypeInvalid = 3;  // 3, 4 and 5: bad parameters
    static constexpr int kMessageContentNull = 4;
    static constexpr int kMessageContentInvalid = 5;
    static constexpr int kAppNotRegistered = 6;

    struct Sent {
        QQNewsMessage message;
        QQScene scene;
        int result;
    };

    static QQClient& shared();

    // Register with the QQ application id (the authorisation object).
    void registerApp(const std::string& appId);
    // Hand over a news message; returns the send result code:
    // kAppNotRegistered before registerApp, kNotInstalled when QQ counts as
    // missing, else the code set with setSendResult().
    int sendNews(const QQNewsMessage& message, QQScene scene);

    // ---- test and sandbox side ----
    void setInstalled(bool installed) { installed_ = installed; }
    void setSendResult(int code) { sendResult_ = code; }

    // ---- what was asked ----
    const std::string& appId() const { return appId_; }
    int registerCount() const { return registerCount_; }
    const std::vector<Sent>& sent() const { return sent_; }

    void reset();

    // ---- the QQ app's own addresses ----
    // The card of group `uin` with its `key`, and a chat with QQ number
    // `uin`; every part is percent-encoded, so no value can add a parameter.
    static std::string groupCardURL(const std::string& uin, const std::string& key);
    static std::string chatURL(const std::string& uin);

private:
    QQClient() = default;

    std::string appId_;
    int registerCount_ = 0;
    bool installed_ = true;
    int sendResult_ = kSent;
    std::vector<Sent> sent_;
};

}  // namespace kit
