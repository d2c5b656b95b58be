// What the foundation does with input from outside: the caps and where they
// come from, JSON nesting and size, masking secrets in log lines, the log's
// file, and the user-defaults file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <iterator>
#include <filesystem>
#include <map>
#include <fstream>
#include <string>
#include <vector>

#include "kit/foundation/BoundedJson.h"
#include "kit/foundation/Limits.h"
#include "kit/foundation/LocalFiles.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/Settings.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/foundation/FolderSnapshot.h"

using namespace kit;
using nlohmann::json;

namespace {

std::string nested(int depth, const std::string& inner = "1") {
    return std::string(static_cast<std::size_t>(depth), '[') + inner + std::string(static_cast<std::size_t>(depth), ']');
}

TEST(LimitsTest, DefaultsComeFromTheSettingsAndBadValuesFallBack) {
    Settings::reload();
    EXPECT_EQ(Limits::maxAnswerBytes(), 4u << 20);
    EXPECT_EQ(Limits::maxJsonDepth(), 64);
    EXPECT_EQ(Limits::maxPicturePixels(), 4096u * 4096u);
    EXPECT_EQ(Limits::maxJsonValues(), 200000u);

    Settings::set("max_json_depth", "12");
    Settings::set("max_json_values", "300");
    EXPECT_EQ(Limits::maxJsonValues(), 300u);
    Settings::set("max_answer_bytes", "1000");
    EXPECT_EQ(Limits::maxJsonDepth(), 12);
    EXPECT_EQ(Limits::maxAnswerBytes(), 1000u);
    for (const char* bad : {"0", "-5", "lots", "12x", ""}) {
        SCOPED_TRACE(bad);
        Settings::set("max_picture_pixels", bad);
        EXPECT_EQ(Limits::maxPicturePixels(), Limits::kDefaultPicturePixels);
    }
    Settings::reload();
}

TEST(BoundedJsonTest, NestingUpToTheCapIsReadBeyondItRefused) {
    std::string error;
    auto within = BoundedJson::parse(nested(64), &error);
    ASSERT_TRUE(within) << error;
    EXPECT_EQ(BoundedJson::depth(*within), 64);

    EXPECT_FALSE(BoundedJson::parse(nested(65), &error));
    EXPECT_NE(error.find("deeper than 64"), std::string::npos) << error;

    // An object in an array counts alike; brackets inside strings do not.
    EXPECT_TRUE(BoundedJson::parse(R"({"a":[{"b":"[[[[[[[[\"]]"}]})", nullptr, 3));
    EXPECT_FALSE(BoundedJson::parse(R"({"a":[{"b":[]}]})", nullptr, 3));
    // Any value, a bare string too, like the transport accepts.
    EXPECT_EQ(BoundedJson::parse(R"("ok")"), json("ok"));
    EXPECT_FALSE(BoundedJson::parse("{\"a\":", &error));
    EXPECT_EQ(error, "not JSON");
}

TEST(BoundedJsonTest, AMillionLevelsAreRefusedAtOnce) {
    // The size of a hostile answer: about 2 MB of brackets.
    const std::string deep = nested(1000000);
    std::string error;
    EXPECT_FALSE(BoundedJson::parse(deep, &error));
    EXPECT_NE(error.find("deeper than 64"), std::string::npos) << error;

    // A value built deeper than any parse allows is measured without recursion.
    json root = json::array();
    json* cur = &root;
    for (int i = 1; i < 200000; ++i) {
        cur->push_back(json::array());
        cur = &cur->back();
    }
    EXPECT_EQ(BoundedJson::depth(root), 200000);
    EXPECT_EQ(BoundedJson::depth(json(5)), 0);
}

TEST(BoundedJsonTest, ValuesPastTheBudgetAreRefusedBeforeAnythingIsBuilt) {
    // Every scalar, array and object counts one: this text holds five.
    const std::string five = R"([1,{"a":"b"},[]])";
    auto read = BoundedJson::parse(five, nullptr, -1, 5);
    ASSERT_TRUE(read);
    EXPECT_EQ(BoundedJson::count(*read), 5u);
    std::string error;
    EXPECT_FALSE(BoundedJson::parse(five, &error, -1, 4));
    EXPECT_EQ(error, "holds more than 4 values");
    // A bad text past the budget is refused for its size, before its fault is seen.
    EXPECT_FALSE(BoundedJson::parse("[1,2,3,4,5,6,", &error, -1, 4));
    EXPECT_EQ(error, "holds more than 4 values");

    // Four megabytes of empty objects, within the body cap: 1.4 million
    // values, that would take hundreds of megabytes built. The default
    // budget comes from the settings.
    Settings::reload();
    std::string body = "[";
    while (body.size() < (4u << 20) - 8) body += "{},";
    body += "{}]";
    EXPECT_FALSE(BoundedJson::parse(body, &error));
    EXPECT_EQ(error, "holds more than 200000 values");
    Settings::set("max_json_values", "2000000");
    auto all = BoundedJson::parse(body, &error);
    ASSERT_TRUE(all) << error;
    EXPECT_EQ(BoundedJson::count(*all), all->size() + 1);
    Settings::reload();
}

struct MaskCase {
    const char* what;
    std::string text, masked;
};

// Each text masks to its masked form in one pass, and masking that again
// changes nothing.
void expectMasked(const std::vector<MaskCase>& cases) {
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(maskSecrets(c.text), c.masked);
        EXPECT_EQ(maskSecrets(c.masked), c.masked);
    }
}

TEST(LogTest, OneMaskingForPairsAndJson) {
    expectMasked({
        {"request text", "api=login_by_auth&auth=abc&tgid=1&token=t&username=138",
         "api=login_by_auth&auth=***&tgid=1&token=***&username=138"},
        {"code and sign", "code=1234&sign=ABCD", "code=***&sign=***"},
        {"password fields", "repassword=a&renewpwd=b&x=c", "repassword=***&renewpwd=***&x=c"},
        {"after a prefix", "poststr data=QUJD/+%2B==&x=1", "poststr data=***&x=1"},
        {"inside a URL", "url vexo://pay?x=1&token=abc", "url vexo://pay?x=1&token=***"},
        {"dumped answer",
         R"({"data":{"auth":"A1","code":"1234","gold":"5","newpassword":"p w","token":"T9"},"msg":"","state":"ok"})",
         R"({"data":{"auth":"***","code":"***","gold":"5","newpassword":"***","token":"***"},"msg":"","state":"ok"})"},
        {"pretty JSON", "relogin {\n  \"Token\" : \"x\\\"y\",\n  \"ok\": true\n}",
         "relogin {\n  \"Token\" : \"***\",\n  \"ok\": true\n}"},
        {"payment answer", R"({"data":{"out_trade_no":"N1","wx_url":"weixin://pay?sign=S&x=1","pay_str":"a=b"}})",
         R"({"data":{"out_trade_no":"N1","wx_url":"***","pay_str":"***"}})"},
        {"numbers and true", R"({"auth":12345,"token":true,"x":1})", R"({"auth":"***","token":"***","x":1})"},
        {"null stays", R"({"auth":null,"x":"y"})", R"({"auth":null,"x":"y"})"},
        {"nothing secret", R"(error {"state":"fail","msg":"a=b"} tgid 7880001)",
         R"(error {"state":"fail","msg":"a=b"} tgid 7880001)"},
        // Quoted values: the Alipay result's shape, as it is and dumped in JSON.
        {"quoted", R"(partner="2088"&sign_type="RSA"&sign="X+Y/Z=")", R"(partner="2088"&sign_type="RSA"&sign="***")"},
        {"quoted in a dumped answer", R"(reslut = {"result":"a=\"1\"&sign=\"X Y\"","resultStatus":"9000"})",
         R"(reslut = {"result":"a=\"1\"&sign=\"***\"","resultStatus":"9000"})"},
        {"single quotes", "token='a b'&x=1", "token='***'&x=1"},
        {"unquoted before an escaped quote", R"({"url":"vexo://p?token=abc\"x"})", R"({"url":"vexo://p?token=***\"x"})"},
        // Percent-encoded pairs: a return address inside a URL, once or twice.
        {"encoded", "url http://h/p?ret=http%3A%2F%2Fa%2Fb%3Fsign%3DQ%2B1%26x%3D1",
         "url http://h/p?ret=http%3A%2F%2Fa%2Fb%3Fsign%3D***%26x%3D1"},
        {"encoded in lower case", "ret=a%3fx%3d1%26token%3dT%2b2%26y%3d2", "ret=a%3fx%3d1%26token%3d***%26y%3d2"},
        {"encoded twice", "u=http%3A%2F%2Fa%3Fr%3Dhttp%253A%252F%252Fb%253Fauth%253DSEC%2526z%253D1%26q%3D2",
         "u=http%3A%2F%2Fa%3Fr%3Dhttp%253A%252F%252Fb%253Fauth%253D***%2526z%253D1%26q%3D2"},
        {"encoded and quoted", "x=a%26sign%3D%22S%20T%22%26y%3D1", "x=a%26sign%3D%22***%22%26y%3D1"},
        {"encoded to the end", "next=%2Fpay%3Ftoken%3DT", "next=%2Fpay%3Ftoken%3D***"},
        {"encoded, then a blank", "ret=a%3Ftoken%3DT rest&x=1", "ret=a%3Ftoken%3D*** rest&x=1"},
        {"an encoded blank after a plain sign", "auth=%20x&z=1", "auth=***&z=1"},
        // An Alipay result returned as encoded JSON, its signature quoted inside.
        {"encoded JSON", "url vexo://safepay/?%7B%22resultStatus%22%3A%229000%22%2C%22result%22%3A%22partner%3D%5C%22"
                         "2088%5C%22%26sign%3D%5C%22S%20T%5C%22%22%2C%22token%22%3A%22T%22%7D",
         "url vexo://safepay/?%7B%22resultStatus%22%3A%229000%22%2C%22result%22%3A%22partner%3D%5C%22"
         "2088%5C%22%26sign%3D%5C%22***%5C%22%22%2C%22token%22%3A%22***%22%7D"},
        // JSON members inside a JSON text that was dumped as a string.
        {"members dumped twice", R"(qq {"body":"{\"token\":\"T1\",\"zone\":\"1\",\"code\":\"42\"}"})",
         R"(qq {"body":"{\"token\":\"***\",\"zone\":\"1\",\"code\":\"***\"}"})"},
        {"a stray escaped quote before", R"(m {"t":"x\" \"token\":\"v\""})", R"(m {"t":"x\" \"token\":\"***\""})"},
    });
}

// The shapes that a masking in several passes let through, or masked only
// on a second pass.
TEST(LogTest, EveryShapeIsMaskedInOnePass) {
    expectMasked({
        {"a quote inside a quoted secret", R"(code='"' "token":"T")", R"(code='***' "token":"***")"},
        {"an escaped quote inside a secret", R"({"sign":"a\"b","token":"T"})", R"({"sign":"***","token":"***"})"},
        {"JSON in a string in a string", R"({"a":"{\"b\":\"{\\\"token\\\":\\\"T\\\",\\\"n\\\":1}\"}"})",
         R"({"a":"{\"b\":\"{\\\"token\\\":\\\"***\\\",\\\"n\\\":1}\"}"})"},
        {"three times dumped", R"(x \\\\\\\"auth\\\\\\\":\\\\\\\"A\\\\\\\")",
         R"(x \\\\\\\"auth\\\\\\\":\\\\\\\"***\\\\\\\")"},
        {"an object or an array", R"({"token":{"a":"}","c":[1,{"d":2}]},"auth":["x","]"],"n":1})",
         R"({"token":{***},"auth":[***],"n":1})"},
        {"an object in a dumped text", R"(m {"body":"{\"token\":{\"a\":\"}\"},\"z\":1}"})",
         R"(m {"body":"{\"token\":{***},\"z\":1}"})"},
        {"an object cut short", R"(m {"body":"{\"token\":{\"a\":1"} tail)", R"(m {"body":"{\"token\":{***"} tail)"},
        {"single-quoted members", "{'token': 'v', 'x': 'y'}", "{'token': '***', 'x': 'y'}"},
        {"a bare key and a colon", "token: v1 w", "token: ***"},
        {"a bare key with an object", "auth: {a: 1} ", "auth: {***} "},
        {"a blank inside a value", "password=a b", "password=***"},
        {"blanks around the sign", "password = a b&x=1", "password = ***&x=1"},
        {"an empty value", "token=&x=1", "token=***&x=1"},
        {"a quoted text never closed", R"(sign="abc)", R"(sign="***)"},
        {"a pair at the end of a string", R"({"msg":"1&token=","token":"T"})", R"({"msg":"1&token=***","token":"***"})"},
        {"a member at the end of a string", R"({"msg":"\"token\":","token":"T"})",
         R"({"msg":"\"token\":\"***\"","token":"***"})"},
        {"a value quoted less deep than its key", R"(x \"token\":"a b" \"sign\": 'c d')",
         R"(x \"token\":"***" \"sign\": '***')"},
        {"the companion app's address",
         "another app opens VUZERAZ://info=NO-W&https%3A%2F%2Fpay.example%2Fwx%3Fa%3D1&vexo",
         "another app opens VUZERAZ://info=***"},
        {"the companion app's address, quoted", R"(url "vuzeraz://info=N&L&vexo" sent)", R"(url "vuzeraz://info=***" sent)"},
        {"phone numbers", R"(api=x&username=13800138000 {"username":"19912345678"} 手机13800138000)",
         R"(api=x&username=138****8000 {"username":"199****5678"} 手机138****8000)"},
        {"digits that are no phone", "12800138000 1380013800 213800138000 a13800138000 13800138000b 1.13800138000",
         "12800138000 1380013800 213800138000 a13800138000 13800138000b 1.138****8000"},
    });
}

