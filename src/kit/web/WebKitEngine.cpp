// The web engine itself, built as a module of its own that WebEngine::start
// loads (see WebEngine.cpp): only a process that shows pages loads WebKitGTK
// and the two hundred libraries below it. The kit's functions it calls come
// from the program that loads it; the loader makes the pages of web views
// through vexo_web_engine_new_page.
#include <EGL/egl.h>
#include <fontconfig/fontconfig.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kit/foundation/Log.h"
#include "kit/foundation/RunLoop.h"
#include "kit/render/CairoCanvas.h"
#include "kit/ui/Screen.h"
#include "kit/web/GtkWebPage.h"
#include "kit/web/WarmingPageHTML.h"

namespace kit {
namespace {

class WarmingPage;

struct EngineState {
    bool gtkTried = false;
    bool gtk = false;
    // The engine's start on the main thread, in steps (see startStep).
    int startSteps = 0;
    bool started = false;
    bool failed = false;
    std::string failure;
    WebKitWebsiteDataManager* data = nullptr;
    WebKitWebContext* context = nullptr;
    int pages = 0;
    std::unique_ptr<WarmingPage> warming;
    bool warmed = false;  // the warming page was made (once a process)
};

// Never destroyed: the app may end with the warming page up, and a page
// taken down after main() has returned would talk to an engine gone.
EngineState& state() {
    static EngineState& s = *new EngineState;
    return s;
}

// Counts the pages alive for WebEngine::pages().
class CountedPage : public GtkWebPage {
public:
    CountedPage(WebPageClient& client, WebKitWebContext* context) : GtkWebPage(client, context) { ++state().pages; }
    ~CountedPage() override { --state().pages; }
};

// The page warmUp() shows (kWarmingPageHTML, with a message handler),
// loaded in a page as a web view's is, drawn once as soon as the engine has
// drawn it, then let go with its web process. What runs once per process
// for the first page of a run (GTK's widgets and input method, the engine's
// page set-up, its scripts, a web process's start and the first drawing of
// what it drew) has run by then. Made in one step (the engine's page),
// loaded in the next.
class WarmingPage : public WebPageClient {
public:
    explicit WarmingPage(WebKitWebContext* context) : page_(std::make_unique<GtkWebPage>(*this, context)) {}
    ~WarmingPage() override {
        if (timer_) g_source_remove(timer_);
    }
    WarmingPage(const WarmingPage&) = delete;
    WarmingPage& operator=(const WarmingPage&) = delete;

    // False when it was loaded already.
    bool load() {
        if (std::exchange(loaded_, true)) return false;
        page_->setSize(Screen::main().bounds().size);
        page_->addScriptMessageName("warming");
        page_->loadHTML(kWarmingPageHTML, "");
        return true;
    }

    bool pageWillNavigate(const WebNavigationAction&, bool) override { return true; }
    void pageDidStart() override {}
    void pageDidCommit() override {}
    void pageDidFinish() override { watch(); }
    void pageDidFail(const std::string&) override { letGo(); }
    void pageLoadingChanged(bool) override {}
    void pageTitleChanged(const std::string&) override {}
    void pageProgressChanged(double) override {}
    void pageURLChanged(const std::string&) override {}
    void pageHistoryChanged(std::vector<HistoryEntry>, long) override {}
    void pageScriptMessage(const std::string&, const std::string&) override {}
    void pageDroppedScriptMessages(const std::string&, std::size_t, const std::string&) override {}

private:
    // Once loaded, the page is looked at every frame until the engine has
    // drawn it: then it is drawn once (as a window draws it) and let go, its
    // web process with it. One that draws nothing is let go after a while.
    void watch() {
        if (timer_) return;
        timer_ = g_timeout_add(kLookEveryMs, [](gpointer) -> gboolean {
            WarmingPage* self = state().warming.get();
            if (!self) return G_SOURCE_REMOVE;
            self->looks_ += 1;
            if (!self->page_->hasDrawn() && self->looks_ < kLooksAtMost) return G_SOURCE_CONTINUE;
            self->timer_ = 0;
            if (self->page_->hasDrawn()) self->draw();
            state().warming.reset();
            return G_SOURCE_REMOVE;
        }, nullptr);
    }
    // From inside one of the page's signals: the page goes on the next turn.
    void letGo() {
        if (timer_) return;
        timer_ = g_idle_add([](gpointer) -> gboolean {
            if (WarmingPage* self = state().warming.get()) self->timer_ = 0;
            state().warming.reset();
            return G_SOURCE_REMOVE;
        }, nullptr);
    }
    void draw() {
        const double scale = Screen::main().scale();
        const Size size = Screen::main().bounds().size;
        cairo_surface_t* surface = cairo_image_surface_create(
            CAIRO_FORMAT_ARGB32, static_cast<int>(std::lround(size.width * scale)),
            static_cast<int>(std::lround(size.height * scale)));
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, scale, scale);
        {
            CairoCanvas canvas(cr);
            page_->paint(canvas, Rect(0, 0, size.width, size.height));
        }
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }

