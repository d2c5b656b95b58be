#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/foundation/RunLoop.h"

using namespace kit;

namespace {

// An I/O source that blocks for as long as the loop lets it, unless woken.
struct BlockingSource {
    std::mutex mutex;
    std::condition_variable cv;
    bool woken = false;
    int wakes = 0;
    std::atomic<bool> polling{false};

    void poll(double seconds) {
        std::unique_lock<std::mutex> lock(mutex);
        polling = true;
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
    poller = RunLoop::main().addPoller([&](double s, std::vector<pollfd>&) { source.poll(s); }, [&] { source.wake(); });
    bool ran = false;
    std::thread other([&] {
        while (!source.polling) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        RunLoop::main().post([&] { ran = true; });
    });
    RunLoop::main().runOnce(10.0);
    other.join();
    EXPECT_TRUE(ran);
    EXPECT_EQ(source.wakes, 1);  // the wait was cut short, not run out

    // Posts while the loop is not waiting wake nobody.
    RunLoop::main().post([] {});
    RunLoop::main().post([] {});
    EXPECT_EQ(source.wakes, 1);
    EXPECT_EQ(RunLoop::main().pendingTasks(), 2u);
    EXPECT_TRUE(RunLoop::main().runOnce(0));
    EXPECT_EQ(RunLoop::main().pendingTasks(), 0u);
}

// A source's descriptor ends the wait: the loop sleeps in poll() on it (a
// window's display connection, the web engine's sockets), and a task
// posted from another thread wakes the loop as well, with no I/O poller.
TEST_F(RealLoop, ASourcesDescriptorOrAPostEndsTheWait) {
    struct Pipe : RunLoop::EventSource {
        int fds[2] = {-1, -1};
        int dispatched = 0;
        std::string read;
        Pipe() { EXPECT_EQ(pipe(fds), 0); }
        ~Pipe() override {
            close(fds[0]);
            close(fds[1]);
        }
        double prepare(std::vector<pollfd>& watch) override {
            watch.push_back({fds[0], POLLIN, 0});
            return -1;
        }
        bool dispatch(const pollfd* ready, std::size_t count) override {
            EXPECT_EQ(count, 1u);
            if (!(ready[0].revents & POLLIN)) return false;
            char c[16];
            const ssize_t n = ::read(fds[0], c, sizeof c);
            if (n > 0) read.append(c, static_cast<std::size_t>(n));
            ++dispatched;
            return true;
        }
    };
    auto pipeSource = std::make_shared<Pipe>();
    const auto id = RunLoop::main().addSource(pipeSource);

    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(::write(pipeSource->fds[1], "x", 1), 1);
    });
    EXPECT_TRUE(RunLoop::main().runOnce(-1));  // no limit: only the pipe can end it
    writer.join();
    EXPECT_EQ(pipeSource->read, "x");
    EXPECT_EQ(pipeSource->dispatched, 1);

    bool ran = false;
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        RunLoop::main().post([&] { ran = true; });
    });
    EXPECT_TRUE(RunLoop::main().runOnce(-1));
    poster.join();
    EXPECT_TRUE(ran);
    EXPECT_EQ(pipeSource->dispatched, 1);  // its descriptor was not ready

    // Removed, it is asked no more.
    RunLoop::main().removeSource(id);
    EXPECT_FALSE(RunLoop::main().runOnce(0));
    EXPECT_EQ(pipeSource->dispatched, 1);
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
    EXPECT_TRUE(RunLoop::main().runUntilIdle(10, [&] { return decoding.load(); }));
    worker.join();
    EXPECT_EQ(ran, (std::vector<std::string>{"decoded", "follow-up"}));  // the carousel was not waited for

    // With nothing under way it returns at once; a busy source that never
    // ends gives up at the limit.
    EXPECT_TRUE(RunLoop::main().runUntilIdle(10, nullptr));
    EXPECT_FALSE(RunLoop::main().runUntilIdle(0.05, [] { return true; }));
}

// What a window does before the loop sleeps: an observer runs on every turn
// after the ready tasks and before the wait; what it posts ends that wait at
// once (no limit, nothing else to end it); removed, it runs no more.
TEST_F(RealLoop, ObserversRunAfterTheReadyWorkAndBeforeTheWait) {
    std::vector<std::string> order;
    bool posted = false;
    const auto id = RunLoop::main().addBeforeWaiting([&] {
        order.push_back("observer");
        if (!posted) {
            posted = true;
            RunLoop::main().post([&] { order.push_back("its task"); });
        }
    });
    RunLoop::main().post([&] { order.push_back("task"); });
    EXPECT_TRUE(RunLoop::main().runOnce(-1));  // only its post can end the wait
    EXPECT_EQ(order, (std::vector<std::string>{"task", "observer", "its task"}));

    RunLoop::main().removeBeforeWaiting(id);
    order.clear();
    RunLoop::main().post([&] { order.push_back("task"); });
    RunLoop::main().runOnce(0);
    EXPECT_EQ(order, (std::vector<std::string>{"task"}));
}
