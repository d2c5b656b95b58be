// A page is drawn at the size its view has: right after the view's size
// changes (as a screen slides in, or a page is made for a view of no size),
// before GTK's own layout has run, the page is laid out at the new size
// first, and GTK has nothing to complain of. Needs a display (run under xvfb-run -a); skipped
// without one.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/RunLoop.h"
#include "kit/render/Painter.h"
#include "kit/render/Renderer.h"
#include "kit/ui/WebView.h"
#include "kit/ui/Window.h"
#include "kit/web/WebEngine.h"
#include "support/RealTimePump.h"

using namespace kit;

namespace {

// GTK's critical warnings, caught through GLib's log handlers (GLib is in
// the process once the engine runs; this program does not link it).
class GtkCriticals {
public:
    GtkCriticals() {
        void* glib = dlopen("libglib-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (!glib) return;
        using Handler = void (*)(const char*, int, const char*, void*);
        set_ = reinterpret_cast<unsigned (*)(const char*, int, Handler, void*)>(dlsym(glib, "g_log_set_handler"));
        remove_ = reinterpret_cast<void (*)(const char*, unsigned)>(dlsym(glib, "g_log_remove_handler"));
        if (set_ && remove_)
            id_ = set_("Gtk", 1 << 3 /* G_LOG_LEVEL_CRITICAL */, &GtkCriticals::heard, this);
        dlclose(glib);
    }
    ~GtkCriticals() {
        if (id_) remove_("Gtk", id_);
    }
    bool listening() const { return id_ != 0; }
    std::vector<std::string> messages;

private:
    static void heard(const char*, int, const char* message, void* self) {
        static_cast<GtkCriticals*>(self)->messages.push_back(message ? message : "");
    }
    unsigned (*set_)(const char*, int, void (*)(const char*, int, const char*, void*), void*) = nullptr;
    void (*remove_)(const char*, unsigned) = nullptr;
    unsigned id_ = 0;
};

bool pumpUntil(const std::function<bool()>& done) { return pumpRealTimeUntil(done, 30); }

class Finished : public WebViewNavigationDelegate {
public:
    void didFinishNavigation(WebView&) override { ++count; }
    int count = 0;
};

TEST(PageDraw, APageIsDrawnAtItsNewSizeAtOnceAndGtkHasNothingToSay) {
    Renderer::install();
    if (!WebEngine::start()) GTEST_SKIP() << "no web engine here (" << WebEngine::failure() << ")";
    RunLoop::main().reset();
    RunLoop::main().setClock(nullptr);
    GtkCriticals criticals;
    ASSERT_TRUE(criticals.listening());

    auto window = std::make_shared<Window>(Rect(0, 0, 375, 667));
    window->makeKeyAndVisible();
    // A view of no size that gets a page, as the hidden ones that open
    // another app have; then the size of a screen.
    auto web = std::make_shared<WebView>(Rect(0, 0, 0, 0));
    auto finished = std::make_shared<Finished>();
    web->setNavigationDelegate(finished);
    window->addSubview(web);
    web->loadHTMLString("<html><body style='margin:0;background:#00aa55'></body></html>");
    renderToSurface(*window);
    ASSERT_TRUE(pumpUntil([&] { return finished->count == 1; }));

    // Each new size is drawn at once, before GTK's next layout, and the
    // engine's drawing at that size follows.
    for (const Rect& frame : {Rect(0, 0, 375, 667), Rect(0, 64, 375, 603), Rect(20, 0, 200, 300)}) {
        SCOPED_TRACE(std::to_string(frame.width()) + "x" + std::to_string(frame.height()));
        web->setFrame(frame);
        renderToSurface(*window);
        const Point corner(frame.maxX() - 3, frame.maxY() - 3);
        EXPECT_TRUE(pumpUntil([&] { return renderToSurface(*window).colorAt(corner).hex() == 0x00aa55; }));
    }
    EXPECT_EQ(criticals.messages, std::vector<std::string>{});
    web.reset();
    window.reset();
    RunLoop::main().reset();
}

// A page just made is never drawn see-through (black in a window): white
// until the engine has drawn it, then the page, in every frame between.
TEST(PageDraw, ANewPageIsWhiteUntilItsContentComesNeverSeeThrough) {
    Renderer::install();
    if (!WebEngine::start()) GTEST_SKIP() << "no web engine here (" << WebEngine::failure() << ")";
    RunLoop::main().reset();
    RunLoop::main().setClock(nullptr);
    auto window = std::make_shared<Window>(Rect(0, 0, 375, 667));  // see-through itself
    window->makeKeyAndVisible();
    auto web = std::make_shared<WebView>(Rect(0, 64, 375, 603));
    window->addSubview(web);
    web->loadHTMLString("<html><body style='margin:0;background:#00aa55'></body></html>");
    std::vector<std::uint32_t> seen;
    const bool came = pumpUntil([&] {
        const std::uint32_t at = renderToSurface(*window).pixelAtPoint(187, 300);
        if (seen.empty() || seen.back() != at) seen.push_back(at);
        return at == 0xff00aa55;
    });
    EXPECT_TRUE(came);
    for (const std::uint32_t colour : seen)
        EXPECT_TRUE(colour == 0xffffffff || colour == 0xff00aa55) << std::hex << colour;
    web.reset();
    window.reset();
    RunLoop::main().reset();
}

}  // namespace
