// The version and phone utilities and the text helpers they stand on: the
// new-version comparison, phone masking, colours from text, dates, percent
// coding, leading numbers, URLs, the repair of text that is not UTF-8, and
// the log's masking of secrets (pairs, quoted, percent-encoded, members of
// JSON dumped once or more, phone numbers with or without the country's
// code and in groups, card numbers alone and in groups, web tokens, more
// secret keys in their spellings, a bare value then a quoted one) in one
// pass: masking a masked text changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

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

namespace {

bool holdsAny(const std::string& s, const char* chars) { return s.find_first_of(chars) != std::string::npos; }

// `text` does not hold `needle`; otherwise both are printed and the run stops.
void absent(const std::string& text, const std::string& needle, const char* what)
{
    const bool holds = text.find(needle) != std::string::npos;
    if (holds)
        std::fprintf(stderr, "text: %s\nholds: %s\n", kit::jsonText(text).c_str(), kit::jsonText(needle).c_str());
    fuzz::require(!holds, what);
}

// `got` is `want`; otherwise both are printed (as JSON, bytes and all) and
// the run stops.
void same(const std::string& got, const std::string& want, const char* what)
{
    if (got != want)
        std::fprintf(stderr, "got:  %s\nwant: %s\n", kit::jsonText(got).c_str(), kit::jsonText(want).c_str());
    fuzz::require(got == want, what);
}

// Masking hides each secret in the shapes it travels in, in one pass:
// masking a masked text changes nothing.
void masking(FuzzedDataProvider& in, const std::string& a, const std::string& b)
{
    auto once = [](const std::string& text) {
        const std::string masked = kit::maskSecrets(text);
        if (kit::maskSecrets(masked) != masked)
            std::fprintf(stderr, "text: %s\n", kit::jsonText(text).c_str());
        same(kit::maskSecrets(masked), masked, "masking twice changed the text");
        return masked;
    };
    auto json = [](const nlohmann::json& v) { return kit::jsonText(v); };
    once(a);
    once(a + b);
    once(b + a);

    // A request text, with the value percent-encoded as the request layer sends it.
    same(once("api=x&auth=" + kit::percentEncode(b) + "&z=1"), "api=x&auth=***&z=1", "a form secret logged");
    // A dumped answer, and the same dumped again inside a string.
    if (b != "***") {
        const nlohmann::json answer = {{"msg", a}, {"token", b}};
        const std::string leak = "\"token\":" + json(b);
        absent(once(json(answer)), leak, "a JSON secret logged");
        const std::string inner = json(nlohmann::json(leak));  // as the member reads once more dumped
        absent(once(json({{"body", json(answer)}})), inner.substr(1, inner.size() - 2),
               "a secret of a dumped JSON text logged");
    }
    // Quoted, in pairs (the Alipay order's shape) and as Python writes members.
    if (!holdsAny(b, "\"\\"))
        same(once("x=\"1\"&sign=\"" + b + "\"&z=1"), "x=\"1\"&sign=\"***\"&z=1", "a quoted secret logged");
    if (!holdsAny(b, "'\\"))
        same(once("{'token': '" + b + "', 'x': 1}"), "{'token': '***', 'x': 1}", "a single-quoted secret logged");
    // Free text: an unquoted value runs to the end of its line, blanks and
    // all (up to another secret key with its separator, masked on its own).
    if (!b.empty() && !holdsAny(b.substr(0, 1), " \t'") && !holdsAny(b, "&\"\\\r\n=:%"))
        same(once("password=" + b + "\nx"), "password=***\nx", "a password logged in part");
    // Inside a return address, encoded once more.
    const std::string back = "r=" + kit::percentEncode("http://a/?auth=" + kit::percentEncode(b) + "&z=1");
    same(once(back), "r=http%3A%2F%2Fa%2F%3Fauth%3D***%26z%3D1", "an encoded secret logged");
    // The companion payment app's address carries the payment link.
    same(once("another app opens VUZERAZ://info=" + kit::percentEncode(a) + "&" + kit::percentEncode(b) + "&vexo"),
         "another app opens VUZERAZ://info=***", "a payment link logged");
    // A status under "code" is no secret.
    const std::string status = "{\"code\":" + std::to_string(in.ConsumeIntegral<int>()) + ",\"msg\":\"ok\"}";
    same(once(status), status, "a status masked");
    // A phone number shows as the screens show it, also after the country's code.
    const std::string phone = "1" + std::to_string(3 + in.ConsumeIntegralInRange(0, 6)) +
                              std::to_string(100000000 + in.ConsumeIntegralInRange(0, 899999999));
    same(once("username=" + phone + "&x=1"), "username=" + ToolClass::getjiamiphonenum(phone) + "&x=1",
         "a phone number logged");
    same(once("tel +86" + phone + " 86" + phone), "tel +86" + ToolClass::getjiamiphonenum(phone) + " 86" +
                                                      ToolClass::getjiamiphonenum(phone),
         "a phone number with the country's code logged");
    // A card number (a network's first digit, a valid check digit) shows its
    // last four, alone or in groups of four; a number that begins as no
    // card does, or whose check digit is wrong, stays whole.
    std::string number;
    const int length = in.ConsumeIntegralInRange(12, 20);
    for (int i = 0; i < length; ++i) number += static_cast<char>('0' + in.ConsumeIntegralInRange(0, 9));
    const int kind = in.ConsumeIntegralInRange(0, 2);  // a card, no card's first digit, a wrong check digit
    number[0] = kind == 1 ? '9' : '4';
    if (length == 18) number.replace(10, 2, "13");  // no birth month: no resident's id
    if (kind != 1 && length >= 13 && length <= 19) {
        int sum = 0;
        for (int k = length - 2, twice = 1; k >= 0; --k, twice ^= 1) {
            const int d = (number[k] - '0') * (twice ? 2 : 1);
            sum += d > 9 ? d - 9 : d;
        }
        const int check = (10 - sum % 10) % 10;
        number.back() = static_cast<char>('0' + (kind == 2 ? (check + 1) % 10 : check));
    }
    const bool hidden = kind == 0 && length >= 13 && length <= 19;
    const std::string shown =
        hidden ? std::string(static_cast<std::size_t>(length - 4), '*') + number.substr(number.size() - 4) : number;
    same(once("{\"card\":\"" + number + "\",\"n\":" + number + "}"),
         "{\"card\":\"" + shown + "\",\"n\":" + shown + "}", "a card number logged, or an order number cut");
    if (length == 16) {
        const char separator = in.ConsumeBool() ? ' ' : '-';
        std::string grouped, groupedShown;
        for (int g = 0; g < 4; ++g) {
            if (g > 0) grouped += separator, groupedShown += separator;
            grouped += number.substr(g * 4, 4);
            groupedShown += shown.substr(g * 4, 4);
        }
        same(once("card " + grouped + "."), "card " + groupedShown + ".", "a grouped card number logged");
    }
    // A mobile number in groups, after the country's code.
    same(once("tel +86 " + phone.substr(0, 3) + "-" + phone.substr(3, 4) + "-" + phone.substr(7)),
         "tel +86 " + phone.substr(0, 3) + "-****-" + phone.substr(7), "a grouped mobile number logged");
    // A web token, wherever it stands, of whatever base64url text.
    std::string part;
    for (unsigned char c : b)
        part += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"[c & 63];
    if (part.size() >= 3) {
        const std::string token = "eyJhbGciOiJIUzI1NiJ9." + part + "." + part;
        absent(once("x " + token + " y"), part, "a web token logged");
        absent(once(json({{"t", token}, {"n", 1}})), part, "a web token in a member logged");
    }
    // More secret keys, as pairs and as members.
    static const char* const keys[] = {"access_token", "refresh_token", "secret",      "api_key",    "session",
                                       "cookie",       "Authorization", "accessToken", "authToken",  "auth_token",
                                       "privateKey",   "private_key",   "api-key",     "X-Api-Key",  "passwd",
                                       "pass",         "pin",           "smscode",     "verify_code", "captcha",
                                       "id_token",     "jwt"};
    const std::string key = keys[in.ConsumeIntegralInRange<std::size_t>(0, std::size(keys) - 1)];
    same(once("x=1&" + key + "=" + kit::percentEncode(b) + "&z=1"), "x=1&" + key + "=***&z=1", "a secret pair logged");
    if (b != "***") absent(once(json({{key, b}, {"x", a}})), "\"" + key + "\":" + json(b), "a secret member logged");
    // A bare value, then a quoted one; a key and colon percent-encoded.
    if (!holdsAny(b, "\"\\"))
        same(once("token: abc token:\"" + b + "\""), "token: *** token:\"***\"", "a quoted secret after a bare one logged");
    // (An encoded "&" or line break ends an encoded value, as it ends an encoded pair.)
    if (!holdsAny(b, "\"'\\&\r\n") && (b.empty() || !holdsAny(b.substr(0, 1), " \t{[")))
        same(once("q=token%3A" + kit::percentEncode(b) + "&z=1"), "q=token%3A***&z=1", "an encoded secret logged");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input;  // keeps nothing for the next input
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

    // Text from outside is made UTF-8 the way the JSON writer wants it: what
    // the writer refuses is exactly what is repaired, and nothing else.
    const std::string valid = kit::validUtf8(a);
    fuzz::require(kit::isValidUtf8(valid) && kit::validUtf8(valid) == valid, "repaired text is still not UTF-8");
    bool dumps = true;
    try {
        (void)nlohmann::json(a).dump();
    } catch (const nlohmann::json::exception&) {
        dumps = false;
    }
    fuzz::require(dumps == kit::isValidUtf8(a), "UTF-8 judged otherwise than the JSON writer judges it");
    fuzz::require(dumps == (valid == a), "well-formed text changed by its repair");
    (void)nlohmann::json(valid).dump();  // would throw, and end the run, if the repair fell short

    masking(in, a, b);
    return 0;
}
