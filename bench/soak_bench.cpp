// A long session: the same walk through the app, over and over, as the
// signed-in sample user against the sandbox's logic and pictures: every
// tab, the game hall, the ranking, the server table, a game's page, a
// browser game in the H5 player (its page in the web engine when there is
// a display) and a message. After each cycle the main process's heap in
// use (malloc's bytes in use, mmapped blocks included) is printed; at the
// end the growth per cycle after the warm-up (least squares over the
// cycles after it), which stays near 0 when a session keeps nothing of
// what it leaves.
//
//   build/soak_bench [CYCLES [WARMUP]]           default 30 cycles, 8 of warm-up
//   xvfb-run -a build/soak_bench                 with the web engine
//
// With the engine the heap grows by what the engine keeps of every web view
// made and let go (its views are finalized, but each leaves signal
// connections on objects that outlive it); `bare_web --soak CYCLES URL`
// does the engine's part alone (a view, the sandbox's game page, let go) and
// prints the same figure, to set beside it.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/render/Renderer.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TableView.h"
#include "kit/ui/WebView.h"
#include "kit/web/WebEngine.h"
#include "recharge/GameDetailVC.h"
#include "support/HeapGrowth.h"
#include "support/SandboxApp.h"

namespace {

class Walk {
public:
    explicit Walk(bench::SandboxApp& app) : app_(app), ui_(app.ui) {}

    // One cycle; false (with `error`) when a screen could not be reached.
    bool cycle(std::string& error) {
        error_.clear();
        home() && pushed("游戏大厅", "GameVC") && pushed("排行榜", "RankVC") && pushed("开服表", "KFBVC") && gamePage() &&
            player() && tab(1) && tab(2) && message() && tab(4) && tab(0);
        // What is due later (carousels, toasts going) runs as time passes.
        ui_.advance(10);
        app_.settle();
        app_.forgetRequests();  // the local service's records are not the app's
        error = error_;
        return error_.empty();
    }

private:
    bool fail(const std::string& what) {
        if (error_.empty()) error_ = what + " (top screen: " + (ui_.topScreen() ? ui_.topScreen()->className() : "none") + ")";
        return false;
    }
    bool home() {
        if (!app_.selectTab(0)) return fail("the home tab");
        app_.dismissPresented();
        app_.popToRoot();
        return true;
    }
    bool tab(std::size_t index) {
        if (!app_.selectTab(index)) return fail("tab " + std::to_string(index));
        app_.popToRoot();
        return true;
    }
    // A screen the home page opens with the control showing `text`, and back.
    bool pushed(const std::string& text, const std::string& screen) {
        if (!ui_.tryTap(ui_.byText(text))) return fail("the home page's " + text);
        app_.settle();
        if (ui_.topScreen()->className() != screen) return fail(screen);
        app_.popToRoot();
        return true;
    }
    std::shared_ptr<GameDetailVC> openGame(const std::string& cid) {
        auto nav = ui_.navigationController();
        if (!nav) return nullptr;
        auto page = std::make_shared<GameDetailVC>();
        page->setCid(cid);
        nav->push(page, true);
        app_.settle();
        return ui_.topScreen() == page ? page : nullptr;
    }
    bool gamePage() {
        if (!openGame("310")) return fail("the game page");
        app_.popToRoot();
        return true;
    }
    // A browser game's page, its play button, the player until its page
    // has loaded (with an engine), back.
    bool player() {
        if (!openGame("301")) return fail("the browser game's page");
        if (!ui_.tryTap(ui_.byText("开始玩"))) return fail("开始玩");
        app_.settle();
        if (ui_.topViewController()->className() != "H5PlayVC") return fail("the player");
        if (kit::WebEngine::started() || kit::WebView::hasPageFactory()) {
            auto web = ui_.byClass<kit::WebView>();
            if (web) ui_.pumpUntil([&] { return !web->isLoading() && !web->title().empty(); }, 30, "the game's page");
        }
        app_.dismissPresented();
        app_.popToRoot();
        return true;
    }
    bool message() {
        if (!tab(3)) return false;
        auto cells = ui_.allByClass<kit::TableViewCell>();
        if (cells.empty() || !ui_.tryTap(cells.front())) return fail("a message");
        app_.settle();
        app_.popToRoot();
        return true;
    }

    bench::SandboxApp& app_;
    ScreenDriver& ui_;
    std::string error_;
};

}  // namespace

int main(int argc, char** argv) {
    const int cycles = argc > 1 ? std::max(2, std::atoi(argv[1])) : 30;
    const int warmup = argc > 2 ? std::max(0, std::atoi(argv[2])) : 8;
    kit::Renderer::install();
    bench::SandboxApp app;
    // Pages in the engine where there is a display, started as the app
    // starts it: with the first page.
    kit::WebEngine::startWhenNeeded();
    std::string error;
    if (!app.start(error)) {
        std::fprintf(stderr, "soak_bench: %s\n", error.c_str());
        return 1;
    }
    Walk walk(app);
    std::vector<double> heap;
    for (int i = 1; i <= cycles; ++i) {
        if (!walk.cycle(error)) {
            std::fprintf(stderr, "soak_bench: cycle %d: %s\n", i, error.c_str());
            return 1;
        }
        bench::recordCycle(heap);
    }
    bench::printGrowth(heap, warmup);
    return 0;
}
