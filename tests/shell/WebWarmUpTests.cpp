// The web engine as the `vexo` executable starts it: a run with a window
// gets it ready for the first page once it has been idle after its first
// frame (the engine started, a web process started for the warming page
// and let go); a shot of the home page and the start-up timings
// (--first-frame, --filled-frame) never start it. Each case runs real
// `vexo` processes against a local test service; they need a display (run
// under xvfb-run -a) and skip without one.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/TestService.h"
#include "VexoRun.h"

namespace fs = std::filesystem;

namespace {

using shelltests::readAll;
using shelltests::VexoRun;

// The engine's processes that are children of `parent` now.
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

// One `vexo` process on a home of its own against the test service.
class Vexo : public VexoRun {
public:
    Vexo(const std::string& home, const std::string& service, const std::vector<std::string>& more)
        : VexoRun(withHome(home, service, more), home + ".err"), home_(home) {}
    std::string log() const { return readAll(home_ + "/Logs/vexo.log"); }

private:
    static std::vector<std::string> withHome(const std::string& home, const std::string& service,
                                             std::vector<std::string> more) {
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

TEST_F(WebWarmUp, AWindowRunWarmsTheEngineOnceIdleAndLetsTheWarmingPageGo) {
    Vexo app(home("window"), service.url(), {});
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

// Whatever it waits for, a run that ends at its first frame, at start-up's
// filled frame or with a shot of the home page never starts the engine.
TEST_F(WebWarmUp, AShotAndTheStartUpTimingsNeverStartTheEngine) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--shot", root + "/home.png"}, {"--first-frame"}, {"--filled-frame"}}) {
        SCOPED_TRACE(args.front());
        const std::string where = home(args.front().substr(2));
        Vexo app(where, service.url(), args);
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
}

}  // namespace
