// What a web view costs: the frame time of a screen with a web page on it
// beside the same screen without it (375 × 667 points at scale 2), the
// start-up of the web engine and its first page, and the memory of the
// process with the engine's own processes (PSS). Needs a display (run
// under xvfb-run -a); without one the web view benchmarks report an error.
//
//   xvfb-run -a build/web_bench
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kit/foundation/RunLoop.h"
#include "kit/render/Painter.h"
#include "kit/render/Renderer.h"
#include "kit/ui/Label.h"
#include "kit/ui/WebView.h"
#include "kit/web/WebEngine.h"

using namespace kit;
using Steady = std::chrono::steady_clock;

namespace {

std::string sandboxPage(const std::string& file) {
    std::ifstream in(std::string(VEXO_ASSETS_DIR) + "/../tools/sandbox/pages/" + file);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// PSS in MiB of this process and every process below it (the engine's web
// and network processes).
double treePssMiB() {
    std::map<int, int> parent;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* e = readdir(proc)) {
            const int pid = std::atoi(e->d_name);
            if (pid <= 0) continue;
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string line;
            if (!std::getline(stat, line)) continue;
            const auto close = line.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(line.substr(close + 2));
            char state;
            int ppid = 0;
            rest >> state >> ppid;
            parent[pid] = ppid;
        }
        closedir(proc);
    }
    std::vector<int> tree{getpid()};
    for (std::size_t i = 0; i < tree.size(); ++i)
        for (const auto& [pid, ppid] : parent)
            if (ppid == tree[i]) tree.push_back(pid);
    double kib = 0;
    for (int pid : tree) {
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        std::string key;
        double value;
        std::string unit;
        while (rollup >> key) {
            if (key == "Pss:") {
                rollup >> value >> unit;
                kib += value;
                break;
            }
            rollup.ignore(1 << 12, '\n');
        }
    }
    return kib / 1024;
}

bool pumpUntil(const std::function<bool()>& done, double seconds = 20) {
    const auto end = Steady::now() + std::chrono::duration<double>(seconds);
    while (Steady::now() < end) {
        if (done()) return true;
        RunLoop::main().runOnce(0.005);
    }
    return done();
}

// A screen: a bar with a title, and below it either nothing but the page
// background or a web view showing `html`.
struct Screen {
    ViewPtr root;
    std::shared_ptr<WebView> web;
};

Screen buildScreen(const std::string* html) {
    Screen s;
    s.root = make<View>(Rect(0, 0, 375, 667));
    s.root->backgroundColor = Color::white();
    auto bar = make<View>(Rect(0, 0, 375, 64));
    bar->backgroundColor = Color::fromHex(0xf8f8f8);
    auto title = make<Label>(Rect(80, 20, 215, 44));
    title->setText("服务条款");
    title->font = Font::bold(17);
    title->textAlignment = TextAlignment::Center;
    bar->addSubview(title);
    if (html) {
        s.web = make<WebView>(Rect(0, 64, 375, 603));
        s.root->addSubview(s.web);
        s.web->loadHTMLString(*html, "http://127.0.0.1/");
    }
    s.root->addSubview(bar);
    return s;
}

bool engine(benchmark::State& state) {
    Renderer::install();
    if (WebEngine::start()) return true;
    state.SkipWithError(("no web engine: " + WebEngine::failure()).c_str());
    return false;
}

// Loads `html` in a new screen and waits until its page is drawn.
Screen readyScreen(const std::string& html) {
    Screen s = buildScreen(&html);
    pumpUntil([&] { return !s.web->isLoading() && s.web->estimatedProgress() >= 1.0; });
    Surface probe(750, 1334, 2.0);
    pumpUntil([&] {
        Painter::renderInto(*s.root, probe);
        return probe.colorAt(Point(10, 80)).hex() != 0xffffff;  // the page's header, not white
    });
    return s;
}

// The first web view of the process: the engine starts (GTK, the web
// context), the page's processes start, the page loads and is drawn.
void BM_FirstWebViewStartUp(benchmark::State& state) {
    const std::string terms = sandboxPage("terms.html");
    const double before = treePssMiB();
    for (auto _ : state) {
        const auto t0 = Steady::now();
        if (!engine(state)) return;
        const auto t1 = Steady::now();
        Screen first = readyScreen(terms);
        const auto t2 = Steady::now();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
        state.counters["engine_ms"] = std::chrono::duration<double, std::milli>(t1 - t0).count();
        state.counters["first_page_ms"] = std::chrono::duration<double, std::milli>(t2 - t1).count();
        pumpUntil([] { return false; }, 1.0);  // let the processes settle before measuring
        const double withOne = treePssMiB();
        const auto t3 = Steady::now();
        Screen second = readyScreen(terms);
        state.counters["second_page_ms"] = std::chrono::duration<double, std::milli>(Steady::now() - t3).count();
        pumpUntil([] { return false; }, 1.0);
        const double withTwo = treePssMiB();
        state.counters["pss_before_MiB"] = before;
        state.counters["pss_one_view_MiB"] = withOne;
        state.counters["pss_two_views_MiB"] = withTwo;
    }
}
BENCHMARK(BM_FirstWebViewStartUp)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FrameWithoutWebView(benchmark::State& state) {
    Renderer::install();
    Screen s = buildScreen(nullptr);
    Surface frame(750, 1334, 2.0);
    for (auto _ : state) {
        Painter::renderInto(*s.root, frame);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_FrameWithoutWebView)->Unit(benchmark::kMicrosecond);

void frameWithPage(benchmark::State& state, const std::string& file) {
    if (!engine(state)) return;
    Screen s = readyScreen(sandboxPage(file));
    Surface frame(750, 1334, 2.0);
    for (auto _ : state) {
        Painter::renderInto(*s.root, frame);
        benchmark::DoNotOptimize(frame.data());
    }
}

void BM_FrameWithWebView_Terms(benchmark::State& state) { frameWithPage(state, "terms.html"); }
BENCHMARK(BM_FrameWithWebView_Terms)->Unit(benchmark::kMicrosecond);

// The sandbox's game: a canvas that draws every frame.
void BM_FrameWithWebView_Game(benchmark::State& state) { frameWithPage(state, "game.html"); }
BENCHMARK(BM_FrameWithWebView_Game)->Unit(benchmark::kMicrosecond);

}  // namespace
