#include "kit/net/HttpClient.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "kit/foundation/Log.h"
#include "kit/foundation/RunLoop.h"
#include "kit/net/Loopback.h"

using kit::HttpClient;
using kit::HttpOutcome;
using kit::HttpRequest;
using kit::HttpResult;
using nettest::HttpServer;
using nettest::pumpUntil;
using nettest::RawServer;

namespace {

struct Seen {
    std::mutex mutex;
    std::string method, body, contentType;
    httplib::Headers headers;
    int hits = 0;
};

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::RunLoop::main().reset();
        server.server.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> lock(seen.mutex);
                seen.method = req.method;
                seen.body = req.body;
                seen.contentType = req.get_header_value("Content-Type");
                seen.headers = req.headers;
                ++seen.hits;
            }
            res.set_content("echo:" + req.body, "text/plain");
        });
        server.server.Post("/fail", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content(R"({"state":"error"})", "application/json");
        });
        server.server.Post("/slow", [this](const httplib::Request&, httplib::Response& res) {
            server.hold();
            res.set_content("late", "text/plain");
        });
        server.server.Post("/moved", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(server.url("/echo"));
        });
        // 64 KiB with its length announced.
        server.server.Post("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(64 << 10, '{'), "application/json");
        });
        // A body that never ends, with no length announced: held in memory,
        // it would grow until the time-out.
        server.server.Post("/endless", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/json", [](std::size_t, httplib::DataSink& sink) {
                static const std::string chunk(16 << 10, '{');
                return sink.write(chunk.data(), chunk.size());
            });
        });
        server.start();
    }

    void TearDown() override {
        HttpClient::shared().cancelAll();
        kit::RunLoop::main().reset();
    }

    HttpRequest request(const std::string& path, double timeout = 5) {
        HttpRequest r;
        r.url = server.url(path);
        r.body = "data=abc%252B";
        r.timeout = timeout;
        return r;
    }

    // Asynchronous exchange pumped to its end.
    HttpResult postAndWait(const HttpRequest& r) {
        std::optional<HttpResult> got;
        HttpClient::shared().post(r, [&](const HttpResult& res) { got = res; });
        EXPECT_TRUE(pumpUntil([&] { return got.has_value(); }, 10));
        return got.value_or(HttpResult{});
    }

    Seen seen;
    HttpServer server;
};

TEST_F(HttpClientTest, AsyncPostCompletesOnTheRunLoopWithOnlyTheContentTypeAdded) {
    // Over 1 KiB and with a NUL byte: no "Expect: 100-continue", bytes intact.
    std::string body = "data=" + std::string(3000, 'x');
    body[10] = '\0';
    HttpRequest r = request("/echo");
    r.body = body;

    std::optional<HttpResult> got;
    std::thread::id ranOn;
    auto handle = HttpClient::shared().post(r, [&](const HttpResult& res) {
        got = res;
        ranOn = std::this_thread::get_id();
    });
    EXPECT_TRUE(handle.pending());
    // The call returns at once; the exchange moves only while the loop turns.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got.has_value());
    {
        std::lock_guard<std::mutex> lock(seen.mutex);
        EXPECT_EQ(seen.hits, 0);
    }

    ASSERT_TRUE(pumpUntil([&] { return got.has_value(); }));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_FALSE(handle.pending());
    EXPECT_EQ(got->outcome, HttpOutcome::Answered);
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body, "echo:" + body);
    EXPECT_EQ(HttpClient::shared().inFlight(), 0u);

    std::lock_guard<std::mutex> lock(seen.mutex);
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.body, body);
    EXPECT_EQ(seen.contentType, "application/x-www-form-urlencoded");
    for (const char* absent : {"Expect", "Accept", "User-Agent", "Cookie", "Accept-Encoding"})
        EXPECT_EQ(seen.headers.count(absent), 0u) << absent;
}

TEST_F(HttpClientTest, SyncPostAnswersWithTheSameBytes) {
    HttpRequest r = request("/echo");
    r.contentType = "text/plain; charset=utf-8";
    HttpResult res = HttpClient::shared().postSync(r);
    EXPECT_EQ(res.outcome, HttpOutcome::Answered);
    EXPECT_EQ(res.status, 200);
    EXPECT_EQ(res.body, "echo:data=abc%252B");
    std::lock_guard<std::mutex> lock(seen.mutex);
    EXPECT_EQ(seen.contentType, "text/plain; charset=utf-8");
}

