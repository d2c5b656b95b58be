// A finger dragging over a page that animates, as the app's own window
// hands it over: does the page get the finger's moves at the finger's pace?
//
// The window is the app's (a kit Window shown by an SdlWindow, its run loop
// turning as the app's does), holding a web view under a 64-point strip
// with a page of the bench's own: a canvas game that redraws its whole view
// every frame and keeps every drag (touch-action none). A finger is moved
// over the window by XTest, from a thread of its own, at a steady pace (a
// move every VEXO_TOUCH_MS milliseconds, default 8), up and down for
// VEXO_TOUCH_SECONDS (default 4); then lifted. Three series of times:
//
//   finger   when each move was sent to the X server,
//   window   when the web view was given each move (its touchesMoved),
//   page     when the page's touchmove handler ran (performance.now()),
//   stamps   the time stamps of the page's touchmove events (event.timeStamp,
//            what a page's gesture code reads for the finger's speed),
//
// and for each the gaps between one move and the next: median, 90th and
// 99th percentile, the longest, how many moves came after a stall of more
// than 50 ms, how many came within 2 ms of the one before (a burst); and
// from the finger to the page, each move's delay (the page's moves matched
// to the finger's by where they were); and the finger's speed as a page's
// gesture code reckons it at each move (its travel over the last 50 ms by
// the handlers' times) against the finger's own. Beside them, the CPU (user + system)
// of this process and of its web engine's processes over the drag. A
// second page that does not animate is the floor.
//
//   xvfb-run -a -s '-screen 0 800x1400x24' build/touch_bench
//   VEXO_BENCH_ROUNDS=N    rounds of each page (default 3; medians)
//
// The display must fit the window at full size (800 x 1400 above).
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/foundation/RunLoop.h"
#include "kit/render/Renderer.h"
#include "kit/render/SdlWindow.h"
#include "kit/ui/ScriptMessageHandler.h"
#include "kit/ui/Touch.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/WebView.h"
#include "kit/ui/Window.h"
#include "kit/web/WebEngine.h"
#include "support/Desktop.h"
#include "support/Processes.h"

// Last: the X headers define macros (None, Bool, Status) other headers would meet.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

// Milliseconds on the wall clock, as the page's performance.timeOrigin + now().
double wallMs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double envNumber(const char* name, double fallback) {
    const char* v = std::getenv(name);
    return v && std::atof(v) > 0 ? std::atof(v) : fallback;
}

// The game: a canvas the size of its view, every frame a field of moving
// shapes drawn anew (some milliseconds of the page's time a frame), every
// drag kept. Its moves are written down (the time and where), and posted
// when the finger lifts.
std::string gamePage(bool animates) {
    return std::string(R"HTML(<html><head><meta name=viewport content='width=device-width'>
<style>body { margin: 0; overflow: hidden; } canvas { display: block; touch-action: none; }</style></head><body>
<canvas id=c></canvas><script>
var animates = )HTML") + (animates ? "true" : "false") + R"HTML(;
var c = document.getElementById('c'), g = c.getContext('2d');
c.width = innerWidth; c.height = innerHeight;
var t0 = performance.now(), moves = [];
function frame(now) {
  var t = (now - t0) / 1000;
  g.fillStyle = '#0f172a'; g.fillRect(0, 0, c.width, c.height);
  for (var i = 0; i < 600; ++i) {
    var a = t * (0.5 + (i % 7) * 0.1) + i;
    g.fillStyle = 'hsl(' + (i * 37 % 360) + ', 70%, 55%)';
    g.beginPath();
    g.arc(c.width / 2 + Math.cos(a) * (20 + i % 150), c.height / 2 + Math.sin(a * 1.3) * (20 + i % 260), 6 + i % 9, 0, 7);
    g.fill();
  }
  if (animates) requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
c.addEventListener('touchmove', function (e) {
  e.preventDefault();
  moves.push([performance.timeOrigin + performance.now(), e.touches[0].clientY, e.timeStamp]);
}, {passive: false});
c.addEventListener('touchend', function () {
  window.webkit.messageHandlers.moves.postMessage(JSON.stringify(moves));
  moves = [];
});
document.title = 'ready';
</script></body></html>)HTML";
}

// The web view that writes down when it was given each move.
class TimedWebView : public kit::WebView {
public:
    using kit::WebView::WebView;
    void touchesMoved(const kit::Touch& t) override {
        {
            std::lock_guard<std::mutex> held(lock);
            given.push_back(wallMs());
        }
        kit::WebView::touchesMoved(t);
    }
    std::mutex lock;
    std::vector<double> given;
};

class Moves : public kit::ScriptMessageHandler {
public:
    void didReceiveScriptMessage(kit::WebView&, const kit::ScriptMessage& m) override {
        if (m.body.is_string()) text = m.body.get<std::string>();
    }
    std::string text;
};

struct Gaps {
    std::size_t moves = 0;
    double median = 0, p90 = 0, p99 = 0, longest = 0;
    int afterStall = 0, inBurst = 0;
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5))];
}

