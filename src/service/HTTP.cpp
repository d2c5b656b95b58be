#include "service/HTTP.h"

#include <exception>

#include <nlohmann/json.hpp>

#include "kit/foundation/BoundedJson.h"
#include "kit/foundation/Limits.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Settings.h"
#include "kit/foundation/Text.h"
#include "kit/net/HttpClient.h"
#include "service/ToolClass.h"

const char* const HTTP::kNetworkFailure = "获取网络数据失败，请检查您的网络";
const char* const HTTP::kAlertTitle = "获取网络数据失败";
const char* const HTTP::kAlertMessage = "获取网络数据失败，请检查您的手机的网络。";
const char* const HTTP::kAlertButton = "确定";
const char* const HTTP::kLoading = "加载中...";

namespace {
double& timeoutRef()
{
    static double t = 40.0;
    return t;
}
// A handler that trips over an unexpected answer must not take the whole
// client down with it: its exception ends at the transport, logged.
template <typename F>
void guarded(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        kit::Log::line(std::string("error handling the answer: ") + e.what());
    } catch (...) {
        kit::Log::line("error handling the answer");
    }
}
}  // namespace

void HTTP::setTimeout(double seconds) { timeoutRef() = seconds > 0 ? seconds : 40.0; }

double HTTP::timeout() { return timeoutRef(); }

std::string HTTP::serviceURL()
{
    return kit::Settings::get("service_url", "http://service.vexo.example/index.php/Vexo");
}

std::string HTTP::formBody(const Params& params)
{
    std::string body;
    for (const auto& [key, value] : params) {
        if (!body.empty())
            body += '&';
        body += kit::percentEncode(key, "/?");
        body += '=';
        body += kit::percentEncode(value, "/?");
    }
    return body;
}

void HTTP::post(const Params& params, Success success, Failure failure)
{
    ToolClass::showStatus(kLoading);
    send(params, std::move(success), std::move(failure));
}

void HTTP::post1(const Params& params, Success success, Failure failure)
{
    send(params, std::move(success), std::move(failure));
}

void HTTP::send(const Params& params, Success success, Failure failure)
{
    kit::HttpRequest request;
    request.url = serviceURL();
    request.body = formBody(params);
    request.timeout = timeout();
    request.maxBodyBytes = kit::Limits::maxAnswerBytes();
    kit::HttpClient::shared().post(request, [success = std::move(success),
                                             failure = std::move(failure)](const kit::HttpResult& r) {
        ToolClass::statusDismiss();
        handleAnswer(r, success, failure);
    });
}

std::optional<nlohmann::json> HTTP::parseAnswer(const std::string& body, std::string* error)
{
    return kit::BoundedJson::parse(body, error);
}

void HTTP::handleAnswer(const kit::HttpResult& r, const Success& success, const Failure& failure)
{
    const bool tooLarge = r.outcome == kit::HttpOutcome::TooLarge;
    if ((!r.answered() && !tooLarge) || r.status != 200) {
        kit::Log::line(r.answered() || tooLarge ? "request failed: status " + std::to_string(r.status)
                                                : "request failed: " + r.error);
        ToolClass::showMessage(kNetworkFailure);
        return;
    }
    std::string why = r.error;
    std::optional<nlohmann::json> answer;
    if (!tooLarge)
        answer = parseAnswer(r.body, &why);
    if (!answer) {
        guarded([&] {
            if (failure)
                failure(tooLarge ? why
                                 : "the answer is not JSON (" + std::to_string(r.body.size()) + " bytes): " + why);
        });
        ToolClass::showMessage(kNetworkFailure);
        return;
    }
    guarded([&] {
        if (success)
            success(*answer);
    });
}

std::optional<std::string> HTTP::httpRequest(const std::string& body)
{
    kit::HttpRequest request;
    request.url = serviceURL();
    request.body = body;
    request.timeout = timeout();
    request.maxBodyBytes = kit::Limits::maxAnswerBytes();
    kit::HttpResult r = kit::HttpClient::shared().postSync(request);
    if (r.outcome == kit::HttpOutcome::TooLarge) {
        kit::Log::line("request failed: " + r.error);
        return std::string();
    }
    if (!r.answered()) {
        kit::Log::line("request failed: " + r.error);
        ToolClass::statusDismiss();
        ToolClass::showAlert(kAlertTitle, kAlertMessage, kAlertButton);
        return std::nullopt;
    }
    return r.body;
}
