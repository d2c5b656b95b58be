#include <gtest/gtest.h>

#include <optional>

#include <nlohmann/json.hpp>

#include "kit/clients/AlipayClient.h"
#include "kit/clients/QQClient.h"
#include "kit/clients/WeChatClient.h"
#include "kit/foundation/RunLoop.h"

using kit::AlipayClient;
using nlohmann::json;

namespace {

class AlipayClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::RunLoop::main().reset();
        alipay().reset();
    }
    void TearDown() override {
        alipay().reset();
        kit::RunLoop::main().reset();
    }
    static AlipayClient& alipay() { return AlipayClient::shared(); }
};

// Whoever plays the real client hears of each payment as it becomes
// pending, and can answer it then (nothing needs to look now and then);
// a reset forgets who listens.
TEST_F(AlipayClientTest, APendingPaymentIsToldToWhoeverPlaysTheClient) {
    int told = 0;
    std::optional<json> got;
    alipay().setPendingHandler([&] {
        ++told;
        EXPECT_TRUE(alipay().hasPendingPayment());
        kit::RunLoop::main().post([] { AlipayClient::shared().deliverResult({{"resultStatus", "9000"}}); });
    });
    alipay().payOrder("order-1", "vexo", [&](const json& r) { got = r; });
    EXPECT_EQ(told, 1);
    kit::RunLoop::main().drain();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ((*got)["resultStatus"], "9000");
    EXPECT_FALSE(alipay().hasPendingPayment());

    alipay().reset();
    alipay().payOrder("order-2", "vexo", [](const json&) {});
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(alipay().hasPendingPayment());
}

TEST_F(AlipayClientTest, TestDeliversTheResultToThePendingPayment) {
    std::optional<json> got;
    EXPECT_FALSE(alipay().deliverResult({{"resultStatus", "9000"}}));  // nothing pending
    alipay().payOrder("partner=\"2088\"&sign=\"x\"", "vexo", [&](const json& r) { got = r; });
    ASSERT_EQ(alipay().orders().size(), 1u);
    EXPECT_EQ(alipay().orders()[0].orderString, "partner=\"2088\"&sign=\"x\"");
    EXPECT_EQ(alipay().orders()[0].scheme, "vexo");
    EXPECT_TRUE(alipay().hasPendingPayment());

    EXPECT_TRUE(alipay().deliverResult({{"resultStatus", "9000"}}));
    EXPECT_FALSE(got.has_value());  // arrives on the run loop
    kit::RunLoop::main().drain();
    EXPECT_EQ(got, json({{"resultStatus", "9000"}}));
    EXPECT_FALSE(alipay().hasPendingPayment());
    EXPECT_FALSE(alipay().deliverResult({{"resultStatus", "9000"}}));  // only once
}

TEST_F(AlipayClientTest, ALaterPaymentReplacesThePendingCallback) {
    int first = 0, second = 0;
    alipay().payOrder("one", "vexo", [&](const json&) { ++first; });
    alipay().payOrder("two", "vexo", [&](const json&) { ++second; });
    alipay().deliverResult({{"resultStatus", 6001}});
    kit::RunLoop::main().drain();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(alipay().orders().size(), 2u);
}

TEST_F(AlipayClientTest, ReturningUrlGoesToThePendingPaymentElseToTheFallback) {
    std::optional<json> paid, fallback;
    alipay().payOrder("o", "vexo", [&](const json& r) { paid = r; });
    alipay().processOrderWithPaymentResult("vexo://safepay/?resultStatus=9000",
                                           [&](const json& r) { fallback = r; });
    kit::RunLoop::main().drain();
    EXPECT_EQ(paid, json({{"resultStatus", "9000"}}));
    EXPECT_FALSE(fallback.has_value());

    alipay().processOrderWithPaymentResult("vexo://safepay/?resultStatus=6001",
                                           [&](const json& r) { fallback = r; });
    kit::RunLoop::main().drain();
    EXPECT_EQ(fallback, json({{"resultStatus", "6001"}}));
    EXPECT_EQ(alipay().processedUrls().size(), 2u);
}

