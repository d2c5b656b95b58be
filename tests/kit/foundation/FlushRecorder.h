// What the program's own code flushes to the disk, and when: this file
// defines fsync for the test binary that includes it (in one of its files
// only), so each call of the kit, which is linked into the binary, passes
// here before the system's. While a FlushRecorder lives, each call is
// noted with what stood at the watched path at that moment.
#pragma once

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <vector>

struct Flush {
    ino_t flushed = 0;  // the inode of what was flushed
    bool folder = false;
    ino_t atPath = 0;  // the inode at the watched path then (0: nothing there)
};

class FlushRecorder {
public:
    explicit FlushRecorder(std::string watched) : watched_(std::move(watched)) { current() = this; }
    ~FlushRecorder() { current() = nullptr; }
    FlushRecorder(const FlushRecorder&) = delete;
    FlushRecorder& operator=(const FlushRecorder&) = delete;

    const std::vector<Flush>& flushes() const { return flushes_; }
    // Whether `inode` was flushed as a file while the watched path held
    // `before` (the file it replaces, before the rename).
    bool fileFlushedWhileAt(ino_t inode, ino_t before) const {
        for (const Flush& f : flushes_)
            if (!f.folder && f.flushed == inode && f.atPath == before) return true;
        return false;
    }
    // Whether the folder `inode` was flushed once the watched path held
    // `after` (after the rename).
    bool folderFlushedOnceAt(ino_t inode, ino_t after) const {
        for (const Flush& f : flushes_)
            if (f.folder && f.flushed == inode && f.atPath == after) return true;
        return false;
    }

    static ino_t inodeOf(const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    }

    static void note(int fd) {
        FlushRecorder* r = current();
        if (!r) return;
        struct stat st {};
        if (::fstat(fd, &st) != 0) return;
        r->flushes_.push_back({st.st_ino, S_ISDIR(st.st_mode), inodeOf(r->watched_)});
    }

private:
    static FlushRecorder*& current() {
        static FlushRecorder* r = nullptr;
        return r;
    }
    std::string watched_;
    std::vector<Flush> flushes_;
};

extern "C" int fsync(int fd) {
    FlushRecorder::note(fd);
    return static_cast<int>(::syscall(SYS_fsync, fd));
}