// Shapes of log lines that once let a secret through: more secret keys
// (tokens of a sign-in, keys of a service, sessions and cookies, an
// Authorization header), a bare value followed by a quoted one, a key and
// colon percent-encoded, card numbers and mobile numbers with the country's
// code. Numbers of 12 digits, of 20, and the digits of a decimal number are
// no card: they stay whole.
TEST(LogTest, SecretsOnceLetThroughAreMasked) {
    expectMasked({
        {"a card number in a sign-in answer", R"({"state":"ok","data":{"uid":"6222021234567890128","n":1}})",
         R"({"state":"ok","data":{"uid":"***************0128","n":1}})"},
        {"a card number in a page link", "open http://h/pay?card=6222021234567890128&x=1",
         "open http://h/pay?card=***************0128&x=1"},
        {"card numbers of 13 to 19 digits", "4111111111119 4111111111111111 6222021234567890128",
         "*********1119 ************1111 ***************0128"},
        {"order numbers of 12 and 20 digits stay whole", "order 202401011234 order 20240101123456789012",
         "order 202401011234 order 20240101123456789012"},
        {"digits within a name or a decimal number stay", R"(id_6222021234567890123 {"rate":0.30000000000000004})",
         R"(id_6222021234567890123 {"rate":0.30000000000000004})"},
        {"mobile numbers with the country's code", "+8613800138000 8613800138000 +86 13800138000 86-13800138000",
         "+86138****8000 86138****8000 +86 138****8000 86-138****8000"},
        {"a key and colon percent-encoded", "q=token%3A%20X&z=1 r=token%3AY", "q=token%3A%20***&z=1 r=token%3A***"},
        {"a bare value, then a quoted one", R"(token: abc token:"q")", R"(token: *** token:"***")"},
        {"a value with blanks, then another pair", "password=a b token=c", "password=*** token=***"},
        {"tokens of a sign-in", "#access_token=AT&refresh_token=RT&expires_in=3600",
         "#access_token=***&refresh_token=***&expires_in=3600"},
        {"keys of a service", R"({"secret":"S","api_key":"K","client_secret":"C","name":"n"})",
         R"({"secret":"***","api_key":"***","client_secret":"***","name":"n"})"},
        {"sessions and cookies", R"({"session":"s1"} session=s2&x=1 Cookie: sid=1; theme=dark)",
         R"({"session":"***"} session=***&x=1 Cookie: ***)"},
        {"a cookie set", "Set-Cookie: SESSIONID=abc; Path=/", "Set-Cookie: ***"},
        {"an Authorization header", "Authorization: Bearer eyJhbGciOi.x.y", "Authorization: ***"},
        {"an Authorization member", R"({"Authorization":"Bearer abc"})", R"({"Authorization":"***"})"},
        {"a bearer token alone", "sent with bearer abc.def, then Bearer \"q r\"", "sent with bearer ***, then Bearer \"***\""},
        {"a status stays", R"({"code":200})", R"({"code":200})"},
        {"no status is a phone or card number long", "{\"code\":13800138000}\ncode: 6222021234567890123\n{\"code\":-1.5}",
         "{\"code\":\"***\"}\ncode: ***\n{\"code\":-1.5}"},
    });
}

