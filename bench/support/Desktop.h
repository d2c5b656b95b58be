#pragma once
// The benchmarks that run `vexo` (or a bare program) in a real window on
// the X display and leave it alone: start it, find its window, click in
// it as a person would (XTest), and read what the process and the
// processes under it (the web engine's) cost, from /proc.

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

// What a process costs, or a process with its descendants.
struct Usage {
    double cpu = 0;   // user + system seconds
    long wakes = 0;   // voluntary context switches of every thread: each sleep that ended
    int processes = 0;
    int threads = 0;
    // The same for each process (by pid) and each thread (by tid).
    std::map<pid_t, double> cpuOf;
    std::map<pid_t, long> wakesOf;
};

// The process `pid` (all its threads).
Usage usageOf(pid_t pid);
// `pid` and every process under it.
Usage treeUsageOf(pid_t pid);
// The processes under `pid` (children, theirs, ...).
std::vector<pid_t> descendantsOf(pid_t pid);
// The name of process `pid` (its comm).
std::string nameOf(pid_t pid);

// Usage over an interval, as shares of one core and wake-ups a second:
// for each process and each thread there at its end, what it used since
// the start (all it used when it came meanwhile). A thread or process that
// ended meanwhile took its counts with it: it is left out, rather than
// taken away from the others.
struct Rates {
    double cpuPercent = 0;
    double wakesPerSecond = 0;
};
Rates ratesOver(const Usage& before, const Usage& after, double seconds);

// A program started in the background (stdout and stderr to /dev/null),
// ended with SIGTERM when this goes.
class Background {
public:
    explicit Background(const std::vector<std::string>& argv);
    ~Background();
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;
    pid_t pid() const { return pid_; }
    bool running() const;
    // Ends it (SIGTERM, then SIGKILL after 5 s) and waits for it.
    void stop();

private:
    pid_t pid_ = 0;
};

// The X display the benchmarks click on.
class Desktop {
public:
    Desktop();
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;
    bool open() const { return display_ != nullptr; }

    // The window named `title` that is shown (waits up to `seconds`); 0
    // when none came.
    unsigned long waitForWindow(const std::string& title, double seconds);
    // A click at (x, y) in points of the phone's screen (375 points wide),
    // in window `w`.
    void click(unsigned long w, double x, double y);
    // A finger (the mouse's button): put down, moved, lifted at (x, y).
    void press(unsigned long w, double x, double y);
    void move(unsigned long w, double x, double y);
    void release(unsigned long w, double x, double y);
    // What window `w` shows, as a PNG (for looking at where a click lands).
    bool shot(unsigned long w, const std::string& path);

private:
    // Moves the pointer to (x, y) of window `w` (points).
    void pointTo(unsigned long w, double x, double y);
    void* display_ = nullptr;
};

void sleepFor(double seconds);

// In `vexo` (process `app`, window `w`, the sample data's home page shown):
// 游戏大厅, 手机页游, the first H5 game's 折 button, 开始玩 — the H5 player opens with
// that game's page. False when no page process came up under `app`.
bool openH5Player(Desktop& desktop, unsigned long w, pid_t app);

// A home folder for `vexo` that has seen the guides, with the sample user
// stored for signing in again at start; removed when this goes.
class SampleHome {
public:
    SampleHome();
    ~SampleHome();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace bench
