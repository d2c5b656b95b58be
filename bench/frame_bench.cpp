// The run loop's turns and the window's frames while the app starts, warms
// its web engine and opens its first page, with a finger on the screen: how
// long the longest turn of the run loop held everything else (input, frames)
// up, the gaps between the frames the display was given while a finger
// dragged or a screen slid in, and how long a tap waited for the first
// frame that answered it.
//
// The app is started in this process as `vexo` starts it (its delegate, its
// window on the display, the engine armed to warm up once a page is near),
// against the sandbox (vexo-sandbox, the sample user signed in again) and
// on the real clock. The run loop's turns are timed by a source of its own
// (from the end of one wait to the start of the next: all the work between,
// the engine's included); the frames by the display (DAMAGE: when the
// window's pixels were drawn, and where); the finger is XTest's, moved every
// 8 ms on a thread of its own. Each scenario is a process of its own (the
// engine starts once per process), run VEXO_BENCH_ROUNDS times (default 5):
//
//   startup    from the window's making: its first frame; the longest turn
//              until start-up's exchanges and pictures are done; a drag on
//              the home page from 0.1 s after the first frame (1.5 s); a tap
//              on 我的 2 s after it (its answer: the first frame that draws
//              the tab bar)
//   warmup     start-up done, a tap on 我的 (a page is near: the warm-up
//              begins), back to 首页 at once, a drag on the home page from the
//              warm-up's first step on the main thread (1.5 s), a tap on 我的
//              right after it; the warm-up's length, its longest turn and
//              the longest that held one of the engine's steps
//   page-cold  no warm-up: on 我的, a tap on the trust help row (its answer:
//              the first frame after it), the frames of the screen's slide
//              (while anything moves), the longest turn from the tap to the page's content
//              on screen (and the longest that held one of the engine's
//              steps), and that time; then the same page again (later)
//   page-warm  the same once the warm-up is done
//   tap-cold, tap-warm
//              as page-cold and page-warm, with a tap on the screen's back
//              button 0.45 s after the row's (the page still starting when
//              cold): its answer, the first frame that draws the bar
//
//   xvfb-run -a -s '-screen 0 800x1400x24' build/frame_bench
//   VEXO_BENCH_ROUNDS=N xvfb-run ...              rounds of each scenario
//   xvfb-run ... build/frame_bench --run SCENARIO  one round, its figures as JSON
//   VEXO_LONG_TURNS=MS ... --run SCENARIO          also each turn over MS ms, with its
//                                                  span on CLOCK_MONOTONIC (perf record -k)
//
// The display must fit the window at full size (800 x 1400 above). Times are
// milliseconds; each figure prints its median and its largest over the rounds.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Settings.h"
#include "kit/net/HttpClient.h"
#include "kit/net/ImageLoader.h"
#include "kit/render/Renderer.h"
#include "kit/render/SdlWindow.h"
#include "kit/ui/Application.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/WebView.h"
#include "kit/ui/Window.h"
#include "kit/web/WebEngine.h"
#include "shell/AppDelegate.h"
#include "support/Desktop.h"
#include "support/Processes.h"
#include "support/SandboxApp.h"
#include "support/WindowFrames.h"
#include "SourceTree.h"  // VEXO_ASSETS_DIR

namespace fs = std::filesystem;
using bench::seconds;

