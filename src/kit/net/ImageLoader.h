#pragma once
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kit {

// Loads images by URL (HTTP GET through HttpClient) and keeps them in a
// memory cache and a disk cache under Paths::caches()/images. Cache files are
// named by a hash of the URL, never by the URL's text, and each file carries
// its URL so that a file is only ever served for the URL it was stored for.
//
// The loader hands back the encoded bytes (PNG, JPEG, ...); decoding is the
// caller's. Only answers with status 200 whose bytes look like an image are
// delivered and cached. Main thread only; callbacks run as run-loop tasks.
class ImageLoader {
public:
    using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

    enum class Source { None, Memory, Disk, Network };

    struct Result {
        Bytes bytes;        // null when the load failed
        std::string error;  // why it failed
        Source source = Source::None;
        bool ok() const { return bytes != nullptr; }
    };

    using Callback = std::function<void(const Result&)>;

    // Refers to one load() call. cancel() stops its callback from running
    // (the download itself still completes and fills the cache).
    class Ticket {
    public:
        Ticket() = default;
        void cancel();
        bool pending() const;

    private:
        friend class ImageLoader;
        std::shared_ptr<int> state_;  // 0 pending, 1 delivered, 2 cancelled
    };

    static ImageLoader& shared();

    // Deliver the image at `url` to `done` on the main thread: from memory,
    // else from disk, else from the network (then stored in both caches).
    // Loads of one URL that overlap share one download.
    Ticket load(const std::string& url, Callback done);

    // The bytes for `url` if they are in the memory cache (no disk access).
    Bytes cachedInMemory(const std::string& url) const;

    // Limits in bytes; 0 means no limit. Lowering a limit trims at once,
    // dropping the least recently used entries first.
    void setDiskLimit(std::uint64_t bytes);
    void setMemoryLimit(std::uint64_t bytes);
    std::uint64_t diskLimit() const { return diskLimit_; }
    std::uint64_t memoryLimit() const { return memoryLimit_; }

    // Time-out of each download, seconds.
    void setTimeout(double seconds) { timeout_ = seconds; }

    // Empty both caches: the disk folder is removed and created again.
    void clear();
    void clearMemory();
    void clearDisk();

    // The disk cache folder and the total size in bytes of what lies in it
    // (0 when it is missing or unreadable).
    std::string cacheFolder() const;
    std::uint64_t cacheSize() const;
    std::uint64_t memorySize() const { return memoryBytes_; }

    // Back to the initial state (tests): caches emptied, limits and time-out
    // reset, pending callbacks dropped.
    void reset();

    ImageLoader(const ImageLoader&) = delete;
    ImageLoader& operator=(const ImageLoader&) = delete;

private:
    ImageLoader();
    ~ImageLoader() = default;

    struct Waiter {
        std::shared_ptr<int> state;
        Callback done;
    };

    static void deliver(const std::vector<Waiter>& waiters, const Result& r);
    void finishDownload(const std::string& url, const Result& r);

    Bytes readDisk(const std::string& url) const;
    void writeDisk(const std::string& url, const std::vector<std::uint8_t>& bytes);
    void trimDisk();
    void remember(const std::string& url, const Bytes& bytes);
    void trimMemory();

    std::map<std::string, std::vector<Waiter>> inflight_;
    std::uint64_t generation_ = 0;  // bumped by reset(): late downloads are dropped

    struct MemEntry {
        Bytes bytes;
        std::list<std::string>::iterator lru;
    };
    std::unordered_map<std::string, MemEntry> memory_;
    std::list<std::string> lru_;  // most recent first
    std::uint64_t memoryBytes_ = 0;

    std::uint64_t diskLimit_;
    std::uint64_t memoryLimit_;
    double timeout_;
};

}  // namespace kit
