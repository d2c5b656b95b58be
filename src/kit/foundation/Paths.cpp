#include "kit/foundation/Paths.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "kit/foundation/LocalFiles.h"
#include "SourceTree.h"  // VEXO_ASSETS_DIR

namespace fs = std::filesystem;

namespace kit {

namespace {
std::string& homeRef() {
    static std::string h;
    return h;
}
std::string& bundleRef() {
    static std::string b;
    return b;
}

// A folder of the app inside its home: made (or closed up) readable by its
// owner only; something else in its place is set aside.
std::string ensure(const std::string& dir) {
    LocalFiles::makeFolder(dir);
    return dir;
}

std::string defaultHome() {
    const char* h = std::getenv("HOME");
    return std::string(h && *h ? h : "/tmp") + "/.vexo";
}

std::string defaultAssets() {
    if (const char* env = std::getenv("VEXO_ASSETS"); env && *env) return env;
#ifdef VEXO_ASSETS_DIR
    return VEXO_ASSETS_DIR;
#else
    return "assets";
#endif
}
}  // namespace

bool Paths::setHome(const std::string& home, std::string* why) {
    homeRef() = home;
    // A home folder someone named is made when missing but otherwise left
    // as it is; the default one is the app's own.
    return LocalFiles::makeFolder(home, home == defaultHome(), why);
}

void Paths::setBundle(const std::string& bundle) { bundleRef() = bundle; }

const std::string& Paths::home() {
    if (homeRef().empty()) {
        const char* env = std::getenv("VEXO_HOME");
        if (env && *env) {
            setHome(env);
        } else {
            setHome(defaultHome());
        }
    }
    return homeRef();
}

std::string Paths::bundle() {
    if (bundleRef().empty()) bundleRef() = defaultAssets();
    return bundleRef();
}

std::string Paths::documents() { return ensure(home() + "/Documents"); }
std::string Paths::caches() { return ensure(home() + "/Caches"); }
std::string Paths::preferences() { return ensure(home() + "/Preferences"); }
std::string Paths::logs() { return ensure(home() + "/Logs"); }

std::string Paths::imagePath(const std::string& name) {
    if (name.empty()) return "";
    // Image names are ours (compiled into screens), but never let one climb
    // out of the bundle.
    if (name.find("..") != std::string::npos) return "";
    const std::string dir = bundle() + "/images/";
    // Screens name some images with their extension ("qv_back.png"); the
    // bundle keeps them as "<stem>@2x.png", as the phone resolves them.
    std::string stem = name;
    for (const char* ext : {".png", ".jpg", ".jpeg"}) {
        std::string e = ext;
        if (stem.size() > e.size() && stem.compare(stem.size() - e.size(), e.size(), e) == 0) {
            std::string s = stem.substr(0, stem.size() - e.size());
            for (const char* suffix : {"@2x.png", ".png", "@2x.jpg", ".jpg"}) {
                std::error_code ec;
                if (fs::is_regular_file(dir + s + suffix, ec)) return dir + s + suffix;
            }
        }
    }
    for (const char* suffix : {"@2x.png", ".png", "@2x.jpg", ".jpg", ""}) {
        std::string p = dir + name + suffix;
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) return p;
    }
    return "";
}

std::string Paths::makeTempHome(const std::string& prefix) {
    std::string tmpl = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    char* dir = mkdtemp(buf.data());
    std::string home = dir ? dir : tmpl;
    setHome(home);
    return home;
}

namespace {
struct HomeClaim {
    int fd = -1;
    std::string home;
};
HomeClaim& claimed() {
    static HomeClaim c;
    return c;
}
}  // namespace

Paths::ClaimResult Paths::claimHome() {
    ClaimResult result;
    if (claimed().fd >= 0 && claimed().home == home()) {
        result.claim = Claim::Ours;
        return result;
    }
    releaseHome();
    const std::string path = home() + "/vexo.lock";
    const int fd = LocalFiles::openToAppend(path, &result.why);
    if (fd < 0) return result;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err != EWOULDBLOCK) {
            result.why = LocalFiles::problem(err);
            return result;
        }
        result.claim = Claim::InUse;
        const auto file = LocalFiles::readFile(path, 64);
        if (file.outcome == LocalFiles::Outcome::Read) result.holder = std::strtol(file.bytes.c_str(), nullptr, 10);
        if (result.holder < 0) result.holder = 0;
        return result;
    }
    // The process id for a second start to name; the lock is what counts.
    const std::string pid = std::to_string(::getpid()) + "\n";
    const bool noted = ::ftruncate(fd, 0) == 0 && ::write(fd, pid.data(), pid.size()) == static_cast<ssize_t>(pid.size());
    (void)noted;  // a lock without its note still keeps a second start out
    claimed() = {fd, home()};
    result.claim = Claim::Ours;
    return result;
}

void Paths::releaseHome() {
    if (claimed().fd < 0) return;
    ::close(claimed().fd);  // the lock goes with the descriptor
    claimed() = {};
}

}  // namespace kit