    static constexpr unsigned kLookEveryMs = 16;
    static constexpr int kLooksAtMost = 300;  // about 5 s
    std::unique_ptr<GtkWebPage> page_;
    unsigned timer_ = 0;
    int looks_ = 0;
    bool loaded_ = false;
};

// GLib's main context (the engine's processes talking to this one, GTK's
// display connection, the engine's timers) as a source of the run loop:
// the loop sleeps on GLib's descriptors until one is ready or GLib's next
// timeout, and dispatches what is ready (the usual prepare, query, check,
// dispatch of a loop that hosts GLib's). A turn in which a page drew
// something new marks the screen changed, so a window draws it.
class GLibSource : public RunLoop::EventSource {
public:
    double prepare(std::vector<pollfd>& fds) override {
        context_ = g_main_context_default();
        acquired_ = g_main_context_acquire(context_);
        if (!acquired_) return 0.005;  // another thread runs GLib's loop: look again soon
        gint timeout = -1;
        const bool ready = g_main_context_prepare(context_, &priority_);
        gint n = g_main_context_query(context_, priority_, &timeout, polled_.data(), static_cast<gint>(polled_.size()));
        if (n > static_cast<gint>(polled_.size())) {
            polled_.resize(static_cast<std::size_t>(n));
            n = g_main_context_query(context_, priority_, &timeout, polled_.data(), n);
        }
        count_ = static_cast<std::size_t>(std::max(0, n));
        for (std::size_t i = 0; i < count_; ++i)
            fds.push_back({polled_[i].fd, static_cast<short>(polled_[i].events), 0});
        if (ready) return 0;
        return timeout < 0 ? -1.0 : timeout / 1000.0;
    }

