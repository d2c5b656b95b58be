// The request text and its protection: an operation's parameters become
// the sorted, percent-encoded pair text, which is signed and enciphered.
// What must hold: no value can add or break a pair, a text of any length
// enciphers and deciphers back to the signed text (as the service
// deciphers it), and the cipher text never holds a "+".
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include <fuzzer/FuzzedDataProvider.h>

#include "FuzzSupport.h"
#include "kit/foundation/Text.h"
#include "service/EncDec.h"
#include "service/ServerController.h"
#include "support/TestService.h"

namespace {
std::unique_ptr<TestService> service;  // deciphers as the platform service does

std::string keyFrom(FuzzedDataProvider& in)
{
    // Keys are the service's own names: lower-case letters and "_".
    std::string key = in.ConsumeRandomLengthString(12);
    for (char& c : key)
        c = static_cast<char>('a' + static_cast<unsigned char>(c) % 27);
    for (char& c : key)
        if (c == 'a' + 26)
            c = '_';
    return key.empty() ? "k" : key;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUp();
    service = std::make_unique<TestService>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input;  // keeps nothing for the next input
    FuzzedDataProvider in(data, size);
    const std::string api = in.ConsumeRandomLengthString(24);
    ServerController::Pairs pairs;
    std::set<std::string> keys{"api", "tgid"};
    const int count = in.ConsumeIntegralInRange(0, 8);
    for (int i = 0; i < count; ++i) {
        std::string key = keyFrom(in);
        if (!keys.insert(key).second)
            continue;
        if (in.ConsumeBool())
            pairs.emplace_back(key, std::nullopt);
        else
            pairs.emplace_back(key, in.ConsumeRandomLengthString(200));
    }
    pairs.emplace_back("tgid", "7880001");

    const std::string text = ServerController::paramText(api, pairs);
    // One pair per key, each value decoding back to what was given.
    std::map<std::string, std::string> seen;
    for (const std::string& pair : kit::split(text, "&")) {
        const auto eq = pair.find('=');
        fuzz::require(eq != std::string::npos, "a pair without '='");
        fuzz::require(pair.find('=', eq + 1) == std::string::npos, "a value with a raw '='");
        fuzz::require(seen.emplace(pair.substr(0, eq), pair.substr(eq + 1)).second, "a key twice");
    }
    fuzz::require(seen.size() == pairs.size() + 1, "pairs added or lost");
    fuzz::require(kit::percentDecode(seen["api"]) == api, "api changed");
    for (const auto& [key, value] : pairs)
        fuzz::require(value ? kit::percentDecode(seen[key]) == *value : seen[key] == "(null)", "a value changed");

    const std::string sign = EncDec::md5(text + ServerController::signSalt());
    fuzz::require(sign.size() == 32 && sign.find_first_not_of("0123456789ABCDEF") == std::string::npos,
                  "a signature that is not 32 upper-case hex digits");
    const auto cipher = ServerController::jiami(text);
    const std::string signedText = text + "&sign=" + sign;
    fuzz::require(cipher.has_value(), "a request text that cannot be enciphered");
    fuzz::require(cipher->find('+') == std::string::npos, "a '+' in the cipher text");
    fuzz::require(service->decipher(*cipher) == signedText, "the service would read another text");

    // The cipher on its own, with any bytes.
    const std::string raw = in.ConsumeRemainingBytesAsString();
    const auto c = EncDec::encryptUseDES(raw);
    fuzz::require(c && service->decipher(*c) == raw, "raw bytes did not come back");
    return 0;
}
