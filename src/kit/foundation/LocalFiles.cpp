#include "kit/foundation/LocalFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <utility>

#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"

namespace fs = std::filesystem;

namespace kit {

namespace {

std::string errorText(int err) { return std::strerror(err); }

std::string normal(const std::string& path) {
    std::string p = fs::path(path).lexically_normal().string();
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

std::string timeSuffix() {
    const std::time_t now = std::time(nullptr);
    std::tm tm {};
    ::gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

std::string kindText(const struct stat& st) { return LocalFiles::kindOf(st.st_mode); }

// Whether the user running the app owns what `st` describes: only then is
// its mode ever changed.
bool ours(const struct stat& st) { return st.st_uid == ::geteuid(); }

std::string theirsWhy(const struct stat& st) {
    return "belongs to another user (uid " + std::to_string(st.st_uid) + ")";
}

// A file that has another name too (a hard link): the other name may lie
// anywhere on the same disk, so the file is not the app's own to write or
// close up, any more than what a symbolic link leads to.
bool otherNames(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_nlink > 1; }

std::string otherNamesWhy(const struct stat& st) {
    return "is a file with " + std::to_string(st.st_nlink) + " names (a hard link), not the app's own";
}

std::string linkTarget(const std::string& path) {
    char buf[4096];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string("?");
}

// A descriptor, closed when it goes.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        reset(std::exchange(other.fd_, -1));
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// A folder opened for the calls relative to it, or why it could not be.
struct Folder {
    Fd fd;
    int err = 0;
    std::string why;
};

void closeUpFd(int fd, mode_t mode) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && ours(st) && (st.st_mode & 07777) != mode) ::fchmod(fd, mode);
}

// Closes up the item `name` of the folder `dir` to its owner: 0700 a
// folder, 0600 anything else. A link is left as it is: nothing it leads to
// is changed; so is a file with another name, and what another user owns.
void closeUpAt(int dir, const std::string& name) {
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode) || otherNames(st) ||
        !ours(st))
        return;
    const mode_t mode = S_ISDIR(st.st_mode) ? 0700 : 0600;
    if ((st.st_mode & 07777) != mode) ::fchmodat(dir, name.c_str(), mode, AT_SYMLINK_NOFOLLOW);
}

