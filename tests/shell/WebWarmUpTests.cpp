// The web engine as the `vexo` executable starts it: a run with a window
// gets it ready for the first page once a screen shows a page one tap away
// (the engine started, a web process started for the warming page and let
// go), never on the home page alone; a shot of the home page and the
// start-up timings (--first-frame, --filled-frame) never start it. Each case
// runs real `vexo` processes against a local test service, and taps the
// window as a person does (XTest); they need a display (run under xvfb-run
// -a) and skip without one.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sandbox/Sandbox.h"
#include "support/TestService.h"
#include "VexoRun.h"

// Last: the X headers define macros (None, Bool, Status) other headers would meet.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace fs = std::filesystem;

namespace {

using shelltests::readAll;
using shelltests::VexoRun;

// The processes that are children of `parent` now whose name begins with
// `prefix` (one that ends while it is read is not counted).
int childrenNamed(pid_t parent, const std::string& prefix) {
    int found = 0;
    DIR* proc = ::opendir("/proc");
    if (!proc) return 0;
    while (dirent* entry = ::readdir(proc)) {
        const std::string name = entry->d_name;
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = readAll("/proc/" + name + "/stat");
        const auto open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size()) continue;
        const char state = stat[close + 2];
        const long ppid = std::atol(stat.c_str() + close + 4);
        if (ppid == parent && state != 'Z' && stat.compare(open + 1, prefix.size(), prefix) == 0) ++found;
    }
    ::closedir(proc);
    return found;
}

// Sanitizer builds link the engine with the program: its library is there
// from the start.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kEngineLinked = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kEngineLinked = true;
#else
constexpr bool kEngineLinked = false;
#endif
#else
constexpr bool kEngineLinked = false;
#endif

// Whether process `pid` has begun to start the engine: its library loaded
// (the first thing the engine's start does), else, where it is linked with
// the program, the engine started (its log line, its processes).
bool engineLoaded(pid_t pid, const std::string& log) {
    if (kEngineLinked) return log.find("web engine:") != std::string::npos || childrenNamed(pid, "WebKit") > 0;
    return readAll("/proc/" + std::to_string(pid) + "/maps").find("libwebkit2gtk") != std::string::npos;
}

// The display, for finding the app's window and tapping it.
class Desk {
public:
    Desk() : display_(XOpenDisplay(nullptr)) {
        // A window that goes while the tree is walked is no failure.
        XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    }
    ~Desk() {
        if (display_) XCloseDisplay(display_);
    }
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    // The top-level window named `title`, 0 while there is none.
    Window find(const std::string& title) { return display_ ? find(DefaultRootWindow(display_), title) : 0; }

    // A tap at (x, y) in the phone screen's points (375 wide) of window `w`.
    void tap(Window w, double x, double y) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display_, w, &a)) return;
        const double scale = a.width / 375.0;
        int rx = 0, ry = 0;
        Window child;
        XTranslateCoordinates(display_, w, DefaultRootWindow(display_), static_cast<int>(x * scale),
                              static_cast<int>(y * scale), &rx, &ry, &child);
        XTestFakeMotionEvent(display_, -1, rx, ry, CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XFlush(display_);
    }

private:
    Window find(Window w, const std::string& title) {
        char* name = nullptr;
        if (XFetchName(display_, w, &name) && name) {
            const bool match = title == name;
            XFree(name);
            if (match) return w;
        }
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        Window found = 0;
        if (XQueryTree(display_, w, &root, &parent, &children, &n)) {
            for (unsigned i = 0; i < n && !found; ++i) found = find(children[i], title);
            if (children) XFree(children);
        }
        return found;
    }

    ::Display* display_;
};

// One `vexo` process on a home of its own (one that has seen the first-run
// guides, so the tab screens show at once) against the test service.
class Vexo : public VexoRun {
public:
    Vexo(const std::string& home, const std::string& service, const std::vector<std::string>& more)
        : VexoRun(withHome(home, service, more), home + ".err"), home_(home) {}
    std::string log() const { return readAll(home_ + "/Logs/vexo.log"); }

private:
    static std::vector<std::string> withHome(const std::string& home, const std::string& service,
                                             std::vector<std::string> more) {
        fs::create_directories(home + "/Preferences");
        std::ofstream(home + "/Preferences/defaults.json") << R"({"isFirstOpen": "NO", "isFirstOperation": "NO"})";
        more.insert(more.begin(), {"--home", home, "--service", service});
        return more;
    }
    std::string home_;
};