namespace {

const char* const kScenarios[] = {"startup", "warmup", "page-cold", "page-warm", "tap-cold", "tap-warm"};
constexpr double kScale = 2;  // window pixels a point: the window is shown at full size
constexpr double kScreenH = 667;

// ---- the run loop's turns -------------------------------------------------------

// A source that adds no descriptor: the loop prepares it just before it
// waits and hands it the wait's end just after, before the other sources'
// work (it is added before the engine's).
class TurnClock : public kit::RunLoop::EventSource {
public:
    double prepare(std::vector<pollfd>&) override {
        const double now = seconds();
        const std::uint64_t steps = kit::WebEngine::stepsTaken();
        const bool step = steps > std::exchange(steps_, steps);
        if (waitEnded_ > 0) turns.push_back({waitEnded_, now, step});
        if (tell_ > 0 && waitEnded_ > 0 && now - waitEnded_ > tell_ / 1000) {
            // On the clock perf records with (perf record -k CLOCK_MONOTONIC).
            timespec m{};
            clock_gettime(CLOCK_MONOTONIC, &m);
            const double to = static_cast<double>(m.tv_sec) + static_cast<double>(m.tv_nsec) / 1e9;
            std::fprintf(stderr, "frame_bench: a turn of %.1f ms%s, %.6f to %.6f (steady %.6f)\n", (now - waitEnded_) * 1000,
                         step ? " (an engine step)" : "",
                         to - (now - waitEnded_), to, now);
        }
        return -1;
    }
    bool dispatch(const pollfd*, std::size_t) override {
        waitEnded_ = seconds();
        return false;
    }
    struct Turn {
        double from, to;
        bool engineStep;  // the engine's start or warm-up took a step in it
    };
    std::vector<Turn> turns;
    // The longest turn that ran within [from, to] (in part), in ms; with
    // `steps`, of the turns that held one of the engine's steps.
    double longest(double from, double to, bool steps = false) const {
        double most = 0;
        for (const Turn& t : turns)
            if (t.to >= from && t.from <= to && (!steps || t.engineStep)) most = std::max(most, (t.to - t.from) * 1000);
        return most;
    }

private:
    double waitEnded_ = 0;
    std::uint64_t steps_ = 0;
    const double tell_ = std::getenv("VEXO_LONG_TURNS") ? std::max(1.0, std::atof(std::getenv("VEXO_LONG_TURNS"))) : 0;
};

// ---- the finger -----------------------------------------------------------------

// Moves a finger on the window from a thread of its own: down at (x, y0),
// up to y1 and back, a move every 8 ms, for `seconds`; then lifted.
class Finger {
public:
    Finger(unsigned long window, double x, double y0, double y1, double seconds)
        : thread_([=, this] {
              bench::Desktop desk;
              began = bench::seconds();
              desk.press(window, x, y0);
              const int moves = static_cast<int>(seconds * 1000 / 8);
              const double span = y0 - y1;
              for (int i = 1; i <= moves; ++i) {
                  std::this_thread::sleep_until(start_ + std::chrono::microseconds(8000 * i));
                  const double phase = std::fmod(i * 2.0, 2 * span);
                  desk.move(window, x, y0 - (phase <= span ? phase : 2 * span - phase));
              }
              desk.release(window, x, y0);
              ended = bench::seconds();
              done = true;
              kit::RunLoop::main().post([] {});
          }) {}
    ~Finger() { thread_.join(); }
    std::atomic<bool> done{false};
    std::atomic<double> began{0}, ended{0};

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::thread thread_;
};

// ---- the app ----------------------------------------------------------------------

// The view showing `text` in the window (a label or a button's title).
kit::ViewPtr findText(const kit::ViewPtr& root, const std::string& text) {
    if (!root || root->hidden) return nullptr;
    if (root->accessibleText() == text) return root;
    for (const auto& v : root->subviews())
        if (auto found = findText(v, text)) return found;
    return nullptr;
}

struct Figures {
    nlohmann::json json = nlohmann::json::object();
    void set(const std::string& name, double ms) { json[name] = ms; }
};

class Run {
public:
    explicit Run(std::string scenario) : scenario_(std::move(scenario)) {}

