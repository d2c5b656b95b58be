// The H5 player left alone with a page that moves, beside its floor: a bare
// GTK3 + WebKitGTK window (bare_web --window) showing the same page at the
// same size, with the same engine settings. Two pages of the sandbox:
//
//   tap game        点点乐 (play/): a canvas redrawn whole every frame
//   loading screen  a game's loading screen (loading/): a spinner and a
//                   bar that move for as long as it is shown, a small part
//                   of the page
//
// `vexo` runs in its window against the sandbox (every H5 game of its data
// given the page), the sample user signed in; clicks (XTest) open 游戏大厅,
// 手机页游, the first game and 开始玩. Once the page has loaded, each side
// is left alone for a fixed interval; read from /proc: the CPU of the UI
// process (every thread) and of its whole process tree (the engine's web
// and network processes), and wake-ups a second (voluntary context switches
// of every thread). The two run in turn, round after round; medians.
//
//   xvfb-run -a -s '-screen 0 800x1400x24' build/player_bench
//   VEXO_BENCH_ROUNDS=N         rounds (default 5)
//   VEXO_PLAYER_SECONDS=S       the interval (default 10)
//   VEXO_BENCH_SHOTS=DIR        each screen on the way to the player as a PNG
//   VEXO_BENCH_PERF=DIR         the first round's interval also recorded by
//                               `perf record` (every process of the tree):
//                               DIR/<page>-app.data and -bare.data, for
//                               `perf report -i FILE --sort comm,dso`
//
// The display must fit the window at full size (800 x 1400 above), as a
// phone's screen is shown 1:1.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/Desktop.h"
#include "support/Processes.h"
#include "SourceTree.h"  // VEXO_ASSETS_DIR

namespace fs = std::filesystem;

namespace {

struct Sample {
    bench::Rates process, tree;
};

// The sandbox's data in a folder of its own, every H5 game's page made
// `page` ("play", "loading"): the player shows that page whichever game is
// opened.
class PageData {
public:
    explicit PageData(const std::string& page) {
        folder_ = (fs::temp_directory_path() / "vexo-player-data-XXXXXX").string();
        if (!mkdtemp(folder_.data())) return;
        const fs::path from = fs::path(VEXO_ASSETS_DIR) / ".." / "tools" / "sandbox";
        fs::create_directories(fs::path(folder_) / "data");
        for (const auto& entry : fs::directory_iterator(from / "data")) rewrite(entry.path(), page);
        rewrite(from / "sandbox-data.json", page);
    }
    ~PageData() {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    std::string file() const { return folder_ + "/sandbox-data.json"; }

private:
    void rewrite(const fs::path& path, const std::string& page) {
        std::ifstream in(path);
        nlohmann::json data = nlohmann::json::parse(in, nullptr, false);
        std::function<void(nlohmann::json&)> walk = [&](nlohmann::json& v) {
            if (v.is_object()) {
                if (v.value("client_type", "") == "3" && v.contains("cid") && v["cid"].is_string())
                    v["download_url"] = "{images}/" + page + "/" + v["cid"].get<std::string>();
                for (auto& [key, value] : v.items()) walk(value);
            } else if (v.is_array()) {
                for (auto& item : v) walk(item);
            }
        };
        walk(data);
        const fs::path to = path.parent_path().filename() == "data" ? fs::path(folder_) / "data" / path.filename()
                                                                     : fs::path(folder_) / path.filename();
        std::ofstream(to) << data.dump(1) << "\n";
    }
    std::string folder_;
};

double envNumber(const char* name, double fallback) {
    const char* v = std::getenv(name);
    return v && std::atof(v) > 0 ? std::atof(v) : fallback;
}

// Starts `perf record` on `pid` and every process under it for `seconds`,
// in the background, into `file`.
void recordProfile(pid_t pid, double seconds, const std::string& file) {
    std::string pids = std::to_string(pid);
    for (pid_t p : bench::descendantsOf(pid)) pids += "," + std::to_string(p);
    const std::string command = "perf record -q -F 999 -g -o '" + file + "' -p " + pids + " -- sleep " +
                                std::to_string(static_cast<int>(seconds)) + " >/dev/null 2>&1 &";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "player_bench: perf did not start\n");
}

// Leaves process `pid` alone for `seconds` and reads what it cost; the
// interval also recorded into `profile` when that is not empty.
Sample measure(pid_t pid, double seconds, const std::string& profile = {}) {
    if (!profile.empty()) recordProfile(pid, seconds, profile);
    const bench::Usage p0 = bench::usageOf(pid), t0 = bench::treeUsageOf(pid);
    bench::sleepFor(seconds);
    const bench::Usage p1 = bench::usageOf(pid), t1 = bench::treeUsageOf(pid);
    return {bench::ratesOver(p0, p1, seconds), bench::ratesOver(t0, t1, seconds)};
}

// Where the first round's profile of one side goes, or "" when none is asked for.
std::string profileFile(int round, const char* page, const char* side) {
    const char* folder = std::getenv("VEXO_BENCH_PERF");
    if (!folder || round != 0) return {};
    return std::string(folder) + "/" + page + "-" + side + ".data";
}

double medianOf(const std::vector<Sample>& samples, bool wakes, bool tree) {
    std::vector<double> v;
    for (const Sample& s : samples) {
        const bench::Rates& r = tree ? s.tree : s.process;
        v.push_back(wakes ? r.wakesPerSecond : r.cpuPercent);
    }
    return bench::median(v);
}

}  // namespace

