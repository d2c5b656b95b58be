#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "kit/foundation/Clock.h"

namespace kit {

// The main run loop. Everything of the app runs on the thread that calls
// run()/runOnce()/advance(). Other threads may only call post().
//
// Scheduled calls ("timers") fire in time order; calls posted with post()
// or defer() run on the next turn.
class RunLoop {
public:
    using Task = std::function<void()>;
    using TimerId = std::uint64_t;

    // The process-wide main loop.
    static RunLoop& main();

    // Replace the clock (tests install a ManualClock). Pending timers keep
    // their absolute due times on the new clock's scale.
    void setClock(std::shared_ptr<Clock> clock);
    Clock& clock() { return *clock_; }
    bool manualClock() const { return clock_->isManual(); }
    double now() const { return clock_->now(); }

    // Run task on the main thread on the next turn (thread-safe). A turn
    // that is waiting (for I/O or a timer) wakes up for it.
    void post(Task task);
    // Same as post, for code already on the main thread.
    void defer(Task task) { post(std::move(task)); }

    // Call task once `delay` seconds from now. Returns an id for cancel().
    TimerId schedule(double delay, Task task);
    void cancel(TimerId id);
    bool isScheduled(TimerId id) const;

    // I/O sources the loop waits on (used by the net layer): a poller is
    // asked how long it may block at most and is called each turn. Its
    // waker, when it has one, cuts that wait short; it is called from
    // whichever thread posts a task while the loop waits.
    using Poller = std::function<void(double maxWaitSeconds)>;
    using Waker = std::function<void()>;
    using PollerId = std::uint64_t;
    PollerId addPoller(Poller poller, Waker waker = nullptr);
    void removePoller(PollerId id);

    // Another event loop living in the process (GLib's, for the web
    // engine): a drain handles whatever is ready without waiting and
    // returns true when it did anything. Drains run every turn before and
    // after the wait, and while any is registered a turn waits at most
    // maxDrainWait seconds, so their events are not held up by the wait.
    using Drain = std::function<bool()>;
    using DrainId = std::uint64_t;
    DrainId addDrain(Drain drain);
    void removeDrain(DrainId id);
    static constexpr double maxDrainWait = 0.005;

    // One turn: run posted tasks and drains, let pollers wait up to maxWait
    // seconds, run drains again, then fire due timers (real clock). Returns
    // true if anything ran.
    bool runOnce(double maxWait = 0.0);
    // Real clock: runs until stop().
    void run();
    // Real clock: runs turns until one finds nothing to run while `busy`
    // (work under way outside the loop: exchanges, decodings) says false,
    // at most `limit` seconds. Timers set for later are not waited for.
    // True when the loop went idle within the limit.
    bool runUntilIdle(double limit, const std::function<bool()>& busy);
    void stop() { stopped_ = true; }

    // Manual clock: move time forward by `seconds`, firing every due timer
    // in time order (each fires with the clock set to its due time) and
    // running posted tasks between them.
    void advance(double seconds);
    // Run posted tasks and timers that are already due, without waiting.
    void drain();

    // Forget everything queued (tests use this between cases).
    void reset();

    std::size_t pendingTimers() const;
    // Tasks posted and not yet run (thread-safe).
    std::size_t pendingTasks() const;

private:
    RunLoop();
    struct Entry {
        double due;
        std::uint64_t seq;
        TimerId id;
        Task task;
    };
    bool runPosted();
    bool fireDue(double upTo);
    double nextDue() const;

    std::shared_ptr<Clock> clock_;
    mutable std::mutex postMutex_;
    std::vector<Task> posted_;
    std::vector<Entry> timers_;
    TimerId nextId_ = 1;
    std::uint64_t seq_ = 0;
    struct PollerEntry {
        PollerId id;
        Poller poll;
        Waker wake;
    };
    void wait(double seconds);
    std::vector<PollerEntry> pollers_;
    // Set while a turn waits; post() then wakes it. Wakers are copied
    // under postMutex_ so another thread never sees the list change.
    bool waiting_ = false;
    std::vector<Waker> wakers_;
    std::condition_variable wake_;
    PollerId nextPoller_ = 1;
    bool runDrains();
    std::vector<std::pair<DrainId, Drain>> drains_;
    DrainId nextDrain_ = 1;
    bool stopped_ = false;
};

}  // namespace kit
