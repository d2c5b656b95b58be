#include "Processes.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace bench {

RunResult run(const Command& command) {
    RunResult result;
    // Through `measured` (beside this program), which reports the program's
    // own CPU time and peak memory.
    char resultFile[] = "/tmp/vexo-measured-XXXXXX";
    const int resultFd = mkstemp(resultFile);
    if (resultFd < 0) return result;
    close(resultFd);
    const std::string measured = ownFolder() + "/measured";
    std::vector<char*> argv{const_cast<char*>(measured.c_str()), resultFile};
    for (const auto& a : command.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        bool dropped = false;
        for (const auto& name : command.unset)
            if (std::strncmp(*e, name.c_str(), name.size()) == 0 && (*e)[name.size()] == '=') dropped = true;
        if (!dropped) env.push_back(*e);
    }
    env.push_back(nullptr);

    // Not inherited by what the program starts in turn (a server it leaves
    // running would keep the output open).
    int out[2] = {-1, -1};
    if (command.captureOutput && pipe2(out, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (command.captureOutput) {
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (command.captureOutput) close(out[1]);
    if (rc != 0) {
        if (command.captureOutput) close(out[0]);
        unlink(resultFile);
        return result;
    }
    if (command.captureOutput) {
        char buffer[4096];
        ssize_t n;
        std::string line;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
            const double at = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            result.output.append(buffer, static_cast<std::size_t>(n));
            for (ssize_t i = 0; i < n; ++i) {
                if (buffer[i] != '\n') {
                    line += buffer[i];
                    continue;
                }
                result.lines.emplace_back(at, line);
                line.clear();
            }
        }
        close(out[0]);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double user = 0, system = 0, kib = 0;
    FILE* in = std::fopen(resultFile, "r");
    const bool read = in && std::fscanf(in, "%lf %lf %lf", &user, &system, &kib) == 3;
    if (in) std::fclose(in);
    unlink(resultFile);
    result.cpu = user + system;
    result.peakMiB = kib / 1024.0;
    result.ok = read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

std::string ownFolder() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return ".";
    std::string path(self, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/'));
}

SandboxProcess::SandboxProcess(const std::string& dataFile) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        error = "no pipe";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string exe = ownFolder() + "/vexo-sandbox";
    std::vector<char*> argv{const_cast<char*>(exe.c_str()), const_cast<char*>("--data"),
                            const_cast<char*>(dataFile.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        error = "cannot start " + exe;
        return;
    }
    pid_ = pid;
    // Its first lines name the service and the mobile site.
    FILE* lines = fdopen(out[0], "r");
    char line[512];
    while ((service.empty() || site.empty()) && fgets(line, sizeof line, lines)) {
        std::string l(line);
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        if (l.rfind("SERVICE ", 0) == 0) service = l.substr(8);
        if (l.rfind("MOBILE_SITE ", 0) == 0) site = l.substr(12);
    }
    // The rest of its output is not read: it goes nowhere.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, out[0]);
        close(null);
    }
    if (service.empty()) error = "the sandbox named no service";
}

SandboxProcess::~SandboxProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

double RunResult::lineTime(const std::string& prefix) const {
    for (const auto& [at, line] : lines)
        if (line.rfind(prefix, 0) == 0) return at;
    return -1;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool Pair::measure(const Command& projectCommand, const Command& floorCommand, int rounds, std::string& error) {
    return measure([&] { return projectCommand; }, [&] { return floorCommand; }, rounds, error);
}

bool Pair::measure(const std::function<Command()>& projectCommand, const std::function<Command()>& floorCommand,
                   int rounds, std::string& error) {
    for (int i = 0; i < rounds; ++i) {
        const Command p = projectCommand();
        RunResult a = run(p);
        if (!a.ok) {
            error = name + ": " + p.argv.front() + " failed";
            return false;
        }
        project.push_back(std::move(a));
        const Command f = floorCommand();
        RunResult b = run(f);
        if (!b.ok) {
            error = name + ": " + f.argv.front() + " failed";
            return false;
        }
        floor.push_back(std::move(b));
    }
    return true;
}

namespace {
double medianOf(const std::vector<RunResult>& runs, double RunResult::*field) {
    std::vector<double> v;
    for (const auto& r : runs) v.push_back(r.*field);
    return median(v);
}
}  // namespace

double Pair::projectMedian(double RunResult::*field) const { return medianOf(project, field); }
double Pair::floorMedian(double RunResult::*field) const { return medianOf(floor, field); }

std::vector<std::string>& summary() {
    static std::vector<std::string> lines;
    return lines;
}

void addRatios(const Pair& pair, const std::vector<std::pair<std::string, double RunResult::*>>& figures) {
    for (const auto& [label, field] : figures) {
        const double p = pair.projectMedian(field), f = pair.floorMedian(field);
        const bool memory = field == &RunResult::peakMiB;
        char line[256];
        std::snprintf(line, sizeof line, "%-34s %-6s project %9.2f %s  floor %9.2f %s  %5.2fx  (medians of %zu, interleaved)",
                      pair.name.c_str(), label.c_str(), memory ? p : p * 1000, memory ? "MiB" : "ms ",
                      memory ? f : f * 1000, memory ? "MiB" : "ms ", f > 0 ? p / f : 0.0, pair.project.size());
        summary().push_back(line);
    }
}

int runWithSummary(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n");
    for (const std::string& line : summary()) std::printf("%s\n", line.c_str());
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
