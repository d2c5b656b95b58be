// What a web view costs beside a bare GTK3 + WebKitGTK 4.1 program showing
// the same page with the same settings (bench/bare/bare_web.cpp). Each side
// is a process of its own (GTK starts once per process), run in turn
// (project, floor, project, floor ...), and each prints:
//
//   first_ms   the first page with the engine's start: both from the
//              process's start (as the parent sees it start) to the line
//              "first" it prints once the page is drawn
//   second_ms  a second web view: from its creation to its page drawn
//   pss_mib    PSS of the process and the engine's processes, both views shown
//   frame_ms   one 750 x 1334 frame with the page on screen
//   process_ms the whole process, from its start to its end
//   cpu_ms     the CPU (user + system) of the process and of the engine's
//              web and network processes under it (those ended included),
//              read by each side at its end
//
// The project's side is this program run as `web_bench --probe PAGE`: a kit
// WebView filling a 375 x 667 view, the engine started by WebEngine, the
// kit's run loop turning (GLib's events through its event source), frames
// drawn by the kit's painter. The ratios of the medians print at the end.
//
// A second benchmark times the first page of a run beside a later one, from
// the tap to the page's first content on screen: the app's (its trust help
// page opened from 我的, window and all), without and with the engine warmed
// up, beside the bare engine's, without and with the same warm-up (the
// app's warming page shown and let go; see BM_FirstPageBesideALaterOne). Needs a
// display (one that fits the phone's screen at full size for the app's
// window):
//
//   xvfb-run -a -s '-screen 0 800x1400x24' build/web_bench
//   VEXO_BENCH_ROUNDS=15 xvfb-run -a ... build/web_bench   rounds of each (default 9)
//   ... build/web_bench --benchmark_filter=FirstPage        one of the two
#include <benchmark/benchmark.h>

#include <algorithm>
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
#include "kit/net/Loopback.h"
#include "kit/render/Painter.h"
#include "kit/render/Renderer.h"
#include "kit/render/SdlWindow.h"
#include "kit/ui/WebView.h"
#include "kit/web/WebEngine.h"
#include "support/Processes.h"
#include "support/SandboxApp.h"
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
    std::printf("{\"first_ms\": %.3f, \"second_ms\": %.3f, \"pss_mib\": %.3f, \"frame_ms\": %.4f, \"tree_cpu_ms\": %.1f}\n",
                ms(start, firstDrawn), ms(firstDrawn, secondDrawn), pss, frameMs, bench::treeCpuSeconds() * 1000);
    std::fflush(stdout);
    return 0;
}

// ---- the first page of a run ------------------------------------------------------
//
// `web_bench --app-page cold|warm`: the app itself, started against the
// sandbox with its window on the display (frames drawn as the app draws
// them) and the real clock, the engine asked for as the app asks: on 我的, a
// second of rest, then a tap on the row of the trust help page pushes its
// screen, whose web view loads the page from the sandbox's site; timed from
// the tap to the first frame that shows the page's content (the blue of its
// header). Back, a second of rest, and the same again. "warm" lets the
// engine warm up first, as the app does once idle (warm_ms from the start
// of the idle wait to the warming page gone; stall_ms the longest turn of
// the loop meanwhile, what a tap in that moment would wait for).

