#include "kit/ui/PageNear.h"

#include <utility>

namespace kit {

namespace {
struct State {
    std::uint64_t told = 0;
    std::function<void()> listener;
};
State& state() {
    static State s;
    return s;
}
}  // namespace

void PageNear::tell() {
    ++state().told;
    // A copy: the listener may replace itself.
    if (auto listener = state().listener) listener();
}

std::uint64_t PageNear::told() { return state().told; }

void PageNear::setListener(std::function<void()> listener) { state().listener = std::move(listener); }

}  // namespace kit
