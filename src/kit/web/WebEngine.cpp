#include "kit/web/WebEngine.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

#include "kit/foundation/Log.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Settings.h"
#include "kit/render/CairoCanvas.h"
#include "kit/render/FrameSignature.h"
#include "kit/ui/Canvas.h"
#include "kit/ui/Color.h"
#include "kit/ui/PageNear.h"
#include "kit/ui/Screen.h"
#include "kit/ui/WebView.h"
#include "kit/web/NeededLibraries.h"

#ifndef VEXO_WEB_MODULE
#define VEXO_WEB_MODULE "libvexo_web.so"
#endif

// The engine (WebKitGTK and the two hundred libraries under it) is a module
// loaded when the engine starts, so a process that never shows a page
// (most tests, a shot of the home page) starts without them: their loading
// alone takes a tenth of a second.
//
// The module calls back into the kit; these are the functions it uses,
// named here so that every program that can start the engine has them
// (and exports them: kit_web links with -rdynamic).
namespace {

// (A program that links the engine as a library it needs, as sanitizer
// builds do, has this file linked by the name below.)
[[maybe_unused]] const void* const kUsedByTheModule[] = {
    reinterpret_cast<const void*>(&kit::Log::line),
    reinterpret_cast<const void*>(&kit::RunLoop::main),
    reinterpret_cast<const void*>(&kit::Screen::main),
    reinterpret_cast<const void*>(&kit::Settings::get),
    &typeid(kit::CairoCanvas),
    &typeid(kit::FrameSignature),
};

class WaitingPage;

struct Loader {
    // The module.
    bool started = false;
    std::string failure;
    std::string dataDirectory;  // as startWhenNeeded() was given it
    int (*pages)() = nullptr;
    bool (*start)(const char*, char*, unsigned long) = nullptr;
    bool (*startGtk)(char*, unsigned long) = nullptr;
    int (*startStep)(const char*, char*, unsigned long) = nullptr;
    kit::WebPage* (*newPage)(kit::WebPageClient*) = nullptr;
    bool (*warmUpStep)() = nullptr;
    bool (*warming)() = nullptr;
    // The module loaded and GTK started on a thread of their own.
    std::thread loading;
    // Steps under way on the main thread (or the thread before them).
    bool stepping = false;
    bool warmed = false;    // the warm-up was begun (once a process)
    bool pageMade = false;  // a web view has asked for a page
    std::uint64_t steps = 0;
    // Pages asked for before the engine was up, oldest first.
    std::vector<WaitingPage*> waiting;
    // The warm-up's arming (warmUpWhenNear) and what steps yield to.
    bool near = false;  // a screen said a page is one tap away
    std::function<bool()> ready;
    kit::RunLoop::TimerId readyCheck = 0;
    std::function<bool()> userActive;
    // When steps began to wait for something on screen to come to rest.
    std::optional<double> movingSince;
};

// Never destroyed: the app may end while the module is loading on its
// thread (a joinable thread destroyed at exit ends the program).
Loader& loader() {
    static Loader& l = *new Loader;
    return l;
}

bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "BROADWAY_DISPLAY"}) {
        const char* v = std::getenv(name);
        if (v && *v) return true;
    }
    const char* backend = std::getenv("GDK_BACKEND");
    return backend && std::string(backend) == "broadway";
}

const char* const kNoDisplay = "no display (DISPLAY, WAYLAND_DISPLAY or BROADWAY_DISPLAY)";

// Set here, on the main thread, before GTK and the engine read them on
// whichever thread starts them; a value set from outside wins.
//  - Pages are drawn at the screen's scale, so text is as sharp as the
//    kit's own.
//  - Pages are drawn in software, straight into Cairo (GtkWebPage): the
//    engine's renderer that shares GPU buffers with the UI is never used,
//    and probing for it (the display's EGL and its drivers) held the main
//    thread 25 ms and more as the engine's context was made.
void setPageEnvironment() {
    const int scale = std::max(1, static_cast<int>(std::lround(kit::Screen::main().scale())));
    setenv("GDK_SCALE", std::to_string(scale).c_str(), 0);
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
}

// The module's path: beside the program, else where the build put it.
std::string modulePath() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string dir(self, static_cast<std::size_t>(n));
        dir = dir.substr(0, dir.rfind('/') + 1);
        const std::string beside = dir + "libvexo_web.so";
        if (access(beside.c_str(), R_OK) == 0) return beside;
    }
    return VEXO_WEB_MODULE;
}

void* openModule(std::string& error) {
    if (void* m = dlopen(modulePath().c_str(), RTLD_NOW | RTLD_LOCAL)) return m;
    const char* why = dlerror();
    error = why ? why : "not found";
    return nullptr;
}

