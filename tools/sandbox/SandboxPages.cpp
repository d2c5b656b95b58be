#include "SandboxPages.h"

#include <fstream>
#include <sstream>
#include <utility>
#include "SourceTree.h"  // VEXO_ASSETS_DIR

#ifndef VEXO_SANDBOX_PAGES
#define VEXO_SANDBOX_PAGES VEXO_ASSETS_DIR "/../tools/sandbox/pages"
#endif

namespace {

std::string& pagesDirectory() {
    static std::string dir = VEXO_SANDBOX_PAGES;
    return dir;
}

// Which file answers a path.
const char* fileFor(const std::string& path) {
    static const std::pair<const char*, const char*> site[] = {
        {"index.php/Index/procotol", "terms.html"},
        {"index.php/Index/yanzhen", "trust.html"},
        {"index.php/Index/about_account", "account.html"},
        {"index.php/Index/register_steps", "steps.html"},
    };
    for (const auto& [page, file] : site)
        if (path == page) return file;
    // The game's address carries the channel id after the cid ("play/301&tgid=7880001").
    if (path.rfind("play/", 0) == 0) return "game.html";
    // The game played by touch, with its name field.
    if (path.rfind("catch/", 0) == 0) return "catch.html";
    // The sliding puzzle, written with pointer events only.
    if (path.rfind("slide/", 0) == 0) return "slide.html";
    // A game's loading screen, which never stops moving.
    if (path.rfind("loading/", 0) == 0) return "loading.html";
    return nullptr;
}

}  // namespace

std::optional<SandboxPages::Page> SandboxPages::find(const std::string& path) {
    const char* file = fileFor(path);
    if (!file) return std::nullopt;
    std::ifstream in(pagesDirectory() + "/" + file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream body;
    body << in.rdbuf();
    return Page{body.str(), "text/html; charset=utf-8"};
}

std::string SandboxPages::directory() { return pagesDirectory(); }

void SandboxPages::setDirectory(const std::string& directory) { pagesDirectory() = directory; }