TEST_F(AlipayClientTest, ResultIsReadFromTheUrlQuery) {
    struct Case {
        std::string url;
        json expected;
    } cases[] = {
        {"vexo://safepay/?resultStatus=9000&memo=ok%20done",
         {{"resultStatus", "9000"}, {"memo", "ok done"}}},
        {"vexo://safepay/?%7B%22resultStatus%22%3A9000%2C%22result%22%3A%22x%22%7D",
         {{"resultStatus", 9000}, {"result", "x"}}},
        {"vexo://safepay/", {{"resultStatus", "4000"}, {"memo", "unreadable payment result"}}},
        {"vexo://safepay/?%7Bbroken", {{"resultStatus", "4000"}, {"memo", "unreadable payment result"}}},
        {"vexo://safepay/?memo=x", {{"resultStatus", "4000"}, {"memo", "unreadable payment result"}}},
        {"vexo://safepay/?%5B1%2C2%5D", {{"resultStatus", "4000"}, {"memo", "unreadable payment result"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(AlipayClient::resultFromUrl(c.url), c.expected);
    }
}

// Another app's address may hold any bytes: what they decode to becomes
// UTF-8 before it is a JSON text, so the result can be written out (the log
// does) and read like any other.
TEST_F(AlipayClientTest, ResultOfAnyBytesIsUtf8) {
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    const json unread = {{"resultStatus", "4000"}, {"memo", "unreadable payment result"}};
    struct Case {
        std::string url;
        json expected;
    } cases[] = {
        {"vexo://safepay/?a=%FF", {{"a", r}, {"resultStatus", "4000"}, {"memo", "unreadable payment result"}}},
        {"vexo://safepay/?%FF=1", {{r, "1"}, {"resultStatus", "4000"}, {"memo", "unreadable payment result"}}},
        {"vexo://safepay/?resultStatus=9000&memo=%E4%BD", {{"resultStatus", "9000"}, {"memo", r}}},
        {"vexo://safepay/?resultStatus=9000&memo=\xFF\xFE", {{"resultStatus", "9000"}, {"memo", r + r}}},
        {"vexo://safepay/?resultStatus=%C0%AF", {{"resultStatus", r + r}}},
        {"vexo://safepay/?%7B%22resultStatus%22%3A%229000%22%2C%22memo%22%3A%22%ED%A0%80%22%7D",
         {{"resultStatus", "9000"}, {"memo", r + r + r}}},
        {"vexo://safepay/?%7B%22resultStatus%22%3A%22%FF%22%7D", {{"resultStatus", r}}},
        {"\xFF\xFF://safepay/?\xFF", unread},
        {"vexo://safepay/?%", unread},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const json result = AlipayClient::resultFromUrl(c.url);
        EXPECT_EQ(result, c.expected);
        EXPECT_NO_THROW(result.dump());
    }
}

TEST_F(AlipayClientTest, ResetDropsAResultNotYetDelivered) {
    bool called = false;
    alipay().payOrder("o", "vexo", [&](const json&) { called = true; });
    alipay().deliverResult({{"resultStatus", "9000"}});
    alipay().reset();
    kit::RunLoop::main().drain();
    EXPECT_FALSE(called);
    EXPECT_TRUE(alipay().orders().empty());
}

TEST(WeChatClientTest, SendsOnlyWhenRegisteredInstalledAndSupported) {
    auto& wx = kit::WeChatClient::shared();
    wx.reset();
    kit::WeChatWebPageMessage msg{"http://127.0.0.1/share", "title", std::nullopt, {1, 2, 3}};

    EXPECT_FALSE(wx.sendReq(msg, kit::WeChatScene::Session));  // not registered
    EXPECT_FALSE(wx.registerApp(""));
    EXPECT_TRUE(wx.registerApp("wx0123456789abcdef"));
    EXPECT_EQ(wx.appId(), "wx0123456789abcdef");

    wx.setInstalled(false);
    EXPECT_FALSE(wx.isInstalled());
    EXPECT_FALSE(wx.sendReq(msg, kit::WeChatScene::Session));
    wx.setInstalled(true);
    wx.setApiSupported(false);
    EXPECT_FALSE(wx.sendReq(msg, kit::WeChatScene::Session));
    EXPECT_TRUE(wx.sent().empty());

    wx.setApiSupported(true);
    EXPECT_TRUE(wx.sendReq(msg, kit::WeChatScene::Timeline));
    ASSERT_EQ(wx.sent().size(), 1u);
    EXPECT_EQ(wx.sent()[0].scene, kit::WeChatScene::Timeline);
    EXPECT_EQ(static_cast<int>(wx.sent()[0].scene), 1);
    EXPECT_EQ(wx.sent()[0].message.webpageUrl, "http://127.0.0.1/share");
    EXPECT_FALSE(wx.sent()[0].message.description.has_value());
    EXPECT_EQ(wx.sent()[0].message.thumbData, (std::vector<std::uint8_t>{1, 2, 3}));
    wx.reset();
}

TEST(WeChatClientTest, ResponseCodeArrivesOnTheRunLoop) {
    kit::RunLoop::main().reset();
    auto& wx = kit::WeChatClient::shared();
    wx.reset();
    std::vector<int> codes;
    wx.deliverResponse(0);  // no handler yet: dropped
    wx.setResponseHandler([&](int code) { codes.push_back(code); });
    wx.deliverResponse(-2);
    EXPECT_TRUE(codes.empty());
    kit::RunLoop::main().drain();
    EXPECT_EQ(codes, std::vector<int>{-2});
    wx.reset();
}

TEST(QQClientTest, SendResultCodes) {
    auto& qq = kit::QQClient::shared();
    qq.reset();
    kit::QQNewsMessage news{"http://127.0.0.1/s", "t", "d", "http://127.0.0.1/i.png"};

    EXPECT_EQ(qq.sendNews(news, kit::QQScene::Contact), kit::QQClient::kAppNotRegistered);
    qq.registerApp("1105123456");
    EXPECT_EQ(qq.sendNews(news, kit::QQScene::QZone), kit::QQClient::kSent);
    qq.setInstalled(false);
    EXPECT_EQ(qq.sendNews(news, kit::QQScene::Contact), kit::QQClient::kNotInstalled);
    qq.setInstalled(true);
    for (int code : {-1, 2, 3, 4, 5}) {
        qq.setSendResult(code);
        EXPECT_EQ(qq.sendNews(news, kit::QQScene::Contact), code);
    }
    ASSERT_EQ(qq.sent().size(), 8u);
    EXPECT_EQ(qq.sent()[1].scene, kit::QQScene::QZone);
    EXPECT_EQ(qq.sent()[1].result, 0);
    EXPECT_EQ(qq.sent()[1].message.previewImageUrl, "http://127.0.0.1/i.png");
    qq.reset();
    EXPECT_TRUE(qq.sent().empty());
    EXPECT_EQ(qq.appId(), "");
}

}  // namespace