template <class F>
void entry(void* module, F& f, const char* name) {
    f = reinterpret_cast<F>(dlsym(module, name));
}

// Takes the entry points of the loaded module (null: it could not be
// loaded, `error` says why); false when it has not got them.
bool takeModule(void* module, const std::string& error) {
    Loader& l = loader();
    if (module) {
        entry(module, l.start, "vexo_web_engine_start");
        entry(module, l.startGtk, "vexo_web_engine_start_gtk");
        entry(module, l.startStep, "vexo_web_engine_start_step");
        entry(module, l.pages, "vexo_web_engine_pages");
        entry(module, l.newPage, "vexo_web_engine_new_page");
        entry(module, l.warmUpStep, "vexo_web_engine_warm_up_step");
        entry(module, l.warming, "vexo_web_engine_warming");
    }
    if (!l.start || !l.startGtk || !l.startStep || !l.pages || !l.newPage || !l.warmUpStep || !l.warming) {
        l.start = nullptr;
        l.failure = "the web engine cannot be loaded (" + (module ? std::string("no entry points") : error) + ")";
        kit::Log::line("web engine: " + l.failure);
        return false;
    }
    return true;
}

// Loads the module here, once (false when there is no display or it cannot
// be loaded); a load under way on its thread is waited for (its module is
// then the one dlopen gives again).
bool loadModule() {
    Loader& l = loader();
    if (l.loading.joinable()) l.loading.join();
    if (l.start) return true;
    if (!hasDisplay()) {
        if (l.failure.empty()) l.failure = kNoDisplay;
        return false;
    }
    if (!l.failure.empty()) return false;  // tried, and failed
    setPageEnvironment();
    std::string error;
    void* module = openModule(error);  // kept for the life of the process
    return takeModule(module, error);
}

// Loads the module and starts the engine at once; later calls give the
// first call's answer.
bool startEngine(const std::string& dataDirectory) {
    Loader& l = loader();
    if (l.started) return true;
    if (!loadModule()) return false;
    char why[256] = "";
    l.started = l.start(dataDirectory.c_str(), why, sizeof why);
    l.failure = l.started ? "" : why;
    return l.started;
}

// ---- steps at calm moments -----------------------------------------------------

using Step = void (*)();

void whenCalm(Step step);

// How long steps wait for something on screen to come to rest; past it they
// run between its frames.
constexpr double kRestAtMost = 0.5;

// On a turn of its own: `step` runs now if the moment is calm (see
// whenCalm), else once it is.
void runWhenCalm(Step step) {
    Loader& l = loader();
    kit::RunLoop& loop = kit::RunLoop::main();
    if (l.userActive && l.userActive()) {
        // The user first: looked at again a frame later.
        loop.schedule(kit::RunLoop::kFrameInterval, [step] { runWhenCalm(step); });
        return;
    }
    if (!loop.wantsFrames()) {
        l.movingSince.reset();
        step();
        return;
    }
    // Something moves: looked at again after its next frame (a timer set
    // from the frame's call fires on the turn after it, once the window has
    // drawn); once it has moved a while, the step runs there, between two
    // frames.
    if (!l.movingSince) l.movingSince = loop.now();
    const bool between = loop.now() - *l.movingSince >= kRestAtMost;
    loop.addFrameCallback([step, between](double) {
        kit::RunLoop::main().schedule(0, [step, between] {
            Loader& l = loader();
            if (between && !(l.userActive && l.userActive())) step();
            else runWhenCalm(step);
        });
        return false;
    });
}

// Runs `step` on a later turn at the first calm moment: the user neither
// touching the screen nor with input waiting to be handled, and nothing
// moving on screen (or, when something has moved for a while, right after a
// frame was drawn), so that a step never stands between a frame and its
// drawing.
void whenCalm(Step step) {
    // Not before the loop has waited once more (and so looked at the input
    // and the display): a step never follows the one before on the same
    // turn. Posted as the loop is about to wait, it runs after that wait.
    kit::RunLoop& loop = kit::RunLoop::main();
    auto id = std::make_shared<kit::RunLoop::ObserverId>();
    *id = loop.addBeforeWaiting([id, step] {
        kit::RunLoop& loop = kit::RunLoop::main();
        loop.removeBeforeWaiting(*id);
        loop.post([step] { runWhenCalm(step); });
    });
}

}  // namespace

// ---- pages asked for before the engine is up ------------------------------------

