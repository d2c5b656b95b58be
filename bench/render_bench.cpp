// Frame time of the painter on the app's own busiest screens, built by
// their screen code from the sandbox's sample data (home, game hall, game
// detail, order records, messages, my games, as the signed-in sample user
// sees them, pictures included), 375 × 667 points at scale 2, beside the
// floor: the same frame's draw list replayed with Cairo and Pango and
// nothing between.
//
//   warm     frame after frame of the same screen (each side keeps what a
//            frame-after-frame program keeps: text layouts, shadow masks,
//            resampled pictures)
//   cold     the first frame after every text and shadow changed: nothing
//            laid out or blurred is kept
//   scroll   the screen's main scroll view moves 7.5 points a frame through
//            40 positions (or as far as it goes); the floor replays the 40
//            recorded frames in turn, keeping its layouts, masks and
//            pictures by content
//
// By default every benchmark runs 7 times, the runs of all of them mixed
// in random order, and the ratios of the medians print at the end
// (Google Benchmark's flags change that). pixels_off counts the pixels
// where the replay differs from the painter's frame by more than a shade.
//
//   build/render_bench
//   build/render_bench --benchmark_filter=Home
//
// Instructions a frame, steadier than time on a busy machine: under
// callgrind each benchmark's frames are dumped apart ("frames=N" in the
// dump's description), and bench/instructions.py prints the ratios:
//   VEXO_BENCH_ITERATIONS=30 valgrind --tool=callgrind --separate-threads=yes
//       --callgrind-out-file=/tmp/cg build/render_bench --benchmark_repetitions=1   (one command)
//   bench/instructions.py /tmp/cg.*-01          (the main thread's dumps)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name) ((void)(name))
#endif

#include "catalogue/HomeVC.h"
#include "kit/render/Painter.h"
#include "kit/render/Renderer.h"
#include "kit/render/ScaledImageCache.h"
#include "kit/render/ShadowMaskCache.h"
#include "kit/render/TextLayoutCache.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ScrollView.h"
#include "recharge/GameDetailVC.h"
#include "support/BareReplay.h"
#include "support/Baselines.h"
#include "support/DrawListRecorder.h"
#include "support/SandboxApp.h"

using namespace kit;

namespace {

constexpr int kScrollFrames = 40;
constexpr double kScrollStep = 7.5;

struct Recording {
    bench::DrawList frame;
    std::vector<bench::DrawList> film;  // the scroll's frames
    double pixelsOff = -1;
};

// The app with its screens, shown one at a time.
class Screens {
public:
    static Screens& shared() {
        static Screens s;
        return s;
    }

    const std::string& error() const { return error_; }

    // Puts screen `name` up (built afresh when another was shown) and
    // returns the window; null when it cannot be reached.
    View* show(const std::string& name) {
        if (!error_.empty()) return nullptr;
        if (shown_ != name) {
            if (!build(name)) {
                error_ = "cannot reach the screen " + name;
                return nullptr;
            }
            shown_ = name;
            app_.ui.window()->layoutIfNeeded();
        }
        return app_.ui.window().get();
    }

    // The screen's main scroll view: the largest one shown that scrolls up
    // and down, and how far it goes (at most the 40 steps of a scroll).
    ScrollView* scroller(double* range = nullptr) {
        ScrollView* best = nullptr;
        double area = 0;
        for (const auto& sv : app_.ui.allByClass<ScrollView>()) {
            const Rect b = sv->bounds();
            if (sv->contentSize().height < b.height() + 1) continue;
            if (b.width() * b.height() > area) {
                area = b.width() * b.height();
                best = sv.get();
            }
        }
        if (best && range)
            *range = std::min(kScrollStep * kScrollFrames, best->contentSize().height - best->bounds().height());
        return best;
    }

    // Offset of scroll frame `i` in a scroll that goes `range` points.
    static double offset(int i, double range) {
        const double y = kScrollStep * (i % kScrollFrames);
        return range > 0 ? std::fmod(y, range) : 0;
    }

    Recording& recording(const std::string& name) {
        auto it = recordings_.find(name);
        if (it != recordings_.end()) return it->second;
        Recording& r = recordings_[name];
        View* window = show(name);
        if (!window) return r;
        Surface painted;
        r.frame = bench::record(*window, 2, &painted);
        {
            bench::BareReplay replay;
            if (replay.prepare(r.frame)) {
                cairo_surface_t* bare = replay.render(r.frame, true);
                r.pixelsOff = bench::pixelsOff(bare, painted.get());
                cairo_surface_destroy(bare);
            }
        }
        double range = 0;
        if (ScrollView* sv = scroller(&range)) {
            const Point start = sv->contentOffset();
            r.film = bench::recordFrames(*window, 2, kScrollFrames,
                                         [sv, range](int i) { sv->setContentOffset(Point(0, offset(i, range))); });
            sv->setContentOffset(start);
        }
        return r;
    }

private:
    Screens() {
        Renderer::install();
        if (!app_.start(error_) && error_.empty()) error_ = "the app did not start";
    }

    std::shared_ptr<NavigationController> tabNavigation(std::size_t tab) {
        if (!app_.selectTab(tab)) return nullptr;
        app_.dismissPresented();
        app_.popToRoot();
        return app_.ui.navigationController();
    }