// What is not a secret stays: a status under "code", other keys that hold
// a secret key's name.
TEST(LogTest, WhatIsNoSecretStays) {
    expectMasked({
        {"a status", R"({"code":200,"msg":"ok"})", R"({"code":200,"msg":"ok"})"},
        {"a status of another form", R"({"code": -1.5e3} {'code': 0})", R"({"code": -1.5e3} {'code': 0})"},
        {"a status in a sentence", "error code: 404 not found", "error code: 404 not found"},
        {"an SMS code is a text", R"({"code":"200"} {"code":true} code: 12ab)",
         R"({"code":"***"} {"code":"***"} code: ***)"},
        {"in a request it is the SMS code", "code=200&x=1", "code=***&x=1"},
        {"keys that only hold a secret's name",
         R"(sign_type=RSA&auth_url=a&x_token=b {"tokens":1,"codex":"c","data":"d"} data: 5 validate=y)",
         R"(sign_type=RSA&auth_url=a&x_token=b {"tokens":1,"codex":"c","data":"d"} data: 5 validate=y)"},
        {"a URL's scheme and a time", "url vexo://pay at 12:30", "url vexo://pay at 12:30"},
    });
}

// Secrets in the other spellings a log line carries them in.
TEST(LogTest, SecretsInOtherSpellingsAreMasked) {
    expectMasked({
        {"card numbers in groups", "card 4111 1111 1111 1111 paid, 6222-0212-3456-7890-128 too",
         "card **** **** **** 1111 paid, ****-****-****-***0-128 too"},
        {"a card number grouped 4-6-5", R"({"card":"3782 822463 10005"})", R"({"card":"**** ****** *0005"})"},
        {"web tokens anywhere",
         "got eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln-bmF0_dXJl from /p/eyJhbGciOiJub25lIn0.eyJzdWIiOiIxIn0.?x=1 "
         R"({"t":"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln"}, last eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln.)",
         R"(got *** from /p/***?x=1 {"t":"***"}, last ***.)"},
        {"after an escaped backslash", R"({"log":"dir C:\\token=abc"} x \\\\nsign=s)",
         R"({"log":"dir C:\\token=***"} x \\\\nsign=s)"},
        {"after an escape of a dumped text", R"({"log":"got\neyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln\ttoken=abc\n13800138000"})",
         R"({"log":"got\n***\ttoken=***\n138****8000"})"},
        {"keys in camel case and snake case",
         "accessToken=A&refreshToken=R&authToken=T&auth_token=U&idToken=I&smsCode=5&verify_code=6",
         "accessToken=***&refreshToken=***&authToken=***&auth_token=***&idToken=***&smsCode=***&verify_code=***"},
        {"more keys as members",
         R"({"privateKey":"K","private_key":"L","passwd":"p","pass":"q","pin":1234,"smscode":"5","captcha":"c",)"
         R"("id_token":"i","jwt":"j","Api-Key":"k","X-Api-Key":"x"})",
         R"({"privateKey":"***","private_key":"***","passwd":"***","pass":"***","pin":"***","smscode":"***",)"
         R"("captcha":"***","id_token":"***","jwt":"***","Api-Key":"***","X-Api-Key":"***"})"},
        {"keys in kebab case and header style", "X-Api-Key: k1\napi-key=k2&x-auth-token=k3 X-CSRF-Token: k4",
         "X-Api-Key: ***\napi-key=***&x-auth-token=*** X-CSRF-Token: ***"},
        {"a member's key, a tab or line break, its colon",
         "{\"token\"\t: \"T\",\n \"auth\"\n  : \"A\",\n \"sign\":\n    \"S\", \"pin\"\r\n:\r\n 12}",
         "{\"token\"\t: \"***\",\n \"auth\"\n  : \"***\",\n \"sign\":\n    \"***\", \"pin\"\r\n:\r\n \"***\"}"},
        {"a pair's value on the next line", "token=\n  abc def\nnext password=\r\nx y\n",
         "token=\n  ***\nnext password=\r\n***\n"},
        {"mobile numbers in groups", "+86 139 1234 5678, 139-1234-5678 or (+86) 138 0013 8000.",
         "+86 139 **** 5678, 139-****-5678 or (+86) 138 **** 8000."},
        {"resident ids", "id 11010519491231002X, 11010519491231002x and 440304199001010011",
         "id **************002X, **************002x and **************0011"},
    });
}