    bool dispatch(const pollfd* fds, std::size_t count) override {
        if (!acquired_) return false;
        for (std::size_t i = 0; i < count_ && i < count; ++i) polled_[i].revents = static_cast<gushort>(fds[i].revents);
        bool any = false;
        if (g_main_context_check(context_, priority_, polled_.data(), static_cast<gint>(count_))) {
            g_main_context_dispatch(context_);
            any = true;
        }
        g_main_context_release(context_);
        acquired_ = false;
        if (GtkWebPage::takeDamage()) {
            RunLoop::main().markScreenChanged();
            any = true;
        }
        return any;
    }

private:
    GMainContext* context_ = nullptr;
    bool acquired_ = false;
    gint priority_ = 0;
    std::vector<GPollFD> polled_ = std::vector<GPollFD>(16);
    std::size_t count_ = 0;
};

// The display's seat as the engine asks it which input devices there are:
// a phone's screen is a touch screen, with no mouse beside it. The engine
// answers the media features pointer, any-pointer, hover and any-hover
// from the seat's capabilities (read when a page's process starts, and
// again when devices come and go), and GTK has no way to say that a seat
// lacks the pointer it has: the seat's class is given a capabilities
// function of our own. The class's layout is GTK 3's (three device
// signals' slots, then the capabilities function, nine slots in all after
// GObject's); where it is not that, nothing is changed and pages see the
// desktop's mouse.
struct SeatClassStart {
    GObjectClass parent;
    void (*deviceAdded)(GdkSeat*, GdkDevice*);
    void (*deviceRemoved)(GdkSeat*, GdkDevice*);
    void (*deviceChanged)(GdkSeat*, GdkDevice*);
    GdkSeatCapabilities (*capabilities)(GdkSeat*);
};

GdkSeatCapabilities phoneSeatCapabilities(GdkSeat*) {
    return static_cast<GdkSeatCapabilities>(GDK_SEAT_CAPABILITY_TOUCH | GDK_SEAT_CAPABILITY_KEYBOARD);
}

bool presentATouchScreen() {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    if (!seat) return false;
    GTypeQuery query{};
    g_type_query(GDK_TYPE_SEAT, &query);
    if (gtk_get_major_version() != 3 || query.class_size != sizeof(GObjectClass) + 9 * sizeof(void*)) return false;
    auto* klass = reinterpret_cast<SeatClassStart*>(G_OBJECT_GET_CLASS(seat));
    if (klass->capabilities(seat) != gdk_seat_get_capabilities(seat)) return false;
    klass->capabilities = phoneSeatCapabilities;
    return gdk_seat_get_capabilities(seat) == phoneSeatCapabilities(seat);
}

// Brings GTK up on the display; `failure` says why not. A display was
// found by the loader, which also set the scale pages are drawn at
// (GDK_SCALE). Later calls give the first call's answer.
//
// It may run on a thread of its own, before the main thread uses GTK or
// the engine: what it does touches only GTK's own state (the display's
// connection, its settings and theme, the accessibility bridge, the
// desktop's GL); GDK's event source waits in GLib's default context until
// the main thread's run loop takes that context over (start()). GTK's
// setting of the locale, which no other thread may meet, is left to the
// main thread.
bool startGtk(std::string& failure) {
    EngineState& s = state();
    if (s.gtkTried) {
        failure = s.failure;
        return s.gtk;
    }
    s.gtkTried = true;
    gtk_disable_setlocale();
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

    if (!presentATouchScreen())
        Log::line("web engine: pages see a mouse (the display's seat cannot be shown as a touch screen)");
    s.gtk = true;
    return true;
}

}  // namespace
}  // namespace kit

// GDK's X11 backend, declared here rather than through its header, whose
// X11 macros (None, Status, Bool) would stand in the kit's own names.
extern "C" {
GType gdk_x11_display_get_type(void);
void* gdk_x11_display_get_xdisplay(GdkDisplay* display);
}

namespace kit {
namespace {

// What the engine's start and its pages would otherwise do on the main
// thread that may be done on GTK's thread beforehand: the connection to the
// desktop's session bus, which GIO keeps once made (the engine and GTK's
// widgets ask for it as they start).
void prepareOffTheLoop() {
    GError* error = nullptr;
    if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error)) g_object_unref(bus);
    g_clear_error(&error);
    // What the first widgets of a process set up once (the theme's style
    // sheets and their cascade, an offscreen window's first realizing, the
    // targets a view accepts in a drop) and the fonts' configuration: the
    // first page's making did it on the main thread (20 ms and more).
    GtkWidget* window = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(window), gtk_drawing_area_new());
    gtk_widget_show_all(window);
    gtk_widget_destroy(window);
    GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_uri_targets(targets, 0);
    gtk_target_list_unref(targets);
    FcInit();
    // The display's EGL, which the engine sets up as it starts its first
    // web process (the drivers loaded, the display initialized; about 7 ms
    // of the first page's load on the main thread): the engine then finds
    // it ready.
    eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    GdkDisplay* display = gdk_display_get_default();
    if (display && G_TYPE_CHECK_INSTANCE_TYPE(display, gdk_x11_display_get_type())) {
        const EGLDisplay egl =
            eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(gdk_x11_display_get_xdisplay(display)));
        EGLint major = 0, minor = 0;
        if (egl != EGL_NO_DISPLAY) eglInitialize(egl, &major, &minor);
    }
}

