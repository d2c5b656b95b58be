#include "kit/clients/PushClient.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "kit/clients/StatisticsClient.h"
#include "kit/foundation/LocalFiles.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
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

// The app stores a message once by its id: an id made up for a payload
// delivered without one is never that of a payload another process had
// (here one forked from this, at the same count).
TEST_F(PushClientTest, MadeUpIdsAreNoOtherProcesssIds) {
    start();
    int ids[2];
    ASSERT_EQ(::pipe(ids), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        push().deliverPayload("{}");
        kit::RunLoop::main().drain();
        const std::string id = delegate->payloads.empty() ? "" : delegate->payloads[0].msgId;
        const bool sent = ::write(ids[1], id.data(), id.size()) == static_cast<ssize_t>(id.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(ids[1]);
    char buf[128];
    const ssize_t n = ::read(ids[0], buf, sizeof buf);
    ::close(ids[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_GT(n, 0);
    push().deliverPayload("{}");
    kit::RunLoop::main().drain();
    ASSERT_EQ(delegate->payloads.size(), 1u);
    EXPECT_NE(delegate->payloads[0].msgId, std::string(buf, static_cast<std::size_t>(n)));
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

// ---- the service's side: held until acknowledged ----------------------------------

// The app killed on a payload's arrival, before it could store it.
struct KilledOnArrival : kit::PushClientDelegate {
    void didReceivePayload(const std::string&, const std::string&, const std::string&, bool,
                           const std::string&) override {
        ::raise(SIGKILL);
    }
};

class HeldMessages : public PushClientTest {
protected:
    void SetUp() override {
        PushClientTest::SetUp();
        home = kit::Paths::makeTempHome("vexo-push");
        file = home + "/Push/held.json";
        kit::Log::setEcho(false);
    }
    void TearDown() override {
        PushClientTest::TearDown();
        std::filesystem::remove_all(home);
    }
    // A new process of the app: the client holds what the file holds, is
    // started, and the deliveries run.
    std::shared_ptr<Recorder> nextStart() {
        push().reset();
        push().holdIn(file);
        auto recorder = std::make_shared<Recorder>();
        push().start("appid", "appkey", "secret", recorder);
        kit::RunLoop::main().drain();
        return recorder;
    }
    static std::vector<std::string> ids(const Recorder& r) {
        std::vector<std::string> out;
        for (const auto& p : r.payloads) out.push_back(p.taskId + "/" + p.msgId);
        return out;
    }
    std::string home, file;
};

// A process killed between a message's arrival and its storage: the next
// start receives every message it did not acknowledge, as held while it
// was away; what it acknowledges does not come again.
TEST_F(HeldMessages, WhatWasNotAcknowledgedComesAgainAtTheNextStart) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        push().holdIn(file);
        push().send(R"({"title":"a","msg":"1"})", "T1", "M1");
        push().send(R"({"title":"b","msg":"2"})", "T2", "M2");
        const auto killed = std::make_shared<KilledOnArrival>();
        push().start("appid", "appkey", "secret", killed);
        kit::RunLoop::main().drain();
        ::_exit(0);  // not reached: killed on the first arrival
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    auto second = nextStart();
    EXPECT_EQ(ids(*second), (std::vector<std::string>{"T1/M1", "T2/M2"}));
    ASSERT_EQ(second->payloads.size(), 2u);
    EXPECT_EQ(second->payloads[0].payload, R"({"title":"a","msg":"1"})");
    EXPECT_TRUE(second->payloads[0].offLine);
    push().sendFeedback(90001, "T1", "M1");  // the first stored, then killed again
    EXPECT_EQ(push().held(), 1u);

    auto third = nextStart();
    EXPECT_EQ(ids(*third), (std::vector<std::string>{"T2/M2"}));
    push().sendFeedback(90001, "T2", "M1");  // names no held message
    push().sendFeedback(90001, "T2", "M2");
    EXPECT_EQ(push().held(), 0u);

    EXPECT_TRUE(nextStart()->payloads.empty());
}

// A message is on the disk before anything is delivered, comes once the
// client is started (at once when it already is), and is taken once.
TEST_F(HeldMessages, HeldOnTheDiskFirstDeliveredOnceStartedTakenOnce) {
    push().holdIn(file);
    push().send("one", "T1", "M1");
    push().send("one again", "T1", "M1");
    kit::RunLoop::main().drain();
    EXPECT_EQ(push().held(), 1u);
    EXPECT_NE(kit::LocalFiles::readFile(file, 4096).bytes.find("\"M1\""), std::string::npos);
    start();
    EXPECT_TRUE(delegate->payloads.empty()) << "not synchronously";
    kit::RunLoop::main().drain();
    push().send("two", "T2", "M2");
    kit::RunLoop::main().drain();
    ASSERT_EQ(delegate->payloads.size(), 2u);
    EXPECT_EQ(delegate->payloads[0].payload, "one");
    EXPECT_FALSE(delegate->payloads[0].offLine);
    EXPECT_EQ(delegate->payloads[1].payload, "two");
    EXPECT_FALSE(delegate->payloads[1].offLine);
    EXPECT_EQ(push().held(), 2u);
}

// A message the app never acknowledges (one it cannot store) comes at a
// bounded number of starts, then is given up.
TEST_F(HeldMessages, AMessageNeverAcknowledgedIsGivenUpInTheEnd) {
    push().holdIn(file);
    push().send("not storable", "T1", "M1");
    int deliveries = 0;
    for (int n = 0; n < PushClient::kMaxStarts + 2; ++n) deliveries += static_cast<int>(nextStart()->payloads.size());
    EXPECT_EQ(deliveries, PushClient::kMaxStarts);
    EXPECT_EQ(push().held(), 0u);
    EXPECT_TRUE(kit::Log::contains("push service: message M1 given up, not acknowledged after 10 starts"));
}

// The file is outside input: one that cannot be read is set aside, items
// that are not messages are passed over.
TEST_F(HeldMessages, ABrokenFileIsSetAsideAndStrangeItemsPassedOver) {
    std::filesystem::create_directories(home + "/Push");
    std::ofstream(file) << "[{\"payload\":";
    EXPECT_TRUE(nextStart()->payloads.empty());
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(kit::Log::contains(file + ": is not readable JSON"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home + "/Push"), {}), 1) << "kept aside";

    std::ofstream(file) << R"([1, {"payload":"p"}, {"payload":"a","task":"T","msg":"M","starts":"x"},
        {"payload":"a","task":"T","msg":"M","starts":2}, {"payload":"b","task":"T","msg":"M","starts":0},
        {"payload":"c","task":"U","msg":"N","starts":99}])";
    EXPECT_EQ(ids(*nextStart()), (std::vector<std::string>{"T/M"}));
    EXPECT_EQ(push().held(), 1u);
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
