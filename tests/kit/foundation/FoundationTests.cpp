#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/foundation/Log.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Settings.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/Timer.h"
#include "kit/foundation/UserDefaults.h"
#include "SourceTree.h"  // VEXO_ASSETS_DIR

using namespace kit;

namespace {
struct ManualLoop : ::testing::Test {
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setClock(std::make_shared<ManualClock>());
    }
    void TearDown() override { RunLoop::main().reset(); }
};
}  // namespace

TEST_F(ManualLoop, RepeatingTimerFiresOncePerSecond) {
    int ticks = 0;
    auto t = Timer::scheduled(1.0, true, [&](Timer&) { ++ticks; });
    RunLoop::main().advance(59);
    EXPECT_EQ(ticks, 59);
    RunLoop::main().advance(0.5);
    EXPECT_EQ(ticks, 59);
    t->invalidate();
    RunLoop::main().advance(10);
    EXPECT_EQ(ticks, 59);
}

TEST_F(ManualLoop, TimerStopsWhenReleasedOrInvalidatedFromItsCallback) {
    int ticks = 0;
    {
        auto t = Timer::scheduled(1.0, true, [&](Timer&) { ++ticks; });
        RunLoop::main().advance(2);
    }
    RunLoop::main().advance(5);
    EXPECT_EQ(ticks, 2);

    int count = 0;
    auto t = Timer::scheduled(1.0, true, [&](Timer& self) {
        if (++count == 3) self.invalidate();
    });
    RunLoop::main().advance(10);
    EXPECT_EQ(count, 3);
    EXPECT_FALSE(t->isValid());
}

TEST_F(ManualLoop, OneShotTimerAndScheduledCallsRunInTimeOrder) {
    std::vector<std::string> order;
    RunLoop::main().schedule(2.0, [&] { order.push_back("b@" + std::to_string((int)RunLoop::main().now())); });
    RunLoop::main().schedule(1.0, [&] {
        order.push_back("a");
        // Scheduled from inside a timer: due within this advance, runs in order.
        RunLoop::main().schedule(0.5, [&] { order.push_back("a2"); });
    });
    auto once = Timer::scheduled(3.0, false, [&](Timer&) { order.push_back("c"); });
    double start = RunLoop::main().now();
    RunLoop::main().advance(1.9);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "a2"}));
    RunLoop::main().advance(5);
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[2], "b@" + std::to_string((int)(start + 2.0)));
    EXPECT_EQ(order[3], "c");
    EXPECT_FALSE(once->isValid());
    EXPECT_DOUBLE_EQ(RunLoop::main().now(), start + 6.9);
}

TEST_F(ManualLoop, PostedTasksRunOnNextTurnIncludingFromOtherThreads) {
    int n = 0;
    std::thread th([&] { RunLoop::main().post([&] { ++n; }); });
    th.join();
    RunLoop::main().defer([&] { ++n; });
    EXPECT_EQ(n, 0);
    RunLoop::main().drain();
    EXPECT_EQ(n, 2);
}

