// A finger dragging over a page, as the display shows it: how long after
// the finger's move the window shows the page answering it, in the app's
// window beside a bare GTK3 + WebKitGTK window (bench/bare/bare_web.cpp
// --window) given the same page and the same moves.
//
// The app's side is the app's own window (a kit Window shown by an
// SdlWindow, its run loop turning as the app's does) holding a web view
// under a 64-point strip; the bare side a GTK window with a 64-point bar
// and the page below it, the same engine settings. The page (served on
// loopback by this process) is a canvas that keeps every drag (touch-action
// none) and draws, on its next frame after each move of the finger's pointer
// (a finger's in the app, the mouse's in the bare window, which a desktop
// engine is given), a strip at its top in a colour that says where the
// finger is (its clientY); "animated"
// also redraws a field of moving shapes every frame (some milliseconds of
// the page's time a frame), "still" draws nothing else. A finger is moved
// over the window by XTest from a thread of its own, at a steady pace (a
// move every VEXO_TOUCH_MS ms, default 8), up and down for
// VEXO_TOUCH_SECONDS (default 4), then lifted. The display tells of each
// drawing of the window (DAMAGE), and the strip's pixel is read after each;
// for each frame that shows the finger somewhere new:
//
//   latency   from the finger's last move to that place (when it was sent to
//             the X server) to the frame that shows it: median, 90th
//             percentile, longest
//   gaps      between two such frames: median, longest; frames after a
//             stall of more than 50 ms
//   frames    how many showed a new place
//
// and the CPU (user + system) of the side's process tree over the drag.
// The two sides run in turn, round after round (medians of the rounds).
//
//   xvfb-run -a -s '-screen 0 800x1400x24' build/touch_bench
//   VEXO_BENCH_ROUNDS=N    rounds of each page (default 3)
//
// The display must fit the window at full size (800 x 1400 above).
#include <SDL.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kit/foundation/RunLoop.h"
#include "kit/net/Loopback.h"
#include "kit/render/Renderer.h"
#include "kit/render/SdlWindow.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/WebView.h"
#include "kit/ui/Window.h"
#include "kit/web/WebEngine.h"
#include "support/Desktop.h"
#include "support/Processes.h"
#include "support/WindowFrames.h"

namespace fs = std::filesystem;

namespace {

constexpr double kStrip = 64;  // points above the page on both sides
constexpr int kScale = 2;      // window pixels a point
// Where the page's finger strip is read: 10 points in, 4 down the page.
constexpr int kProbeX = 10 * kScale, kProbeY = static_cast<int>((kStrip + 4) * kScale);

void showWindow(SDL_Window* window, bool shown) {
    if (shown) SDL_ShowWindow(window);
    else SDL_HideWindow(window);
}

double envNumber(const char* name, double fallback) {
    const char* v = std::getenv(name);
    return v && std::atof(v) > 0 ? std::atof(v) : fallback;
}

// The page: a canvas the size of its view that keeps every drag; after each
// pointer move, its next frame draws the strip at its top in the colour of
// where the finger is (red: clientY's low byte, green: its high byte, blue
// 90); "animated" redraws a field of moving shapes every frame as well.
std::string gamePage(bool animates) {
    return std::string(R"HTML(<html><head><meta name=viewport content='width=device-width'>
<style>body { margin: 0; overflow: hidden; } canvas { display: block; touch-action: none; }</style></head><body>
<canvas id=c></canvas><script>
var animates = )HTML") + (animates ? "true" : "false") + R"HTML(;
var c = document.getElementById('c'), g = c.getContext('2d');
c.width = innerWidth; c.height = innerHeight;
var t0 = performance.now(), at = 0, asked = false;
function field(now) {
  var t = (now - t0) / 1000;
  g.fillStyle = '#0f172a'; g.fillRect(0, 0, c.width, c.height);
  for (var i = 0; i < 600; ++i) {
    var a = t * (0.5 + (i % 7) * 0.1) + i;
    g.fillStyle = 'hsl(' + (i * 37 % 360) + ', 70%, 55%)';
    g.beginPath();
    g.arc(c.width / 2 + Math.cos(a) * (20 + i % 150), c.height / 2 + Math.sin(a * 1.3) * (20 + i % 260), 6 + i % 9, 0, 7);
    g.fill();
  }
}
function strip() {
  g.fillStyle = 'rgb(' + (at & 255) + ',' + ((at >> 8) & 255) + ',90)';
  g.fillRect(0, 0, c.width, 8);
}
function frame(now) {
  asked = false;
  if (animates) field(now);
  strip();
  if (animates) { asked = true; requestAnimationFrame(frame); }
}
field(performance.now());
strip();
if (animates) { asked = true; requestAnimationFrame(frame); }
// The finger as pointer events: a finger's in the app's window, the
// mouse's in the bare one (a desktop engine's), whose moves both follow.
var down = false;
c.addEventListener('pointerdown', function () { down = true; });
c.addEventListener('pointerup', function () { down = false; });
c.addEventListener('pointermove', function (e) {
  if (!down) return;
  at = Math.round(e.clientY);
  if (!asked) { asked = true; requestAnimationFrame(frame); }
});
c.addEventListener('touchmove', function (e) { e.preventDefault(); }, {passive: false});
document.title = 'ready';
</script></body></html>)HTML";
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5))];
}