    int go() {
        const std::string data = std::string(VEXO_ASSETS_DIR) + "/../tools/sandbox/sandbox-data.json";
        auto running = std::make_unique<bench::SandboxProcess>(data);
        bench::SandboxProcess& sandbox = *running;
        if (!sandbox.running()) return fail("the sandbox: " + sandbox.error);
        home_ = (fs::temp_directory_path() / "vexo-frames-XXXXXX").string();
        if (!mkdtemp(home_.data())) return fail("no home folder");
        fs::create_directories(home_ + "/Preferences");
        std::ofstream(home_ + "/Preferences/defaults.json") << R"({"isFirstOpen": "NO", "isFirstOperation": "NO"})";
        kit::Paths::setHome(home_);
        bench::storeSampleUser();
        kit::Settings::set("service_url", sandbox.service);
        kit::Settings::set("mobile_site_url", sandbox.site);

        // As vexo starts.
        kit::RunLoop& loop = kit::RunLoop::main();
        turns_ = std::make_shared<TurnClock>();
        loop.addSource(turns_);
        kit::Renderer::install();
        if (!kit::WebEngine::startWhenNeeded(kit::Paths::caches() + "/WebKit")) return fail("no web engine");
        auto delegate = std::make_shared<AppDelegate>();
        kit::Application::shared().setDelegate(delegate);
        kit::Application::shared().launch();
        if (!delegate->window) return fail("start-up made no window");
        window_ = delegate->window;
        const double made = seconds();
        kit::SdlWindow sdl(*window_, 1.0);
        if (!sdl.isOpen()) return fail("no window: " + sdl.error());
        sdl_ = &sdl;
        xwindow_ = bench::xWindowOf(sdl.desktopWindow());
        if (!xwindow_) return fail("no X window");
        frames_ = std::make_unique<bench::WindowFrames>(xwindow_);
        if (!frames_->watching()) return fail("no DAMAGE extension");
        const bool warms = scenario_.find("cold") == std::string::npos;
        if (warms) {
            kit::WebEngine::yieldTo([&sdl] { return sdl.userActive(); });
            kit::WebEngine::warmUpWhenNear([&sdl] { return sdl.framesPresented() > 0; });
        }

        const bool ok = scenario_ == "startup" ? startup(made) : scenario_ == "warmup" ? warmup() : page(warms);
        kit::WebEngine::warmUpWhenNear(nullptr);
        kit::WebEngine::yieldTo(nullptr);
        frames_.reset();
        running.reset();  // the sandbox ends with this run
        std::error_code ec;
        fs::remove_all(home_, ec);
        if (!ok) return fail(error_);
        std::printf("%s\n", figures_.json.dump().c_str());
        std::fflush(stdout);
        std::_Exit(0);  // the app's singletons and the engine are not taken down
    }

private:
    int fail(const std::string& why) {
        std::fprintf(stderr, "frame_bench %s: %s\n", scenario_.c_str(), why.c_str());
        return 1;
    }

    // Turns the loop (as the window does) until `done` or `limit` seconds.
    bool turnUntil(const std::function<bool()>& done, double limit = 30) {
        const double end = seconds() + limit;
        while (!done()) {
            if (seconds() > end) return false;
            sdl_->step(0.01);
        }
        return true;
    }
    void turnFor(double s) {
        const double end = seconds() + s;
        turnUntil([&] { return seconds() >= end; });
    }
    static bool startupBusy() {
        return kit::HttpClient::shared().inFlight() > 0 || kit::ImageLoader::shared().loading() > 0;
    }
    bool settled() {
        if (!turnUntil([] { return !startupBusy(); })) return error("start-up did not end");
        turnFor(0.5);
        return true;
    }
    bool error(const std::string& why) {
        error_ = why;
        return false;
    }

    // A tap at (x, y) now; when the display drew in the box [y0, y1) of the
    // window (points) after it; ms from the tap, negative when nothing came.
    double tap(double x, double y, double y0, double y1, const std::string& name) {
        bench::Desktop desk;
        const double at = seconds();
        desk.click(xwindow_, x, y);
        double answer = -1;
        turnUntil([&] { return (answer = frames_->firstAfter(at, 0, int(y0 * kScale), 750, int(y1 * kScale))) > 0; }, 10);
        const double ms = answer > 0 ? (answer - at) * 1000 : -1;
        figures_.set(name, ms);
        return ms;
    }
    void tapTab(int index, const std::string& name) {
        tap(75.0 * index + 37.5, kScreenH - 24, kScreenH - 49, kScreenH, name);
    }

    // The gaps between the frames in [from, to] (ms): the median and the longest.
    void gaps(double from, double to, const std::string& name) {
        std::vector<double> at;
        for (const auto& f : frames_->frames())
            if (f.at >= from && f.at <= to) at.push_back(f.at);
        std::vector<double> g;
        for (std::size_t i = 1; i < at.size(); ++i) g.push_back((at[i] - at[i - 1]) * 1000);
        figures_.set(name + "_frames", static_cast<double>(at.size()));
        figures_.set(name + "_median_gap", bench::median(g));
        figures_.set(name + "_longest_gap", g.empty() ? 0 : *std::max_element(g.begin(), g.end()));
        if (std::getenv("VEXO_LONG_TURNS"))
            for (double a : at) std::fprintf(stderr, "frame_bench: %s frame at steady %.6f\n", name.c_str(), a);
    }