// What the log is read for stays readable: which order failed, when, for
// how much, in which game, with which status; a sentence after a word that
// is also a key. A card number and an id are told by their shape and check
// digit, not by their length.
TEST(LogTest, UsefulNumbersAndSentencesStayReadable) {
    expectMasked({
        {"order numbers of 16 to 18 digits",
         "order 2024010112345671 failed, 20240101123456787 and 202401011234567890 paid",
         "order 2024010112345671 failed, 20240101123456787 and 202401011234567890 paid"},
        {"a card's shape without its check digit", "6228480012345672 4111 1111 1111 1112 6228480012345671",
         "6228480012345672 4111 1111 1111 1112 ************5671"},
        {"timestamps in milliseconds", R"({"t":1700000000004,"at":"1712345678901"})",
         R"({"t":1700000000004,"at":"1712345678901"})"},
        {"amounts, games, statuses", "paid 35.00 of 1234567.89 for cid=101&gameid=3001 {\"code\":200,\"state\":\"ok\"}",
         "paid 35.00 of 1234567.89 for cid=101&gameid=3001 {\"code\":200,\"state\":\"ok\"}"},
        {"no id without its birth date and check character", "110105194912310021 202401011234567896",
         "110105194912310021 202401011234567896"},
        {"numbers in groups that are neither", "2024-01-01 100 1234 5678 1234 5678 9012",
         "2024-01-01 100 1234 5678 1234 5678 9012"},
        // A run of groups is one number, judged whole: masked, what is left
        // of a card (its last four) must not start another one, nor a card
        // found inside a longer run be masked on the second pass only.
        {"a run of groups is one number", "4111 1111 1111 1111 4111 1111 1111 1111 or 4111 1105 1111 1 4111 1111 1111 1111",
         "4111 1111 1111 1111 4111 1111 1111 1111 or 4111 1105 1111 1 4111 1111 1111 1111"},
        {"after a masked number", "************4111 1111 1111 1111, 139 **** 5678 4111 1111 1111 1111",
         "************4111 1111 1111 1111, 139 **** 5678 4111 1111 1111 1111"},
        {"groups that once followed a number's end", "5500 0000 0004 13912345678 and 5500 0000 0004 eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln",
         "5500 0000 0004 139****5678 and 5500 0000 0004 ***"},
        {"sentences after a word that is a key",
         "could not refresh the session: the service did not answer; sign in failed, token: expired, please "
         "sign in again; error code: bad request; session: 会话已过期",
         "could not refresh the session: the service did not answer; sign in failed, token: expired, please "
         "sign in again; error code: bad request; session: 会话已过期"},
        {"but a key's value is masked", "session: s3cr3t, then token: abc token:\"q\" and password: correct horse",
         "session: *** token: *** token:\"***\" and password: ***"},
        // An order number of 12 digits that begins as a mobile number does
        // is none; a mobile number has 11.
        {"only 11 digits make a mobile number", "order 138001380001 191234567890 1712345678901238 tel 13800138000",
         "order 138001380001 191234567890 1712345678901238 tel 138****8000"},
    });
}

