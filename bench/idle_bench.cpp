// The app at rest: `vexo` in its window against the sandbox, the sample
// user signed in (stored from an earlier run), left alone on a tab for a
// while; what it costs is read from /proc/<pid>: CPU time as a share of one
// core, and how often it woke up (voluntary context switches: each sleep
// that ended). Tabs: 首页 (its carousels turn every 3 s: their frames are
// its cost), 消息 and 我的 (nothing moves: the app should sleep). The tabs
// are chosen with clicks sent to the window (XTest). Needs a display:
//
//   xvfb-run -a build/idle_bench
//   VEXO_IDLE_SECONDS=60 xvfb-run -a build/idle_bench      seconds on each tab (default 30)
#include <fcntl.h>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kit/foundation/Paths.h"
#include "support/Processes.h"
#include "support/SandboxApp.h"

// Last: the X headers define macros (None, Bool, Status) other headers would meet.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

void sleepFor(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// CPU seconds (user + system) and voluntary context switches of `pid`.
struct Usage {
    double cpu = 0;
    long wakes = 0;
};

Usage usageOf(pid_t pid) {
    Usage u;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close != std::string::npos) {
        std::istringstream rest(line.substr(close + 2));
        std::string field;
        // Fields after the name: state(3) ... utime(14) stime(15).
        std::vector<std::string> fields;
        while (rest >> field) fields.push_back(field);
        if (fields.size() > 12)
            u.cpu = (std::stod(fields[11]) + std::stod(fields[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) u.wakes = std::stol(line.substr(24));
    return u;
}

// The top-level window whose name is `name`.
Window findWindow(Display* d, Window w, const std::string& name) {
    char* title = nullptr;
    if (XFetchName(d, w, &title) && title) {
        const bool match = name == title;
        XFree(title);
        if (match) return w;
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; ++i) found = findWindow(d, children[i], name);
        if (children) XFree(children);
    }
    return found;
}

// A click at `p` (points of the phone's screen) in the app's window.
void click(Display* d, Window w, double x, double y) {
    XWindowAttributes a;
    XGetWindowAttributes(d, w, &a);
    const double scale = a.width / 375.0;  // window pixels per point
    int rx = 0, ry = 0;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), static_cast<int>(x * scale), static_cast<int>(y * scale), &rx, &ry,
                          &child);
    XTestFakeMotionEvent(d, -1, rx, ry, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
}

}  // namespace

int main() {
    const char* seconds = std::getenv("VEXO_IDLE_SECONDS");
    const double window = seconds && std::atof(seconds) > 0 ? std::atof(seconds) : 30;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "idle_bench: no display: run under xvfb-run -a\n");
        return 1;
    }
    const std::string data = std::string(VEXO_ASSETS_DIR) + "/../tools/sandbox/sandbox-data.json";
    bench::SandboxProcess sandbox(data);
    if (!sandbox.running()) {
        std::fprintf(stderr, "idle_bench: %s\n", sandbox.error.c_str());
        return 1;
    }
    // A home that has seen the guides, with the sample user stored for
    // signing in again at start.
    std::string home = (fs::temp_directory_path() / "vexo-idle-XXXXXX").string();
    if (!mkdtemp(home.data())) return 1;
    fs::create_directories(home + "/Preferences");
    std::ofstream(home + "/Preferences/defaults.json") << R"({"isFirstOpen": "NO", "isFirstOperation": "NO"})" << "\n";
    kit::Paths::setHome(home);
    bench::storeSampleUser();

    const std::string exe = bench::ownFolder() + "/vexo";
    std::vector<std::string> args{exe, "--service", sandbox.service, "--outside", data, "--home", home};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    setenv("VEXO_MOBILE_SITE_URL", sandbox.site.c_str(), 1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) return 1;
    posix_spawn_file_actions_destroy(&actions);

    Window app = 0;
    for (int i = 0; i < 300 && !app; ++i) {
        sleepFor(0.1);
        app = findWindow(display, DefaultRootWindow(display), "Vexo");
    }
    int rc = 0;
    if (!app) {
        std::fprintf(stderr, "idle_bench: the app's window did not show\n");
        rc = 1;
    } else {
        sleepFor(5);  // start-up's exchanges and pictures
        struct Tab {
            const char* name;
            int index;
        } tabs[] = {{"首页 (carousels)", 0}, {"消息", 3}, {"我的", 4}};
        std::printf("%-18s %10s %14s   (%.0f s on each, after 5 s to settle)\n", "tab", "CPU", "wake-ups/s", window);
        for (const Tab& t : tabs) {
            click(display, app, 75.0 * t.index + 37.5, 667 - 24);
            sleepFor(5);
            const Usage before = usageOf(pid);
            sleepFor(window);
            const Usage after = usageOf(pid);
            std::printf("%-18s %9.3f%% %14.2f\n", t.name, (after.cpu - before.cpu) / window * 100,
                        (after.wakes - before.wakes) / window);
            std::fflush(stdout);
        }
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(display);
    std::error_code ec;
    fs::remove_all(home, ec);
    return rc;
}
