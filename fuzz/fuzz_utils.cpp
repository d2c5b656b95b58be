// The version and phone utilities and the text helpers they stand on: the
// new-version comparison, phone masking, colours from text, dates, percent
// coding, leading numbers, URLs, and the log's masking of secrets (pairs,
// quoted, percent-encoded, JSON members).
#include <cstddef>
#include <cstdint>

#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "catalogue/HomeVC.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Text.h"
#include "service/ToolClass.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string a = in.ConsumeRandomLengthString(64);
    const std::string b = in.ConsumeRandomLengthString(64);

    // A version is never newer than itself, and of two never both.
    fuzz::require(!HomeVC::isNewerVersion(a, a), "a version newer than itself");
    fuzz::require(!(HomeVC::isNewerVersion(a, b) && HomeVC::isNewerVersion(b, a)), "two versions newer than each other");

    const std::string masked = ToolClass::getjiamiphonenum(a);
    fuzz::require(masked.find("****") != std::string::npos, "a phone number left unmasked");
    ToolClass::colorWithHexString(a);
    ToolClass::getDateFromTimestamp(in.ConsumeIntegral<std::int64_t>(), b);

    fuzz::require(kit::percentDecode(kit::percentEncode(a)) == a, "percent coding lost bytes");
    kit::percentDecode(a, true);
    kit::leadingDouble(a);
    kit::leadingInt(a);
    kit::utf8Length(a);
    kit::URL::parse(a);
    kit::split(a, b);

    // Secrets do not reach the log, in either form they travel in.
    const std::string form = "api=x&auth=" + kit::percentEncode(b) + "&z=1";
    fuzz::require(kit::maskSecrets(form) == "api=x&auth=***&z=1", "a form secret logged");
    if (b != "***") {
        const nlohmann::json answer = {{"msg", a}, {"token", b}};
        const std::string dump = answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        const std::string value = nlohmann::json(b).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        fuzz::require(kit::maskSecrets(dump).find("\"token\":" + value) == std::string::npos,
                      "a JSON secret logged");
    }
    // Quoted, and inside a return address encoded once more.
    if (b.find('"') == std::string::npos)
        fuzz::require(kit::maskSecrets("x=\"1\"&sign=\"" + b + "\"&z=1") == "x=\"1\"&sign=\"***\"&z=1",
                      "a quoted secret logged");
    const std::string back = "r=" + kit::percentEncode("http://a/?auth=" + kit::percentEncode(b) + "&z=1");
    fuzz::require(kit::maskSecrets(back) == "r=http%3A%2F%2Fa%2F%3Fauth%3D***%26z%3D1", "an encoded secret logged");
    const std::string masked2 = kit::maskSecrets(a);
    fuzz::require(kit::maskSecrets(masked2) == masked2, "masking twice changed the text");
    return 0;
}