namespace {

std::unique_ptr<kit::WebPage> makePage(kit::WebPageClient& client);
void nextStep();
void beginSteps();

// The page a web view gets while the engine starts: it keeps what the view
// asks (its size, its script message names, the last load) and draws white,
// as a page that has not drawn yet; touches and keys reach no page yet.
// Once the engine is up it makes the engine's page (one step), hands it all
// of that (the next step) and gives it to the view, which lets this one go.
class WaitingPage : public kit::WebPage {
public:
    explicit WaitingPage(kit::WebPageClient& client) : client_(client) { loader().waiting.push_back(this); }
    ~WaitingPage() override { std::erase(loader().waiting, this); }
    WaitingPage(const WaitingPage&) = delete;
    WaitingPage& operator=(const WaitingPage&) = delete;

    void loadURL(const std::string& url) override { ask(Load{url, {}, false}); }
    void loadHTML(const std::string& html, const std::string& baseURL) override { ask(Load{baseURL, html, true}); }
    void reload() override {
        if (last_) ask(*last_);
    }
    void stop() override {
        if (!load_) return;
        load_.reset();
        client_.pageLoadingChanged(false);
    }
    // No page has been shown yet: there is no history to move in.
    void goBack() override {}
    void goForward() override {}
    void addScriptMessageName(const std::string& name) override {
        if (std::find(names_.begin(), names_.end(), name) == names_.end()) names_.push_back(name);
    }
    void removeScriptMessageName(const std::string& name) override { std::erase(names_, name); }
    void setSize(kit::Size size) override { size_ = size; }
    bool paint(kit::Canvas& canvas, const kit::Rect& rect) override {
        if (failed_) return false;  // the view's sheet of a view without an engine
        canvas.fillRect(rect, kit::Color::white());
        return true;
    }
    void click(kit::Point) override {}
    void scroll(kit::Point, double, double) override {}

    // One step of the engine's page: made, then handed what this page kept
    // and given to the view (which lets this one go: nothing of it is
    // touched after that).
    void advance() {
        Loader& l = loader();
        if (!real_) {
            real_.reset(l.newPage(&client_));
            if (!real_) fail(l.failure.empty() ? "the web engine made no page" : l.failure);
            return;
        }
        std::erase(l.waiting, this);
        real_->setSize(size_);
        for (const std::string& name : names_) real_->addScriptMessageName(name);
        if (load_) {
            if (load_->html) real_->loadHTML(load_->text, load_->url);
            else real_->loadURL(load_->url);
        }
        kit::WebPageClient& client = client_;
        client.pageReady(std::move(real_));
    }
    // The engine cannot start: the load asked for fails.
    void fail(const std::string& why) {
        std::erase(loader().waiting, this);
        failed_ = true;
        if (!load_) return;
        load_.reset();
        kit::WebPageClient& client = client_;
        client.pageLoadingChanged(false);
        client.pageDidFail(why);
    }

private:
    struct Load {
        std::string url;
        std::string text;
        bool html = false;
    };
    void ask(Load load) {
        last_ = load;
        load_ = std::move(load);
        if (failed_) return fail(loader().failure);
        client_.pageLoadingChanged(true);
        client_.pageProgressChanged(0.1);
    }

