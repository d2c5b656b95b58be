#include "kit/foundation/Paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

std::string ownHome() {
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
    return LocalFiles::makeFolder(home, home == ownHome(), why);
}

std::string Paths::defaultHome() {
    const char* env = std::getenv("VEXO_HOME");
    return env && *env ? std::string(env) : ownHome();
}

void Paths::setBundle(const std::string& bundle) { bundleRef() = bundle; }

const std::string& Paths::home() {
    if (homeRef().empty()) setHome(defaultHome());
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

namespace {

// The process that holds the lock on the lock file at `path` (0 when its
// note is missing), or -1 when nobody holds it or it cannot be opened to
// see. Only read: the file may be someone else's.
long lockedBy(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st {};
    // A shared lock: looking at the same time as another does not keep
    // either out.
    const bool held = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_SH | LOCK_NB) != 0 &&
                      errno == EWOULDBLOCK;
    char note[32] = {};
    const ssize_t n = held ? ::pread(fd, note, sizeof note - 1, 0) : -1;
    ::close(fd);  // a lock taken here to look goes with it
    if (!held) return -1;
    const long holder = n > 0 ? std::strtol(note, nullptr, 10) : 0;
    return holder > 0 ? holder : 0;
}

// What writers killed in an earlier run left unfinished in `dir` and in
// the folders below it, `depth` levels down (the home's folders and theirs:
// Caches/images), links not followed.
void removeLeftovers(const std::string& dir, int depth) {
    LocalFiles::removeLeftovers(dir);
    if (depth == 0) return;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->symlink_status(ec).type() == fs::file_type::directory) removeLeftovers(it->path().string(), depth - 1);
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
    // A lock another process holds keeps the home in use whatever its file
    // has become since (a second name that a backup linking files gave
    // it): it is never set aside.
    if (const long holder = lockedBy(path); holder >= 0) {
        result.claim = Claim::InUse;
        result.holder = holder;
        return result;
    }
    // Someone else's lock file is left as it is: locked by another app it
    // says the home is in use, else it is named.
    std::string why;
    const int fd = LocalFiles::openToAppend(path, &why, nullptr, LocalFiles::Theirs::Refuse);
    if (fd < 0) {
        if (const long holder = lockedBy(path); holder >= 0) {
            result.claim = Claim::InUse;
            result.holder = holder;
            return result;
        }
        result.why = "its lock file " + path + " " + why;
        return result;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err != EWOULDBLOCK) {
            result.why = "its lock file " + path + " cannot be locked (" + LocalFiles::problem(err) + ")";
            return result;
        }
        result.claim = Claim::InUse;
        result.holder = std::max(lockedBy(path), 0L);
        return result;
    }
    // The process id for a second start to name, in place of the one a
    // crashed run left: written over the start, then cut to its length, so
    // that a reader finds this id first at any moment. The lock is what
    // counts; a lock without its note still keeps a second start out.
    const std::string pid = std::to_string(::getpid()) + "\n";
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_APPEND);
    if (::pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size()))
        (void)::ftruncate(fd, static_cast<off_t>(pid.size()));
    claimed() = {fd, home()};
    result.claim = Claim::Ours;
    removeLeftovers(home(), 2);
    return result;
}

Paths::ClaimResult Paths::checkHome(const std::string& home) {
    ClaimResult result;
    if (!LocalFiles::folderCouldBeMade(home, &result.why)) return result;
    const std::string path = home + "/vexo.lock";
    const std::string lockIs = "its lock file " + path + " ";
    // A start makes the lock file in the home, or sets aside what is in its
    // place (a link, a folder, a pipe, a file with another name) and then
    // makes it: the home must let it.
    auto madeInHome = [&]() {
        if (::faccessat(AT_FDCWD, home.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return true;
        result.why = lockIs + "cannot be opened (" + LocalFiles::problem(errno) + ")";
        return false;
    };
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        // Missing, or a home still to be made.
        if (errno != ENOENT) {
            result.why = lockIs + "cannot be opened (" + LocalFiles::problem(errno) + ")";
            return result;
        }
        if (::access(home.c_str(), F_OK) == 0 && !madeInHome()) return result;
        result.claim = Claim::Ours;
        return result;
    }
    if (!S_ISREG(st.st_mode) || st.st_nlink > 1) {
        if (madeInHome()) result.claim = Claim::Ours;
        return result;
    }
    if (const long holder = lockedBy(path); holder >= 0) {
        result.claim = Claim::InUse;
        result.holder = holder;
        return result;
    }
    if (st.st_uid != ::geteuid()) {
        result.why = lockIs + "belongs to another user (uid " + std::to_string(st.st_uid) + ")";
        return result;
    }
    // The user's own file, closed even to its owner, is opened up by a
    // start: only a read-only file system keeps it out.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno != EACCES) {
        result.why = lockIs + "cannot be opened (" + LocalFiles::problem(errno) + ")";
        return result;
    }
    result.claim = Claim::Ours;
    return result;
}

void Paths::releaseHome() {
    if (claimed().fd < 0) return;
    ::close(claimed().fd);  // the lock goes with the descriptor
    claimed() = {};
}

}  // namespace kit
