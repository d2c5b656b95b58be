#include "kit/foundation/RunLoop.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>

namespace kit {

RunLoop::RunLoop() : clock_(std::make_shared<RealClock>()) {
    // Without it (no eventfd) a wait lasts at most a few milliseconds, so
    // posted tasks still run.
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

RunLoop& RunLoop::main() {
    static RunLoop* loop = new RunLoop();  // lives for the whole process
    return *loop;
}

void RunLoop::setClock(std::shared_ptr<Clock> clock) {
    if (!clock) clock = std::make_shared<RealClock>();
    // Keep the remaining delay of each pending timer on the new scale.
    double oldNow = clock_->now();
    double newNow = clock->now();
    for (auto& e : timers_) e.due = newNow + (e.due - oldNow);
    clock_ = std::move(clock);
}

void RunLoop::post(Task task) {
    std::vector<Waker> wakers;
    {
        std::lock_guard<std::mutex> lock(postMutex_);
        posted_.push_back(std::move(task));
        if (!waiting_) return;
        waiting_ = false;  // one wake-up is enough
        wakers = wakers_;
    }
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
    for (auto& w : wakers) w();
}

std::size_t RunLoop::pendingTasks() const {
    std::lock_guard<std::mutex> lock(postMutex_);
    return posted_.size();
}

RunLoop::TimerId RunLoop::schedule(double delay, Task task) {
    if (delay < 0) delay = 0;
    Entry e{clock_->now() + delay, seq_++, nextId_++, std::move(task)};
    TimerId id = e.id;
    timers_.push_back(std::move(e));
    return id;
}

void RunLoop::cancel(TimerId id) {
    // The task may own the last reference to something that cancels another
    // timer when it goes: let it go only once the list is consistent.
    Task dying;
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->id == id) {
            dying = std::move(it->task);
            timers_.erase(it);
            break;
        }
    }
}

bool RunLoop::isScheduled(TimerId id) const {
    return std::any_of(timers_.begin(), timers_.end(), [id](const Entry& e) { return e.id == id; });
}

std::size_t RunLoop::pendingTimers() const { return timers_.size(); }

RunLoop::PollerId RunLoop::addPoller(Poller poller, Waker waker) {
    PollerId id = nextPoller_++;
    pollers_.push_back({id, std::move(poller), std::move(waker)});
    return id;
}

void RunLoop::removePoller(PollerId id) {
    std::erase_if(pollers_, [id](const PollerEntry& p) { return p.id == id; });
}

RunLoop::SourceId RunLoop::addSource(std::shared_ptr<EventSource> source) {
    SourceId id = nextSource_++;
    if (source) sources_.emplace_back(id, std::move(source));
    return id;
}

void RunLoop::removeSource(SourceId id) {
    std::erase_if(sources_, [id](const auto& s) { return s.first == id; });
}

RunLoop::ObserverId RunLoop::addBeforeWaiting(Task observer) {
    const ObserverId id = nextObserver_++;
    if (observer) beforeWaiting_.emplace_back(id, std::make_shared<Task>(std::move(observer)));
    return id;
}

void RunLoop::removeBeforeWaiting(ObserverId id) {
    std::erase_if(beforeWaiting_, [id](const auto& o) { return o.first == id; });
}

RunLoop::FrameId RunLoop::addFrameCallback(FrameCallback callback) {
    const FrameId id = nextFrame_++;
    if (!callback) return id;
    frameCallbacks_.emplace_back(id, std::make_shared<FrameCallback>(std::move(callback)));
    if (!frameTimer_ || !isScheduled(frameTimer_)) {
        frameDue_ = clock_->now() + kFrameInterval;
        frameTimer_ = schedule(kFrameInterval, [this] { frameTick(); });
    }
    return id;
}

void RunLoop::removeFrameCallback(FrameId id) {
    std::erase_if(frameCallbacks_, [id](const auto& f) { return f.first == id; });
    if (frameCallbacks_.empty() && frameTimer_) {
        cancel(frameTimer_);
        frameTimer_ = 0;
    }
}

