#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace kit {
struct HttpResult;
}

// The transport to the platform service: every request is a POST of one
// form field `data` to the service URL (setting "service_url", overridden
// by the environment variable VEXO_SERVICE_URL). Main thread only.
//
// Asynchronous requests call at most one callback, later, on the main run
// loop. When no answer comes or the status is not 200, the toast
// "获取网络数据失败，请检查您的网络" is shown and neither callback runs; a
// status-200 body that is no JSON calls `failure` with a description and then
// shows the same toast; any JSON value (a bare string too) goes to `success`.
//
// Answers are outside input. A status-200 body larger than
// Limits::maxAnswerBytes() (it is not even kept), or nested deeper than
// Limits::maxJsonDepth(), counts as no JSON: `failure`, then the toast. An
// exception thrown by a callback ends here, logged.
class HTTP {
public:
    using Success = std::function<void(const nlohmann::json& answer)>;
    using Failure = std::function<void(const std::string& error)>;
    using Params = std::map<std::string, std::string>;

    // Shows the progress indicator "加载中..." at once and hides it when the
    // exchange ends.
    static void post(const Params& params, Success success = nullptr, Failure failure = nullptr);
    // The same without showing the indicator (it is still hidden at the end).
    static void post1(const Params& params, Success success = nullptr, Failure failure = nullptr);
    // Synchronous POST of `body` as it is; blocks until the answer or the
    // time-out. Returns the answer's body whatever its status, or none when
    // no answer came (then the indicator is hidden and an alert is shown).
    // An answer over the body cap comes back empty.
    static std::optional<std::string> httpRequest(const std::string& body);

    // What the asynchronous transports do with a finished exchange (after
    // hiding the indicator): the toast, or parsing and one callback.
    static void handleAnswer(const kit::HttpResult& result, const Success& success, const Failure& failure);

    // An answer body parsed as the transports parse it: any JSON value, or
    // none when it is no JSON or nests too deeply (`error` says which).
    static std::optional<nlohmann::json> parseAnswer(const std::string& body, std::string* error = nullptr);

    // The form body of the asynchronous transports: each key and value
    // percent-encoded with "/" and "?" kept, pairs joined by "&".
    static std::string formBody(const Params& params);

    static std::string serviceURL();
    // Time-out of every exchange in seconds (40 unless a test changes it).
    static void setTimeout(double seconds);
    static double timeout();

    static const char* const kNetworkFailure;      // "获取网络数据失败，请检查您的网络"
    static const char* const kAlertTitle;          // "获取网络数据失败"
    static const char* const kAlertMessage;        // "获取网络数据失败，请检查您的手机的网络。"
    static const char* const kAlertButton;         // "确定"
    static const char* const kLoading;             // "加载中..."

private:
    static void send(const Params& params, Success success, Failure failure);
};