    bool build(const std::string& name) {
        auto& ui = app_.ui;
        if (name == "Home") return tabNavigation(0) != nullptr;
        if (name == "GameHall") {
            if (!tabNavigation(0) || !ui.tap("游戏大厅")) return false;
            app_.settle();
            return ui.topScreen()->className() == "GameVC";
        }
        if (name == "GameDetail") {
            auto nav = tabNavigation(0);
            if (!nav) return false;
            auto page = std::make_shared<GameDetailVC>();
            page->setCid("310");
            nav->push(page, false);
            app_.settle();
            return ui.topScreen() == page;
        }
        if (name == "OrderRecords") {
            if (!tabNavigation(4) || !ui.tap("订单明细")) return false;
            app_.settle();
            return ui.topScreen()->className() == "OrderVC";
        }
        if (name == "Messages") return tabNavigation(3) != nullptr;
        if (name == "MyGames") return tabNavigation(2) != nullptr;
        return false;
    }

    bench::SandboxApp app_;
    std::string error_;
    std::string shown_;
    std::map<std::string, Recording> recordings_;
};

const char* const kScreens[] = {"Home", "GameHall", "GameDetail", "OrderRecords", "Messages", "MyGames"};

void clearCaches() {
    TextLayoutCache::shared().clear();
    ShadowMaskCache::shared().clear();
}

void project(benchmark::State& state, const std::string& name, const std::string& mode) {
    Screens& screens = Screens::shared();
    Recording& rec = screens.recording(name);
    View* window = screens.show(name);
    if (!window) return state.SkipWithError(screens.error().c_str());
    Surface surface(750, 1334, 2);
    double range = 0;
    ScrollView* sv = mode == "scroll" ? screens.scroller(&range) : nullptr;
    if (mode == "scroll" && (!sv || rec.film.empty()))
        return state.SkipWithError("nothing to scroll: the screen's content fits it (sample data)");
    const Point start = sv ? sv->contentOffset() : Point();
    Painter::renderInto(*window, surface);  // what a window keeps from its last frame
    int i = 0;
    CALLGRIND_ZERO_STATS;
    for (auto _ : state) {
        if (mode == "cold") clearCaches();
        if (sv) sv->setContentOffset(Point(0, Screens::offset(i++, range)));
        Painter::renderInto(*window, surface);
        benchmark::DoNotOptimize(surface.data());
    }
    const std::string dump = "BM_" + name + "/" + mode + " frames=" + std::to_string(state.iterations());
    CALLGRIND_DUMP_STATS_AT(dump.c_str());
    if (sv) sv->setContentOffset(start);
    state.counters["pixels_off"] = rec.pixelsOff;
    state.counters["ops"] = static_cast<double>(rec.frame.ops.size());
}

void bare(benchmark::State& state, const std::string& name, const std::string& mode) {
    Screens& screens = Screens::shared();
    Recording& rec = screens.recording(name);
    if (!screens.error().empty()) return state.SkipWithError(screens.error().c_str());
    const bool scroll = mode == "scroll";
    if (scroll && rec.film.empty()) return state.SkipWithError("nothing to scroll: the screen's content fits it (sample data)");
    const bench::DrawList& first = scroll ? rec.film.front() : rec.frame;
    bench::BareReplay replay;
    if (!replay.prepare(first)) return state.SkipWithError("pictures");
    const bool warm = mode != "cold";
    cairo_surface_t* target = replay.render(first, warm);
    cairo_t* cr = cairo_create(target);
    int i = 0;
    CALLGRIND_ZERO_STATS;
    for (auto _ : state) {
        // The opaque root covers the last frame, as in the painter's.
        replay.draw(scroll ? rec.film[static_cast<std::size_t>(i++ % kScrollFrames)] : rec.frame, cr, warm);
        cairo_surface_flush(target);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
    }
    const std::string dump = "BM_Bare" + name + "/" + mode + " frames=" + std::to_string(state.iterations());
    CALLGRIND_DUMP_STATS_AT(dump.c_str());
    cairo_destroy(cr);
    cairo_surface_destroy(target);
}

// VEXO_BENCH_ITERATIONS: frames of each benchmark, fixed (for instruction
// counts under callgrind, where time means nothing).
int iterations() {
    const char* v = std::getenv("VEXO_BENCH_ITERATIONS");
    return v ? std::atoi(v) : 0;
}

std::vector<bench::Baseline> registerAll() {
    std::vector<bench::Baseline> pairs;
    for (const char* screen : kScreens)
        for (const char* mode : {"warm", "cold", "scroll"}) {
            const std::string p = std::string("BM_") + screen + "/" + mode, b = std::string("BM_Bare") + screen + "/" + mode;
            auto* pb = benchmark::RegisterBenchmark(p.c_str(), [screen, mode](benchmark::State& s) { project(s, screen, mode); })
                           ->Unit(benchmark::kMillisecond);
            auto* bb = benchmark::RegisterBenchmark(b.c_str(), [screen, mode](benchmark::State& s) { bare(s, screen, mode); })
                           ->Unit(benchmark::kMillisecond);
            if (const int n = iterations(); n > 0) {
                pb->Iterations(n);
                bb->Iterations(n);
            }
            pairs.push_back({p, b, false});
        }
    return pairs;
}

}  // namespace

int main(int argc, char** argv) {
    const auto pairs = registerAll();
    return bench::runWithBaselines(argc, argv, pairs);
}
