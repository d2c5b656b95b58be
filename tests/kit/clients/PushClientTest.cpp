#include "kit/clients/PushClient.h"

#include <gtest/gtest.h>

#include <thread>

#include "kit/clients/StatisticsClient.h"
#include "kit/foundation/RunLoop.h"

using kit::PushClient;

namespace {

struct Recorder : kit::PushClientDelegate {
    std::vector<std::string> clientIds;
    struct Payload {
        std::string payload, taskId, msgId, appId;
        bool offLine;
    };
    std::vector<Payload> payloads;
    std::vector<std::pair<std::string, int>> sends;
    std::vector<std::thread::id> threads;

    void didRegisterClient(const std::string& id) override {
        clientIds.push_back(id);
        threads.push_back(std::this_thread::get_id());
    }
    void didReceivePayload(const std::string& p, const std::string& t, const std::string& m,
                           bool off, const std::string& a) override {
        payloads.push_back({p, t, m, a, off});
        threads.push_back(std::this_thread::get_id());
    }
    void didSendMessage(const std::string& id, int result) override { sends.emplace_back(id, result); }
};

class PushClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::RunLoop::main().reset();
        push().reset();
    }
    void TearDown() override {
        push().reset();
        kit::RunLoop::main().reset();
    }
    static PushClient& push() { return PushClient::shared(); }
    void start() { push().start("appid", "appkey", "secret", delegate); }

    std::shared_ptr<Recorder> delegate = std::make_shared<Recorder>();
};

TEST_F(PushClientTest, RecordsWhatTheAppAsks) {
    start();
    push().setBackgroundEnabled(true);
    push().setLocationEnabled(true, true);
    push().registerDeviceToken("a1b2c3");
    push().setBadge(3);
    push().resetBadge();
    push().sendFeedback(90001, "task-7", "msg-7");

    EXPECT_TRUE(push().started());
    EXPECT_EQ(push().appId(), "appid");
    EXPECT_EQ(push().appKey(), "appkey");
    EXPECT_TRUE(push().hasAppSecret("secret"));
    EXPECT_TRUE(push().backgroundEnabled());
    EXPECT_TRUE(push().locationEnabled());
    EXPECT_TRUE(push().locationUserVerify());
    EXPECT_EQ(push().deviceToken(), "a1b2c3");
    EXPECT_EQ(push().badge(), 0);
    EXPECT_EQ(push().badgeResets(), 1);
    ASSERT_EQ(push().feedbacks().size(), 1u);
    EXPECT_EQ(push().feedbacks()[0].actionId, 90001);
    EXPECT_EQ(push().feedbacks()[0].taskId, "task-7");
    EXPECT_EQ(push().feedbacks()[0].msgId, "msg-7");
}

TEST_F(PushClientTest, DeliveriesReachTheDelegateOnTheRunLoopInOrder) {
    start();
    push().deliverClientId("cid-1");
    push().deliverPayload(R"({"title":"t","msg":"m","add_time":1,"page_type":0})", "T1", "M1");
    push().deliverPayload("{not json");  // passed on as it came
    push().deliverSendResult("up-1", 0);
    EXPECT_TRUE(delegate->clientIds.empty());  // not synchronously
    EXPECT_EQ(push().clientId(), "");

    kit::RunLoop::main().drain();
    EXPECT_EQ(delegate->clientIds, std::vector<std::string>{"cid-1"});
    EXPECT_EQ(push().clientId(), "cid-1");
    ASSERT_EQ(delegate->payloads.size(), 2u);
    EXPECT_EQ(delegate->payloads[0].taskId, "T1");
    EXPECT_EQ(delegate->payloads[0].msgId, "M1");
    EXPECT_EQ(delegate->payloads[0].appId, "appid");
    EXPECT_EQ(delegate->payloads[1].payload, "{not json");
    // Made-up ids are present and distinct, so feedback can name the payload.
    EXPECT_FALSE(delegate->payloads[1].taskId.empty());
    EXPECT_NE(delegate->payloads[1].taskId, delegate->payloads[0].taskId);
    EXPECT_EQ(delegate->sends, (std::vector<std::pair<std::string, int>>{{"up-1", 0}}));
}

TEST_F(PushClientTest, DeliveryFromAnotherThreadArrivesOnTheMainThread) {
    start();
    std::thread([] { PushClient::shared().deliverPayload("{}"); }).join();
    kit::RunLoop::main().drain();
    ASSERT_EQ(delegate->threads.size(), 1u);
    EXPECT_EQ(delegate->threads[0], std::this_thread::get_id());
}

TEST_F(PushClientTest, NothingReachesAGoneOrMissingDelegate) {
    push().deliverClientId("early");  // not started yet
    kit::RunLoop::main().drain();
    EXPECT_EQ(push().clientId(), "");

    start();
    push().deliverPayload("{}");
    delegate.reset();  // the delegate went away before the delivery ran
    kit::RunLoop::main().drain();  // no crash, nothing to see
    SUCCEED();
}

TEST_F(PushClientTest, ResetDropsDeliveriesNotYetRun) {
    start();
    push().deliverClientId("stale");
    push().reset();
    start();
    kit::RunLoop::main().drain();
    EXPECT_TRUE(delegate->clientIds.empty());
    EXPECT_EQ(push().clientId(), "");
}

TEST(StatisticsClientTest, RecordsTheLogSwitchAsItStoodAtStart) {
    auto& stats = kit::StatisticsClient::shared();
    stats.reset();
    EXPECT_TRUE(stats.logEnabled());
    EXPECT_FALSE(stats.started());
    stats.setLogEnabled(false);
    stats.start("0123456789abcdef01234567", "7880001");
    ASSERT_EQ(stats.starts().size(), 1u);
    EXPECT_EQ(stats.starts()[0].appKey, "0123456789abcdef01234567");
    EXPECT_EQ(stats.starts()[0].channelId, "7880001");
    EXPECT_FALSE(stats.starts()[0].logEnabled);
    stats.reset();
    EXPECT_FALSE(stats.started());
}

}  // namespace
