// Digest, cipher, signing and channel id of the request protection.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "kit/foundation/RunLoop.h"
#include "service/EncDec.h"
#include "service/ServerController.h"
#include "ServiceTestsCommon.h"

namespace fs = std::filesystem;
using servicetests::FreshHome;
using servicetests::WithService;

namespace {

struct Md5Case {
    std::string text, hex;
};

TEST(EncDecMd5, UpperCaseHexOfUtf8Bytes)
{
    const Md5Case cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"12345678", "25D55AD283AA400AF464C76D713C07AD"},
        {"中文cid=1", "774E62717D58457E79EE6204DAA9DFFE"},
        // Only the bytes up to the first NUL count.
        {std::string("abc\0def", 7), "900150983CD24FB0D6963F7D28E17F72"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncDec::md5(c.text), c.hex) << c.text;
}

// Vectors from `openssl enc -des-cbc -provider legacy -provider default
// -K <key hex> -iv <key hex> -nosalt -base64 -A`, with "+" then written
// as "%2B".
struct DesCase {
    std::string text, key, cipher;
};

TEST(EncDecDes, MatchesIndependentVectors)
{
    const DesCase cases[] = {
        {"", "Vx7k2Q9m", "j5VwNuC9xIU="},                          // a whole block of padding
        {"12345678", "Vx7k2Q9m", "QJHie%2BN5tLjvOBY2N4MKuA=="},    // 8 bytes: a second block of padding
        {"中文cid=1", "Vx7k2Q9m", "763uzZTlxAM%2B9OrQevVNnA=="},
        {"text-e", "Vx7k2Q9m", "De%2BwMLSwJcI="},
        {"text-d", "Vx7k2Q9m", "/isQ/5VmSDE="},                    // "/" stays
        {"hello", "Vx7k2Q9mEXTRA", "U3wfRabBdSg="},                // key cut to 8 bytes
        {"hello", "abc", "%2B4kov6T/cOs="},                        // key zero-filled to 8 bytes
    };
    for (const auto& c : cases) {
        auto out = EncDec::encryptUseDES(c.text, c.key);
        ASSERT_TRUE(out) << c.text;
        EXPECT_EQ(*out, c.cipher) << c.text;
        EXPECT_EQ(out->find('+'), std::string::npos);
    }
}

TEST_F(FreshHome, SignedCipherTextOfAFixedRequestMatchesVector)
{
    kit::Settings::set("des_key", "Vx7k2Q9m");
    kit::Settings::set("sign_salt", "s4Lt8Pq2");
    const std::string text = "api=get_clients_info&cid=105&tgid=7880001";
    // MD5(text + salt), then DES of text + "&sign=" + digest, as above.
    EXPECT_EQ(EncDec::md5(text + "s4Lt8Pq2"), "BAE4580D12C3603787DCA41E96AD305C");
    auto cipher = ServerController::jiami(text);
    ASSERT_TRUE(cipher);
    EXPECT_EQ(*cipher,
              "AK0yJEqgy6J4aelDA3l2XSxrz4yFZFWB0qjbBhsVX0bIrQKfa9DVbZzUGpLcgEGFYa%2BN98vLMghcLd6j%2B"
              "JW4bOWdNj5Fl5QAQaCa7M/96%2Bg=");
}

TEST_F(WithService, TextsOfAnyLengthAreEnciphered)
{
    TestService& decoder = service();  // the service's side of the cipher
    for (std::size_t len : {985u, 986u, 1016u, 1023u, 1024u, 5000u}) {
        std::string text(len, 'x');
        text[0] = '+';
        auto cipher = EncDec::encryptUseDES(text);
        ASSERT_TRUE(cipher) << len;
        EXPECT_EQ(cipher->find('+'), std::string::npos);
        EXPECT_EQ(decoder.decipher(*cipher), text) << len;
    }
    // A long search word still makes a complete request text.
    const std::string word(2000, 'w');
    auto signedCipher = ServerController::jiami(ServerController::paramText("gamelist", {{"word", word}}));
    ASSERT_TRUE(signedCipher);
    auto plain = decoder.decipher(*signedCipher);
    ASSERT_TRUE(plain);
    EXPECT_NE(plain->find("word=" + word + "&sign="), std::string::npos);
}

