// The answer parse path of the asynchronous transports: a finished exchange
// (status 200, the input as body; over the body cap it arrives as the HTTP
// client hands it over, too large) goes through HTTP::handleAnswer, whose
// success callback reads the answer as handlers do and logs it whole; the
// synchronous transport's parse runs on the same body. No answer that
// reaches a handler nests deeper or holds more values than the caps.
#include <cstddef>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "kit/foundation/BoundedJson.h"
#include "kit/foundation/Limits.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Text.h"
#include "kit/net/HttpClient.h"
#include "service/GameModel.h"
#include "service/HTTP.h"
#include "service/JsonRead.h"
#include "service/ToolClass.h"
#include "service/UserModel.h"
#include "shell/UserHelper.h"

using nlohmann::json;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUp();
    // Small enough that the regression inputs hold a body over it, and that
    // inputs of a few kilobytes reach the budget of values.
    kit::Settings::set("max_answer_bytes", "524288");
    kit::Settings::set("max_json_values", "1000");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input;  // keeps nothing for the next input
    kit::HttpResult result;
    result.status = 200;
    if (size > kit::Limits::maxAnswerBytes()) {
        result.outcome = kit::HttpOutcome::TooLarge;
        result.error = "the answer is larger than the cap";
    } else {
        result.outcome = kit::HttpOutcome::Answered;
        result.body = fuzz::text(data, size);
    }
    int calls = 0;
    HTTP::handleAnswer(
        result,
        [&](const json& answer) {
            ++calls;
            fuzz::require(kit::BoundedJson::depth(answer) <= kit::Limits::maxJsonDepth(),
                          "an answer deeper than the cap reached a handler");
            fuzz::require(kit::BoundedJson::count(answer) <= kit::Limits::maxJsonValues(),
                          "an answer over the budget of values reached a handler");
            JsonRead::text(answer, "state");
            JsonRead::text(answer, "msg");
            UserHelper::isNoLogin(answer);
            if (answer.is_object())
                if (auto d = answer.find("data"); d != answer.end()) {
                    GameModel::modelWithDict(*d);
                    UserModel::modelWithDict(*d);
                    if (d->is_array())
                        for (const json& item : *d)
                            GameModel::modelWithDict(item);
                }
            kit::Log::line(kit::jsonText(answer));
        },
        [&](const std::string& error) {
            ++calls;
            kit::Log::line("error " + error);
        });
    fuzz::require(calls == 1, "a status-200 answer called no callback, or both");
    if (result.outcome == kit::HttpOutcome::Answered)
        HTTP::parseAnswer(result.body);
    // Drop the toasts' fading and the log's tail between inputs.
    kit::RunLoop::main().reset();
    ToolClass::resetShown();
    kit::Log::clearRecent();
    return 0;
}