    kit::WebPageClient& client_;
    std::optional<Load> load_, last_;
    std::vector<std::string> names_;
    kit::Size size_{1, 1};
    std::unique_ptr<kit::WebPage> real_;
    bool failed_ = false;
};

// The engine cannot start: the steps end, and pages that waited fail.
void fail(const std::string& why) {
    Loader& l = loader();
    l.stepping = false;
    if (l.failure.empty()) l.failure = why;
    kit::Log::line("web engine: pages are not shown (" + l.failure + ")");
    while (!l.waiting.empty()) l.waiting.front()->fail(l.failure);
}

// One main-thread step (see WebEngine.h): the engine's start, then each
// page asked for meanwhile, then (when none was) the warming page.
void nextStep() {
    Loader& l = loader();
    if (!l.stepping) return;
    if (!l.started) {
        ++l.steps;
        char why[256] = "";
        const int step = l.startStep(l.dataDirectory.c_str(), why, sizeof why);
        if (step == 0) return fail(why);
        if (step == 2) {
            l.started = true;
            if (!kit::WebView::hasPageFactory()) kit::WebView::setPageFactory(makePage);
        }
        return whenCalm(nextStep);
    }
    if (!l.waiting.empty()) {
        ++l.steps;
        l.waiting.front()->advance();
        return whenCalm(nextStep);
    }
    if (!l.pageMade && l.warmUpStep()) {
        ++l.steps;
        return whenCalm(nextStep);
    }
    l.stepping = false;
}

// The module and GTK came from their thread.
void moduleLoaded(void* module, const std::string& error, bool gtk, const std::string& why) {
    Loader& l = loader();
    if (l.loading.joinable()) l.loading.join();
    if (!l.start && !takeModule(module, error)) return fail(l.failure);
    if (!gtk && !l.started) return fail(why);
    whenCalm(nextStep);
}

// Begins the steps: the module and GTK on their thread first, once.
void beginSteps() {
    Loader& l = loader();
    if (l.stepping) return;
    l.stepping = true;
    if (l.start) return whenCalm(nextStep);
    setPageEnvironment();
    l.loading = std::thread([] {
        // The libraries under the module first, one at a time: the loader's
        // lock, which the main thread needs to start a thread, is held a
        // few milliseconds at a time.
        kit::loadNeededLibraries(modulePath());
        std::string error;
        void* module = openModule(error);
        bool gtk = false;
        char why[256] = "";
        if (module)
            if (auto startGtk = reinterpret_cast<bool (*)(char*, unsigned long)>(dlsym(module, "vexo_web_engine_start_gtk")))
                gtk = startGtk(why, sizeof why);
        kit::RunLoop::main().post([module, error, gtk, why = std::string(why)] { moduleLoaded(module, error, gtk, why); });
    });
}

// Whether the engine may still come (it has not failed for good).
bool mayStart() {
    const Loader& l = loader();
    return hasDisplay() && (l.started || l.stepping || l.failure.empty());
}

std::unique_ptr<kit::WebPage> makePage(kit::WebPageClient& client) {
    Loader& l = loader();
    // The warming page gives way to pages asked for: it is not made once a
    // page was (the module lets one already made go).
    l.pageMade = true;
    if (kit::RunLoop::TimerId check = std::exchange(l.readyCheck, 0)) kit::RunLoop::main().cancel(check);
    if (l.started) return std::unique_ptr<kit::WebPage>(l.newPage(&client));
    if (!mayStart()) {
        static bool told = false;
        if (!std::exchange(told, true)) kit::Log::line("web engine: pages are not shown (" + l.failure + ")");
        return nullptr;
    }
    auto page = std::make_unique<WaitingPage>(client);
    beginSteps();
    return page;
}

// ---- the warm-up's arming -------------------------------------------------------

bool warmUpBegun() {
    const Loader& l = loader();
    return l.warmed || l.pageMade || l.started;
}

void beginWhenReady() {
    Loader& l = loader();
    l.readyCheck = 0;
    if (!l.ready || !l.near || warmUpBegun()) return;
    // Not before the first frame: look again a little later.
    if (!l.ready()) {
        l.readyCheck = kit::RunLoop::main().schedule(0.05, beginWhenReady);
        return;
    }
    whenCalm([] {
        if (loader().ready && !warmUpBegun()) kit::WebEngine::warmUp();
    });
}

}  // namespace

extern "C" const void* const* vexo_web_engine_loader() { return kUsedByTheModule; }

namespace kit {

bool WebEngine::start(const std::string& dataDirectory) {
    if (!startEngine(dataDirectory)) return false;
    WebView::setPageFactory(makePage);
    // Pages that waited for the engine get theirs, a step each.
    Loader& l = loader();
    if (!l.waiting.empty() && !l.stepping) {
        l.stepping = true;
        whenCalm(nextStep);
    }
    return true;
}

bool WebEngine::startWhenNeeded(const std::string& dataDirectory) {
    Loader& l = loader();
    l.dataDirectory = dataDirectory;
    if (l.started) return start(dataDirectory);
    if (!hasDisplay()) {
        l.failure = kNoDisplay;
        return false;
    }
    // The factory stays: once the engine runs it only makes pages.
    WebView::setPageFactory(makePage);
    PageNear::setListener([] {
        loader().near = true;
        beginWhenReady();
    });
    return true;
}

bool WebEngine::warmUp() {
    Loader& l = loader();
    if (warmUpBegun() || !mayStart()) {
        if (!hasDisplay() && l.failure.empty()) l.failure = kNoDisplay;
        return false;
    }
    l.warmed = true;
    beginSteps();
    return true;
}

bool WebEngine::warming() {
    const Loader& l = loader();
    return l.stepping || (l.warming && l.warming());
}

bool WebEngine::warmingPageShown() {
    const Loader& l = loader();
    return l.warming && l.warming();
}

std::uint64_t WebEngine::stepsTaken() { return loader().steps; }

void WebEngine::warmUpWhenNear(std::function<bool()> ready) {
    Loader& l = loader();
    if (l.readyCheck) RunLoop::main().cancel(std::exchange(l.readyCheck, 0));
    l.ready = std::move(ready);
    beginWhenReady();
}

bool WebEngine::waitingToWarmUp() {
    const Loader& l = loader();
    return l.ready && !warmUpBegun();
}

void WebEngine::yieldTo(std::function<bool()> active) { loader().userActive = std::move(active); }

bool WebEngine::started() { return loader().started; }

const std::string& WebEngine::failure() { return loader().failure; }

int WebEngine::pages() { return loader().pages ? loader().pages() : 0; }

}  // namespace kit
