#include "support/NoSyncDatabase.h"

#include <sqlite3.h>

#include <cstring>

// A VFS that hands every call to the default one, except that files are
// never synced to disk: a file's io methods are the default's with xSync
// answering at once, and deleting a journal does not sync its folder.
namespace {

sqlite3_vfs* gReal = nullptr;
sqlite3_vfs gVfs;

// A file opened through the real VFS, right behind our header.
struct File {
    sqlite3_file base;
    sqlite3_io_methods methods;  // the real file's, with xSync replaced
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

int noSync(sqlite3_file*, int) { return SQLITE_OK; }

int xClose(sqlite3_file* f) {
    sqlite3_file* real = reinterpret_cast<File*>(f)->real();
    const int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
    f->pMethods = nullptr;
    return rc;
}

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = reinterpret_cast<File*>(f);
    std::memset(file, 0, sizeof *file);
    sqlite3_file* real = file->real();
    real->pMethods = nullptr;
    const int rc = gReal->xOpen(gReal, name, real, flags, outFlags);
    if (!real->pMethods) {
        f->pMethods = nullptr;
        return rc;
    }
    const sqlite3_io_methods& r = *real->pMethods;
    sqlite3_io_methods& m = file->methods;
    m.iVersion = r.iVersion;
    m.xClose = xClose;
    m.xRead = [](sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
        sqlite3_file* real = reinterpret_cast<File*>(f)->real();
        return real->pMethods->xRead(real, buf, n, off);
    };
    m.xWrite = [](sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
        sqlite3_file* real = reinterpret_cast<File*>(f)->real();
        return real->pMethods->xWrite(real, buf, n, off);
    };
    m.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
        sqlite3_file* real = reinterpret_cast<File*>(f)->real();
        return real->pMethods->xTruncate(real, size);
    };
    m.xSync = noSync;
    m.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
        sqlite3_file* real = reinterpret_cast<File*>(f)->real();
        return real->pMethods->xFileSize(real, size);
    };
    m.xLock = [](sqlite3_file* f, int level) {
        sqlite3_file* real = reinterpret_cast<File*>(f)->real();
        return real->pMethods->xLock(real, level);
    };
    m.xUnlock = [](sqlite3_file* f, int level) {
        sqlite3_file* real = reinterpret_cast<File*>(f)->real();
        return real->pMethods->xUnlock(real, level);
    };
    m.xCheckReservedLock = [](sqlite3_file* f, int* out) {
        sqlite3_file* real = reinterpret_cast<File*>(f)->real();
        return real->pMethods->xCheckReservedLock(real, out);
    };
    m.xFileControl = [](sqlite3_file* f, int op, void* arg) {
        sqlite3_file* real = reinterpret_cast<File*>(f)->real();
        return real->pMethods->xFileControl(real, op, arg);
    };
    m.xSectorSize = [](sqlite3_file* f) {
        sqlite3_file* real = reinterpret_cast<File*>(f)->real();
        return real->pMethods->xSectorSize(real);
    };
    m.xDeviceCharacteristics = [](sqlite3_file* f) {
        sqlite3_file* real = reinterpret_cast<File*>(f)->real();
        return real->pMethods->xDeviceCharacteristics(real);
    };
    if (r.iVersion >= 2) {
        m.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
            sqlite3_file* real = reinterpret_cast<File*>(f)->real();
            return real->pMethods->xShmMap(real, page, size, extend, out);
        };
        m.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
            sqlite3_file* real = reinterpret_cast<File*>(f)->real();
            return real->pMethods->xShmLock(real, offset, n, flags);
        };
        m.xShmBarrier = [](sqlite3_file* f) {
            sqlite3_file* real = reinterpret_cast<File*>(f)->real();
            real->pMethods->xShmBarrier(real);
        };
        m.xShmUnmap = [](sqlite3_file* f, int deleteFlag) {
            sqlite3_file* real = reinterpret_cast<File*>(f)->real();
            return real->pMethods->xShmUnmap(real, deleteFlag);
        };
    }
    if (r.iVersion >= 3) {
        m.xFetch = [](sqlite3_file* f, sqlite3_int64 off, int n, void** out) {
            sqlite3_file* real = reinterpret_cast<File*>(f)->real();
            return real->pMethods->xFetch(real, off, n, out);
        };
        m.xUnfetch = [](sqlite3_file* f, sqlite3_int64 off, void* p) {
            sqlite3_file* real = reinterpret_cast<File*>(f)->real();
            return real->pMethods->xUnfetch(real, off, p);
        };
    }
    f->pMethods = &m;
    return rc;
}

}  // namespace

void installNoSyncDatabase() {
    if (gReal) return;
    gReal = sqlite3_vfs_find(nullptr);
    if (!gReal) return;
    gVfs = *gReal;
    gVfs.szOsFile = static_cast<int>(sizeof(File)) + gReal->szOsFile;
    gVfs.zName = "vexo-test-nosync";
    gVfs.pNext = nullptr;
    gVfs.xOpen = xOpen;
    gVfs.xDelete = [](sqlite3_vfs*, const char* name, int) { return gReal->xDelete(gReal, name, 0); };
    gVfs.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
        return gReal->xAccess(gReal, name, flags, out);
    };
    gVfs.xFullPathname = [](sqlite3_vfs*, const char* name, int n, char* out) {
        return gReal->xFullPathname(gReal, name, n, out);
    };
    // The rest (dynamic loading, randomness, sleep, time, system calls)
    // take the real VFS's functions as copied, which ignore the VFS they
    // are called with or only read what was copied.
    sqlite3_vfs_register(&gVfs, 1);
}