const char* const kStarted = "web engine: WebKitGTK";

class WebWarmUp : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            GTEST_SKIP() << "no display here; run under xvfb-run -a";
        std::string where = (fs::temp_directory_path() / "vexo-warm-up-XXXXXX").string();
        ASSERT_NE(::mkdtemp(where.data()), nullptr);
        root = where;
    }
    void TearDown() override {
        std::error_code ec;
        if (!root.empty()) fs::remove_all(root, ec);
    }
    std::string home(const std::string& name) { return root + "/" + name; }

    TestService service;
    std::string root;
};

TEST_F(WebWarmUp, TheHomePageAloneNeverLoadsTheEngineAndMineWarmsItUp) {
    Desk display;
    Vexo app(home("window"), service.url(), {});
    Window window = 0;
    ASSERT_TRUE(app.until([&] { return (window = display.find("Vexo")) != 0; })) << app.err();
    // The home page and its exchanges, a while: nothing of the engine.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    EXPECT_TRUE(app.until([&] { return engineLoaded(app.pid(), app.log()) || std::chrono::steady_clock::now() > end; }));
    EXPECT_FALSE(engineLoaded(app.pid(), app.log())) << "the engine was loaded on the home page";
    EXPECT_EQ(childrenNamed(app.pid(), "WebKit"), 0);

    display.tap(window, 75 * 4 + 37.5, 667 - 24);  // 我的, whose help rows are pages
    ASSERT_TRUE(app.until([&] { return app.log().find(kStarted) != std::string::npos; }))
        << "the engine was not started; the log:\n" << app.log();
    // A web process for the warming page comes, then goes; the engine stays.
    bool seen = false;
    EXPECT_TRUE(app.until([&] {
        const int pages = childrenNamed(app.pid(), "WebKitWebProces");
        seen = seen || pages > 0;
        return seen && pages == 0;
    })) << (seen ? "the warming page's process stayed" : "no web process was started");
    EXPECT_EQ(childrenNamed(app.pid(), "WebKitNetworkP"), 1);
}

// The tests read /proc while the engine's processes come and go: a process
// that ends after its file was opened reads as gone, not as a failure.
TEST(ProcFiles, AProcessThatEndsWhileItsStatIsReadReadsAsGone) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    const int fd = ::open(("/proc/" + std::to_string(child) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(shelltests::readAllFrom(fd), "");
}

// Whatever it waits for, a run that ends at its first frame, at start-up's
// filled frame (its exchanges answered only after 2 s) or with a shot of the
// home page never starts the engine.
TEST_F(WebWarmUp, AShotAndTheStartUpTimingsNeverStartTheEngine) {
    // Start-up's first exchange answered after 2 s (the later ones at once).
    TestService slow;
    auto asked = std::make_shared<std::atomic<int>>(0);
    for (const std::string& api : Sandbox::apis())
        slow.on(api, [asked](const TestService::Request&) {
            return TestService::Reply::ok().withDelay(asked->fetch_add(1) == 0 ? 2 : 0);
        });
    struct Run {
        std::vector<std::string> args;
        const TestService& service;
    };
    for (const Run& run : {Run{{"--shot", root + "/home.png"}, service}, Run{{"--first-frame"}, service},
                           Run{{"--filled-frame"}, slow}}) {
        SCOPED_TRACE(run.args.front());
        Vexo app(home(run.args.front().substr(2)), run.service.url(), run.args);
        int engine = 0;
        app.until([&] {
            engine += childrenNamed(app.pid(), "WebKit");
            return false;
        });
        EXPECT_EQ(app.wait(), 0);
        EXPECT_EQ(engine, 0);
        EXPECT_EQ(app.log().find(kStarted), std::string::npos) << app.log();
    }
    EXPECT_TRUE(fs::exists(root + "/home.png"));
    EXPECT_GT(slow.count(), 0u);
}

}  // namespace
