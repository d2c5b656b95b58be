#include "kit/web/WebEngine.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <typeinfo>
#include <utility>

#include "kit/foundation/Log.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Settings.h"
#include "kit/render/CairoCanvas.h"
#include "kit/render/FrameSignature.h"
#include "kit/ui/Screen.h"
#include "kit/ui/WebView.h"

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

struct Loader {
    bool tried = false;
    bool started = false;
    std::string failure;
    std::string dataDirectory;  // as startWhenNeeded() was given it
    int (*pages)() = nullptr;
    bool (*start)(const char*, char*, unsigned long) = nullptr;
    bool (*startGtk)(char*, unsigned long) = nullptr;
    kit::WebPage* (*newPage)(kit::WebPageClient*) = nullptr;
    bool (*warmUp)() = nullptr;
    bool (*warming)() = nullptr;
    bool pageMade = false;  // a web view has had a page of the engine
    // Warming under way before its page: the module loading on a thread of
    // its own (with the result it posts back), or a step to come on a turn.
    bool warmingSteps = false;
    std::thread loading;
    // The watch of warmUpWhenIdle(): its timer, and the run loop's work
    // count when it was set.
    kit::RunLoop::TimerId idleCheck = 0;
    std::uint64_t workThen = 0;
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

// The module beside the program, else where the build put it.
void* openModule(std::string& error) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string dir(self, static_cast<std::size_t>(n));
        dir = dir.substr(0, dir.rfind('/') + 1);
        const std::string beside = dir + "libvexo_web.so";
        if (access(beside.c_str(), R_OK) == 0)
            if (void* m = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL)) return m;
    }
    if (void* m = dlopen(VEXO_WEB_MODULE, RTLD_NOW | RTLD_LOCAL)) return m;
    const char* why = dlerror();
    error = why ? why : "not found";
    return nullptr;
}

// Takes the entry points of the loaded module (null: it could not be
// loaded, `error` says why); false when it has not got them.
bool takeModule(void* module, const std::string& error) {
    Loader& l = loader();
    if (module) {
        l.start = reinterpret_cast<bool (*)(const char*, char*, unsigned long)>(dlsym(module, "vexo_web_engine_start"));
        l.startGtk = reinterpret_cast<bool (*)(char*, unsigned long)>(dlsym(module, "vexo_web_engine_start_gtk"));
        l.pages = reinterpret_cast<int (*)()>(dlsym(module, "vexo_web_engine_pages"));
        l.newPage = reinterpret_cast<kit::WebPage* (*)(kit::WebPageClient*)>(dlsym(module, "vexo_web_engine_new_page"));
        l.warmUp = reinterpret_cast<bool (*)()>(dlsym(module, "vexo_web_engine_warm_up"));
        l.warming = reinterpret_cast<bool (*)()>(dlsym(module, "vexo_web_engine_warming"));
    }
    if (!l.start || !l.startGtk || !l.pages || !l.newPage || !l.warmUp || !l.warming) {
        l.start = nullptr;
        l.failure = "the web engine cannot be loaded (" + (module ? std::string("no entry points") : error) + ")";
        kit::Log::line("web engine: " + l.failure);
        return false;
    }
    return true;
}

// Loads the module, once (false when there is no display or it cannot be
// loaded).
bool loadModule() {
    Loader& l = loader();
    if (l.start) return true;
    if (l.loading.joinable()) {
        // Warming is loading it: it is here once that thread is done.
        l.loading.join();
        std::string error;
        void* module = openModule(error);
        return takeModule(module, error);
    }
    if (l.tried) return false;
    l.tried = true;
    if (!hasDisplay()) {
        l.failure = "no display (DISPLAY, WAYLAND_DISPLAY or BROADWAY_DISPLAY)";
        return false;
    }
    std::string error;
    void* module = openModule(error);  // kept for the life of the process
    return takeModule(module, error);
}

// Loads the module and starts the engine, once; later calls give the first
// call's answer.
bool startEngine(const std::string& dataDirectory) {
    Loader& l = loader();
    if (l.started) return true;
    if (!loadModule()) return false;
    char why[256] = "";
    l.started = l.start(dataDirectory.c_str(), why, sizeof why);
    l.failure = l.started ? "" : why;
    return l.started;
}

void endIdleWatch() {
    Loader& l = loader();
    if (l.idleCheck) kit::RunLoop::main().cancel(std::exchange(l.idleCheck, 0));
}

std::unique_ptr<kit::WebPage> newPage(kit::WebPageClient& client) {
    Loader& l = loader();
    // The engine is up for this page: the warming has nothing left to do,
    // and its page, if any, gives way (the module lets it go).
    endIdleWatch();
    l.pageMade = true;
    l.warmingSteps = false;
    return std::unique_ptr<kit::WebPage>(l.newPage ? l.newPage(&client) : nullptr);
}

}  // namespace

