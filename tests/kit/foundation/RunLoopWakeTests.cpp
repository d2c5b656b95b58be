#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/foundation/RunLoop.h"

using namespace kit;
using Steady = std::chrono::steady_clock;

namespace {

// An I/O source that blocks for as long as the loop lets it, unless woken.
struct BlockingSource {
    std::mutex mutex;
    std::condition_variable cv;
    bool woken = false;
    int wakes = 0;

    void poll(double seconds) {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return woken; });
        woken = false;
    }
    void wake() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            woken = true;
            ++wakes;
        }
        cv.notify_one();
    }
};

struct RealLoop : ::testing::Test {
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setClock(nullptr);  // the real clock
    }
    void TearDown() override {
        if (poller) RunLoop::main().removePoller(poller);
        RunLoop::main().reset();
    }
    RunLoop::PollerId poller = 0;
};

}  // namespace

// A picture decoded on another thread posts its result: the turn waiting
// for I/O ends then, not when its wait runs out.
TEST_F(RealLoop, ATaskPostedFromAnotherThreadEndsTheWaitForIO) {
    BlockingSource source;
    poller = RunLoop::main().addPoller([&](double s) { source.poll(s); }, [&] { source.wake(); });
    bool ran = false;
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        RunLoop::main().post([&] { ran = true; });
    });
    const auto start = Steady::now();
    RunLoop::main().runOnce(10.0);
    const double waited = std::chrono::duration<double>(Steady::now() - start).count();
    other.join();
    EXPECT_TRUE(ran);
    EXPECT_LT(waited, 5.0);
    EXPECT_EQ(source.wakes, 1);

    // Posts while the loop is not waiting wake nobody.
    RunLoop::main().post([] {});
    RunLoop::main().post([] {});
    EXPECT_EQ(source.wakes, 1);
    EXPECT_EQ(RunLoop::main().pendingTasks(), 2u);
    EXPECT_TRUE(RunLoop::main().runOnce(0));
    EXPECT_EQ(RunLoop::main().pendingTasks(), 0u);
}

// Start-up's shot: drawn once the answers and their follow-ups have run,
// without waiting for a timer set for later (a carousel's next page).
TEST_F(RealLoop, RunUntilIdleEndsWhenNothingIsUnderWayOrDue) {
    std::atomic<bool> decoding{true};
    std::vector<std::string> ran;
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        RunLoop::main().post([&] {
            ran.push_back("decoded");
            RunLoop::main().defer([&] { ran.push_back("follow-up"); });
        });
        decoding = false;
    });
    RunLoop::main().schedule(5.0, [&] { ran.push_back("carousel"); });
    const auto start = Steady::now();
    EXPECT_TRUE(RunLoop::main().runUntilIdle(10, [&] { return decoding.load(); }));
    worker.join();
    EXPECT_LT(std::chrono::duration<double>(Steady::now() - start).count(), 4.0);
    EXPECT_EQ(ran, (std::vector<std::string>{"decoded", "follow-up"}));

    // With nothing under way it returns at once; a busy source that never
    // ends gives up at the limit.
    EXPECT_TRUE(RunLoop::main().runUntilIdle(10, nullptr));
    EXPECT_FALSE(RunLoop::main().runUntilIdle(0.05, [] { return true; }));
}
