#include "kit/foundation/LogBurst.h"

#include <algorithm>

#include "kit/foundation/Log.h"

namespace kit {

namespace {
// Kinds kept apart within one burst; more are counted under the last.
constexpr std::size_t maxKinds = 8;
}  // namespace

LogBurst::~LogBurst() {
    RunLoop::main().cancel(timer_);
    flush();
}

void LogBurst::note(const std::string& line, std::size_t times) {
    if (times == 0) return;
    auto it = std::find_if(lines_.begin(), lines_.end(), [&](const auto& l) { return l.first == line; });
    if (it != lines_.end()) it->second += times;
    else if (lines_.size() < maxKinds) lines_.emplace_back(line, times);
    else lines_.back().second += times;
    RunLoop& loop = RunLoop::main();
    last_ = loop.now();
    if (!timer_ || !loop.isScheduled(timer_)) timer_ = loop.schedule(quiet_, [this] { check(); });
}

void LogBurst::check() {
    timer_ = 0;
    RunLoop& loop = RunLoop::main();
    const double quietFor = loop.now() - last_;
    if (quietFor >= quiet_) flush();
    else timer_ = loop.schedule(quiet_ - quietFor, [this] { check(); });
}

void LogBurst::flush() {
    auto lines = std::move(lines_);
    lines_.clear();
    for (const auto& [line, times] : lines)
        Log::line(times == 1 ? line : line + " (" + std::to_string(times) + " times)");
}

}  // namespace kit