int main() {
    bench::Desktop desktop;
    if (!desktop.open()) {
        std::fprintf(stderr, "player_bench: no display: run under xvfb-run -a -s '-screen 0 800x1400x24'\n");
        return 1;
    }
    const int rounds = static_cast<int>(envNumber("VEXO_BENCH_ROUNDS", 5));
    const double seconds = envNumber("VEXO_PLAYER_SECONDS", 10);
    const std::string exe = bench::ownFolder() + "/vexo", bare = bench::ownFolder() + "/bare_web";
    struct Page {
        const char* name;
        const char* path;
    } pages[] = {{"tap game", "play"}, {"loading screen", "loading"}};

    std::vector<std::string> summary;
    for (const Page& page : pages) {
        PageData data(page.path);
        bench::SandboxProcess sandbox(data.file());
        if (!sandbox.running()) {
            std::fprintf(stderr, "player_bench: %s\n", sandbox.error.c_str());
            return 1;
        }
        setenv("VEXO_MOBILE_SITE_URL", sandbox.site.c_str(), 1);
        const std::string url = sandbox.site + "/" + page.path + "/301&tgid=7880001";
        std::vector<Sample> app, floor;
        for (int round = 0; round < rounds; ++round) {
            {
                bench::SampleHome home;
                bench::Background vexo({exe, "--service", sandbox.service, "--outside", data.file(), "--home",
                                        home.path()});
                const unsigned long w = desktop.waitForWindow("Vexo", 30);
                if (!w) {
                    std::fprintf(stderr, "player_bench: the app's window did not show\n");
                    return 1;
                }
                bench::sleepFor(4);  // start-up's exchanges and pictures
                if (!bench::openH5Player(desktop, w, vexo.pid())) {
                    std::fprintf(stderr, "player_bench: the H5 player did not open (VEXO_BENCH_SHOTS shows the way)\n");
                    return 1;
                }
                bench::sleepFor(4);  // the page loads and settles
                if (const char* shots = std::getenv("VEXO_BENCH_SHOTS"))
                    desktop.shot(w, std::string(shots) + "/" + page.path + "-app.png");
                app.push_back(measure(vexo.pid(), seconds, profileFile(round, page.path, "app")));
            }
            {
                bench::Background shown({bare, "--window", url});
                const unsigned long w = desktop.waitForWindow("bare_web", 30);
                if (!w) {
                    std::fprintf(stderr, "player_bench: the bare window did not show\n");
                    return 1;
                }
                bench::sleepFor(6);  // the engine starts and the page loads and settles
                if (const char* shots = std::getenv("VEXO_BENCH_SHOTS"))
                    desktop.shot(w, std::string(shots) + "/" + page.path + "-bare.png");
                floor.push_back(measure(shown.pid(), seconds, profileFile(round, page.path, "bare")));
            }
            const Sample& a = app.back();
            const Sample& f = floor.back();
            std::printf("%-15s round %d  app %6.1f%% (tree %6.1f%%) %6.0f wake-ups/s (tree %6.0f)   "
                        "bare %6.1f%% (tree %6.1f%%) %6.0f wake-ups/s (tree %6.0f)\n",
                        page.name, round + 1, a.process.cpuPercent, a.tree.cpuPercent, a.process.wakesPerSecond,
                        a.tree.wakesPerSecond, f.process.cpuPercent, f.tree.cpuPercent, f.process.wakesPerSecond,
                        f.tree.wakesPerSecond);
            std::fflush(stdout);
        }
        struct Figure {
            const char* label;
            bool wakes, tree;
            const char* unit;
        } figures[] = {{"CPU, UI process", false, false, "%"},
                       {"CPU, process tree", false, true, "%"},
                       {"wake-ups/s, UI process", true, false, ""},
                       {"wake-ups/s, process tree", true, true, ""}};
        for (const Figure& f : figures) {
            const double p = medianOf(app, f.wakes, f.tree), b = medianOf(floor, f.wakes, f.tree);
            char line[256];
            std::snprintf(line, sizeof line, "%-15s %-26s app %8.1f%s  bare %8.1f%s  %5.2fx  (medians of %d, interleaved, %.0f s each)",
                          page.name, f.label, p, f.unit, b, f.unit, b > 0 ? p / b : 0.0, rounds, seconds);
            summary.push_back(line);
        }
    }
    std::printf("\n");
    for (const std::string& line : summary) std::printf("%s\n", line.c_str());
    return 0;
}
