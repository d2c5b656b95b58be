// A real page that never stops moving, in a window: each of the window's
// frames draws again only what the page drew (and what changed in the
// views), keeps the rest of the window's pixels, and equals a whole repaint
// of the window, a toast over the page included. Needs a display (run
// under xvfb-run -a); without one it skips.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "kit/foundation/RunLoop.h"
#include "kit/render/Painter.h"
#include "kit/render/Renderer.h"
#include "kit/render/SdlWindow.h"
#include "kit/ui/Application.h"
#include "kit/ui/Label.h"
#include "kit/ui/WebView.h"
#include "kit/ui/Window.h"
#include "kit/web/WebEngine.h"

using namespace kit;

namespace {

// A game's loading screen: a spinner and a bar move, the rest stays.
const char* const kLoading =
    "<html><head><style>"
    "body { margin: 0; background: #0f172a; }"
    ".s { width: 48px; height: 48px; margin: 120px auto 20px; border-radius: 50%;"
    "     border: 6px solid #334155; border-top-color: #f59e0b; animation: spin 0.5s linear infinite; }"
    ".b { width: 200px; height: 8px; margin: 0 auto; background: #334155; }"
    ".b i { display: block; width: 40%; height: 8px; background: #22c55e; animation: slide 1s linear infinite alternate; }"
    "@keyframes spin { to { transform: rotate(360deg); } }"
    "@keyframes slide { to { margin-left: 60%; } }"
    "</style></head><body><div class=s></div><div class=b><i></i></div></body></html>";

long differentPixels(const Surface& a, const Surface& b) {
    a.flush();
    b.flush();
    if (a.width() != b.width() || a.height() != b.height()) return -1;
    long n = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const std::uint32_t*>(a.row(y));
        const auto* rb = reinterpret_cast<const std::uint32_t*>(b.row(y));
        for (int x = 0; x < a.width(); ++x) n += ra[x] != rb[x];
    }
    return n;
}

TEST(PageFrame, APageFrameDrawsWhatThePageDrewAndEqualsAWholeRepaint) {
    Renderer::install();
    if (!WebEngine::start()) GTEST_SKIP() << "no web engine here (" << WebEngine::failure() << ")";
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    RunLoop::main().reset();
    RunLoop::main().setClock(nullptr);  // real time: the page moves in real time
    Application::shared().reset();

    auto root = std::make_shared<Window>(Rect(0, 0, 375, 667));
    root->backgroundColor = Color::white();
    auto title = make<Label>(Rect(80, 30, 215, 24));
    title->setText("星际远征");
    title->textAlignment = TextAlignment::Center;
    root->addSubview(title);
    auto web = make<WebView>(Rect(0, 64, 375, 603));
    root->addSubview(web);
    // A toast over the page, half see-through, over what moves.
    auto toast = make<Label>(Rect(60, 150, 255, 60));
    toast->setText("网络不稳定");
    toast->textAlignment = TextAlignment::Center;
    toast->textColor = Color::white();
    toast->backgroundColor = Color(0, 0, 0, 0.7);
    toast->cornerRadius = 8;
    toast->alpha = 0.8;
    root->addSubview(toast);
    root->makeKeyAndVisible();
    web->loadHTMLString(kLoading);

    {
        SdlWindow window(*root, 1.0);
        ASSERT_TRUE(window.isOpen()) << window.error();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);  // only a hang
        int compared = 0, small = 0;
        std::uint64_t frames = window.framesPresented();
        while (compared < 40 && std::chrono::steady_clock::now() < end) {
            window.step(0.05);
            if (window.framesPresented() == frames) continue;
            frames = window.framesPresented();
            // No turn of the loop between the window's frame and this one:
            // the page is where the window drew it.
            const Surface whole = Painter::render(*root, 2.0);
            ASSERT_EQ(differentPixels(window.frame(), whole), 0) << "frame " << compared;
            if (compared++ >= 5 && window.lastDrawn().area() < 750L * 1206 / 8) ++small;
        }
        ASSERT_EQ(compared, 40) << "the page stopped drawing";
        // Once the page has loaded, a frame costs the spinner and the bar.
        EXPECT_GE(small, 30);
    }
    web.reset();
    root.reset();
    RunLoop::main().reset();
    Application::shared().reset();
}

}  // namespace