extern "C" const void* const* vexo_web_engine_loader() { return kUsedByTheModule; }

namespace kit {

bool WebEngine::start(const std::string& dataDirectory) {
    if (!startEngine(dataDirectory)) return false;
    WebView::setPageFactory(newPage);
    return true;
}

bool WebEngine::startWhenNeeded(const std::string& dataDirectory) {
    loader().dataDirectory = dataDirectory;
    if (loader().started) return start(dataDirectory);
    if (!hasDisplay()) {
        loader().failure = "no display (DISPLAY, WAYLAND_DISPLAY or BROADWAY_DISPLAY)";
        return false;
    }
    // The factory stays: once the engine runs it only makes pages.
    WebView::setPageFactory([dataDirectory](WebPageClient& client) -> std::unique_ptr<WebPage> {
        if (!startEngine(dataDirectory)) {
            static bool told = false;
            if (!std::exchange(told, true)) Log::line("web engine: pages are not shown (" + loader().failure + ")");
            return nullptr;
        }
        return newPage(client);
    });
    return true;
}

// Warming in steps, each on a turn of its own, so that no turn holds the
// run loop for the whole of it (a tap meanwhile waits for one step at
// most): the module loaded on a thread of its own, then GTK on the display,
// then the engine's context and network process, then the warming page.
// A page asked for meanwhile starts the engine at once and ends the steps.
namespace {

void warmingStep(int step) {
    Loader& l = loader();
    if (!l.warmingSteps) return;
    const auto next = [step] { RunLoop::main().post([step] { warmingStep(step + 1); }); };
    if (l.pageMade) {
        l.warmingSteps = false;
        return;
    }
    char why[256] = "";
    switch (step) {
    case 0:  // GTK
        if (!l.startGtk(why, sizeof why)) {
            l.failure = why;
            l.warmingSteps = false;
            return;
        }
        return next();
    case 1:  // the context
        if (!startEngine(l.dataDirectory)) {
            l.warmingSteps = false;
            return;
        }
        if (!WebView::hasPageFactory()) WebView::setPageFactory(newPage);
        return next();
    default:  // the page
        l.warmingSteps = false;
        l.warmUp();
        return;
    }
}

}  // namespace

bool WebEngine::warmUp() {
    Loader& l = loader();
    endIdleWatch();
    if (l.pageMade || l.warmingSteps) return !l.pageMade;
    if (l.started) return l.warmUp();
    if (l.start) {
        l.warmingSteps = true;
        warmingStep(0);
        return l.warmingSteps || warming();
    }
    if (l.tried || !hasDisplay()) {
        loadModule();  // says why not
        return false;
    }
    l.tried = true;
    l.warmingSteps = true;
    l.loading = std::thread([] {
        std::string error;
        void* module = openModule(error);
        RunLoop::main().post([module, error] {
            Loader& l = loader();
            if (l.loading.joinable()) l.loading.join();
            if (!l.start && !takeModule(module, error)) {
                l.warmingSteps = false;
                return;
            }
            warmingStep(0);
        });
    });
    return true;
}

bool WebEngine::warmingPageShown() {
    const Loader& l = loader();
    return l.warming && l.warming();
}

bool WebEngine::warming() {
    const Loader& l = loader();
    return l.warmingSteps || (l.warming && l.warming());
}

void WebEngine::warmUpWhenIdle(double idleSeconds, std::function<bool()> busy) {
    endIdleWatch();
    if (loader().pageMade) return;
    struct Check {
        static void after(double seconds, std::function<bool()> busy) {
            Loader& l = loader();
            RunLoop& loop = RunLoop::main();
            l.workThen = loop.work();
            l.idleCheck = loop.schedule(seconds, [seconds, busy = std::move(busy)]() mutable {
                Loader& l = loader();
                l.idleCheck = 0;
                // This timer's firing is the one piece of work of an idle
                // stretch.
                const bool idle = RunLoop::main().work() == l.workThen + 1 && !(busy && busy());
                if (idle) {
                    warmUp();
                    return;
                }
                after(seconds, std::move(busy));
            });
        }
    };
    Check::after(idleSeconds, std::move(busy));
}

bool WebEngine::waitingToWarmUp() {
    const Loader& l = loader();
    return l.idleCheck != 0 && RunLoop::main().isScheduled(l.idleCheck);
}

bool WebEngine::started() { return loader().started; }

const std::string& WebEngine::failure() { return loader().failure; }

int WebEngine::pages() { return loader().pages ? loader().pages() : 0; }

}  // namespace kit