// One step of the engine's start on the main thread, once GTK is up; each
// is one indivisible piece of the engine's own set-up: 1 when more are to
// come, 2 once the engine has started, 0 when it cannot start (`failure`
// says why). Later calls give the last answer.
int startStep(const std::string& dataDirectory, std::string& failure) {
    EngineState& s = state();
    if (s.started) return 2;
    if (s.failed || !startGtk(failure)) {
        s.failed = true;
        failure = s.failure;
        return 0;
    }
    switch (s.startSteps++) {
    case 0:
        // What gtk_init does on the main thread, left out where it ran.
        setlocale(LC_ALL, "");
        // From now on the run loop drains GLib's loop (GTK's events, the
        // engine's processes).
        RunLoop::main().addSource(std::make_shared<GLibSource>());
        if (dataDirectory.empty()) {
            s.data = webkit_website_data_manager_new_ephemeral();
        } else {
            const std::string store = dataDirectory + "/data", cache = dataDirectory + "/cache";
            s.data = WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                                                              store.c_str(), "base-cache-directory", cache.c_str(),
                                                              nullptr));
        }
        return 1;
    default:
        s.context = webkit_web_context_new_with_website_data_manager(s.data);
        g_object_unref(s.data);
        s.data = nullptr;
        // A modest in-memory cache: a few pages, not a desktop browser's worth.
        webkit_web_context_set_cache_model(s.context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
        s.started = true;
        Log::line("web engine: WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
                  std::to_string(webkit_get_minor_version()) + " started");
        return 2;
    }
}

// Brings GTK (if not up yet) and the engine up at once; `failure` says why
// not. Later calls give the first call's answer.
bool start(const std::string& dataDirectory, std::string& failure) {
    int step = 1;
    while (step == 1) step = startStep(dataDirectory, failure);
    return step == 2;
}

}  // namespace
}  // namespace kit

// The module's entry points (plain C names, looked up by the loader).
extern "C" {

namespace {
bool answer(bool ok, const std::string& why, char* failure, unsigned long failureSize) {
    if (failure && failureSize) std::snprintf(failure, failureSize, "%s", why.c_str());
    return ok;
}
}  // namespace

// Starts the engine at once (GTK, then every step).
__attribute__((visibility("default"))) bool vexo_web_engine_start(const char* dataDirectory, char* failure,
                                                                  unsigned long failureSize) {
    std::string why;
    const bool started = kit::start(dataDirectory ? dataDirectory : "", why);
    return answer(started, why, failure, failureSize);
}

// GTK on the display; on any one thread, before the engine's steps (on a
// thread of its own, with what else can be done there).
__attribute__((visibility("default"))) bool vexo_web_engine_start_gtk(char* failure, unsigned long failureSize) {
    std::string why;
    const bool started = kit::startGtk(why);
    if (started) kit::prepareOffTheLoop();
    return answer(started, why, failure, failureSize);
}

// One step of the start on the main thread: 1 more to come, 2 started, 0 failed.
__attribute__((visibility("default"))) int vexo_web_engine_start_step(const char* dataDirectory, char* failure,
                                                                     unsigned long failureSize) {
    std::string why;
    const int step = kit::startStep(dataDirectory ? dataDirectory : "", why);
    answer(step != 0, why, failure, failureSize);
    return step;
}

__attribute__((visibility("default"))) int vexo_web_engine_pages() { return kit::state().pages; }

// A page of the started engine for `client` (the caller owns it), or null.
// A page asked for comes first: the warming page, if any, goes.
__attribute__((visibility("default"))) kit::WebPage* vexo_web_engine_new_page(kit::WebPageClient* client) {
    if (!kit::state().started || !client) return nullptr;
    kit::state().warming.reset();
    kit::state().warmed = true;
    return new kit::CountedPage(*client, kit::state().context);
}

// One step of the warming page (see WarmingPage), which is shown once a
// process and never after a page was asked for: the page made, then
// loaded. True when the step was taken.
__attribute__((visibility("default"))) bool vexo_web_engine_warm_up_step() {
    kit::EngineState& s = kit::state();
    if (!s.started) return false;
    if (!s.warmed) {
        s.warmed = true;
        s.warming = std::make_unique<kit::WarmingPage>(s.context);
        return true;
    }
    return s.warming && s.warming->load();
}

__attribute__((visibility("default"))) bool vexo_web_engine_warming() { return kit::state().warming != nullptr; }

}  // extern "C"
