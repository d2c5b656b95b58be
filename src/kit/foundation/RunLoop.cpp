#include "kit/foundation/RunLoop.h"

#include <algorithm>
#include <chrono>

namespace kit {

RunLoop::RunLoop() : clock_(std::make_shared<RealClock>()) {}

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
    wake_.notify_one();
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

RunLoop::DrainId RunLoop::addDrain(Drain drain) {
    DrainId id = nextDrain_++;
    drains_.emplace_back(id, std::move(drain));
    return id;
}

void RunLoop::removeDrain(DrainId id) {
    std::erase_if(drains_, [id](const auto& d) { return d.first == id; });
}

bool RunLoop::runDrains() {
    if (drains_.empty()) return false;
    bool any = false;
    auto drains = drains_;  // a drain may remove itself
    for (auto& d : drains)
        if (d.second && d.second()) any = true;
    return any;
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
        if (e.task) e.task();
        runPosted();
        any = true;
    }
    return any;
}

bool RunLoop::runOnce(double maxWait) {
    bool any = runPosted();
    double wait = maxWait;
    if (!drains_.empty()) {
        if (runDrains()) any = true;
        wait = std::min(wait, maxDrainWait);
    }
    if (!clock_->isManual()) {
        double due = nextDue();
        if (due >= 0) wait = std::min(wait, std::max(0.0, due - clock_->now()));
    }
    this->wait(wait);
    any = runDrains() || any;
    any = runPosted() || any;
    any = fireDue(clock_->now()) || any;
    return any;
}

// Waits up to `seconds` in the pollers, else asleep; a task posted meanwhile
// (from another thread) ends the wait.
void RunLoop::wait(double seconds) {
    // Copy: a poller may remove itself.
    const auto pollers = pollers_;
    {
        std::unique_lock<std::mutex> lock(postMutex_);
        if (!posted_.empty()) seconds = 0;
        if (seconds > 0) {
            waiting_ = true;
            wakers_.clear();
            for (const auto& p : pollers)
                if (p.wake) wakers_.push_back(p.wake);
            if (pollers.empty()) {
                wake_.wait_for(lock, std::chrono::duration<double>(std::min(seconds, 0.05)),
                               [this] { return !posted_.empty(); });
                waiting_ = false;
                return;
            }
        }
    }
    const double each = pollers.size() > 1 ? seconds / static_cast<double>(pollers.size()) : seconds;
    for (const auto& p : pollers) p.poll(each > 0 && pendingTasks() == 0 ? each : 0);
    std::lock_guard<std::mutex> lock(postMutex_);
    waiting_ = false;
}

void RunLoop::run() {
    stopped_ = false;
    while (!stopped_) runOnce(0.05);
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
    stopped_ = false;
    posted.clear();
    timers.clear();
}

}  // namespace kit
