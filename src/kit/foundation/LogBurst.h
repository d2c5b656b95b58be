#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "kit/foundation/RunLoop.h"

namespace kit {

// Log lines about something outside input can repeat thousands of times a
// second (a page's script messages): each is counted, not written, and one
// line per kind, with the count, is written when the burst ends, that is
// when `quiet` seconds (on the run loop's clock) pass without another, or
// when the burst's owner goes.
//
//   dropped_.note("web view: script message to qqZone dropped: too large");
//   ... "web view: script message to qqZone dropped: too large (20000 times)"
class LogBurst {
public:
    explicit LogBurst(double quiet = 1.0) : quiet_(quiet) {}
    ~LogBurst();
    LogBurst(const LogBurst&) = delete;
    LogBurst& operator=(const LogBurst&) = delete;

    void note(const std::string& line, std::size_t times = 1);
    // Writes what was counted now.
    void flush();
    // Lines counted and not written yet.
    std::size_t pending() const { return lines_.size(); }

private:
    void check();

    double quiet_;
    double last_ = 0;
    RunLoop::TimerId timer_ = 0;
    std::vector<std::pair<std::string, std::size_t>> lines_;
};

}  // namespace kit