// The finger on window `w`: pressed at the window's middle, moved every
// `everyMs` up and down 300 points in whole points for `seconds`, then
// lifted; when each move was sent and the point it went to.
struct Moves {
    std::vector<double> at, y;
};
Moves drive(unsigned long w, double everyMs, double seconds) {
    Moves m;
    bench::Desktop desk;
    const double x = 187, top = 200, span = 300;
    desk.press(w, x, top);
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    const int count = static_cast<int>(seconds * 1000 / everyMs);
    for (int i = 1; i <= count; ++i) {
        const long ns = next.tv_nsec + static_cast<long>(everyMs * 1e6);
        next.tv_sec += ns / 1000000000;
        next.tv_nsec = ns % 1000000000;
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        const int step = 2, period = static_cast<int>(2 * span / step);
        const int phase = i % period;
        const double y = top + step * (phase <= period / 2 ? phase : period - phase);
        desk.move(w, x, y);
        m.at.push_back(bench::seconds());
        m.y.push_back(y);
    }
    desk.release(w, x, m.y.empty() ? top : m.y.back());
    return m;
}

struct Round {
    double latencyMedian = 0, latencyP90 = 0, latencyLongest = 0;
    double gapMedian = 0, gapLongest = 0;
    double frames = 0, afterStall = 0;
    double cpu = 0;  // seconds of the side's process tree over the drag
};

// The frames of a drag: each that shows the finger somewhere new, matched
// to the finger's last move there before it.
Round score(const std::vector<bench::WindowFrames::Frame>& frames, const Moves& moves, double cpu) {
    Round r;
    r.cpu = cpu;
    if (moves.at.empty()) return r;
    const double from = moves.at.front(), to = moves.at.back() + 0.5;
    std::vector<double> latencies, shownAt;
    long last = -1;
    for (const auto& f : frames) {
        if (f.at < from || f.at > to || f.probe < 0 || (f.probe & 0xff) != 90) continue;
        const long place = ((f.probe >> 16) & 0xff) | (((f.probe >> 8) & 0xff) << 8);
        if (place == last) continue;
        last = place;
        // The finger's last move to that place before the frame.
        for (std::size_t k = moves.at.size(); k-- > 0;)
            if (moves.at[k] <= f.at && std::lround(moves.y[k] - kStrip) == place) {
                latencies.push_back((f.at - moves.at[k]) * 1000);
                shownAt.push_back(f.at);
                break;
            }
    }
    std::vector<double> gaps;
    for (std::size_t i = 1; i < shownAt.size(); ++i) gaps.push_back((shownAt[i] - shownAt[i - 1]) * 1000);
    r.frames = static_cast<double>(shownAt.size());
    r.latencyMedian = percentile(latencies, 0.5);
    r.latencyP90 = percentile(latencies, 0.9);
    r.latencyLongest = latencies.empty() ? 0 : *std::max_element(latencies.begin(), latencies.end());
    r.gapMedian = percentile(gaps, 0.5);
    r.gapLongest = gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end());
    for (double g : gaps) r.afterStall += g > 50 ? 1 : 0;
    return r;
}

