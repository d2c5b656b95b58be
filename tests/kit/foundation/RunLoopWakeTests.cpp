#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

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