    // A drag on the home page: its first frame after the finger went down,
    // the gaps of its frames and the longest turn meanwhile.
    bool drag(const std::string& name) {
        auto finger = std::make_unique<Finger>(xwindow_, 187, 480, 200, 1.5);
        if (!turnUntil([&] { return finger->done.load(); })) return error("the drag did not end");
        const double began = finger->began, ended = finger->ended;
        const double first = frames_->firstAfter(began, 0, 0, 750, int((kScreenH - 49) * kScale));
        figures_.set(name + "_first_frame", first > 0 ? (first - began) * 1000 : -1);
        gaps(first > 0 ? first : began, ended, name);
        figures_.set(name + "_longest_turn", turns_->longest(began, ended));
        return true;
    }

    bool startup(double made) {
        if (!turnUntil([&] { return !frames_->frames().empty(); })) return error("no first frame");
        const double first = frames_->frames().front().at;
        figures_.set("first_frame", (first - made) * 1000);
        turnFor(0.1);
        if (!drag("drag")) return false;
        turnUntil([&] { return seconds() >= first + 2.0; });
        tapTab(4, "tap_answer");
        if (!settled()) return false;
        figures_.set("startup_longest_turn", turns_->longest(first, seconds()));
        return true;
    }

    bool warmup() {
        if (!turnUntil([&] { return !frames_->frames().empty(); }) || !settled()) return error("no start-up");
        const double asked = seconds();
        tapTab(4, "near_tap_answer");
        if (!turnUntil([] { return kit::WebEngine::warming(); })) return error("no warm-up");
        const double began = seconds();
        tapTab(0, "home_tap_answer");
        if (!turnUntil([] { return kit::WebEngine::stepsTaken() >= 1 || !kit::WebEngine::warming(); }))
            return error("no warm-up step");
        if (!drag("drag")) return false;
        tapTab(4, "tap_answer");
        figures_.set("tap_while_warming", kit::WebEngine::warming() ? 1 : 0);
        if (!turnUntil([] { return !kit::WebEngine::warming(); })) return error("the warm-up did not end");
        figures_.set("warm", (seconds() - began) * 1000);
        figures_.set("warm_longest_turn", turns_->longest(asked, seconds()));
        figures_.set("warm_longest_step", turns_->longest(asked, seconds(), true));
        return true;
    }

    // The trust help page's screen on top, and its content (the blue of its
    // header) on screen in the web view.
    bool pageShown() {
        auto web = std::dynamic_pointer_cast<kit::WebView>([&] {
            std::function<kit::ViewPtr(const kit::ViewPtr&)> find = [&](const kit::ViewPtr& v) -> kit::ViewPtr {
                if (!v || v->hidden) return nullptr;
                if (std::dynamic_pointer_cast<kit::WebView>(v)) return v;
                for (const auto& s : v->subviews())
                    if (auto f = find(s)) return f;
                return nullptr;
            };
            return find(window_);
        }());
        if (!web || web->bounds().width() < 100) return false;
        const kit::Rect r = web->convertRectTo(web->bounds(), nullptr);
        const kit::Surface& frame = sdl_->frame();
        for (double y = r.y() + 2; y < r.maxY(); y += 4)
            for (double x = r.x() + 2; x < r.maxX(); x += 4)
                if ((frame.pixelAtPoint(x, y) & 0xffffff) == 0x2d8cf0) return true;
        return false;
    }

