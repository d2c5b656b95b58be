// Addresses other apps return to this one: the Alipay result ("safepay")
// and the companion payment app's return (the app's own scheme), through the
// application delegate's URL handler, and the companion app's own address
// as the order sheet builds it. Any text: a clear outcome, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "FuzzSupport.h"
#include "kit/clients/AlipayClient.h"
#include "kit/clients/CompanionPayClient.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Text.h"
#include "kit/ui/Application.h"
#include "recharge/GameDetailVC.h"
#include "shell/AppDelegate.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input;  // keeps nothing for the next input
    FuzzedDataProvider in(data, size);
    static const char* const kStarts[] = {"safepay://", "vexo://", "VUZERAZ://info=", "vexo:///payresult=", ""};
    const std::string url = std::string(kStarts[in.ConsumeIntegralInRange<int>(0, 4)]) + in.ConsumeRemainingBytesAsString();

    kit::AlipayClient::resultFromUrl(url);
    GameDetailVC::isPaidReturn(url);
    kit::CompanionPayClient::parse(url);
    // The address the order sheet builds gives the companion app back the
    // same three parts, whatever texts the service's order answer held (as
    // texts of a JSON answer, UTF-8).
    {
        FuzzedDataProvider parts(data, size);
        const std::string orderNo = kit::validUtf8(parts.ConsumeRandomLengthString(40));
        const std::string payUrl = kit::validUtf8(parts.ConsumeRandomLengthString(200));
        const std::string scheme = kit::validUtf8(parts.ConsumeRandomLengthString(20));
        const auto back = kit::CompanionPayClient::parse(GameDetailVC::companionAppURL(orderNo, payUrl, scheme));
        fuzz::require(back && back->orderNo == orderNo && back->payUrl == payUrl && back->returnScheme == scheme,
                      "the companion app's address lost or mixed its parts");
    }

    AppDelegate app;
    app.openURL(kit::Application::shared(), url, "", nullptr);
    kit::RunLoop::main().drain();
    // Nothing kept for the next input (libFuzzer's leak check after each
    // input needs every allocation of an input freed by its end).
    kit::AlipayClient::shared().reset();
    kit::CompanionPayClient::shared().reset();
    kit::Log::clearRecent();
    return 0;
}
