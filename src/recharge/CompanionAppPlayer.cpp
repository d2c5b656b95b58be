#include "recharge/CompanionAppPlayer.h"

#include <cstdint>

#include "kit/clients/CompanionPayClient.h"
#include "kit/foundation/RunLoop.h"
#include "kit/net/HttpClient.h"
#include "kit/ui/Application.h"
#include "service/HTTP.h"
#include "service/ServerController.h"

namespace {

struct Play {
    std::string status = "0";
    double period = 1.0;
    std::uint64_t generation = 0;  // of the start that plays
};

Play& play()
{
    static Play* p = new Play();  // lives until the process ends
    return *p;
}

void returnToApp(const std::string& back)
{
    kit::Application::shared().deliverURL(back, kit::CompanionPayClient::kScheme);
}

}  // namespace

void CompanionAppPlayer::start(const std::string& status, double period)
{
    Play& p = play();
    p.status = status;
    p.period = period > 0 ? period : 1.0;
    const std::uint64_t generation = ++p.generation;
    kit::Application::shared().installApp(kit::CompanionPayClient::kScheme, [generation](const std::string& url) {
        // The person pays in the companion app; then it returns.
        kit::RunLoop::main().schedule(play().period, [generation, url] {
            if (generation != play().generation)
                return;  // a later start plays instead
            if (kit::CompanionPayClient::shared().open(url))
                answer();
        });
    });
}

void CompanionAppPlayer::answer()
{
    Play& p = play();
    auto& companion = kit::CompanionPayClient::shared();
    if (!companion.hasPendingPayment())
        return;
    const std::string order = companion.pendingPayment()->orderNo;
    auto back = companion.finish(p.status);
    if (!back)
        return;
    // Signed and enciphered as every request to the service is.
    auto notice = p.status == "0" ? ServerController::jiami(ServerController::paramText(
                                        "wxpay_notify", {{"out_trade_no", order}, {"tgid", ServerController::gettgid()}}))
                                  : std::nullopt;
    if (!notice) {
        returnToApp(*back);
        return;
    }
    kit::HttpRequest request;
    request.url = HTTP::serviceURL();
    request.body = HTTP::formBody({{"data", *notice}});
    kit::HttpClient::shared().send(request, [back = *back](const kit::HttpResult&) { returnToApp(back); });
}