TEST(LogTest, EveryLineIsMaskedAsItIsWritten) {
    Log::setEcho(false);
    Log::clearRecent();
    const json answer = {{"state", "ok"}, {"data", {{"auth", "SECRET-A"}, {"token", "SECRET-T"}}}};
    Log::line(answer.dump());
    Log::line("send token=SECRET-Q&api=x");
    EXPECT_FALSE(Log::contains("SECRET"));
    EXPECT_TRUE(Log::contains(R"("auth":"***")"));
    EXPECT_TRUE(Log::contains("token=***&api=x"));
}

class DefaultsFile : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = Paths::makeTempHome("vexo-modes");
        oldMask_ = ::umask(022);
    }
    void TearDown() override {
        ::umask(oldMask_);
        UserDefaults::standard().clear();
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
    }
    static unsigned mode(const std::string& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return 0;
        return st.st_mode & 0777;
    }
    std::string file() const { return Paths::preferences() + "/defaults.json"; }
    std::string home_;
    mode_t oldMask_ = 0;
};

TEST_F(DefaultsFile, NewAndExistingFilesAreReadableByTheOwnerOnly) {
    UserDefaults::standard().reload();
    UserDefaults::standard().setString("clientId", "c-1");
    ASSERT_TRUE(UserDefaults::standard().synchronize());
    EXPECT_EQ(mode(file()), 0600u);

    // A file an older version wrote for everyone to read.
    std::filesystem::remove(file());
    std::ofstream(file()) << R"({"isFirstOpen":"NO"})";
    ::chmod(file().c_str(), 0644);
    UserDefaults::standard().reload();
    EXPECT_EQ(mode(file()), 0600u);
    EXPECT_EQ(UserDefaults::standard().stringForKey("isFirstOpen"), "NO");
    ASSERT_TRUE(UserDefaults::standard().synchronize());
    EXPECT_EQ(mode(file()), 0600u);
}

