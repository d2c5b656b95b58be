#pragma once
// Programs timed from outside, for the benchmarks that set the project
// beside a bare program doing the same work: each run is a process of its
// own, and the two are run in turn (A B A B ...) so that whatever else the
// machine does weighs on both alike. Medians tell the result.

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

struct RunResult {
    bool ok = false;
    double wall = 0;        // seconds from the start to the process gone
    double cpu = 0;         // user + system seconds of the process and the children it waited for
    double peakMiB = 0;     // the largest resident set of the process (or one of those children)
    std::string output;     // what it wrote on stdout (when captured)
    // Each line of that output with when it came, in seconds from the start.
    std::vector<std::pair<double, std::string>> lines;
    // When the first line that begins with `prefix` came; negative when none did.
    double lineTime(const std::string& prefix) const;
};

struct Command {
    std::vector<std::string> argv;
    std::vector<std::string> unset;   // environment variables taken away (DISPLAY for a run without display)
    bool captureOutput = false;
};

// Runs `command` to its end (through the small program `measured`, so that
// its peak memory is its own); stderr goes nowhere.
RunResult run(const Command& command);

// vexo-sandbox (beside the running program) serving `dataFile` on a free
// loopback port until this goes.
class SandboxProcess {
public:
    explicit SandboxProcess(const std::string& dataFile);
    ~SandboxProcess();
    SandboxProcess(const SandboxProcess&) = delete;
    SandboxProcess& operator=(const SandboxProcess&) = delete;

    bool running() const { return !service.empty(); }
    std::string service, site;  // its service address and mobile site
    std::string error;

private:
    int pid_ = 0;
};

// The folder of the running program.
std::string ownFolder();

double median(std::vector<double> values);

// Samples of a project program and of its floor, taken in turn.
struct Pair {
    std::string name;
    std::vector<RunResult> project, floor;

    // Runs project and floor `rounds` times each, in turn; false (and
    // `error`) when a run failed.
    bool measure(const Command& projectCommand, const Command& floorCommand, int rounds, std::string& error);
    // The same with each run's command made for it (a fresh folder each).
    bool measure(const std::function<Command()>& projectCommand, const std::function<Command()>& floorCommand,
                 int rounds, std::string& error);
    double projectMedian(double RunResult::*field) const;
    double floorMedian(double RunResult::*field) const;
};

// Adds one line per figure to the summary: the medians and their ratio.
void addRatios(const Pair& pair, const std::vector<std::pair<std::string, double RunResult::*>>& figures);

// The lines addRatios made, for the end of the run.
std::vector<std::string>& summary();

// main() of a benchmark of processes: runs the benchmarks the command line
// picks (Google Benchmark's flags), then prints the summary.
int runWithSummary(int argc, char** argv);

}  // namespace bench
