#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace kit {

class WebView;

// A message that a page's script posted to the app under a handler name.
struct ScriptMessage {
    std::string name;
    nlohmann::json body;  // a string, number, object, ... as the page posted it
};

class ScriptMessageHandler {
public:
    virtual ~ScriptMessageHandler() = default;
    virtual void didReceiveScriptMessage(WebView& web, const ScriptMessage& message) = 0;
};

}  // namespace kit
