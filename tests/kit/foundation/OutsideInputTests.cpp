// What the foundation does with input from outside: the caps and where they
// come from, JSON nesting, masking secrets in log lines, and the modes of the
// user-defaults file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kit/foundation/BoundedJson.h"
#include "kit/foundation/Limits.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/Settings.h"
#include "kit/foundation/UserDefaults.h"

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

    Settings::set("max_json_depth", "12");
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
    EXPECT_FALSE(BoundedJson::parse(deep));  // in one pass: a slow one would run into the test's time limit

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

TEST(LogTest, OneMaskingForPairsAndJson) {
    struct Case {
        const char* what;
        std::string text, masked;
    } cases[] = {
        {"request text", "api=login_by_auth&auth=abc&tgid=1&token=t&username=138",
         "api=login_by_auth&auth=***&tgid=1&token=***&username=138"},
        {"code and sign", "code=1234&sign=ABCD", "code=***&sign=***"},
        {"password fields", "repassword=a&renewpwd=b&x=c", "repassword=***&renewpwd=***&x=c"},
        {"after a prefix", "poststr data=QUJD/+%2B==&x=1", "poststr data=***&x=1"},
        {"inside a URL", "url vexo://pay?x=1&token=abc#f", "url vexo://pay?x=1&token=***#f"},
        {"dumped answer",
         R"({"data":{"auth":"A1","code":1234,"gold":"5","newpassword":"p w","token":"T9"},"msg":"","state":"ok"})",
         R"({"data":{"auth":"***","code":"***","gold":"5","newpassword":"***","token":"***"},"msg":"","state":"ok"})"},
        {"pretty JSON", "relogin {\n  \"Token\" : \"x\\\"y\",\n  \"ok\": true\n}",
         "relogin {\n  \"Token\" : \"***\",\n  \"ok\": true\n}"},
        {"payment answer", R"({"data":{"out_trade_no":"N1","wx_url":"weixin://pay?sign=S&x=1","pay_str":"a=b"}})",
         R"({"data":{"out_trade_no":"N1","wx_url":"***","pay_str":"***"}})"},
        {"null, object and array stay", R"({"auth":null,"token":{"sign":"s"},"code":[1]})",
         R"({"auth":null,"token":{"sign":"***"},"code":[1]})"},
        {"nothing secret", R"(error {"state":"fail","msg":"a=b"} tgid 7880001)",
         R"(error {"state":"fail","msg":"a=b"} tgid 7880001)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(maskSecrets(c.text), c.masked);
        EXPECT_EQ(maskSecrets(c.masked), c.masked);  // masking twice changes nothing
    }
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

}  // namespace
