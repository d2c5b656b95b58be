// Motion in the window, as a user sees it: the app against the sandbox in
// a window of its full size on the X display, its run loop on the real
// clock as the app's, each scene played a few times:
//
//   push-pop     the home tab pushes the discount page, then pops it
//   invite       立即邀请 on the invitation page: the share panel slides up
//   hall-flick   the hall's list flicked by a finger (XTest-free: the
//                window's own touch entry points, moves 8 ms apart)
//   web-flick    a tall web page flicked the same way
//
// For each: frames shown a second while the picture moves (a glide's last
// sub-pixel creep, which changes no pixel, not counted), the gap between
// one frame and the next (median, 95th percentile, longest), the main thread's
// work per frame (its CPU time between two frames: the turns that drew
// them), the process's CPU over the motion, and after the end how long
// until the run loop asks no more frames and how often it woke in the half
// second after.
//
// The floor: the same frames (recorded on a manual clock at 60 a second)
// drawn whole by a bare Cairo + Pango program into an SDL window of the
// same size, paced at 60 a second: its work per frame and its CPU. The
// ratio compares the app's CPU for the motion with the floor's.
//
//   xvfb-run -a -s '-screen 0 800x1400x24' build/motion_bench
//   VEXO_BENCH_ROUNDS=N   rounds of each scene (default 5; medians)
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kit/foundation/Clock.h"
#include "kit/foundation/RunLoop.h"
#include "kit/net/HttpClient.h"
#include "kit/net/ImageLoader.h"
#include "kit/render/SdlWindow.h"
#include "kit/ui/Animation.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TableView.h"
#include "kit/ui/WebView.h"
#include "kit/web/WebEngine.h"
#include "kit/ui/Window.h"
#include "catalogue/GameVC.h"
#include "recharge/DiscountDescripeVC.h"
#include "support/BareReplay.h"
#include "support/DrawListRecorder.h"
#include "support/SandboxApp.h"
#include "usercentre/InviteFriendVC.h"

namespace {

using Steady = std::chrono::steady_clock;

double seconds(Steady::time_point a, Steady::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double threadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

double processCpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const double at = q * (static_cast<double>(v.size()) - 1);
    const auto lo = static_cast<std::size_t>(std::floor(at));
    const auto hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (at - static_cast<double>(lo));
}

double median(std::vector<double> v) { return quantile(std::move(v), 0.5); }

// One play of a scene.
struct Play {
    int frames = 0;
    double moving = 0;             // seconds from the start to the last animation's end
    std::vector<double> gaps;      // ms between frames shown while it moved
    std::vector<double> work;      // ms of the main thread per frame
    double cpu = 0;                // process CPU seconds over the motion
    double asleepAfter = -1;       // seconds from the end to no frame asked
    double wakesAfter = 0;         // wake-ups a second in the half second after
};

struct Summary {
    std::string name;
    std::vector<Play> plays;
};

// Turns the app's window until `done` (checked after every turn) or
// `limit` seconds, keeping what each shown frame cost.
class Player {
public:
    explicit Player(kit::SdlWindow& window) : window_(window) {}

    // Starts the watch, runs `start` (what sets the motion off), then turns
    // the loop while anything moves and a little after.
    // `counts` (optional), asked at each frame with the gap before it, says
    // whether the motion was fast enough to change the picture in every
    // frame of that gap: a glide's last slow creep, which changes nothing in
    // some frames and so draws none, makes no dropped frame.
    Play play(const std::function<void()>& start, const std::function<bool()>& moving, double limit = 5,
              const std::function<bool(double gap)>& counts = nullptr) {
        Play p;
        auto& loop = kit::RunLoop::main();
        const auto t0 = Steady::now();
        const double cpu0 = processCpu();
        double lastWork = threadCpu();
        auto lastFrame = t0;
        auto frames = window_.framesPresented();
        start();
        auto end = t0;
        bool ended = false;
        while (seconds(t0, Steady::now()) < limit) {
            window_.step(0.004);
            if (window_.framesPresented() != frames) {
                frames = window_.framesPresented();
                const auto now = Steady::now();
                const double w = threadCpu();
                const double gap = seconds(lastFrame, now);
                const bool visible = !counts || counts(gap);
                if (!ended && visible) {
                    p.gaps.push_back(gap * 1e3);
                    p.work.push_back((w - lastWork) * 1e3);
                    ++p.frames;
                }
                lastFrame = now;
                lastWork = w;
            }
            if (!ended && !moving()) {
                ended = true;
                end = Steady::now();
                p.moving = seconds(t0, end);
                p.cpu = processCpu() - cpu0;
            }
            if (ended && !loop.wantsFrames()) {
                p.asleepAfter = seconds(end, Steady::now());
                break;
            }
        }
        // The first frame's gap and work run from the start (the touch, the
        // finger's whole gesture), not from a frame.
        if (p.gaps.size() > 1) p.gaps.erase(p.gaps.begin());
        if (p.work.size() > 1) p.work.erase(p.work.begin());
        // The half second after: wake-ups of the loop (the one that ends
        // the watch's own wait not counted).
        const auto wakes0 = loop.wakeUps();
        const auto quiet0 = Steady::now();
        while (seconds(quiet0, Steady::now()) < 0.5) window_.step(0.5 - seconds(quiet0, Steady::now()));
        p.wakesAfter = std::max(0.0, static_cast<double>(loop.wakeUps() - wakes0) - 1) / 0.5;
        return p;
    }

