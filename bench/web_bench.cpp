// What a web view costs beside a bare GTK3 + WebKitGTK 4.1 program showing
// the same page with the same settings (bench/bare/bare_web.cpp). Each side
// is a process of its own (GTK starts once per process), run in turn
// (project, floor, project, floor ...), and each prints:
//
//   first_ms   the first page with the engine's start: the project's from
//              the moment it asks for the engine (the app runs by then: its
//              fonts are set up), the floor's from its process's start (its
//              libraries, WebKitGTK's among them, load with it), to the page
//              drawn
//   second_ms  a second web view: from its creation to its page drawn
//   pss_mib    PSS of the process and the engine's processes, both views shown
//   frame_ms   one 750 x 1334 frame with the page on screen
//
// The project's side is this program run as `web_bench --probe PAGE`: a kit
// WebView filling a 375 x 667 view, the engine started by WebEngine, the
// kit's run loop turning (GLib's events through its event source), frames
// drawn by the kit's painter. The ratios of the medians print at the end.
// Needs a display:
//
//   xvfb-run -a build/web_bench
//   VEXO_BENCH_ROUNDS=15 xvfb-run -a build/web_bench     rounds of each (default 9)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/foundation/RunLoop.h"
#include "kit/render/Painter.h"
#include "kit/render/Renderer.h"
#include "kit/ui/WebView.h"
#include "kit/web/WebEngine.h"
#include "support/Processes.h"
#include "support/TreeMemory.h"
#include "SourceTree.h"  // VEXO_ASSETS_DIR

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

namespace {

const std::string kPage = std::string(VEXO_ASSETS_DIR) + "/../tools/sandbox/pages/terms.html";

double ms(Steady::time_point a, Steady::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// ---- the project's side ----------------------------------------------------------

struct Shown {
    kit::ViewPtr root;
    std::shared_ptr<kit::WebView> web;
};

Shown show(const std::string& html) {
    Shown s;
    s.root = kit::make<kit::View>(kit::Rect(0, 0, 375, 667));
    s.root->backgroundColor = kit::Color::white();
    s.web = kit::make<kit::WebView>(kit::Rect(0, 0, 375, 667));
    s.root->addSubview(s.web);
    s.web->loadHTMLString(html, "http://127.0.0.1/");
    return s;
}

bool drawn(Shown& s, kit::Surface& frame) {
    if (s.web->isLoading() || s.web->estimatedProgress() < 1.0) return false;
    kit::Painter::renderInto(*s.root, frame);
    return (frame.pixelAtPoint(10, 10) & 0xffffff) != 0xffffff;
}

bool waitDrawn(Shown& s, kit::Surface& frame) {
    const auto end = Steady::now() + std::chrono::seconds(60);
    while (Steady::now() < end) {
        if (drawn(s, frame)) return true;
        kit::RunLoop::main().runOnce(0.05);
    }
    return false;
}

int probe(const std::string& pageFile) {
    // The kit's own set-up (fonts for its text) is done by then in the app.
    kit::Renderer::install();
    std::ifstream in(pageFile);
    std::stringstream text;
    text << in.rdbuf();
    const std::string html = text.str();
    std::printf("start\n");
    std::fflush(stdout);
    const auto start = Steady::now();
    if (!kit::WebEngine::start()) {
        std::fprintf(stderr, "web_bench: no web engine (%s)\n", kit::WebEngine::failure().c_str());
        return 1;
    }
    kit::Surface frame(750, 1334, 2.0);
    Shown first = show(html);
    if (!waitDrawn(first, frame)) return 1;
    const auto firstDrawn = Steady::now();
    std::printf("first\n");
    std::fflush(stdout);
    Shown second = show(html);
    if (!waitDrawn(second, frame)) return 1;
    const auto secondDrawn = Steady::now();

    bool settled = false;  // the engine's processes settle before their memory is read
    kit::RunLoop::main().schedule(1.0, [&] { settled = true; });
    while (!settled) kit::RunLoop::main().runOnce(-1);
    const double pss = bench::treePssMiB();

    constexpr int kFrames = 60;
    const auto f0 = Steady::now();
    for (int i = 0; i < kFrames; ++i) kit::Painter::renderInto(*second.root, frame);
    const double frameMs = ms(f0, Steady::now()) / kFrames;
    std::printf("{\"first_ms\": %.3f, \"second_ms\": %.3f, \"pss_mib\": %.3f, \"frame_ms\": %.4f}\n",
                ms(start, firstDrawn), ms(firstDrawn, secondDrawn), pss, frameMs);
    std::fflush(stdout);
    return 0;
}

// ---- the comparison ---------------------------------------------------------------

std::string ownPath() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).string();
}

int rounds() {
    const char* v = std::getenv("VEXO_BENCH_ROUNDS");
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : 9;
}

void BM_WebViewBesideBareWebKit(benchmark::State& state) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        return state.SkipWithError("no display: run under xvfb-run -a");
    const std::string self = ownPath();
    const std::string bare = fs::path(self).parent_path() / "bare_web";
    const char* figures[] = {"first_ms", "second_ms", "pss_mib", "frame_ms"};
    for (auto _ : state) {
        std::map<std::string, std::vector<double>> project, floor;
        for (int i = 0; i < rounds(); ++i) {
            for (bool isProject : {true, false}) {
                bench::Command c{isProject ? std::vector<std::string>{self, "--probe", kPage}
                                           : std::vector<std::string>{bare, kPage},
                                 {}, true};
                const bench::RunResult r = bench::run(c);
                const std::string last = r.lines.empty() ? std::string() : r.lines.back().second;
                const nlohmann::json j = nlohmann::json::parse(last, nullptr, false);
                if (!r.ok || !j.is_object()) {
                    state.SkipWithError((std::string(isProject ? "the probe" : "bare_web") + " failed").c_str());
                    return;
                }
                for (const char* f : figures) (isProject ? project : floor)[f].push_back(j.value(f, 0.0));
                // The first page from the engine's start: in the app, from the
                // moment a web view asks for it (the app has been running); in
                // the bare program, from its process's start, its libraries'
                // loading included, as it loads the engine's with them.
                const double first = r.lineTime("first"), from = isProject ? r.lineTime("start") : 0.0;
                if (first >= 0 && from >= 0) (isProject ? project : floor)["first_ms"].back() = (first - from) * 1000;
                (isProject ? project : floor)["process_ms"].push_back(r.wall * 1000);
            }
        }
        state.SetIterationTime(bench::median(project["first_ms"]) / 1000);
        for (const char* f : {"first_ms", "second_ms", "pss_mib", "frame_ms", "process_ms"}) {
            const double p = bench::median(project[f]), b = bench::median(floor[f]);
            state.counters[std::string(f) + "_x"] = b > 0 ? p / b : 0;
            char line[200];
            std::snprintf(line, sizeof line, "web view %-11s project %9.3f  floor %9.3f  %5.2fx  (medians of %d, interleaved)",
                          f, p, b, b > 0 ? p / b : 0.0, rounds());
            bench::summary().push_back(line);
        }
    }
}
BENCHMARK(BM_WebViewBesideBareWebKit)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--probe") == 0) return probe(argv[2]);
    return bench::runWithSummary(argc, argv);
}