TEST(ParamText, KeysInByteOrderValuesEncodedAbsentAsNull)
{
    auto text = ServerController::paramText(
        "pay_order", {{"username", "138"}, {"amount", "10"}, {"plat_username", "a&b=c 中"},
                      {"token", std::nullopt}, {"cid", "9"}, {"tgid", "7880001"}});
    EXPECT_EQ(text,
              "amount=10&api=pay_order&cid=9&plat_username=a%26b%3Dc%20%E4%B8%AD&tgid=7880001"
              "&token=(null)&username=138");
    // Unreserved characters stay; everything else is escaped from its UTF-8 bytes.
    EXPECT_EQ(ServerController::paramText("x", {{"w", "Az09-._~+/?%"}}), "api=x&w=Az09-._~%2B%2F%3F%25");
    EXPECT_EQ(ServerController::paramText("x", {{"w", ""}}), "api=x&w=");
}

// ---- channel id ------------------------------------------------------------

class ChannelId : public FreshHome {
protected:
    void SetUp() override
    {
        FreshHome::SetUp();
        bundle_ = home_ + "/Bundle";
        fs::create_directories(bundle_);
        kit::Paths::setBundle(bundle_);
    }
    void marker(const std::string& rel)
    {
        fs::path p = fs::path(bundle_) / "_CodeSignature" / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p.string()) << "";
    }
    // The app watches its package: a change is seen once its run loop has
    // turned, as every event from outside is.
    static void loopTurns() { kit::RunLoop::main().runOnce(0); }
    static void signIn(int tgid)
    {
        auto u = std::make_shared<UserModel>();
        u->username = "13800000000";
        u->tgid = tgid;
        TempData::setuserdata(u);
    }
    std::string bundle_;
};

TEST_F(ChannelId, DefaultWithoutMarker)
{
    EXPECT_EQ(ServerController::gettgid(), "7880001");
    fs::create_directories(bundle_ + "/_CodeSignature");
    marker("CodeResources");
    EXPECT_EQ(ServerController::gettgid(), "7880001");
}

TEST_F(ChannelId, MarkerNameGivesPackagedId)
{
    marker("CodeResources");
    marker("cid_12345");
    EXPECT_EQ(ServerController::gettgid(), "12345");
}

TEST_F(ChannelId, LastMarkerInSortedOrderWinsWhateverTheListingOrder)
{
    marker("cid_300");
    marker("cid_200");
    marker("cid_250");
    EXPECT_EQ(ServerController::gettgid(), "300");
}

TEST_F(ChannelId, OnlyPathsBeginningWithMarkerCount)
{
    marker("sub/cid_999");  // relative path "sub/cid_999" does not begin with "cid_"
    EXPECT_EQ(ServerController::gettgid(), "7880001");
    marker("cid_42");
    loopTurns();
    EXPECT_EQ(ServerController::gettgid(), "42");
}

// The folder is not read for every request, yet a marker that changes while
// the app runs is seen by the requests after it: a marker renamed, one in a
// marker folder renamed, the folder gone and made again.
TEST_F(ChannelId, AMarkerChangedWhileRunningIsSeenByTheNextRequests)
{
    const fs::path folder = fs::path(bundle_) / "_CodeSignature";
    marker("cid_1");
    EXPECT_EQ(ServerController::gettgid(), "1");
    loopTurns();
    EXPECT_EQ(ServerController::gettgid(), "1");

    fs::rename(folder / "cid_1", folder / "cid_2");
    loopTurns();
    EXPECT_EQ(ServerController::gettgid(), "2");

    marker("cid_3/a");
    loopTurns();
    EXPECT_EQ(ServerController::gettgid(), "3/a");
    fs::rename(folder / "cid_3" / "a", folder / "cid_3" / "b");
    loopTurns();
    EXPECT_EQ(ServerController::gettgid(), "3/b");

    fs::remove_all(folder);
    loopTurns();
    EXPECT_EQ(ServerController::gettgid(), "7880001");
    marker("cid_4");
    loopTurns();
    EXPECT_EQ(ServerController::gettgid(), "4");
}

TEST_F(ChannelId, SignedInUserTgidOverridesUnlessZero)
{
    marker("cid_12345");
    signIn(3);
    EXPECT_EQ(ServerController::gettgid(), "3");
    signIn(0);
    EXPECT_EQ(ServerController::gettgid(), "12345");
    TempData::setuserdata(nullptr);
    EXPECT_EQ(ServerController::gettgid(), "12345");
}

}  // namespace