TEST_F(DefaultsFile, ADeeplyNestedFileIsIgnored) {
    std::filesystem::create_directories(Paths::preferences());
    std::ofstream(file()) << "{\"x\":" << nested(100000) << "}";
    UserDefaults::standard().reload();
    EXPECT_TRUE(UserDefaults::standard().objectForKey("x").is_null());
}

// ---- the log's file ------------------------------------------------------------------------

class LogFile : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = Paths::makeTempHome("vexo-log");
        Log::setEcho(false);
        Log::clearRecent();
    }
    void TearDown() override {
        Log::toFile("");
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static unsigned mode(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    std::string home_;
};

TEST_F(LogFile, LinesBeforeAndAfterGoThereMaskedAndPrivateRotatedOnce) {
    Log::line("early token=SECRET-1");
    const std::string path = Paths::logs() + "/vexo.log";
    ASSERT_TRUE(Log::toFile(path, 400));
    EXPECT_EQ(Log::filePath(), path);
    Log::line(R"(answer {"auth":"SECRET-2"})");
    std::string text = read(path);
    EXPECT_NE(text.find("early token=***\n"), std::string::npos) << text;
    EXPECT_NE(text.find("answer {\"auth\":\"***\"}\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("SECRET"), std::string::npos);
    EXPECT_EQ(mode(path), 0600u);
    EXPECT_EQ(mode(Paths::logs()), 0700u);

    // Past its size the file becomes ".1" once: the one before goes.
    for (int i = 0; i < 30; ++i) Log::line("line " + std::to_string(i) + std::string(40, '.'));
    const std::string current = read(path), previous = read(path + ".1");
    EXPECT_LE(current.size(), 400u);
    EXPECT_LE(previous.size(), 400u);
    EXPECT_NE(current.find("line 29"), std::string::npos);
    EXPECT_NE(previous.find("line 2"), std::string::npos);
    EXPECT_EQ(previous.find("early"), std::string::npos) << "rotated twice, the first file has gone";
    EXPECT_EQ(mode(path + ".1"), 0600u);
    EXPECT_FALSE(std::filesystem::exists(path + ".2"));

    // A line of megabytes is kept in part, in the file and the tail alike.
    Log::toFile(path);
    Log::line("huge " + std::string(3u << 20, 'x'));
    EXPECT_LT(read(path).size(), 100u * 1024);
    EXPECT_NE(Log::recent().back().find("bytes in all)"), std::string::npos);
}

// The log removed while the app runs (the user clearing space): the lines
// up to its size go nowhere, and at the rotation a new file takes them up.
TEST_F(LogFile, ALogRemovedWhileInUseIsMadeAgainAtTheRotation) {
    const std::string path = Paths::logs() + "/vexo.log";
    ASSERT_TRUE(Log::toFile(path, 400));
    Log::line("before the removal");
    ASSERT_TRUE(std::filesystem::remove(path));
    for (int i = 0; i < 30; ++i) Log::line("line " + std::to_string(i) + std::string(40, '.'));
    const std::string text = read(path);
    EXPECT_NE(text.find("line 29"), std::string::npos) << text;
    EXPECT_EQ(text.find("before the removal"), std::string::npos);
    EXPECT_LE(text.size(), 400u);
    EXPECT_EQ(mode(path), 0600u);
}

TEST_F(LogFile, AFolderWhereTheFileShouldBeIsSetAside) {
    const std::string path = Paths::logs() + "/vexo.log";
    std::filesystem::create_directories(path + "/inside");
    ASSERT_TRUE(Log::toFile(path));
    Log::line("after");
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    int aside = 0;
    for (const auto& e : std::filesystem::directory_iterator(Paths::logs()))
        if (e.path().filename().string().rfind("vexo.log.broken-", 0) == 0) {
            ++aside;
            EXPECT_TRUE(std::filesystem::exists(e.path() / "inside"));
        }
    EXPECT_EQ(aside, 1);
    EXPECT_NE(read(path).find("is a folder, not a file; kept as"), std::string::npos) << read(path);
}

// A log an older run (or another program) left readable to others is
// closed up when the app writes to it again; what it held stays.
TEST_F(LogFile, AnOldFileOpenToOthersIsClosedUpAndKept) {
    const std::string path = Paths::logs() + "/vexo.log";
    std::ofstream(path) << "an older run\n";
    ::chmod(path.c_str(), 0644);
    ASSERT_TRUE(Log::toFile(path));
    Log::line("this run");
    EXPECT_EQ(mode(path), 0600u);
    EXPECT_EQ(read(path).rfind("an older run\n", 0), 0u) << read(path);
    EXPECT_NE(read(path).find("this run\n"), std::string::npos);
}

// The file holds what the terminal shows: phone numbers as the screens show
// them, another app's bytes as UTF-8.
TEST_F(LogFile, FileAndTerminalShowTheSameLine) {
    const std::string path = Paths::logs() + "/vexo.log";
    ASSERT_TRUE(Log::toFile(path));
    Log::setEcho(true);
    ::testing::internal::CaptureStderr();
    Log::line("url vexo://safepay/?a=\xFF\xE4\xBD&u=13800138000");
    const std::string shown = ::testing::internal::GetCapturedStderr();
    Log::setEcho(false);
    const std::string line = "url vexo://safepay/?a=\uFFFD\uFFFD&u=138****8000\n";
    EXPECT_EQ(shown, line);
    EXPECT_EQ(read(path), line);
    EXPECT_TRUE(isValidUtf8(read(path)));
}

using foundationtests::snapshot;

// The Logs folder swapped for a link to a folder outside the home while
// the log is open (the real one moved away, or removed): the rotation
// renames, makes and empties nothing but in the folder it opened. Outside
// lie a log of its own and a folder "vexo.log.1", in the way of a rename.
TEST_F(LogFile, RotationStaysInTheFolderItOpenedWhenThatBecomesALink) {
    namespace fs = std::filesystem;
    const std::string logs = Paths::logs();
    const std::string outside = home_ + "-outside";
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "the folder removed" : "the folder moved");
        fs::remove_all(outside);
        fs::remove_all(logs);
        fs::remove_all(home_ + "/Logs-moved");
        ASSERT_TRUE(LocalFiles::makeFolder(logs));
        ASSERT_TRUE(Log::toFile(logs + "/vexo.log", 300));
        Log::line("before the swap");
        fs::create_directories(outside + "/vexo.log.1/inside");
        std::ofstream(outside + "/vexo.log") << "their log\n";
        const auto before = snapshot(outside);
        if (removed)
            fs::remove_all(logs);
        else
            fs::rename(logs, home_ + "/Logs-moved");
        fs::create_symlink(outside, logs);

        for (int i = 0; i < 30; ++i) Log::line("line " + std::to_string(i) + std::string(40, '.'));
        EXPECT_EQ(snapshot(outside), before) << "the rotation went through the link";
        if (!removed) {
            const std::string current = read(home_ + "/Logs-moved/vexo.log");
            EXPECT_NE(current.find("line 29"), std::string::npos) << current;
            EXPECT_LE(current.size(), 300u);
            EXPECT_NE(read(home_ + "/Logs-moved/vexo.log.1").find("line 2"), std::string::npos);
        }
        Log::toFile("");
        fs::remove(logs);
    }
    fs::remove_all(outside);
}

// A rotation whose rename fails (outside the home a folder at "vexo.log.1"
// is left as it is) starts the file it holds over: the log stays within its
// size, and one line says so.
TEST_F(LogFile, ARotationWhoseRenameFailsStartsTheFileOver) {
    namespace fs = std::filesystem;
    const std::string dir = home_ + "-elsewhere";
    fs::create_directories(dir + "/vexo.log.1/inside");
    ASSERT_TRUE(Log::toFile(dir + "/vexo.log", 300));
    for (int i = 0; i < 30; ++i) Log::line("line " + std::to_string(i) + std::string(40, '.'));
    const std::string text = read(dir + "/vexo.log");
    EXPECT_LE(text.size(), 300u);
    EXPECT_NE(text.find("line 29"), std::string::npos) << text;
    EXPECT_EQ(text.find("line 0."), std::string::npos) << text;
    EXPECT_TRUE(fs::is_directory(dir + "/vexo.log.1/inside"));
    EXPECT_TRUE(Log::contains("log: " + dir + "/vexo.log cannot be rotated (Is a directory); it starts over"))
        << ::testing::PrintToString(Log::recent());
    Log::toFile("");
    fs::remove_all(dir);
}

// Inside the home, a folder in the place of "vexo.log.1" is kept aside and
// the rotation goes on.
TEST_F(LogFile, AFolderInThePlaceOfTheRotatedFileIsSetAside) {
    namespace fs = std::filesystem;
    const std::string path = Paths::logs() + "/vexo.log";
    fs::create_directories(path + ".1/inside");
    ASSERT_TRUE(Log::toFile(path, 1000));
    for (int i = 0; i < 24; ++i) Log::line("line " + std::to_string(i) + std::string(40, '.'));  // one rotation
    EXPECT_TRUE(fs::is_regular_file(path + ".1"));
    EXPECT_NE(read(path + ".1").find("line 0."), std::string::npos);
    int aside = 0;
    for (const auto& e : fs::directory_iterator(Paths::logs()))
        if (e.path().filename().string().rfind("vexo.log.1.broken-", 0) == 0) {
            ++aside;
            EXPECT_TRUE(fs::is_directory(e.path() / "inside"));
        }
    EXPECT_EQ(aside, 1);
    EXPECT_NE(read(path).find(path + ".1: is a folder, not a file; kept as " + path + ".1.broken-"), std::string::npos)
        << read(path);
}

TEST(LogTest, ToldLinesShowWhateverTheEchoOfTheRest) {
    Log::setEcho(false, true);
    ::testing::internal::CaptureStderr();
    Log::line("quiet line");
    Log::tell("QQ: contact news token=T");
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown, "QQ: contact news token=***\n");
    EXPECT_TRUE(Log::contains("quiet line"));
    EXPECT_TRUE(Log::contains("QQ: contact news"));
    Log::setEcho(false);
    ::testing::internal::CaptureStderr();
    Log::tell("not shown");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