Gaps gapsOf(const std::vector<double>& times) {
    Gaps g;
    g.moves = times.size();
    std::vector<double> gaps;
    for (std::size_t i = 1; i < times.size(); ++i) gaps.push_back(times[i] - times[i - 1]);
    if (gaps.empty()) return g;
    g.median = percentile(gaps, 0.5);
    g.p90 = percentile(gaps, 0.9);
    g.p99 = percentile(gaps, 0.99);
    g.longest = *std::max_element(gaps.begin(), gaps.end());
    for (double d : gaps) {
        g.afterStall += d > 50 ? 1 : 0;
        g.inBurst += d < 2 ? 1 : 0;
    }
    return g;
}

struct Round {
    Gaps finger, window, page, stamps;
    double windowDelayMedian = 0, windowDelayP90 = 0;
    double delayMedian = 0, delayP90 = 0, delayLongest = 0;
    double cpu = 0, treeCpu = 0;  // seconds over the drag
    double speedError = 0;  // median of |speed seen / finger's speed - 1|
    double speedOff = 0;    // the share of moves whose speed seen is off by more than half
};

// The finger: pressed at the window's middle, moved every `everyMs` up and
// down `span` points for `seconds`, then lifted; the times of the moves and
// the points they went to.
void drive(unsigned long w, double everyMs, double seconds, std::vector<double>& times, std::vector<double>& ys) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    XWindowAttributes a;
    XGetWindowAttributes(d, w, &a);
    const double scale = a.width / 375.0;  // window pixels per point
    auto root = [&](double x, double y) {
        int rx = 0, ry = 0;
        ::Window child;
        XTranslateCoordinates(d, w, DefaultRootWindow(d), static_cast<int>(x * scale), static_cast<int>(y * scale), &rx,
                              &ry, &child);
        return std::pair<int, int>(rx, ry);
    };
    const double x = 187, top = 200, span = 300;
    auto [rx, ry] = root(x, top);
    XTestFakeMotionEvent(d, -1, rx, ry, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XFlush(d);
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    const int count = static_cast<int>(seconds * 1000 / everyMs);
    for (int i = 1; i <= count; ++i) {
        const long ns = next.tv_nsec + static_cast<long>(everyMs * 1e6);
        next.tv_sec += ns / 1000000000;
        next.tv_nsec = ns % 1000000000;
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        // Up and down: a whole number of points each move.
        const int step = 2, period = static_cast<int>(2 * span / step);
        const int phase = i % period;
        const double y = top + step * (phase <= period / 2 ? phase : period - phase);
        auto [mx, my] = root(x, y);
        XTestFakeMotionEvent(d, -1, mx, my, CurrentTime);
        XFlush(d);
        times.push_back(wallMs());
        ys.push_back(y);
    }
    auto [ux, uy] = root(x, ys.empty() ? top : ys.back());
    XTestFakeMotionEvent(d, -1, ux, uy, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    XCloseDisplay(d);
}

Round dragOnce(kit::SdlWindow& sdl, TimedWebView& web, Moves& moves, unsigned long xw, double everyMs, double seconds) {
    Round r;
    {
        std::lock_guard<std::mutex> held(web.lock);
        web.given.clear();
    }
    moves.text.clear();
    std::vector<double> fingerTimes, fingerYs;
    std::atomic<bool> done{false};
    const pid_t self = getpid();
    const bench::Usage p0 = bench::usageOf(self), t0 = bench::treeUsageOf(self);
    std::thread finger([&] {
        drive(xw, everyMs, seconds, fingerTimes, fingerYs);
        done = true;
        kit::RunLoop::main().post([] {});
    });
    while (!done) sdl.step(0.05);
    finger.join();
    // The finger's end, and the page's word of its moves.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (moves.text.empty() && std::chrono::steady_clock::now() < limit) sdl.step(0.05);
    const bench::Usage p1 = bench::usageOf(self), t1 = bench::treeUsageOf(self);
    r.cpu = p1.cpu - p0.cpu;
    r.treeCpu = t1.cpu - t0.cpu;

    std::vector<double> pageTimes, pageYs, stamps;
    const nlohmann::json list = nlohmann::json::parse(moves.text, nullptr, false);
    if (list.is_array())
        for (const auto& m : list)
            if (m.is_array() && m.size() == 3 && m[0].is_number() && m[1].is_number() && m[2].is_number()) {
                pageTimes.push_back(m[0].get<double>());
                pageYs.push_back(m[1].get<double>() + 64);  // the page lies under the 64-point strip
                stamps.push_back(m[2].get<double>());
            }
    std::vector<double> given;
    {
        std::lock_guard<std::mutex> held(web.lock);
        given = web.given;
    }
    r.finger = gapsOf(fingerTimes);
    r.window = gapsOf(given);
    r.page = gapsOf(pageTimes);
    r.stamps = gapsOf(stamps);
    // The window's moves against the finger's, in order (when none was lost).
    if (given.size() == fingerTimes.size()) {
        std::vector<double> toWindow;
        for (std::size_t i = 0; i < given.size(); ++i) toWindow.push_back(given[i] - fingerTimes[i]);
        r.windowDelayMedian = percentile(toWindow, 0.5);
        r.windowDelayP90 = percentile(toWindow, 0.9);
    }
    // Each of the page's moves against the finger's last move to that point
    // before it: how long the move took to reach the page.
    std::vector<double> delays;
    std::size_t f = 0;
    for (std::size_t i = 0; i < pageTimes.size(); ++i) {
        std::size_t match = fingerTimes.size();
        for (std::size_t k = f; k < fingerTimes.size() && fingerTimes[k] <= pageTimes[i]; ++k)
            if (std::abs(fingerYs[k] - pageYs[i]) < 0.75) match = k;
        if (match == fingerTimes.size()) continue;
        delays.push_back(pageTimes[i] - fingerTimes[match]);
        f = match + 1;
    }
    // The finger's speed as a page's gesture code reckons it at each move:
    // how far it went since the move 50 ms before (or the nearest after),
    // by the handlers' times, against the finger's own (a point every
    // everyMs / 2); over stretches where it went one way.
    std::vector<double> errors;
    const double speed = 2 / everyMs;
    for (std::size_t i = 1; i < pageTimes.size(); ++i) {
        std::size_t j = i;
        while (j > 0 && pageTimes[i] - pageTimes[j - 1] <= 50) --j;
        if (j == i) j = i - 1;
        bool oneWay = true;
        for (std::size_t k = j + 1; k <= i; ++k)
            oneWay = oneWay && (pageYs[k] - pageYs[k - 1]) * (pageYs[i] - pageYs[j]) > 0;
        const double dt = pageTimes[i] - pageTimes[j];
        if (!oneWay || std::abs(pageYs[i] - pageYs[j]) < 4) continue;
        errors.push_back(dt > 0 ? std::abs(std::abs(pageYs[i] - pageYs[j]) / dt / speed - 1) : 1e9);
    }
    r.speedError = percentile(errors, 0.5);
    r.speedOff = 0;
    for (double e : errors) r.speedOff += e > 0.5 ? 1 : 0;
    r.speedOff = errors.empty() ? 0 : r.speedOff / errors.size();
    r.delayMedian = percentile(delays, 0.5);
    r.delayP90 = percentile(delays, 0.9);
    r.delayLongest = delays.empty() ? 0 : *std::max_element(delays.begin(), delays.end());
    return r;
}

void print(const char* what, const Gaps& g) {
    std::printf("  %-7s %5zu moves  gap median %5.1f  p90 %5.1f  p99 %6.1f  longest %6.1f ms  after a stall %3d  in a burst %4d\n",
                what, g.moves, g.median, g.p90, g.p99, g.longest, g.afterStall, g.inBurst);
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
    unsigned long xw = 0;
    for (int i = 0; i < 100 && !xw; ++i) {
        sdl.step(0.05);
        xw = desktop.waitForWindow("Vexo", 0.05);
    }
    if (!xw) {
        std::fprintf(stderr, "touch_bench: the window did not show\n");
        return 1;
    }
    // The engine starts once the window is up, as the app's does.
    if (!kit::WebEngine::start()) {
        std::fprintf(stderr, "touch_bench: no web engine (%s)\n", kit::WebEngine::failure().c_str());
        return 1;
    }

    auto web = std::make_shared<TimedWebView>(kit::Rect(0, 64, 375, 603));
    screen->view()->addSubview(web);
    auto moves = std::make_shared<Moves>();
    web->addScriptMessageHandler(moves, "moves");

    std::printf("touch_bench: a move every %.0f ms for %.0f s, %d rounds a page (medians of the rounds)\n", everyMs,
                seconds, rounds);
    for (bool animates : {true, false}) {
        web->loadHTMLString(gamePage(animates), "http://127.0.0.1/");
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (web->title() != "ready" && std::chrono::steady_clock::now() < limit) sdl.step(0.05);
        for (int i = 0; i < 20; ++i) sdl.step(0.02);  // the first frames drawn
        std::vector<Round> all;
        for (int i = 0; i < rounds; ++i) all.push_back(dragOnce(sdl, *web, *moves, xw, everyMs, seconds));
        auto med = [&](auto field) {
            std::vector<double> v;
            for (const auto& r : all) v.push_back(field(r));
            return percentile(v, 0.5);
        };
        auto medGaps = [&](auto pick) {
            Gaps g;
            g.moves = static_cast<std::size_t>(med([&](const Round& r) { return double(pick(r).moves); }));
            g.median = med([&](const Round& r) { return pick(r).median; });
            g.p90 = med([&](const Round& r) { return pick(r).p90; });
            g.p99 = med([&](const Round& r) { return pick(r).p99; });
            g.longest = med([&](const Round& r) { return pick(r).longest; });
            g.afterStall = static_cast<int>(med([&](const Round& r) { return double(pick(r).afterStall); }));
            g.inBurst = static_cast<int>(med([&](const Round& r) { return double(pick(r).inBurst); }));
            return g;
        };
        std::printf("%s page:\n", animates ? "animated" : "still");
        print("finger", medGaps([](const Round& r) { return r.finger; }));
        print("window", medGaps([](const Round& r) { return r.window; }));
        print("page", medGaps([](const Round& r) { return r.page; }));
        print("stamps", medGaps([](const Round& r) { return r.stamps; }));
        std::printf("  finger to window: median %.1f  p90 %.1f ms\n", med([](const Round& r) { return r.windowDelayMedian; }),
                    med([](const Round& r) { return r.windowDelayP90; }));
        std::printf("  finger to page: median %.1f  p90 %.1f  longest %.1f ms\n", med([](const Round& r) { return r.delayMedian; }),
                    med([](const Round& r) { return r.delayP90; }), med([](const Round& r) { return r.delayLongest; }));
        std::printf("  the finger's speed seen by the page: off by %.0f %% (median), by more than half at %.0f %% of the moves\n",
                    100 * med([](const Round& r) { return r.speedError; }), 100 * med([](const Round& r) { return r.speedOff; }));
        std::printf("  CPU over the drag: this process %.2f s, with the engine's %.2f s\n", med([](const Round& r) { return r.cpu; }),
                    med([](const Round& r) { return r.treeCpu; }));
    }
    return 0;
}