    // Turns the loop for `s` seconds (exchanges, pictures).
    void idle(double s) {
        const auto t0 = Steady::now();
        while (seconds(t0, Steady::now()) < s) window_.step(0.01);
    }

private:
    kit::SdlWindow& window_;
};

// Something is shown moving: an animation's time is not over.
bool moving() { return kit::Animator::isAnimating(); }

// The same frames drawn whole by a bare program: work per frame and CPU.
struct Floor {
    int frames = 0;
    std::vector<double> work;
    double cpu = 0;
};

Floor bareReplay(const std::vector<bench::DrawList>& film) {
    Floor f;
    if (film.empty()) return f;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return f;
    SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 750, 1334, 0);
    if (!w) return f;
    SDL_Surface* s = SDL_GetWindowSurface(w);
    bench::BareReplay replay;
    if (!s || !replay.prepare(film.front())) {
        SDL_DestroyWindow(w);
        return f;
    }
    cairo_surface_t* target = cairo_image_surface_create_for_data(static_cast<unsigned char*>(s->pixels),
                                                                  CAIRO_FORMAT_ARGB32, s->w, s->h, s->pitch);
    cairo_t* cr = cairo_create(target);
    const double cpu0 = processCpu();
    auto due = Steady::now();
    for (const auto& frame : film) {
        const double w0 = threadCpu();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        replay.draw(frame, cr, true);
        cairo_surface_flush(target);
        SDL_UpdateWindowSurface(w);
        f.work.push_back((threadCpu() - w0) * 1e3);
        ++f.frames;
        due += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(due);
    }
    f.cpu = processCpu() - cpu0;
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    SDL_DestroyWindow(w);
    return f;
}

void report(const Summary& s, const Floor& floor) {
    if (std::getenv("VEXO_BENCH_GAPS"))
        for (const auto& p : s.plays) {
            std::printf("%s gaps:", s.name.c_str());
            for (double g : p.gaps) std::printf(" %.0f", g);
            std::printf("\n%s work:", s.name.c_str());
            for (double w : p.work) std::printf(" %.1f", w);
            std::printf("\n");
        }
    std::vector<double> fps, p50, p95, worst, work50, work95, workMax, cpu, asleep, wakes;
    for (const auto& p : s.plays) {
        // Frames a second while the picture changed: one over the mean gap.
        double sum = 0;
        for (double g : p.gaps) sum += g;
        fps.push_back(sum > 0 ? 1e3 * static_cast<double>(p.gaps.size()) / sum : 0);
        p50.push_back(quantile(p.gaps, 0.5));
        p95.push_back(quantile(p.gaps, 0.95));
        worst.push_back(p.gaps.empty() ? 0 : *std::max_element(p.gaps.begin(), p.gaps.end()));
        work50.push_back(quantile(p.work, 0.5));
        work95.push_back(quantile(p.work, 0.95));
        workMax.push_back(p.work.empty() ? 0 : *std::max_element(p.work.begin(), p.work.end()));
        cpu.push_back(p.cpu * 1e3);
        asleep.push_back(p.asleepAfter * 1e3);
        wakes.push_back(p.wakesAfter);
    }
    std::printf("%-11s fps %5.1f | gap ms p50 %5.1f p95 %5.1f max %5.1f (worst round %5.1f) | work ms p50 %5.1f p95 %5.1f "
                "max %5.1f | cpu %6.1f ms | asleep %4.0f ms after, %4.1f wakes/s\n",
                s.name.c_str(), median(fps), median(p50), median(p95), median(worst),
                worst.empty() ? 0 : *std::max_element(worst.begin(), worst.end()), median(work50), median(work95),
                median(workMax), median(cpu), median(asleep), median(wakes));
    if (floor.frames > 0) {
        const double perFrameApp = median(cpu) / std::max(1.0, median([&] {
                                                              std::vector<double> n;
                                                              for (const auto& p : s.plays) n.push_back(p.frames);
                                                              return n;
                                                          }()));
        const double perFrameFloor = floor.cpu * 1e3 / floor.frames;
        std::printf("%-11s floor: %d frames drawn whole | work ms p50 %5.1f p95 %5.1f max %5.1f | cpu %6.1f ms "
                    "(%.2f ms a frame; the app %.2f ms a frame: %.2fx)\n",
                    "", floor.frames, quantile(floor.work, 0.5), quantile(floor.work, 0.95),
                    floor.work.empty() ? 0 : *std::max_element(floor.work.begin(), floor.work.end()), floor.cpu * 1e3,
                    perFrameFloor, perFrameApp, perFrameFloor > 0 ? perFrameApp / perFrameFloor : 0);
    }
}

