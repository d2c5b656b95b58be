/*
 * Loads, ahead of time, the shared libraries that the object at a given path needs, directly or
 * through others. It reads the loader's cache into a map from library name to path, then reads
 * each object's ELF dynamic section for its needed names and walks them depth first. Each
 * dependency is opened after the ones it needs, and the count opened is returned. Every read is
 * bounded by the constants below, so a malformed file gives fewer names, never an unbounded read.
 */
#include "kit/web/NeededLibraries.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kit {

namespace {

// Bounds on what is read: a file's headers and names are not trusted to be
// sane.
constexpr std::size_t kMaxCacheBytes = 64u << 20;
// kMaxNeeded caps the names taken from one object, kMaxLibraries the distinct names the walk
// visits, kMaxName the longest name read (the buffer has one more byte for its terminator).
constexpr std::size_t kMaxNeeded = 256;
constexpr std::size_t kMaxLibraries = 2000;
constexpr std::size_t kMaxName = 255;

// pread may return fewer bytes than asked, so it loops; end of file (0) or an error gives false
// rather than a partly filled buffer.
bool readAt(int fd, void* into, std::size_t size, std::uint64_t offset) {
    auto* p = static_cast<char*>(into);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
        if (n <= 0) return false;
        p += n;
        offset += static_cast<std::uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The loader's cache: each library's name and path, for this machine's
// libraries (the architecture bits of the entry's flags).
std::map<std::string, std::string> loaderCache() {
    std::map<std::string, std::string> paths;
    const int fd = ::open("/etc/ld.so.cache", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return paths;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    std::string bytes;
    // An empty cache or one over 64 MiB is not read; bytes stays empty and the size check below
    // returns an empty map.
    if (size > 0 && static_cast<std::size_t>(size) <= kMaxCacheBytes) {
        bytes.resize(static_cast<std::size_t>(size));
        if (!readAt(fd, bytes.data(), bytes.size(), 0)) bytes.clear();
    }
    ::close(fd);
    static const char kMagic[] = "glibc-ld.so.cache1.1";
    const std::size_t header = 48, entry = 24;
    if (bytes.size() < header || bytes.compare(0, sizeof kMagic - 1, kMagic) != 0) return paths;
    std::uint32_t count = 0;
    std::memcpy(&count, bytes.data() + 20, sizeof count);
    // The count must fit in the bytes after the 48-byte header, so every 24-byte entry lies inside
    // the buffer: a 1048-byte file allows at most (1048 - 48) / 24 = 41 entries.
    if (count > (bytes.size() - header) / entry) return paths;
#if defined(__x86_64__)
    const std::int32_t machine = 0x0300;
#elif defined(__aarch64__)
    const std::int32_t machine = 0x0a00;
#else
    const std::int32_t machine = -1;
#endif
    // Gives an empty string for an offset past the end, a missing terminator or a name over 4096
    // bytes; such entries are skipped below.
    auto text = [&](std::uint32_t at) -> std::string {
        if (at >= bytes.size()) return {};
        const std::size_t end = bytes.find('\0', at);
        if (end == std::string::npos || end - at > 4096) return {};
        return bytes.substr(at, end - at);
    };
    for (std::uint32_t i = 0; i < count; ++i) {
        const char* e = bytes.data() + header + static_cast<std::size_t>(i) * entry;
        std::int32_t flags = 0;
        std::uint32_t key = 0, value = 0;
        std::memcpy(&flags, e, 4);
        std::memcpy(&key, e + 4, 4);
        std::memcpy(&value, e + 8, 4);
        // On other architectures machine is -1, so this test is skipped and every entry is kept.
        if (machine >= 0 && (flags & 0xff00) != machine) continue;
        const std::string name = text(key), path = text(value);
        if (!name.empty() && !path.empty()) paths.emplace(name, path);  // the first entry wins, as for the loader
    }
    return paths;
}

// The names a 64-bit shared object of this machine needs (DT_NEEDED); none
// when it is not one or cannot be read.
std::vector<std::string> neededBy(const std::string& path) {
    std::vector<std::string> names;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return names;
    Elf64_Ehdr eh{};
    // Only a 64-bit ELF file with the expected program header size and at most 256 headers is
    // read; anything else gives no names.
    const bool elf = readAt(fd, &eh, sizeof eh, 0) && std::memcmp(eh.e_ident, ELFMAG, SELFMAG) == 0 &&
                     eh.e_ident[EI_CLASS] == ELFCLASS64 && eh.e_phentsize == sizeof(Elf64_Phdr) && eh.e_phnum <= 256;
    std::vector<Elf64_Phdr> ph(elf ? eh.e_phnum : 0);
    if (!elf || !readAt(fd, ph.data(), ph.size() * sizeof(Elf64_Phdr), eh.e_phoff)) {
        ::close(fd);
        return names;
    }
    // A virtual address's place in the file.
    auto fileOffset = [&](std::uint64_t address, std::uint64_t& at) {
        for (const Elf64_Phdr& p : ph)
            if (p.p_type == PT_LOAD && address >= p.p_vaddr && address - p.p_vaddr < p.p_filesz) {
                at = address - p.p_vaddr + p.p_offset;
                return true;
            }
        return false;
    };
    std::vector<Elf64_Dyn> dynamic;
    for (const Elf64_Phdr& p : ph)
        if (p.p_type == PT_DYNAMIC && p.p_filesz / sizeof(Elf64_Dyn) <= 4096) {
            dynamic.resize(p.p_filesz / sizeof(Elf64_Dyn));
            if (!readAt(fd, dynamic.data(), dynamic.size() * sizeof(Elf64_Dyn), p.p_offset)) dynamic.clear();
        }
    std::uint64_t strtab = 0, strings = 0;
    bool haveTable = false;
    // If the string table's address lies in no loaded segment, haveTable stays false and every
    // DT_NEEDED entry is skipped.
    for (const Elf64_Dyn& d : dynamic)
        if (d.d_tag == DT_STRTAB) haveTable = fileOffset(d.d_un.d_ptr, strtab);
    for (const Elf64_Dyn& d : dynamic) {
        if (d.d_tag == DT_NULL) break;
        if (d.d_tag != DT_NEEDED || !haveTable || names.size() >= kMaxNeeded) continue;
        char name[kMaxName + 1] = {};
        strings = strtab + d.d_un.d_val;
        // A name with no terminator within kMaxName bytes is dropped.
        if (::pread(fd, name, kMaxName, static_cast<off_t>(strings)) > 0 && std::memchr(name, '\0', kMaxName))
            names.emplace_back(name);
    }
    ::close(fd);
    return names;
}

}  // namespace

std::size_t loadNeededLibraries(const std::string& path) {
    const std::map<std::string, std::string> cache = loaderCache();
    if (cache.empty()) return 0;
    // Each library after the ones it needs (depth first, as each is left).
    std::vector<std::string> order;
    std::set<std::string> seen;
    struct Visit {
        std::string path;
        std::vector<std::string> needed;
        std::size_t next = 0;
    };
    // The root is never added to order (only entries below it, stack size over one), so only its
    // dependencies are opened.
    std::vector<Visit> stack{{path, neededBy(path)}};
    while (!stack.empty() && seen.size() < kMaxLibraries) {
        Visit& top = stack.back();
        // Example: the root needs A and A needs B; B is finished first, then A, so order is B, A.
        if (top.next == top.needed.size()) {
            if (stack.size() > 1) order.push_back(top.path);
            stack.pop_back();
            continue;
        }
        const std::string name = top.needed[top.next++];
        // seen holds names, so a library needed by several objects is walked once and a cycle ends
        // here; a name missing from the cache still counts toward kMaxLibraries.
        if (!seen.insert(name).second) continue;
        const auto found = cache.find(name);
        if (found == cache.end()) continue;
        stack.push_back(Visit{found->second, neededBy(found->second)});
    }
    std::size_t loaded = 0;
    for (const std::string& library : order) {
        // A library that fails to open is skipped and not counted.
        if (!dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL)) continue;
        ++loaded;
        // The lock is let go between two: whoever waits for it gets it.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return loaded;
}

}  // namespace kit
