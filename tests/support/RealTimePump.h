#pragma once
// Turns the main run loop in real time until `done` holds, for pages and
// sockets that answer in real time. The limit is a generous one that only
// a hang reaches: no test asserts on how long anything took.

#include <chrono>
#include <functional>

#include "kit/foundation/RunLoop.h"

inline bool pumpRealTimeUntil(const std::function<bool()>& done, double limitSeconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (std::chrono::steady_clock::now() < end) {
        kit::RunLoop::main().drain();
        if (done()) return true;
        kit::RunLoop::main().runOnce(0.01);
    }
    return done();
}