// One frame: every callback registered when it began, in the order they
// came; those that are done are dropped, and the next frame is asked for
// only while some are left. Frames keep their beat: the next is due one
// interval after this one was due (a late turn does not push every later
// frame back), or at the next beat after now when whole beats were missed.
void RunLoop::frameTick() {
    frameTimer_ = 0;
    const double now = clock_->now();
    const auto callbacks = frameCallbacks_;
    for (const auto& [id, callback] : callbacks) {
        const FrameId fid = id;
        const bool present = std::any_of(frameCallbacks_.begin(), frameCallbacks_.end(),
                                         [fid](const auto& f) { return f.first == fid; });
        if (!present) continue;  // removed by an earlier callback of this frame
        if (!(*callback)(now)) removeFrameCallback(fid);
    }
    if (!frameCallbacks_.empty() && !frameTimer_) {
        const double at = clock_->now();
        double due = frameDue_ + kFrameInterval;
        if (due <= at) due += std::ceil((at - due) / kFrameInterval + 1e-9) * kFrameInterval;
        frameDue_ = due;
        frameTimer_ = schedule(due - at, [this] { frameTick(); });
    }
}

bool RunLoop::runPosted() {
    std::vector<Task> batch;
    {
        std::lock_guard<std::mutex> lock(postMutex_);
        batch.swap(posted_);
    }
    for (auto& t : batch) {
        if (t) t();
    }
    work_ += batch.size();
    return !batch.empty();
}

double RunLoop::nextDue() const {
    double best = -1;
    for (const auto& e : timers_) {
        if (best < 0 || e.due < best) best = e.due;
    }
    return best;
}

// Fire every timer due at or before `upTo`, earliest first (ties in the order
// they were scheduled). A timer scheduled while firing runs in this call only
// if it is due by `upTo` as well.
bool RunLoop::fireDue(double upTo) {
    bool any = false;
    for (;;) {
        auto it = timers_.end();
        for (auto i = timers_.begin(); i != timers_.end(); ++i) {
            if (i->due <= upTo + 1e-9 &&
                (it == timers_.end() || i->due < it->due || (i->due == it->due && i->seq < it->seq)))
                it = i;
        }
        if (it == timers_.end()) break;
        Entry e = std::move(*it);
        timers_.erase(it);
        if (clock_->isManual()) {
            auto* mc = static_cast<ManualClock*>(clock_.get());
            if (e.due > mc->now()) mc->set(e.due);
        }
        ++work_;
        if (e.task) e.task();
        runPosted();
        any = true;
    }
    return any;
}

bool RunLoop::runOnce(double maxWait) {
    bool any = runPosted();
    // A copy: an observer may remove itself, or another, meanwhile. What it
    // posts is seen by the wait, which then does not sleep.
    if (!beforeWaiting_.empty()) {
        const auto observers = beforeWaiting_;
        for (const auto& [id, observer] : observers) (*observer)();
    }
    double wait = maxWait;
    if (!clock_->isManual()) {
        const double due = nextDue();
        if (due >= 0) {
            const double untilDue = std::max(0.0, due - clock_->now());
            if (wait < 0 || untilDue < wait) wait = untilDue;
        }
    }
    if (this->wait(wait)) any = true;
    any = runPosted() || any;
    any = fireDue(clock_->now()) || any;
    return any;
}