TEST_F(HttpClientTest, SyncPostGivesUpAtItsTimeOut) {
    const double start = nettest::seconds();
    HttpResult res = HttpClient::shared().postSync(request("/slow", 0.3));
    const double took = nettest::seconds() - start;
    EXPECT_EQ(res.outcome, HttpOutcome::TimedOut);
    EXPECT_FALSE(res.answered());
    EXPECT_EQ(res.status, 0);
    EXPECT_TRUE(res.body.empty());
    EXPECT_GE(took, 0.25);
    EXPECT_LT(took, 3.0);
}

TEST_F(HttpClientTest, AsyncPostTimesOutOnTheRunLoop) {
    const double start = nettest::seconds();
    HttpResult res = postAndWait(request("/slow", 0.3));
    EXPECT_EQ(res.outcome, HttpOutcome::TimedOut);
    EXPECT_LT(nettest::seconds() - start, 3.0);
}

// A status other than 200 is an answer; a connection that ends without a
// complete answer is not, and neither is one that was never made.
TEST_F(HttpClientTest, ErrorStatusAndLostConnectionsAreToldApart) {
    RawServer dropsAtOnce("");
    RawServer cutsOffBody("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"state\"");
    RawServer garbage("this is not HTTP\r\n\r\n");
    const std::string refused =
        "http://127.0.0.1:" + std::to_string(nettest::closedPort()) + "/x";

    struct Case {
        std::string name, url;
        HttpOutcome outcome;
        long status;
        std::string body;
    } cases[] = {
        {"500", server.url("/fail"), HttpOutcome::Answered, 500, R"({"state":"error"})"},
        {"redirect not followed", server.url("/moved"), HttpOutcome::Answered, 302, ""},
        {"dropped before answering", dropsAtOnce.url("/x"), HttpOutcome::NoAnswer, 0, ""},
        {"dropped mid-body", cutsOffBody.url("/x"), HttpOutcome::NoAnswer, 0, ""},
        {"not HTTP", garbage.url("/x"), HttpOutcome::NoAnswer, 0, ""},
        {"refused", refused, HttpOutcome::NoAnswer, 0, ""},
        {"not http(s)", "file:///etc/hostname", HttpOutcome::NoAnswer, 0, ""},
    };
    for (const Case& c : cases) {
        for (bool async : {true, false}) {
            SCOPED_TRACE(c.name + (async ? " (async)" : " (sync)"));
            HttpRequest r = request("/");
            r.url = c.url;
            HttpResult res = async ? postAndWait(r) : HttpClient::shared().postSync(r);
            EXPECT_EQ(res.outcome, c.outcome);
            EXPECT_EQ(res.status, c.status);
            if (c.outcome == HttpOutcome::Answered) {
                EXPECT_EQ(res.body, c.body);
            } else {
                EXPECT_TRUE(res.body.empty());
                EXPECT_FALSE(res.error.empty());
            }
        }
    }
    // A dropped request is not sent again on its own.
    EXPECT_EQ(dropsAtOnce.accepted(), 2);
}

TEST_F(HttpClientTest, BodiesOverTheCapEndTheExchangeWithTheStatusAndNoBody) {
    struct Case {
        const char* path;
        std::size_t cap;
        HttpOutcome outcome;
    } cases[] = {
        {"/big", 64 << 10, HttpOutcome::Answered},        // exactly at the cap
        {"/big", (64 << 10) - 1, HttpOutcome::TooLarge},  // announced length over it
        {"/endless", 256 << 10, HttpOutcome::TooLarge},   // grows past it
    };
    for (const Case& c : cases) {
        for (bool async : {true, false}) {
            SCOPED_TRACE(std::string(c.path) + " cap " + std::to_string(c.cap) + (async ? " (async)" : " (sync)"));
            HttpRequest r = request(c.path, 10);
            r.maxBodyBytes = c.cap;
            const double start = nettest::seconds();
            HttpResult res = async ? postAndWait(r) : HttpClient::shared().postSync(r);
            EXPECT_EQ(res.outcome, c.outcome);
            EXPECT_EQ(res.status, 200);
            EXPECT_LT(nettest::seconds() - start, 5.0);  // not held until the time-out
            if (c.outcome == HttpOutcome::TooLarge) {
                EXPECT_TRUE(res.body.empty());
                EXPECT_FALSE(res.answered());
                EXPECT_NE(res.error.find(std::to_string(c.cap)), std::string::npos) << res.error;
            } else {
                EXPECT_EQ(res.body.size(), c.cap);
            }
        }
    }
}