    bool openPage(const std::string& name, bool backTap) {
        auto row = findText(window_, "iOS9应用“未信任的...”解决方法");
        if (!row) return error("no trust help row");
        const kit::Point at = row->convertRectTo(row->bounds(), nullptr).center();
        const double tapped = seconds();
        const double answer = tap(at.x, at.y, 0, kScreenH, name + "_answer");
        if (answer < 0) return error("the row's tap was not answered");
        // The screen's slide: from its first frame while anything moves.
        const double slideFrom = tapped + answer / 1000;
        double slideTo = -1;
        const auto watchSlide = [&] {
            if (slideTo < 0 && !kit::RunLoop::main().wantsFrames()) slideTo = seconds();
        };
        if (backTap) {
            turnUntil([&] {
                watchSlide();
                return seconds() >= tapped + 0.45;
            });
            figures_.set("back_while_starting", pageShown() ? 0 : 1);
            tap(22, 42, 20, 64, "back_answer");
            gaps(slideFrom, slideTo > 0 ? slideTo : seconds(), name + "_slide");
            turnFor(0.6);
            return true;
        }
        std::uint64_t looked = 0;
        double shownAt = -1;
        turnUntil([&] {
            watchSlide();
            if (sdl_->framesPresented() == looked) return false;
            looked = sdl_->framesPresented();
            if (!pageShown()) return false;
            shownAt = seconds();
            return true;
        });
        if (shownAt < 0) return error("the page did not show");
        figures_.set(name + "_content", (shownAt - tapped) * 1000);
        turnUntil([&] {
            watchSlide();
            return slideTo > 0;
        }, 5);
        gaps(slideFrom, slideTo > 0 ? slideTo : seconds(), name + "_slide");
        figures_.set(name + "_longest_turn", turns_->longest(tapped, shownAt));
        figures_.set(name + "_longest_step", turns_->longest(tapped, shownAt, true));
        if (auto nav = std::dynamic_pointer_cast<kit::NavigationController>(
                std::dynamic_pointer_cast<kit::TabBarController>(window_->rootViewController())->selectedViewController()))
            nav->popToRoot(false);
        turnFor(1.0);
        return true;
    }

    bool page(bool warms) {
        if (!turnUntil([&] { return !frames_->frames().empty(); }) || !settled()) return error("no start-up");
        tapTab(4, "mine_tap_answer");
        turnFor(1.0);
        if (warms && !turnUntil([] { return !kit::WebEngine::warming() && kit::WebEngine::started(); }))
            return error("the warm-up did not end");
        turnFor(0.5);
        const bool backTap = scenario_.rfind("tap", 0) == 0;
        if (!openPage("first", backTap)) return false;
        if (!backTap && !openPage("later", false)) return false;
        return true;
    }

    std::string scenario_, home_, error_;
    std::shared_ptr<TurnClock> turns_;
    std::shared_ptr<kit::Window> window_;
    kit::SdlWindow* sdl_ = nullptr;
    unsigned long xwindow_ = 0;
    std::unique_ptr<bench::WindowFrames> frames_;
    Figures figures_;
};

int rounds() {
    const char* v = std::getenv("VEXO_BENCH_ROUNDS");
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : 5;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--run") == 0) return Run(argv[2]).go();
    if (argc != 1) {
        std::fprintf(stderr, "usage: frame_bench [--run SCENARIO]\n");
        return 2;
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "frame_bench: no display: run under xvfb-run -a -s '-screen 0 800x1400x24'\n");
        return 1;
    }
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::map<std::string, std::map<std::string, std::vector<double>>> all;
    std::vector<std::string> order;
    for (int round = 0; round < rounds(); ++round)
        for (const char* scenario : kScenarios) {
            const bench::RunResult r = bench::run(bench::Command{{self, "--run", scenario}, {}, true});
            const std::string last = r.lines.empty() ? std::string() : r.lines.back().second;
            const nlohmann::json j = nlohmann::json::parse(last, nullptr, false);
            if (!r.ok || !j.is_object()) {
                std::fprintf(stderr, "frame_bench: %s failed (round %d)\n", scenario, round + 1);
                continue;
            }
            for (const auto& [name, value] : j.items()) {
                const std::string key = std::string(scenario) + "  " + name;
                if (!all.count(key)) order.push_back(key);
                if (value.is_number()) all[key]["v"].push_back(value.get<double>());
            }
        }
    std::printf("%-44s %10s %10s  (ms; medians and largest of %d rounds)\n", "", "median", "largest", rounds());
    for (const std::string& key : order) {
        const auto& v = all[key]["v"];
        std::printf("%-44s %10.1f %10.1f\n", key.c_str(), bench::median(v), *std::max_element(v.begin(), v.end()));
    }
    return 0;
}
