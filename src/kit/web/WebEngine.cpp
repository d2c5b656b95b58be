#include "kit/web/WebEngine.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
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
    int (*pages)() = nullptr;
    bool (*start)(const char*, char*, unsigned long) = nullptr;
    kit::WebPage* (*newPage)(kit::WebPageClient*) = nullptr;
};

Loader& loader() {
    static Loader l;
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

// Loads the module and starts the engine, once; later calls give the first
// call's answer.
bool startEngine(const std::string& dataDirectory) {
    Loader& l = loader();
    if (l.started) return true;
    if (!l.start) {
        if (l.tried) return false;
        l.tried = true;
        if (!hasDisplay()) {
            l.failure = "no display (DISPLAY, WAYLAND_DISPLAY or BROADWAY_DISPLAY)";
            return false;
        }
        std::string error;
        void* module = openModule(error);  // kept for the life of the process
        if (module) {
            l.start = reinterpret_cast<bool (*)(const char*, char*, unsigned long)>(dlsym(module, "vexo_web_engine_start"));
            l.pages = reinterpret_cast<int (*)()>(dlsym(module, "vexo_web_engine_pages"));
            l.newPage = reinterpret_cast<kit::WebPage* (*)(kit::WebPageClient*)>(dlsym(module, "vexo_web_engine_new_page"));
        }
        if (!l.start || !l.pages || !l.newPage) {
            l.start = nullptr;
            l.failure = "the web engine cannot be loaded (" + (module ? std::string("no entry points") : error) + ")";
            kit::Log::line("web engine: " + l.failure);
            return false;
        }
    }
    char why[256] = "";
    l.started = l.start(dataDirectory.c_str(), why, sizeof why);
    l.failure = l.started ? "" : why;
    return l.started;
}

std::unique_ptr<kit::WebPage> newPage(kit::WebPageClient& client) {
    Loader& l = loader();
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

bool WebEngine::started() { return loader().started; }

const std::string& WebEngine::failure() { return loader().failure; }

int WebEngine::pages() { return loader().pages ? loader().pages() : 0; }

}  // namespace kit
