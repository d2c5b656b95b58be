// The app at rest: `vexo` in its window against the sandbox, the sample
// user signed in (stored from an earlier run), left alone on a screen for a
// while; what it costs is read from /proc: CPU time as a share of one core
// and how often it woke up (voluntary context switches: each sleep that
// ended), of the UI process (every thread) and of its whole process tree
// (the web engine's processes once a page is shown or the engine warmed
// up). Each thread's and process's counts are taken at both ends of the
// interval (one that ends meanwhile is left out, one that comes counts
// from its start). Screens: 首页 (its carousels turn every 3 s: their
// frames are its cost), 消息 and 我的 (nothing moves: the app should sleep;
// on 我的, whose rows lead to pages, the engine warms up first, and the
// interval begins once its warming page has gone), and the H5 player with
// the sandbox's game, a page that moves (游戏大厅, 手机页游, a game, 开始玩).
// The screens are chosen with clicks sent to the window (XTest). Needs a
// display that fits the window at full size:
//
//   xvfb-run -a -s '-screen 0 800x1400x24' build/idle_bench
//   VEXO_IDLE_SECONDS=60 xvfb-run ...      seconds on each screen (default 30)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/Desktop.h"
#include "support/Processes.h"
#include "SourceTree.h"  // VEXO_ASSETS_DIR

namespace {

// The app's web engine warmed up (a page is near): the engine's network
// process is there and its warming page's web process has come and gone,
// or none came for 3 s after the network process did (30 s at most).
void waitForWarmUp(pid_t app) {
    bool pageSeen = false;
    int networkFor = 0;
    for (int i = 0; i < 300; ++i) {
        bool page = false, network = false;
        for (pid_t p : bench::descendantsOf(app)) {
            const std::string name = bench::nameOf(p);
            page = page || name.rfind("WebKitWebProces", 0) == 0;
            network = network || name.rfind("WebKitNetworkPr", 0) == 0;
        }
        pageSeen = pageSeen || page;
        networkFor = network ? networkFor + 1 : 0;
        if (network && !page && (pageSeen || networkFor > 30)) return;
        bench::sleepFor(0.1);
    }
}

}  // namespace

int main() {
    const char* seconds = std::getenv("VEXO_IDLE_SECONDS");
    const double window = seconds && std::atof(seconds) > 0 ? std::atof(seconds) : 30;
    bench::Desktop desktop;
    if (!desktop.open()) {
        std::fprintf(stderr, "idle_bench: no display: run under xvfb-run -a -s '-screen 0 800x1400x24'\n");
        return 1;
    }
    const std::string data = std::string(VEXO_ASSETS_DIR) + "/../tools/sandbox/sandbox-data.json";
    bench::SandboxProcess sandbox(data);
    if (!sandbox.running()) {
        std::fprintf(stderr, "idle_bench: %s\n", sandbox.error.c_str());
        return 1;
    }
    setenv("VEXO_MOBILE_SITE_URL", sandbox.site.c_str(), 1);
    bench::SampleHome home;
    bench::Background vexo({bench::ownFolder() + "/vexo", "--service", sandbox.service, "--outside", data, "--home",
                            home.path()});
    const unsigned long app = desktop.waitForWindow("Vexo", 30);
    if (!app) {
        std::fprintf(stderr, "idle_bench: the app's window did not show\n");
        return 1;
    }
    bench::sleepFor(5);  // start-up's exchanges and pictures

    struct Screen {
        const char* name;
        int tab;  // the tab to click, or -1 for the H5 player
    } screens[] = {{"首页 (carousels)", 0}, {"消息", 3}, {"我的", 4}, {"H5 player (game)", -1}};
    std::printf("%-18s %9s %12s   %9s %12s  %s\n", "screen", "CPU", "wake-ups/s", "tree CPU", "wake-ups/s",
                "(UI process, every thread; then with the web engine's processes)");
    std::printf("%-18s %9s %12s   %9s %12s  (%.0f s on each, after 5 s to settle)\n", "", "", "", "", "", window);
    for (const Screen& s : screens) {
        if (s.tab >= 0) {
            desktop.click(app, 75.0 * s.tab + 37.5, 667 - 24);
            if (s.tab == 4) waitForWarmUp(vexo.pid());
        } else {
            desktop.click(app, 37.5, 667 - 24);  // 首页, where the way to the player starts
            bench::sleepFor(2);
            if (!bench::openH5Player(desktop, app, vexo.pid())) {
                std::fprintf(stderr, "idle_bench: the H5 player did not open\n");
                return 1;
            }
        }
        bench::sleepFor(5);
        const bench::Usage p0 = bench::usageOf(vexo.pid()), t0 = bench::treeUsageOf(vexo.pid());
        bench::sleepFor(window);
        const bench::Usage p1 = bench::usageOf(vexo.pid()), t1 = bench::treeUsageOf(vexo.pid());
        const bench::Rates p = bench::ratesOver(p0, p1, window), t = bench::ratesOver(t0, t1, window);
        std::printf("%-18s %8.3f%% %12.2f   %8.3f%% %12.2f  (%d threads, %d processes)\n", s.name, p.cpuPercent,
                    p.wakesPerSecond, t.cpuPercent, t.wakesPerSecond, t1.threads, t1.processes);
        std::fflush(stdout);
    }
    return 0;
}