// The frames of a motion on the manual clock, one every 1/60 s, from
// `start` until nothing moves.
std::vector<bench::DrawList> film(kit::View& root, const std::function<void()>& start) {
    auto& loop = kit::RunLoop::main();
    auto manual = std::make_shared<kit::ManualClock>();
    manual->set(loop.now());
    loop.setClock(manual);
    start();
    const int count = 90;
    bool still = false;
    auto frames = bench::recordFrames(root, 2, count, [&](int) {
        if (still) return;
        loop.advance(kit::RunLoop::kFrameInterval);
        still = !moving();
    });
    // Only the frames that moved.
    while (frames.size() > 2 && still) {
        const auto& a = frames[frames.size() - 1];
        const auto& b = frames[frames.size() - 2];
        if (a.ops.size() != b.ops.size()) break;
        frames.pop_back();
        if (frames.size() < 4) break;
    }
    loop.setClock(std::make_shared<kit::RealClock>());
    return frames;
}

int rounds() {
    const char* v = std::getenv("VEXO_BENCH_ROUNDS");
    return v && std::atoi(v) > 0 ? std::atoi(v) : 5;
}

}  // namespace

int main() {
    bench::SandboxApp app;
    std::string error;
    if (!app.start(error)) {
        std::fprintf(stderr, "motion_bench: %s\n", error.c_str());
        return 1;
    }
    auto window = app.ui.window();
    kit::SdlWindow sdl(*window, 1.0);
    if (!sdl.isOpen()) {
        std::fprintf(stderr, "motion_bench: no window: %s\n", sdl.error().c_str());
        return 1;
    }
    auto& loop = kit::RunLoop::main();
    loop.setClock(std::make_shared<kit::RealClock>());
    Player player(sdl);
    player.idle(1.0);
    auto tabs = app.ui.tabBarController();
    auto nav = std::dynamic_pointer_cast<kit::NavigationController>(tabs ? tabs->selectedViewController() : nullptr);
    if (!nav) {
        std::fprintf(stderr, "motion_bench: no home tab\n");
        return 1;
    }
    std::printf("motion_bench: %d rounds a scene; frame gaps while moving, main-thread work per frame\n", rounds());

    // ---- push and pop ----------------------------------------------------
    Summary push{"push", {}}, pop{"pop", {}};
    for (int r = 0; r < rounds(); ++r) {
        auto page = std::make_shared<DiscountDescripeVC>();
        page->setHidesBottomBarWhenPushed(true);
        push.plays.push_back(player.play([&] { nav->push(page, true); }, moving));
        player.idle(0.3);
        pop.plays.push_back(player.play([&] { nav->pop(true); }, moving));
        player.idle(0.3);
    }
    auto pushFilm = film(*window, [&] {
        auto page = std::make_shared<DiscountDescripeVC>();
        page->setHidesBottomBarWhenPushed(true);
        nav->push(page, true);
    });
    player.idle(0.5);
    nav->pop(false);
    player.idle(0.3);

    // ---- the invitation panel ----------------------------------------------
    Summary invite{"invite", {}};
    auto inviteVC = std::make_shared<InviteFriendVC>();
    inviteVC->setHidesBottomBarWhenPushed(true);
    nav->push(inviteVC, false);
    player.idle(1.5);
    auto tapInvite = [&] {
        auto button = app.ui.byText("立即邀请");
        if (button) window->sendTap(button->convertRectTo(button->bounds(), nullptr).center());
    };
    auto closePanel = [&] {
        window->sendTap(kit::Point(187, 100));  // on the mask above the panel
        player.idle(0.6);
    };
    for (int r = 0; r < rounds(); ++r) {
        // The panel waits for its request's answer: the motion starts then.
        invite.plays.push_back(player.play(tapInvite, [&] {
            return kit::HttpClient::shared().inFlight() > 0 || moving();
        }));
        closePanel();
    }
    std::vector<bench::DrawList> inviteFilm;
    {
        tapInvite();
        // Its answer first, on the real clock; the slide then on the manual one.
        const auto t0 = Steady::now();
        while (kit::HttpClient::shared().inFlight() > 0 && seconds(t0, Steady::now()) < 5) sdl.step(0.01);
        closePanel();
    }
    inviteFilm = film(*window, [&] {
        tapInvite();
        kit::RunLoop::main().runUntilIdle(5, [] { return kit::HttpClient::shared().inFlight() > 0; });
    });
    closePanel();
    nav->popToRoot(false);
    player.idle(0.5);

    // ---- a flick of the hall's list ----------------------------------------------
    Summary flick{"hall-flick", {}};
    auto hall = std::make_shared<GameVC>();
    hall->setHidesBottomBarWhenPushed(true);
    nav->push(hall, false);
    player.idle(2.0);
    auto fling = [&] {
        // 12 moves 8 ms apart, 30 points each: a quick flick upwards.
        window->touchDown(kit::Point(187, 560));
        for (int i = 1; i <= 12; ++i) {
            const auto due = Steady::now() + std::chrono::milliseconds(8);
            while (Steady::now() < due) sdl.step(0.001);
            window->touchMove(kit::Point(187, 560 - 30.0 * i));
        }
        window->touchUp(kit::Point(187, 560 - 30.0 * 12));
    };
    // The list moves while the finger drags it, it glides, bounces or springs back.
    auto table = app.ui.byClass<kit::TableView>();
    auto gliding = [&] { return table && (table->isDragging() || table->isDecelerating() || table->isAnimatingOffset()); };
    // A list shows every half point (a pixel of the screen).
    double lastOffset = 0;
    auto listMoved = [&](double gap) {
        const double now = table ? table->contentOffset().y : 0.0;
        const bool moved = std::fabs(now - lastOffset) >= 0.5 * gap / kit::RunLoop::kFrameInterval;
        lastOffset = now;
        return moved;
    };
    for (int r = 0; r < rounds(); ++r) {
        lastOffset = table ? table->contentOffset().y : 0.0;
        flick.plays.push_back(player.play(fling, gliding, 5, listMoved));
        if (table) table->setContentOffset(kit::Point());
        player.idle(0.3);
    }
    nav->popToRoot(false);
    player.idle(0.3);

    // ---- a flick of a web page ----------------------------------------------
    // A tall page of the app's own in a screen of its own, flicked as the
    // list was; the page's pixels come from its engine, so the floor is the
    // page alone (no bare replay).
    Summary webFlick{"web-flick", {}};
    if (kit::WebEngine::start()) {
        auto screen = std::make_shared<kit::ViewController>();
        screen->setHidesBottomBarWhenPushed(true);
        auto web = kit::make<kit::WebView>(kit::Rect(0, 64, 375, 603));
        screen->view()->backgroundColor = kit::Color::white();
        screen->view()->addSubview(web);
        std::string html = "<html><head><meta name=viewport content='width=device-width'><style>body{margin:0;font:16px sans-serif}"
                           "div{height:90px;border-bottom:1px solid #e8e8e8;padding:12px}</style></head><body>";
        for (int i = 0; i < 120; ++i)
            html += "<div style='background:hsl(" + std::to_string(i * 17 % 360) + ",70%,92%)'>第 " + std::to_string(i + 1) +
                    " 行 · 充值须知与常见问题</div>";
        html += "<script>document.title='ready'</script></body></html>";
        web->loadHTMLString(html, "http://127.0.0.1/");
        nav->push(screen, false);
        const auto t0 = Steady::now();
        while (web->title() != "ready" && seconds(t0, Steady::now()) < 20) sdl.step(0.01);
        player.idle(0.5);
        auto flickPage = [&] {
            window->touchDown(kit::Point(187, 560));
            for (int i = 1; i <= 12; ++i) {
                const auto due = Steady::now() + std::chrono::milliseconds(8);
                while (Steady::now() < due) sdl.step(0.001);
                window->touchMove(kit::Point(187, 560 - 30.0 * i));
            }
            window->touchUp(kit::Point(187, 560 - 30.0 * 12));
        };
        if (web->title() == "ready") {
            for (int r = 0; r < rounds(); ++r) {
                // The glide begins once the page has let the view have the
                // drag (its answers come after the lift).
                const auto began = Steady::now();
                // A page scrolls by whole points: a gap counts while the
                // finger drags it or the glide moves it a point or more a
                // frame.
                webFlick.plays.push_back(player.play(
                    flickPage, [&] { return web->isGliding() || seconds(began, Steady::now()) < 0.4; }, 5,
                    [&](double) { return !web->isGliding() || web->glideSpeed() >= 60; }));
                player.idle(0.5);
            }
        } else {
            std::fprintf(stderr, "motion_bench: the web page did not load (no engine?)\n");
        }
        nav->popToRoot(false);
        player.idle(0.3);
    } else {
        std::fprintf(stderr, "motion_bench: no web engine: %s\n", kit::WebEngine::failure().c_str());
    }

    report(push, bareReplay(pushFilm));
    report(pop, {});
    report(invite, bareReplay(inviteFilm));
    report(flick, {});
    report(webFlick, {});
    return 0;
}