int appPageProbe(bool warm) {
    kit::Renderer::install();
    bench::SandboxApp app;
    if (!kit::WebEngine::startWhenNeeded()) {
        std::fprintf(stderr, "web_bench: no web engine (%s)\n", kit::WebEngine::failure().c_str());
        return 1;
    }
    std::string error;
    if (!app.start(error) || !app.selectTab(4)) {
        std::fprintf(stderr, "web_bench: %s\n", error.empty() ? "no 我的 tab" : error.c_str());
        return 1;
    }
    kit::RunLoop& loop = kit::RunLoop::main();
    loop.setClock(nullptr);  // real time from here: animations and pages as a user meets them
    kit::SdlWindow sdl(*app.app->window);
    if (!sdl.isOpen()) {
        std::fprintf(stderr, "web_bench: no window (%s)\n", sdl.error().c_str());
        return 1;
    }
    auto turnFor = [&](double seconds) {
        const auto end = Steady::now() + std::chrono::duration<double>(seconds);
        while (Steady::now() < end) sdl.step(0.02);
    };
    turnFor(1.0);
    // Warming as the app does it once idle; the longest turn meanwhile is
    // what a tap in that moment would wait for.
    double warmMs = 0, stallMs = 0;
    if (warm) {
        const auto w0 = Steady::now();
        kit::WebEngine::warmUp();
        while (kit::WebEngine::warming()) {
            const auto turn = Steady::now();
            sdl.step(0.02);
            stallMs = std::max(stallMs, ms(turn, Steady::now()));
            if (Steady::now() - w0 > std::chrono::seconds(60)) return 1;
        }
        warmMs = ms(w0, Steady::now());
    }
    // The page's first content: the blue of its header, anywhere the web
    // view is (the frame's own pixels: what the screen shows).
    auto pageShown = [&]() {
        auto top = app.ui.topScreen();
        auto web = app.ui.byClass<kit::WebView>();
        if (!top || top->className() != "WayVC" || !web || !web->window()) return false;
        const kit::Rect r = web->convertRectTo(web->bounds(), nullptr);
        const kit::Surface& frame = sdl.frame();
        for (double y = r.y() + 2; y < r.maxY(); y += 4)
            for (double x = r.x() + 2; x < r.maxX(); x += 4)
                if ((frame.pixelAtPoint(x, y) & 0xffffff) == 0x2d8cf0) return true;
        return false;
    };
    double figures[2] = {0, 0};
    for (double& figure : figures) {
        turnFor(1.0);
        auto row = app.ui.byText("iOS9应用“未信任的...”解决方法");
        const auto tap = Steady::now();
        if (!row || !app.ui.tryTap(row)) {
            std::fprintf(stderr, "web_bench: the trust help row\n");
            return 1;
        }
        const auto end = tap + std::chrono::seconds(60);
        std::uint64_t looked = 0;
        for (;;) {
            sdl.step(0.01);
            if (sdl.framesPresented() != looked) {
                looked = sdl.framesPresented();
                if (pageShown()) break;
            }
            if (Steady::now() > end) return 1;
        }
        figure = ms(tap, Steady::now());
        if (auto nav = app.ui.navigationController()) nav->popToRoot(false);
    }
    std::printf("{\"first_ms\": %.3f, \"later_ms\": %.3f, \"warm_ms\": %.3f, \"stall_ms\": %.3f}\n", figures[0],
                figures[1], warmMs, stallMs);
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
                auto& side = isProject ? project : floor;
                for (const char* f : figures) side[f].push_back(j.value(f, 0.0));
                // The first page from the process's start, for both.
                const double first = r.lineTime("first");
                if (first >= 0) side["first_ms"].back() = first * 1000;
                side["process_ms"].push_back(r.wall * 1000);
                side["cpu_ms"].push_back(j.value("tree_cpu_ms", 0.0));
            }
        }
        state.SetIterationTime(bench::median(project["first_ms"]) / 1000);
        for (const char* f : {"first_ms", "second_ms", "pss_mib", "frame_ms", "process_ms", "cpu_ms"}) {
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

// The first page of a run beside a later one, tap to first painted content:
// the app's without warming (the engine starts with the first page), the
// app's warmed up, and the bare engine's (started, no page yet; drawn when
// the page drew), without and with the app's warm-up, with the same page,
// served on loopback by this process. The warmed app is set beside the
// warmed bare engine.
void BM_FirstPageBesideALaterOne(benchmark::State& state) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        return state.SkipWithError("no display: run under xvfb-run -a");
    std::ifstream in(std::string(VEXO_ASSETS_DIR) + "/../tools/sandbox/pages/trust.html");
    std::stringstream text;
    text << in.rdbuf();
    const std::string page = text.str();
    nettest::HttpServer site;
    site.server.Get("/trust.html", [&page](const httplib::Request&, httplib::Response& res) {
        res.set_content(page, "text/html; charset=utf-8");
    });
    site.start();
    const std::string url = site.url("/trust.html");
    const std::string self = ownPath();
    const std::string bare = fs::path(self).parent_path() / "bare_web";
    struct Side {
        const char* name;
        std::vector<std::string> argv;
        std::map<std::string, std::vector<double>> figures;
    };
    std::vector<Side> sides = {{"app, engine cold", {self, "--app-page", "cold"}, {}},
                               {"app, warmed up", {self, "--app-page", "warm"}, {}},
                               {"bare engine", {bare, "--first-paint", url}, {}},
                               {"bare, warmed up", {bare, "--first-paint", url, "--warm"}, {}}};
    for (auto _ : state) {
        for (int i = 0; i < rounds(); ++i) {
            for (Side& side : sides) {
                const bench::RunResult r = bench::run(bench::Command{side.argv, {}, true});
                const std::string last = r.lines.empty() ? std::string() : r.lines.back().second;
                const nlohmann::json j = nlohmann::json::parse(last, nullptr, false);
                if (!r.ok || !j.is_object()) {
                    state.SkipWithError((std::string(side.name) + " failed").c_str());
                    return;
                }
                for (const char* f : {"first_ms", "later_ms", "warm_ms", "stall_ms"})
                    side.figures[f].push_back(j.value(f, 0.0));
            }
        }
        state.SetIterationTime(bench::median(sides[1].figures["first_ms"]) / 1000);
        const double floorLater = bench::median(sides[2].figures["later_ms"]);
        for (std::size_t i = 0; i < sides.size(); ++i) {
            Side& side = sides[i];
            // The app's sides beside the bare engine's of the same kind.
            Side& floor = sides[i == 1 ? 3 : 2];
            const double first = bench::median(side.figures["first_ms"]), later = bench::median(side.figures["later_ms"]);
            const double floorFirst = bench::median(floor.figures["first_ms"]);
            char line[300];
            std::snprintf(line, sizeof line,
                          "first page  %-16s first %8.1f ms  later %8.1f ms  first/later %5.2fx  first/bare's %5.2fx"
                          "  later/bare later %5.2fx  (medians of %d, interleaved)",
                          side.name, first, later, later > 0 ? first / later : 0.0,
                          floorFirst > 0 ? first / floorFirst : 0.0, floorLater > 0 ? later / floorLater : 0.0,
                          rounds());
            bench::summary().push_back(line);
        }
        char line[200];
        std::snprintf(line, sizeof line, "first page  warming: %.1f ms from its start to its page gone, the run loop held %.1f ms at most",
                      bench::median(sides[1].figures["warm_ms"]), bench::median(sides[1].figures["stall_ms"]));
        bench::summary().push_back(line);
    }
}
BENCHMARK(BM_FirstPageBesideALaterOne)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--probe") == 0) return probe(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--app-page") == 0) return appPageProbe(std::strcmp(argv[2], "warm") == 0);
    return bench::runWithSummary(argc, argv);
}
