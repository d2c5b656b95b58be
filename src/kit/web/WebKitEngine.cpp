// The web engine itself, built as a module of its own that WebEngine::start
// loads (see WebEngine.cpp): only a process that shows pages loads WebKitGTK
// and the two hundred libraries below it. The kit's functions it calls come
// from the program that loads it.
#include <webkit2/webkit2.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kit/foundation/Log.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/Screen.h"
#include "kit/ui/WebView.h"
#include "kit/web/GtkWebPage.h"

namespace kit {
namespace {

struct EngineState {
    bool tried = false;
    bool started = false;
    std::string failure;
    WebKitWebContext* context = nullptr;
    int pages = 0;
};

EngineState& state() {
    static EngineState s;
    return s;
}

// Counts the pages alive for WebEngine::pages().
class CountedPage : public GtkWebPage {
public:
    CountedPage(WebPageClient& client, WebKitWebContext* context) : GtkWebPage(client, context) { ++state().pages; }
    ~CountedPage() override { --state().pages; }
};

// GLib's events (the engine's processes talking to this one, its timers):
// everything ready is handled each turn of the run loop. The turn counts as
// busy when a page drew something new, so a window draws it.
bool drainGLib() {
    GMainContext* context = g_main_context_default();
    for (int i = 0; i < 256 && g_main_context_iteration(context, FALSE); ++i) {
    }
    return GtkWebPage::takeDamage();
}

void installFactory() {
    WebView::setPageFactory([](WebPageClient& client) -> std::unique_ptr<WebPage> {
        return std::make_unique<CountedPage>(client, state().context);
    });
}

// Brings GTK and the engine up; `failure` says why not. A display was
// found by the loader. Later calls give the first call's answer (and install
// the page factory again).
bool start(const std::string& dataDirectory, std::string& failure) {
    EngineState& s = state();
    if (s.tried) {
        if (s.started) installFactory();
        failure = s.failure;
        return s.started;
    }
    s.tried = true;
    // Pages are drawn at the screen's scale, so text is as sharp as the
    // kit's own; a scale set from outside wins.
    if (!std::getenv("GDK_SCALE")) {
        const int scale = std::max(1, static_cast<int>(std::lround(Screen::main().scale())));
        setenv("GDK_SCALE", std::to_string(scale).c_str(), 0);
    }
    if (!gtk_init_check(nullptr, nullptr)) {
        failure = s.failure = "GTK cannot open the display";
        return false;
    }
    // A broadway server reports no font resolution: pages would draw tiny
    // and clicks land far off.
    if (GtkSettings* settings = gtk_settings_get_default()) {
        gint dpi = 0;
        g_object_get(settings, "gtk-xft-dpi", &dpi, nullptr);
        if (dpi <= 0) g_object_set(settings, "gtk-xft-dpi", 96 * 1024, nullptr);
    }

    WebKitWebsiteDataManager* data = nullptr;
    if (dataDirectory.empty()) {
        data = webkit_website_data_manager_new_ephemeral();
    } else {
        const std::string store = dataDirectory + "/data", cache = dataDirectory + "/cache";
        data = WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                                                        store.c_str(), "base-cache-directory", cache.c_str(),
                                                        nullptr));
    }
    s.context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    // A modest in-memory cache: a few pages, not a desktop browser's worth.
    webkit_web_context_set_cache_model(s.context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);

    RunLoop::main().addDrain(drainGLib);
    installFactory();
    s.started = true;
    Log::line("web engine: WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
              std::to_string(webkit_get_minor_version()) + " started");
    return true;
}

}  // namespace
}  // namespace kit

// The module's entry points (plain C names, looked up by the loader).
extern "C" {

__attribute__((visibility("default"))) bool vexo_web_engine_start(const char* dataDirectory, char* failure,
                                                                  unsigned long failureSize) {
    std::string why;
    const bool started = kit::start(dataDirectory ? dataDirectory : "", why);
    if (failure && failureSize) std::snprintf(failure, failureSize, "%s", why.c_str());
    return started;
}

__attribute__((visibility("default"))) int vexo_web_engine_pages() { return kit::state().pages; }

}  // extern "C"
