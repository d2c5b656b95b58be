#include "kit/foundation/LocalFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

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

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string timeSuffix() {
    const std::time_t now = std::time(nullptr);
    std::tm tm {};
    ::gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// What is at `path`, for a log line: "a folder", "a file", ...
std::string kindOf(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISREG(st.st_mode)) return "a file";
    if (S_ISFIFO(st.st_mode)) return "a pipe";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    if (S_ISLNK(st.st_mode)) return "a link";
    return "a device";
}

}  // namespace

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
    if (!insideHome(path)) {
        Log::line(path + ": " + why + "; left as it is (outside the app's home folder)");
        return "";
    }
    const std::string base = path + ".broken-" + timeSuffix();
    std::string target = base;
    for (int n = 2; exists(target) && n < 1000; ++n) target = base + "-" + std::to_string(n);
    if (::rename(path.c_str(), target.c_str()) != 0) {
        Log::line(path + ": " + why + "; cannot be moved aside (" + errorText(errno) + ")");
        return "";
    }
    for (const std::string& suffix : companions) {
        const std::string companion = path + suffix;
        if (exists(companion)) ::rename(companion.c_str(), (target + suffix).c_str());
    }
    Log::line(path + ": " + why + "; kept as " + target + ", a fresh one takes its place");
    return target;
}

bool LocalFiles::makeFolder(const std::string& dir, bool closeUp) {
    if (dir.empty()) return false;
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            if (closeUp && (st.st_mode & 07777) != 0700) ::chmod(dir.c_str(), 0700);
            return true;
        }
        if (setAside(dir, "is " + kindOf(st) + ", not a folder").empty()) return false;
    } else if (errno != ENOENT && errno != ENOTDIR) {
        // There is something (a link that loops or leads nowhere) that
        // cannot be used as a folder.
        const int err = errno;
        if (::lstat(dir.c_str(), &st) != 0 || setAside(dir, "cannot be used as a folder (" + errorText(err) + ")").empty())
            return false;
    } else if (errno == ENOENT && ::lstat(dir.c_str(), &st) == 0) {
        // A link that leads nowhere.
        if (setAside(dir, "is a link to nothing, not a folder").empty()) return false;
    }
    const fs::path parent = fs::path(dir).parent_path();
    if (!parent.empty() && parent != fs::path(dir) && !makeFolder(parent.string(), false)) return false;
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool LocalFiles::writeFile(const std::string& path, std::string_view bytes) {
    const fs::path target(path);
    const fs::path folder = target.parent_path();
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        if (setAside(path, "is " + kindOf(st) + ", not a file").empty()) return false;
    }
    // Hidden beside the target, so that a folder listing never takes it for
    // a finished file.
    std::string tmp = (folder / ("." + target.filename().string() + ".part-XXXXXX")).string();
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0) {
        Log::line("cannot write " + path + ": " + errorText(errno));
        return false;
    }
    bool ok = ::fchmod(fd, 0600) == 0;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        Log::line("cannot write " + path + ": " + errorText(errno));
        ::unlink(tmp.c_str());
    }
    return ok;
}

LocalFiles::Contents LocalFiles::readFile(const std::string& path, std::size_t maxBytes) {
    Contents c;
    // Never waits: a pipe opens at once and is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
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
    c.outcome = Outcome::Broken;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        c.why = "cannot be examined (" + errorText(errno) + ")";
    } else if (!S_ISREG(st.st_mode)) {
        c.why = "is " + kindOf(st) + ", not a file";
    } else if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        c.why = "is larger than " + std::to_string(maxBytes) + " bytes";
    } else {
        c.bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        bool failed = false;
        while (done < c.bytes.size()) {
            const ssize_t n = ::read(fd, c.bytes.data() + done, c.bytes.size() - done);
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
    ::close(fd);
    return c;
}

}  // namespace kit