// Sleeps in poll(2) on the sources' descriptors and the wake-up descriptor
// (or in the first poller, which watches them too), then lets the sources
// handle what is ready.
bool RunLoop::wait(double seconds) {
    // Local: a source may run a turn of its own (a nested loop).
    std::vector<pollfd> fds;
    fds.reserve(8);
    if (wakeFd_ >= 0) fds.push_back({wakeFd_, POLLIN, 0});
    // Copies: a source or poller may remove itself, or another, meanwhile.
    const auto sources = sources_;
    std::vector<std::size_t> first(sources.size() + 1);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        first[i] = fds.size();
        const double limit = sources[i].second->prepare(fds);
        if (limit >= 0 && (seconds < 0 || limit < seconds)) seconds = limit;
    }
    first[sources.size()] = fds.size();
    const auto pollers = pollers_;
    {
        std::lock_guard<std::mutex> lock(postMutex_);
        if (!posted_.empty()) seconds = 0;
        if (seconds != 0) {
            waiting_ = true;
            wakers_.clear();
            for (const auto& p : pollers)
                if (p.wake) wakers_.push_back(p.wake);
        }
    }
    if (wakeFd_ < 0 && (seconds < 0 || seconds > 0.005)) seconds = 0.005;
    if (seconds != 0) ++wakeUps_;

    if (!pollers.empty()) {
        // A poller gets a finite wait; an hour stands for none.
        pollers.front().poll(seconds < 0 ? 3600.0 : seconds, fds);
        std::vector<pollfd> none;
        for (std::size_t i = 1; i < pollers.size(); ++i) pollers[i].poll(0, none);
    } else if (seconds != 0 || fds.size() > (wakeFd_ >= 0 ? 1u : 0u)) {
        int timeout = -1;
        if (seconds >= 0) timeout = static_cast<int>(std::min(std::ceil(seconds * 1000.0), double(INT_MAX / 2)));
        if (::poll(fds.data(), fds.size(), timeout) < 0)
            for (auto& f : fds) f.revents = 0;  // interrupted: nothing is known to be ready
    }
    {
        std::lock_guard<std::mutex> lock(postMutex_);
        waiting_ = false;
    }
    // A poller may not say what was ready: the wake-up is read all the same,
    // or it would end the next wait with nothing to do.
    if (wakeFd_ >= 0 && (fds.front().revents || !pollers.empty())) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
    }
    bool any = false;
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (sources[i].second->dispatch(fds.data() + first[i], first[i + 1] - first[i])) any = true;
    if (any) ++work_;
    return any;
}

void RunLoop::run() {
    stopped_ = false;
    while (!stopped_) runOnce(-1);
}

bool RunLoop::runUntilIdle(double limit, const std::function<bool()>& busy) {
    using Steady = std::chrono::steady_clock;
    const auto end = Steady::now() + std::chrono::duration<double>(limit);
    while (Steady::now() < end) {
        const bool waiting = busy && busy();
        const bool ran = runOnce(waiting ? 0.05 : 0);
        if (!ran && !(busy && busy())) return true;
    }
    return false;
}

void RunLoop::advance(double seconds) {
    runPosted();
    double target = clock_->now() + seconds;
    fireDue(target);
    if (clock_->isManual()) static_cast<ManualClock*>(clock_.get())->set(target);
    runPosted();
}

void RunLoop::drain() {
    for (int i = 0; i < 1000; ++i) {
        bool any = runPosted();
        any = fireDue(clock_->now()) || any;
        if (!any) break;
    }
}

void RunLoop::reset() {
    // Destroying a task may post, schedule or cancel: take everything out
    // first and let it go with the loop in a consistent state.
    std::vector<Task> posted;
    {
        std::lock_guard<std::mutex> lock(postMutex_);
        posted.swap(posted_);
    }
    std::vector<Entry> timers;
    timers.swap(timers_);
    std::vector<std::pair<FrameId, std::shared_ptr<FrameCallback>>> frames;
    frames.swap(frameCallbacks_);
    frameTimer_ = 0;
    stopped_ = false;
    frames.clear();
    posted.clear();
    timers.clear();
    const auto hooks = resetHooks_;
    for (const auto& hook : hooks)
        if (hook) hook();
}

void RunLoop::onReset(Task hook) { resetHooks_.push_back(std::move(hook)); }

}  // namespace kit