void print(const char* side, const std::vector<Round>& rounds) {
    auto med = [&](double Round::*field) {
        std::vector<double> v;
        for (const Round& r : rounds) v.push_back(r.*field);
        return percentile(v, 0.5);
    };
    std::printf("  %-6s latency median %5.1f  p90 %5.1f  longest %6.1f ms   gaps median %5.1f  longest %6.1f ms  "
                "after a stall %2.0f   %4.0f frames   CPU %.2f s\n",
                side, med(&Round::latencyMedian), med(&Round::latencyP90), med(&Round::latencyLongest),
                med(&Round::gapMedian), med(&Round::gapLongest), med(&Round::afterStall), med(&Round::frames),
                med(&Round::cpu));
}

}  // namespace

int main() {
    bench::Desktop desktop;
    if (!desktop.open()) {
        std::fprintf(stderr, "touch_bench: no display: run under xvfb-run -a -s '-screen 0 800x1400x24'\n");
        return 1;
    }
    const int rounds = static_cast<int>(envNumber("VEXO_BENCH_ROUNDS", 3));
    const double everyMs = envNumber("VEXO_TOUCH_MS", 8), seconds = envNumber("VEXO_TOUCH_SECONDS", 4);
    const std::string bare = (fs::path(bench::ownFolder()) / "bare_web").string();

    nettest::HttpServer site;
    for (bool animates : {true, false})
        site.server.Get(animates ? "/animated" : "/still", [animates](const httplib::Request&, httplib::Response& res) {
            res.set_content(gamePage(animates), "text/html");
        });
    site.start();

    kit::Renderer::install();
    auto window = std::make_shared<kit::Window>(kit::Rect(0, 0, 375, 667));
    auto screen = std::make_shared<kit::ViewController>();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    kit::SdlWindow sdl(*window, 1.0);
    if (!sdl.isOpen()) {
        std::fprintf(stderr, "touch_bench: no window: %s\n", sdl.error().c_str());
        return 1;
    }
    const unsigned long xw = bench::xWindowOf(sdl.desktopWindow());
    // The engine starts once the window is up, as the app's does.
    if (!xw || !kit::WebEngine::start()) {
        std::fprintf(stderr, "touch_bench: no X window or no web engine (%s)\n", kit::WebEngine::failure().c_str());
        return 1;
    }
    auto web = std::make_shared<kit::WebView>(kit::Rect(0, kStrip, 375, 667 - kStrip));
    screen->view()->addSubview(web);

    std::printf("touch_bench: a move every %.0f ms for %.0f s, %d rounds a page (medians of the rounds)\n", everyMs,
                seconds, rounds);
    const pid_t self = getpid();
    for (bool animates : {true, false}) {
        const std::string url = site.url(animates ? "/animated" : "/still");
        web->loadRequest(url);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (web->title() != "ready" && std::chrono::steady_clock::now() < limit) sdl.step(0.05);
        for (int i = 0; i < 20; ++i) sdl.step(0.02);  // the first frames drawn
        std::vector<Round> app, floor;
        for (int round = 0; round < rounds; ++round) {
            {
                showWindow(sdl.desktopWindow(), true);
                for (int i = 0; i < 10; ++i) sdl.step(0.02);
                bench::WindowFrames frames(xw, kProbeX, kProbeY);
                const double cpu0 = bench::treeUsageOf(self).cpu;
                Moves moves;
                std::atomic<bool> done{false};
                std::thread finger([&] {
                    moves = drive(xw, everyMs, seconds);
                    done = true;
                    kit::RunLoop::main().post([] {});
                });
                while (!done) sdl.step(0.05);
                finger.join();
                for (int i = 0; i < 25; ++i) sdl.step(0.02);  // the last frames
                app.push_back(score(frames.frames(), moves, bench::treeUsageOf(self).cpu - cpu0));
                showWindow(sdl.desktopWindow(), false);
            }
            {
                bench::Background shown({bare, "--window", url});
                const unsigned long bw = desktop.waitForWindow("bare_web", 30);
                if (!bw) {
                    std::fprintf(stderr, "touch_bench: the bare window did not show\n");
                    return 1;
                }
                bench::sleepFor(4);  // the engine starts and the page loads and settles
                bench::WindowFrames frames(bw, kProbeX, kProbeY);
                const double cpu0 = bench::treeUsageOf(shown.pid()).cpu;
                const Moves moves = drive(bw, everyMs, seconds);
                bench::sleepFor(0.5);
                floor.push_back(score(frames.frames(), moves, bench::treeUsageOf(shown.pid()).cpu - cpu0));
            }
        }
        std::printf("%s page (finger to the first frame that shows it):\n", animates ? "animated" : "still");
        print("app", app);
        print("bare", floor);
    }
    return 0;
}