TEST_F(ManualLoop, FrameCallbacksRunOnceAFrameOnlyWhileSomethingMoves) {
    auto& loop = RunLoop::main();
    const double start = loop.now();
    std::vector<double> times;
    int other = 0;
    RunLoop::FrameId otherId = 0;
    loop.addFrameCallback([&](double now) {
        times.push_back(now - start);
        if (times.size() == 2) loop.removeFrameCallback(otherId);  // one frame drops another
        return times.size() < 4;
    });
    otherId = loop.addFrameCallback([&](double) { return ++other < 100; });
    EXPECT_TRUE(loop.wantsFrames());
    loop.advance(1.0);
    ASSERT_EQ(times.size(), 4u);
    for (std::size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR(times[i], (i + 1) * RunLoop::kFrameInterval, 1e-9);
    EXPECT_EQ(other, 1);  // the first frame only: the second frame dropped it before its turn
    // Nothing moves any more: no frame is asked for, the loop has nothing scheduled.
    EXPECT_FALSE(loop.wantsFrames());
    EXPECT_EQ(loop.pendingTimers(), 0u);
    // A frame that ran late does not push the later ones back: they keep
    // their beat.
    std::vector<double> beats;
    const double begun = loop.now();
    loop.addFrameCallback([&](double now) {
        beats.push_back(now - begun);
        if (beats.size() == 1) static_cast<ManualClock&>(loop.clock()).set(now + 0.005);  // 5 ms of work
        return beats.size() < 3;
    });
    loop.advance(0.1);
    ASSERT_EQ(beats.size(), 3u);
    EXPECT_NEAR(beats[1], 2 * RunLoop::kFrameInterval, 1e-9);
    EXPECT_NEAR(beats[2], 3 * RunLoop::kFrameInterval, 1e-9);
    // A callback added later starts the frames again.
    int again = 0;
    loop.addFrameCallback([&](double) { return ++again < 2; });
    loop.advance(1.0);
    EXPECT_EQ(again, 2);
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST(NotificationCenterTest, ObserversGetPostsUntilTheirTokenGoes) {
    NotificationCenter c;
    int a = 0, b = 0;
    std::string seen;
    auto ta = c.addObserver("PayResult", [&](const Notification& n) {
        ++a;
        seen = n.userInfo.value("result", "");
    });
    {
        auto tb = c.addObserver("PayResult", [&](const Notification&) { ++b; });
        c.post("PayResult", {{"result", "vexo://x"}});
        EXPECT_EQ(c.observerCount("PayResult"), 2u);
    }
    c.post("PayResult", {{"result", "vexo://y"}});
    c.post("Other");
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(seen, "vexo://y");
    EXPECT_EQ(c.observerCount("PayResult"), 1u);
}

TEST(NotificationCenterTest, HandlerRemovingAnotherObserverStopsIt) {
    NotificationCenter c;
    int second = 0;
    NotificationCenter::Token t2;
    auto t1 = c.addObserver("n", [&](const Notification&) { t2.reset(); });
    t2 = c.addObserver("n", [&](const Notification&) { ++second; });
    c.post("n");
    EXPECT_EQ(second, 0);
}

TEST(UserDefaultsTest, SurvivesSynchronizeAndReloadAndIgnoresABrokenFile) {
    const std::string home = Paths::makeTempHome("vexo-ud");
    auto& d = UserDefaults::standard();
    d.clear();
    d.setString("isFirstOpen", "NO");
    d.setObject("count", 3);
    EXPECT_TRUE(d.synchronize());
    d.reload();
    EXPECT_EQ(d.stringForKey("isFirstOpen").value_or(""), "NO");
    EXPECT_EQ(d.integerForKey("count"), 3);
    EXPECT_FALSE(d.stringForKey("missing").has_value());

    std::ofstream(Paths::preferences() + "/defaults.json") << "{not json";
    d.reload();
    EXPECT_FALSE(d.stringForKey("isFirstOpen").has_value());
    std::filesystem::remove_all(home);
}

TEST(SettingsTest, FileThenEnvironmentThenOverride) {
    const std::string home = Paths::makeTempHome("vexo-set");
    std::string bundle = home + "/Bundle";
    std::filesystem::create_directories(bundle);
    std::ofstream(bundle + "/settings.json") << R"({"service_url":"http://a/index.php/Vexo","n":5})";
    Paths::setBundle(bundle);
    Settings::reload();
    EXPECT_EQ(Settings::get("service_url"), "http://a/index.php/Vexo");
    EXPECT_EQ(Settings::get("n"), "5");
    EXPECT_EQ(Settings::get("absent", "dflt"), "dflt");
    setenv("VEXO_SERVICE_URL", "http://b/index.php/Vexo", 1);
    EXPECT_EQ(Settings::get("service_url"), "http://b/index.php/Vexo");
    Settings::set("service_url", "http://c");
    EXPECT_EQ(Settings::get("service_url"), "http://c");
    unsetenv("VEXO_SERVICE_URL");
    Paths::setBundle("");
    Settings::reload();
    std::filesystem::remove_all(home);
}

TEST(TextTest, PercentEncodingKeepsOnlyUnreserved) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"abc-._~09", "abc-._~09"},
        {"a&b=c", "a%26b%3Dc"},
        {"+/ ?", "%2B%2F%20%3F"},
        {"游戏", "%E6%B8%B8%E6%88%8F"},
        {"(null)", "%28null%29"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(percentEncode(c.in), c.out) << c.in;
        EXPECT_EQ(percentDecode(c.out), c.in);
    }
    EXPECT_EQ(percentEncode("a/b?c=d", "/?"), "a/b?c%3Dd");
    EXPECT_EQ(percentDecode("a+b%2", true), "a b%2");
}

TEST(TextTest, LeadingNumbersReadLikeTheirTextValue) {
    EXPECT_DOUBLE_EQ(leadingDouble("8.5"), 8.5);
    EXPECT_DOUBLE_EQ(leadingDouble("  12abc"), 12);
    EXPECT_DOUBLE_EQ(leadingDouble("abc"), 0);
    EXPECT_DOUBLE_EQ(leadingDouble(""), 0);
    EXPECT_DOUBLE_EQ(leadingDouble("nan"), 0);
    EXPECT_EQ(leadingInt("30.9"), 30);
    EXPECT_EQ(leadingInt("-3"), -3);
    EXPECT_EQ(utf8Length("游戏ab"), 4u);
}