TEST_F(HttpClientTest, AnExceptionFromACompletionStopsThere) {
    kit::Log::setEcho(false);
    kit::Log::clearRecent();
    bool second = false;
    HttpClient::shared().post(request("/echo"), [](const HttpResult&) { throw std::bad_alloc(); });
    HttpClient::shared().post(request("/echo"), [](const HttpResult&) { throw 42; });
    HttpClient::shared().post(request("/echo"), [&](const HttpResult&) { second = true; });
    EXPECT_TRUE(pumpUntil([&] { return second && HttpClient::shared().inFlight() == 0; }));
    nettest::pumpFor(0.05);
    EXPECT_TRUE(kit::Log::contains("HTTP completion failed"));
}

TEST_F(HttpClientTest, ConcurrentRequestsFinishIndependently) {
    std::vector<std::string> order;
    HttpClient::shared().post(request("/slow", 0.5), [&](const HttpResult& r) {
        order.push_back(r.outcome == HttpOutcome::TimedOut ? "slow timed out" : "slow answered");
    });
    HttpClient::shared().post(request("/echo"), [&](const HttpResult& r) {
        order.push_back(r.body);
    });
    HttpClient::shared().post(request("/fail"), nullptr);  // no callback is fine
    EXPECT_EQ(HttpClient::shared().inFlight(), 3u);
    ASSERT_TRUE(pumpUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"echo:data=abc%252B", "slow timed out"}));
    EXPECT_TRUE(pumpUntil([&] { return HttpClient::shared().inFlight() == 0; }));
}

TEST_F(HttpClientTest, CancelledRequestNeverCallsBackAndReleasesItsCapture) {
    auto owner = std::make_shared<int>(7);
    std::weak_ptr<int> watch = owner;
    bool called = false;
    auto handle = HttpClient::shared().post(request("/slow", 0.3),
                                            [&called, owner](const HttpResult&) { called = true; });
    owner.reset();
    EXPECT_FALSE(watch.expired());  // the pending completion keeps it
    handle.cancel();
    EXPECT_FALSE(handle.pending());
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(HttpClient::shared().inFlight(), 0u);
    nettest::pumpFor(0.5);
    EXPECT_FALSE(called);
    handle.cancel();  // twice is harmless
}

TEST_F(HttpClientTest, RunLoopSleepsAgainOnceIdle) {
    // With nothing in flight the client takes its poller off the loop, so an
    // idle loop waits instead of spinning.
    postAndWait(request("/echo"));
    nettest::pumpFor(0.05);
    const double start = nettest::seconds();
    kit::RunLoop::main().runOnce(0.04);
    EXPECT_GE(nettest::seconds() - start, 0.03);
}

TEST_F(HttpClientTest, AGetOverItsOwnCapEndsAsTooLarge) {
    server.server.Get("/bytes", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(std::string(std::stoul(req.get_param_value("n")), 'x'), "application/octet-stream");
    });
    auto get = [&](std::size_t n, std::size_t cap) {
        std::optional<HttpResult> got;
        HttpClient::shared().get(server.url("/bytes?n=" + std::to_string(n)), 5, cap,
                                 [&](const HttpResult& res) { got = res; });
        EXPECT_TRUE(pumpUntil([&] { return got.has_value(); }, 10));
        return got.value_or(HttpResult{});
    };
    EXPECT_EQ(get(1000, 1000).body.size(), 1000u);
    EXPECT_EQ(get(1001, 1000).outcome, HttpOutcome::TooLarge);
    EXPECT_EQ(get(300000, 0).body.size(), 300000u) << "0: the client's own limit";
}

}  // namespace