// Renames `from` to `to` in the folder `dir`, never replacing what is at
// `to` (then false with EEXIST).
bool moveAside(int dir, const std::string& from, const std::string& to, int& err) {
    if (::renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    err = errno;
    if (err != EINVAL && err != ENOSYS) return false;
    // A file system that cannot rename without replacing: the name is looked at first.
    struct stat st {};
    if (::fstatat(dir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        err = EEXIST;
        return false;
    }
    if (::renameat(dir, from.c_str(), dir, to.c_str()) == 0) return true;
    err = errno;
    return false;
}

// Sets the item `name` of the folder `dir` aside; `path` is its name for the
// log line, which goes to `note` when there is one. The caller has made sure
// it lies inside the home.
std::string setAsideIn(int dir, const std::string& name, const std::string& path, const std::string& why,
                       const std::vector<std::string>& companions, std::string* note = nullptr) {
    auto say = [note](const std::string& line) {
        if (note)
            *note = line;
        else
            Log::line(line);
    };
    const std::string stamp = ".broken-" + timeSuffix();
    std::string suffix = stamp;
    int err = 0;
    bool moved = false;
    for (int n = 2; !moved && n < 1000; ++n) {
        moved = moveAside(dir, name, name + suffix, err);
        if (!moved && err != EEXIST) break;
        if (!moved) suffix = stamp + "-" + std::to_string(n);
    }
    if (!moved) {
        say(path + ": " + why + "; cannot be moved aside (" + LocalFiles::problem(err) + ")");
        return "";
    }
    closeUpAt(dir, name + suffix);
    for (const std::string& companion : companions) {
        int ignored = 0;
        if (moveAside(dir, name + companion, name + suffix + companion, ignored))
            closeUpAt(dir, name + suffix + companion);
    }
    say(path + ": " + why + "; kept as " + path + suffix + ", a fresh one takes its place");
    return path + suffix;
}

// Why `path` (`self`: the folder asked for, else one above it) cannot be
// opened as a folder, after open() failed with `err`. Links are followed
// here: this is the home or a place outside it.
std::string describe(const std::string& path, bool self, int err) {
    const std::string who = self ? "it" : path;
    struct stat st {};
    if (err == ENOENT && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return who + " is a link to " + linkTarget(path) + ", which is missing";
    if (err == ENOENT) return who + " is missing";
    if (err == ENOTDIR && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        return who + " is " + kindText(st) + ", not a folder";
    if (err == ELOOP) return who + " is a link that loops";
    return LocalFiles::problem(err);
}

// A folder reached as the system finds it, links and all: the home itself,
// or a place outside it. With `make`, missing folders up to it are made.
Folder openPlain(const std::string& dir, bool make, bool closeUp, bool self = true) {
    Folder f;
    bool made = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        f.fd.reset(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (f.fd) break;
        f.err = errno;
        struct stat st {};
        // A link to a place that is missing (a disk that is not there) is
        // not made into something else.
        if (f.err != ENOENT || !make || attempt > 0 || ::lstat(dir.c_str(), &st) == 0) break;
        const std::string parent = fs::path(dir).parent_path().string();
        if (!parent.empty() && parent != dir) {
            Folder up = openPlain(parent, true, false, false);
            if (!up.fd) return up;
        }
        if (::mkdir(dir.c_str(), 0700) == 0) {
            made = true;
        } else if (errno != EEXIST) {
            f.err = errno;
            break;
        }
    }
    if (!f.fd) {
        f.why = describe(dir, self, f.err);
        return f;
    }
    f.err = 0;
    // A folder made here is 0700 whatever the umask took away.
    if (closeUp || made) closeUpFd(f.fd.get(), 0700);
    return f;
}

// What openPlain(dir, make) would meet, looking only: 0 when `dir` is a
// folder (`exists`) or would be made, else the error that would end it, and
// `why` says it as openPlain would.
int probePlain(const std::string& dir, bool self, std::string& why, bool& exists) {
    exists = false;
    if (Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); fd) {
        exists = true;
        return 0;
    }
    int err = errno;
    struct stat st {};
    if (err == ENOENT && ::lstat(dir.c_str(), &st) != 0) {
        // Made in the folder above, or in one made on the way.
        const std::string parent = fs::path(dir).parent_path().string();
        bool parentExists = true;
        if (!parent.empty() && parent != dir)
            if (const int up = probePlain(parent, false, why, parentExists)) return up;
        const std::string in = parent.empty() ? "." : parent;
        if (!parentExists || ::faccessat(AT_FDCWD, in.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return 0;
        err = errno;
    }
    why = describe(dir, self, err);
    return err;
}

// Opens the folder `dir`. Inside the home each folder from the home down is
// opened relative to the one above it without following a link, so that
// the descriptor is the folder that path names inside the home and no link
// can lead elsewhere. With `make`, missing folders are made (0700) and
// anything else in the place of one is set aside first; `closeUp` closes the
// last one up to 0700.
Folder openFolder(const std::string& dir, bool make, bool closeUp) {
    const std::string d = normal(dir);
    if (!LocalFiles::insideHome(d)) return openPlain(d, make, closeUp);
    const std::string home = normal(Paths::home());
    Folder f = openPlain(home, make, false, false);
    if (!f.fd) return f;
    std::string here = home;
    const std::string rest = d.substr(home.size() + 1);
    for (std::size_t from = 0; from < rest.size();) {
        std::size_t slash = rest.find('/', from);
        if (slash == std::string::npos) slash = rest.size();
        const std::string name = rest.substr(from, slash - from);
        from = slash + 1;
        if (name.empty() || name == ".") continue;
        here += "/" + name;
        const bool self = here == d;
        Fd next;
        int err = 0;
        bool made = false;
        std::string why;
        for (int attempt = 0; attempt < 3 && !next; ++attempt) {
            next.reset(::openat(f.fd.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (next) break;
            err = errno;
            struct stat st {};
            if (::fstatat(f.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                err = errno;
                if (err != ENOENT || !make) break;
                if (::mkdirat(f.fd.get(), name.c_str(), 0700) == 0) {
                    made = true;
                } else if (errno != EEXIST) {
                    err = errno;
                    break;
                }
                continue;
            }
            if (S_ISDIR(st.st_mode)) {
                // The app's own folder, closed even to its owner: opened up again.
                if (make && err == EACCES && ours(st) &&
                    ::fchmodat(f.fd.get(), name.c_str(), 0700, AT_SYMLINK_NOFOLLOW) == 0)
                    continue;
                break;
            }
            const std::string wrong = "is " + kindText(st) + ", not a folder";
            if (!make) {
                err = S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
                why = (self ? "it " : here + " ") + wrong;
                break;
            }
            if (setAsideIn(f.fd.get(), name, here, wrong, {}).empty()) {
                err = EEXIST;
                why = (self ? "it " : here + " ") + wrong + " and cannot be moved aside";
                break;
            }
        }
        if (!next) {
            f.fd.reset();
            f.err = err;
            if (why.empty()) why = err == ENOENT ? (self ? "it" : here) + " is missing" : LocalFiles::problem(err);
            f.why = why;
            return f;
        }
        // Each folder made on the way is 0700, whatever the umask took away
        // (with the owner's write bit gone, nothing could be made in it).
        if (made) closeUpFd(next.get(), 0700);
        f.fd = std::move(next);
    }
    if (closeUp) closeUpFd(f.fd.get(), 0700);
    return f;
}

// The folder a path names its file in ("." for a bare name).
std::string folderOf(const fs::path& path) {
    const std::string parent = path.parent_path().string();
    return parent.empty() ? "." : parent;
}

// Writes of this process under way: while one is, a temporary file named
// with this process's id may be its own.
std::atomic<int> writesUnderWay {0};

constexpr std::string_view kPart = ".part-";

// A name for a temporary file that no other writer picks at the same time:
// "<pid>-<count>-<hex>", the process id first so that what a killed writer
// left can be told from what a live one is writing.
std::string uniqueSuffix() {
    static std::atomic<unsigned> counter {0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    char buf[48];
    std::snprintf(buf, sizeof buf, "%ld-%u-%04x", static_cast<long>(::getpid()), ++counter,
                  static_cast<unsigned>(now) & 0xffffu);
    return buf;
}

// The process that wrote the temporary file `entry` (".<name>.part-<pid>-
// <count>-<hex>"), or 0 when the name is not one of writeFile's.
long writerOf(const std::string& entry) {
    if (entry.size() < 2 || entry[0] != '.') return 0;
    const std::size_t at = entry.rfind(kPart);
    if (at == std::string::npos || at < 2) return 0;
    const std::string rest = entry.substr(at + kPart.size());
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    auto isHex = [&](char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); };
    std::size_t i = 0;
    while (i < rest.size() && isDigit(rest[i])) ++i;
    const std::size_t pidEnd = i;
    if (pidEnd == 0 || pidEnd > 10 || i >= rest.size() || rest[i++] != '-') return 0;
    const std::size_t countBegin = i;
    while (i < rest.size() && isDigit(rest[i])) ++i;
    if (i == countBegin || i >= rest.size() || rest[i++] != '-') return 0;
    const std::size_t hexBegin = i;
    while (i < rest.size() && isHex(rest[i])) ++i;
    if (i == hexBegin || i != rest.size()) return 0;
    // A process id is a pid_t: a larger number is no writer's (cut to one,
    // it would name another process).
    const long pid = std::strtol(rest.substr(0, pidEnd).c_str(), nullptr, 10);
    return pid > 0 && pid <= std::numeric_limits<pid_t>::max() ? pid : 0;
}

// Whether the writer `pid` is gone: no such process, or this one when none
// of its writes is under way (an older process had the same id).
bool writerGone(long pid) {
    if (pid == static_cast<long>(::getpid())) return writesUnderWay.load() == 0;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes the leftovers of gone writers from the folder open at `dir`;
// `shown` names it in the log line.
int removeLeftoversIn(int dir, const std::string& shown) {
    const int listing = ::dup(dir);
    if (listing < 0) return 0;
    DIR* d = ::fdopendir(listing);
    if (!d) {
        ::close(listing);
        return 0;
    }
    std::vector<std::string> gone;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        const long pid = writerOf(name);
        if (pid == 0 || !writerGone(pid)) continue;
        struct stat st {};
        // Only a file: anything else of that name was not written here.
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        gone.push_back(name);
    }
    ::closedir(d);
    int removed = 0;
    for (const std::string& name : gone) removed += ::unlinkat(dir, name.c_str(), 0) == 0;
    if (removed > 0)
        Log::line(shown + ": removed " + std::to_string(removed) + " unfinished " + (removed == 1 ? "file" : "files") +
                  " of a write that was cut short");
    return removed;
}

}  // namespace

std::string LocalFiles::problem(int err) {
    switch (err) {
    case EROFS:
        return "its file system is read-only";
    case ENOSPC:
    case EDQUOT:
        return "its file system is full";
    case EIO:
    case ENODEV:
    case ENXIO:
    case ESTALE:
    case ENOTCONN:
    case ENOMEDIUM:
        return "its file system is missing or not answering (" + errorText(err) + ")";
    case EACCES:
    case EPERM:
        return "permission denied";
    default:
        return errorText(err);
    }
}

bool LocalFiles::insideHome(const std::string& path) {
    const std::string home = normal(Paths::home());
    const std::string p = normal(path);
    if (home.empty() || p.size() <= home.size() + 1) return false;
    if (p.compare(0, home.size(), home) != 0 || p[home.size()] != '/') return false;
    // ".." left after normalising climbs out again.
    return p.find("/../", home.size()) == std::string::npos && p.compare(p.size() - 3, 3, "/..") != 0;
}

std::string LocalFiles::setAside(const std::string& path, const std::string& why,
                                 const std::vector<std::string>& companions) {
    std::string shown = path;
    while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
    if (!insideHome(shown)) {
        Log::line(shown + ": " + why + "; left as it is (outside the app's home folder)");
        return "";
    }
    const fs::path p(normal(shown));
    Folder folder = openFolder(p.parent_path().string(), false, false);
    if (!folder.fd) {
        Log::line(shown + ": " + why + "; cannot be moved aside (" + folder.why + ")");
        return "";
    }
    return setAsideIn(folder.fd.get(), p.filename().string(), shown, why, companions);
}

std::string LocalFiles::setAsideAt(int folder, const std::string& name, const std::string& path,
                                   const std::string& why, std::string* note) {
    return setAsideIn(folder, name, path, why, {}, note);
}

std::string LocalFiles::kindOf(unsigned mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISREG(mode)) return "a file";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a link";
    return "a device";
}

bool LocalFiles::makeFolder(const std::string& dir, bool closeUp, std::string* why) {
    if (dir.empty()) {
        if (why) *why = "no folder was named";
        return false;
    }
    Folder f = openFolder(dir, true, closeUp);
    if (!f.fd && why) *why = f.why;
    return static_cast<bool>(f.fd);
}

bool LocalFiles::folderCouldBeMade(const std::string& dir, std::string* why) {
    std::string said;
    bool exists = false;
    const bool could = !dir.empty() && probePlain(normal(dir), true, said, exists) == 0;
    if (why) *why = dir.empty() ? "no folder was named" : said;
    return could;
}

bool LocalFiles::writeFile(const std::string& path, std::string_view bytes, Write how) {
    const fs::path target(path);
    const std::string name = target.filename().string();
    Folder folder = openFolder(folderOf(target), false, false);
    if (!folder.fd || name.empty()) {
        Log::line("cannot write " + path + ": " + (folder.fd ? "it names a folder" : folder.why));
        return false;
    }
    const int dir = folder.fd.get();
    const bool inside = insideHome(path);
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
        // Outside the home a link is replaced by the rename below, never
        // followed; anything else there is someone else's.
        const std::string wrong = "is " + kindText(st) + ", not a file";
        if (!inside && !S_ISLNK(st.st_mode)) {
            Log::line(path + ": " + wrong + "; left as it is (outside the app's home folder)");
            return false;
        }
        if (inside && setAsideIn(dir, name, path, wrong, {}).empty()) return false;
    }
    ++writesUnderWay;
    struct UnderWay {
        ~UnderWay() { --writesUnderWay; }
    } underWay;
    // Hidden beside the target, so that a folder listing never takes it for
    // a finished file.
    Fd out;
    std::string tmp;
    int err = 0;
    for (int attempt = 0; attempt < 100 && !out; ++attempt) {
        tmp = "." + name + std::string(kPart) + uniqueSuffix();
        out.reset(::openat(dir, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        err = errno;
        if (!out && err != EEXIST) break;
    }
    if (!out) {
        Log::line("cannot write " + path + ": " + problem(err));
        return false;
    }
    bool ok = ::fchmod(out.get(), 0600) == 0;  // whatever the umask
    if (!ok) err = errno;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(out.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            ok = false;
        } else {
            done += static_cast<std::size_t>(n);
        }
    }
    // On the disk before it takes the old file's place: a power cut after
    // the rename finds the new bytes, not an empty file.
    if (ok && how == Write::Durable && ::fsync(out.get()) != 0) {
        err = errno;
        ok = false;
    }
    if (::close(out.release()) != 0 && ok) {
        err = errno;
        ok = false;
    }
    if (ok && ::renameat(dir, tmp.c_str(), dir, name.c_str()) != 0) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        Log::line("cannot write " + path + ": " + problem(err));
        ::unlinkat(dir, tmp.c_str(), 0);
        return false;
    }
    // And the rename itself on the disk: the folder's entry.
    if (how == Write::Durable && ::fsync(dir) != 0)
        Log::line(path + ": written, but its folder could not be flushed to the disk (" + problem(errno) + ")");
    return true;
}

bool LocalFiles::closeUp(const std::string& path) {
    if (!insideHome(path)) return true;
    const fs::path target(normal(path));
    Folder folder = openFolder(target.parent_path().string(), false, false);
    if (!folder.fd) return true;
    const std::string name = target.filename().string();
    struct stat st {};
    if (::fstatat(folder.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && otherNames(st))
        return setAsideIn(folder.fd.get(), name, path, otherNamesWhy(st), {}).empty();
    closeUpAt(folder.fd.get(), name);
    return true;
}

int LocalFiles::removeLeftovers(const std::string& dir) {
    Folder folder = openFolder(dir, false, false);
    if (!folder.fd) return 0;
    return removeLeftoversIn(folder.fd.get(), dir);
}

int LocalFiles::openToAppend(const std::string& path, std::string* why, int* folderOut, Theirs theirs) {
    if (folderOut) *folderOut = -1;
    const fs::path target(path);
    const std::string name = target.filename().string();
    Folder folder = openFolder(folderOf(target), false, false);
    if (!folder.fd || name.empty()) {
        if (why) *why = folder.fd ? "names a folder" : "cannot be reached (" + folder.why + ")";
        return -1;
    }
    const int dir = folder.fd.get();
    const bool inside = insideHome(path);
    int err = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat st {};
        const bool there = ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (there && !S_ISREG(st.st_mode)) {
            const std::string wrong = "is " + kindText(st) + ", not a file";
            if (!inside || setAsideIn(dir, name, path, wrong, {}).empty()) {
                if (why) *why = wrong;
                return -1;
            }
            continue;
        }
        // Appending to a file with another name would write, and close up,
        // whatever that name is.
        if (there && inside && otherNames(st)) {
            if (setAsideIn(dir, name, path, otherNamesWhy(st), {}).empty()) {
                if (why) *why = otherNamesWhy(st);
                return -1;
            }
            continue;
        }
        // Someone else's file is neither changed nor written to by the app;
        // outside the home it is the place someone chose, used as it is.
        if (there && !ours(st) && (theirs == Theirs::Refuse || inside)) {
            if (theirs == Theirs::Refuse || setAsideIn(dir, name, path, theirsWhy(st), {}).empty()) {
                if (why) *why = theirsWhy(st);
                return -1;
            }
            continue;
        }
        // Never waits: a pipe put there since is refused, not opened.
        Fd fd(::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                       0600));
        if (!fd) {
            err = errno;
            if (err == ELOOP || err == ENXIO || err == EISDIR) continue;  // put there since: looked at again
            // The app's own file, closed even to its owner: opened up again.
            if (err == EACCES && there && ours(st) && ::fchmodat(dir, name.c_str(), 0600, AT_SYMLINK_NOFOLLOW) == 0)
                continue;
            break;
        }
        // Put there since (a link made in between): looked at again.
        if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || (inside && otherNames(st))) continue;
        if (!ours(st)) {
            // Put there since by someone else (a new file is ours): looked at again.
            if (theirs == Theirs::Refuse || inside) continue;
        } else if ((st.st_mode & 07777) != 0600) {
            // Also a file an older run left open to others.
            ::fchmod(fd.get(), 0600);
        }
        if (folderOut) *folderOut = folder.fd.release();
        return fd.release();
    }
    if (why) *why = err ? "cannot be opened (" + problem(err) + ")" : "is not a file";
    return -1;
}

LocalFiles::Contents LocalFiles::readFile(const std::string& path, std::size_t maxBytes) {
    Contents c;
    // Never waits: a pipe opens at once and is refused below.
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    Fd fd;
    if (insideHome(path)) {
        const fs::path target(path);
        const std::string name = target.filename().string();
        Folder folder = openFolder(folderOf(target), false, false);
        if (!folder.fd) {
            if (folder.err != ENOENT) {
                c.outcome = Outcome::Broken;
                c.why = "cannot be opened (" + folder.why + ")";
            }
            return c;  // Missing
        }
        fd.reset(::openat(folder.fd.get(), name.c_str(), kFlags | O_NOFOLLOW));
        if (!fd) {
            const int err = errno;
            struct stat st {};
            if (::fstatat(folder.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
                c.outcome = Outcome::Broken;
                c.why = "is a link, not a file";
                return c;
            }
            if (err == ENOENT) return c;  // Missing
            c.outcome = Outcome::Broken;
            c.why = "cannot be opened (" + errorText(err) + ")";
            return c;
        }
    } else {
        fd.reset(::open(path.c_str(), kFlags));
        if (!fd) {
            if (errno == ENOENT) {
                struct stat st {};
                if (::lstat(path.c_str(), &st) == 0) {
                    c.outcome = Outcome::Broken;
                    c.why = "is a link to nothing";
                }
                return c;  // Missing
            }
            c.outcome = Outcome::Broken;
            c.why = "cannot be opened (" + errorText(errno) + ")";
            return c;
        }
    }
    c.outcome = Outcome::Broken;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        c.why = "cannot be examined (" + errorText(errno) + ")";
    } else if (!S_ISREG(st.st_mode)) {
        c.why = "is " + kindText(st) + ", not a file";
    } else if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        c.why = "is larger than " + std::to_string(maxBytes) + " bytes";
    } else {
        c.bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        bool failed = false;
        while (done < c.bytes.size()) {
            const ssize_t n = ::read(fd.get(), c.bytes.data() + done, c.bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                c.why = "cannot be read (" + errorText(errno) + ")";
                failed = true;
                break;
            }
            if (n == 0) break;  // shorter than it was a moment ago
            done += static_cast<std::size_t>(n);
        }
        c.bytes.resize(done);
        if (!failed) c.outcome = Outcome::Read;
        else c.bytes.clear();
    }
    return c;
}

}  // namespace kit