// Text that is not UTF-8: each maximal part that cannot begin or continue a
// character becomes one U+FFFD, and the JSON writer takes the result.
TEST(TextTest, TextThatIsNotUtf8IsRepaired) {
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    struct Case {
        const char* what;
        std::string in, out;
    } cases[] = {
        {"ASCII", "vexo://safepay/?a=1", "vexo://safepay/?a=1"},
        {"CJK and emoji", "游戏 \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF", "游戏 \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF"},
        {"a NUL is a character", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"a byte that begins nothing", "a\xFF" "b", "a" + r + "b"},
        {"a stray continuation", "\x80\x80", r + r},
        {"a cut character", "\xE4\xBD", r},
        {"a cut character before more", "\xE4\xBDx\xF0\x9F\x98", r + "x" + r},
        {"an overlong form", "\xC0\xAF \xE0\x80\xAF", r + r + " " + r + r + r},
        {"a surrogate", "\xED\xA0\x80", r + r + r},
        {"past U+10FFFF", "\xF4\x90\x80\x80 \xF5\x80", r + r + r + r + " " + r + r},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(validUtf8(c.in), c.out);
        EXPECT_EQ(isValidUtf8(c.in), c.in == c.out);
        EXPECT_TRUE(isValidUtf8(c.out));
        EXPECT_NO_THROW(nlohmann::json(validUtf8(c.in)).dump());
        // Any text goes out as JSON, repaired as it is written.
        EXPECT_EQ(jsonText(nlohmann::json::object({{"k", c.in}})), nlohmann::json::object({{"k", c.out}}).dump());
    }
}

// json::dump throws on a text that is not UTF-8, and texts from outside can
// be anything: every JSON text the app and its tools write passes a handler
// that repairs (jsonText does). A dump without one is a crash waiting for
// the first odd byte.
TEST(TextTest, EveryJsonWriterOfTheSourcesRepairsText) {
    const std::filesystem::path root = std::filesystem::path(VEXO_ASSETS_DIR).parent_path();
    std::vector<std::string> bare;
    for (const char* dir : {"src", "tools"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / dir)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            std::ifstream in(entry.path());
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (std::size_t at = text.find(".dump("); at != std::string::npos; at = text.find(".dump(", at + 1)) {
                // The call's arguments, to its closing parenthesis.
                std::size_t end = at + 6;
                for (int open = 1; end < text.size() && open > 0; ++end)
                    open += text[end] == '(' ? 1 : text[end] == ')' ? -1 : 0;
                if (text.substr(at, end - at).find("error_handler_t::replace") == std::string::npos)
                    bare.push_back(std::filesystem::relative(entry.path(), root).string() + ": " +
                                   text.substr(at, end - at));
            }
        }
    }
    EXPECT_TRUE(bare.empty()) << "use kit::jsonText: " << ::testing::PrintToString(bare);
}

TEST(TextTest, UrlParts) {
    auto u = URL::parse("vexo://pay?status=1#f");
    EXPECT_EQ(u.scheme, "vexo");
    EXPECT_EQ(u.host, "pay");
    EXPECT_EQ(u.query, "status=1");
    auto h = URL::parse("http://127.0.0.1:8080/index.php/Vexo");
    EXPECT_EQ(h.host, "127.0.0.1");
    EXPECT_EQ(h.port, 8080);
    EXPECT_EQ(h.path, "/index.php/Vexo");
}

TEST(LogTest, SecretsAreMasked) {
    EXPECT_EQ(maskSecrets("api=login_by_auth&auth=abc&tgid=1&token=t&username=138"),
              "api=login_by_auth&auth=***&tgid=1&token=***&username=138");
    EXPECT_EQ(maskSecrets("code=1234&sign=ABCD"), "code=***&sign=***");
    EXPECT_EQ(maskSecrets("repassword=a&renewpwd=b&x=c"), "repassword=***&renewpwd=***&x=c");
}

TEST(PathsTest, ImageNamesResolveWithOrWithoutExtension) {
    std::string home = Paths::makeTempHome("vexo-img");
    std::filesystem::create_directories(home + "/Bundle/images");
    std::ofstream(home + "/Bundle/images/qv_back@2x.png") << "x";
    std::ofstream(home + "/Bundle/images/plain.png") << "x";
    Paths::setBundle(home + "/Bundle");
    EXPECT_EQ(Paths::imagePath("qv_back"), home + "/Bundle/images/qv_back@2x.png");
    EXPECT_EQ(Paths::imagePath("qv_back.png"), home + "/Bundle/images/qv_back@2x.png");
    EXPECT_EQ(Paths::imagePath("plain"), home + "/Bundle/images/plain.png");
    EXPECT_EQ(Paths::imagePath("missing"), "");
    EXPECT_EQ(Paths::imagePath("../images/qv_back"), "");
    Paths::setBundle("");
    std::filesystem::remove_all(home);
}

TEST_F(ManualLoop, ReleasingATaskThatCancelsAnotherTimerIsSafe) {
    // A scheduled task owns a timer; dropping the task (by reset or cancel)
    // invalidates that timer, which cancels its own entry in the loop.
    for (int round = 0; round < 2; ++round) {
        auto inner = Timer::scheduled(5.0, false, [](Timer&) {});
        auto other = RunLoop::main().schedule(1.0, [] {});
        auto id = RunLoop::main().schedule(3.0, [inner] {});
        inner.reset();
        if (round == 0) {
            RunLoop::main().cancel(id);
            EXPECT_TRUE(RunLoop::main().isScheduled(other));
            EXPECT_EQ(RunLoop::main().pendingTimers(), 1u);
        } else {
            RunLoop::main().post([t = Timer::scheduled(1.0, true, [](Timer&) {})] {});
            RunLoop::main().reset();
            EXPECT_EQ(RunLoop::main().pendingTimers(), 0u);
        }
        RunLoop::main().reset();
    }
}
