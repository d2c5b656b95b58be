#pragma once
#include <string>

namespace kit {

// What the push client reports to the app. Every call arrives on the main
// thread. All methods are optional.
class PushClientDelegate {
public:
    virtual ~PushClientDelegate() = default;

    // The client registered with the push service under this client id.
    virtual void didRegisterClient(const std::string& clientId) {}
    // A pushed payload (the bytes the sender pushed, normally JSON text).
    virtual void didReceivePayload(const std::string& payload, const std::string& taskId,
                                   const std::string& msgId, bool offLine,
                                   const std::string& appId) {}
    // Result of a message the app sent upstream.
    virtual void didSendMessage(const std::string& messageId, int result) {}
};

}  // namespace kit
