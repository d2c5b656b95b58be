#pragma once
#include <chrono>

namespace kit {

// Seconds since an arbitrary epoch. The app runs on the real clock; tests
// install a ManualClock and move it with RunLoop::advance().
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
    virtual bool isManual() const { return false; }
};

class RealClock : public Clock {
public:
    double now() const override;
};

class ManualClock : public Clock {
public:
    double now() const override { return t_; }
    bool isManual() const override { return true; }
    void set(double t) { t_ = t; }

private:
    double t_ = 1000.0;
};

}  // namespace kit
