#pragma once
#include <poll.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "kit/foundation/Clock.h"

namespace kit {

// The main run loop. Everything of the app runs on the thread that calls
// run()/runOnce()/advance(). Other threads may only call post().
//
// Scheduled calls ("timers") fire in time order; calls posted with post()
// or defer() run on the next turn.
//
// A turn that has nothing to do sleeps: in poll(2) on the descriptors of
// its event sources (a window's display connection, another event loop's
// descriptors) and on a descriptor of its own that post() writes to, until
// one is ready, a timer is due or the turn's limit is reached. Nothing wakes
// it otherwise.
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

    // Something else that wakes the loop: descriptors to watch and the work
    // to do once they are ready. A source stays until it is removed
    // (reset() keeps it).
    class EventSource {
    public:
        virtual ~EventSource() = default;
        // Before a wait: append the descriptors to watch to `fds` and return
        // the longest the wait may last in seconds (0 when work is ready
        // now, negative for no limit of its own).
        virtual double prepare(std::vector<pollfd>& fds) = 0;
        // After the wait (every prepare() is followed by one dispatch()):
        // `fds` are the `count` descriptors it appended, with what poll()
        // found. Does what is ready; true when it did anything.
        virtual bool dispatch(const pollfd* fds, std::size_t count) = 0;
    };
    using SourceId = std::uint64_t;
    SourceId addSource(std::shared_ptr<EventSource> source);
    void removeSource(SourceId id);

    // I/O that waits by itself (the net layer's transfers): a poller is
    // called each turn with how long it may block at most and the
    // descriptors the loop watches besides (its own wake-up among them),
    // which it waits on too, setting their revents. The first poller
    // waits; any further one is called without a wait. Its waker, when it
    // has one, cuts a wait short; it is called from whichever thread posts
    // a task while the loop waits.
    using Poller = std::function<void(double maxWaitSeconds, std::vector<pollfd>& alsoWatch)>;
    using Waker = std::function<void()>;
    using PollerId = std::uint64_t;
    PollerId addPoller(Poller poller, Waker waker = nullptr);
    void removePoller(PollerId id);

    // A source's events changed what a window shows outside the view tree
    // (a page drew): the window looks at its next frame even when no task
    // ran. screenChanged() reads the mark, takeScreenChanged() also clears it.
    void markScreenChanged() { screenChanged_ = true; }
    bool screenChanged() const { return screenChanged_; }
    bool takeScreenChanged() { return std::exchange(screenChanged_, false); }

    // Frames: while anything moves (an animation, a scroll view gliding), a
    // callback is called once a frame, every kFrameInterval seconds on the
    // loop's clock, with the time of the frame. It returns false when it has
    // nothing more to move, and is then dropped. The loop asks for no frame
    // while no callback is left, so a still screen costs no wake-up; a frame
    // that ran moved the loop's work(), so a window draws after it.
    static constexpr double kFrameInterval = 1.0 / 60;
    using FrameCallback = std::function<bool(double now)>;
    using FrameId = std::uint64_t;
    FrameId addFrameCallback(FrameCallback callback);
    void removeFrameCallback(FrameId id);
    // Whether a frame is asked for (some callback is registered).
    bool wantsFrames() const { return !frameCallbacks_.empty(); }

    // Called on every turn after the ready work has run and before the loop
    // sleeps (or looks whether anything is ready), as a phone's loop commits
    // what its views show before it waits: a window draws there whatever
    // the turn changed, so no change waits for another event to be shown.
    // Work it posts cuts the wait short. An observer stays until removed.
    using ObserverId = std::uint64_t;
    ObserverId addBeforeWaiting(Task observer);
    void removeBeforeWaiting(ObserverId id);

    // One turn: run posted tasks, tell the before-waiting observers, sleep
    // until a source is ready, a task is posted, a timer is due (real clock)
    // or maxWait seconds have passed (negative: no limit), let the sources
    // handle what is ready, then fire due timers (real clock). Returns true
    // if anything ran.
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

    // Forget everything queued (tests use this between cases). What keeps
    // state tied to the loop's timers (the animator) forgets it too, through
    // a hook given once with onReset().
    void reset();
    void onReset(Task hook);

    std::size_t pendingTimers() const;
    // Tasks posted and not yet run (thread-safe).
    std::size_t pendingTasks() const;
    // Turns that slept since the process started (each wake-up is one).
    std::uint64_t wakeUps() const { return wakeUps_; }
    // Tasks, timers and source events handled so far, however the loop was
    // turned (runOnce, advance, drain): a window looks for a change of its
    // views when this moved.
    std::uint64_t work() const { return work_; }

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
    // Sleeps up to `seconds` (negative: no limit); true when a source did
    // something.
    bool wait(double seconds);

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
    std::vector<PollerEntry> pollers_;
    PollerId nextPoller_ = 1;
    std::vector<std::pair<SourceId, std::shared_ptr<EventSource>>> sources_;
    SourceId nextSource_ = 1;
    std::vector<std::pair<ObserverId, std::shared_ptr<Task>>> beforeWaiting_;
    ObserverId nextObserver_ = 1;
    // Set while a turn waits; post() then writes to wakeFd_ (and calls the
    // wakers). Wakers are copied under postMutex_ so another thread never
    // sees the list change.
    bool waiting_ = false;
    std::vector<Waker> wakers_;
    int wakeFd_ = -1;
    bool screenChanged_ = false;
    std::uint64_t wakeUps_ = 0;
    std::uint64_t work_ = 0;
    bool stopped_ = false;
    void frameTick();
    std::vector<Task> resetHooks_;
    std::vector<std::pair<FrameId, std::shared_ptr<FrameCallback>>> frameCallbacks_;
    FrameId nextFrame_ = 1;
    TimerId frameTimer_ = 0;
    double frameDue_ = 0;
};

}  // namespace kit
