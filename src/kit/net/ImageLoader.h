#pragma once
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/foundation/Bitmap.h"
#include "kit/net/HttpClient.h"

namespace kit {

// Loads images by URL (HTTP GET through HttpClient) and keeps them in a
// memory cache and a disk cache under Paths::caches()/images. Cache files are
// named by a hash of the URL, never by the URL's text, and each file carries
// its URL so that a file is only ever served for the URL it was stored for.
//
// The loader hands back the encoded bytes (PNG, JPEG, ...) and, once a
// decoder is installed (the render layer installs one), the decoded pixels:
// decoding then happens on the loader's own worker thread, never on the main
// thread, and a picture that fails to decode (or whose header declares more
// than Limits::maxPicturePixels() pixels, refused before decoding) is
// delivered as a failure and not cached. Only answers with status 200 whose
// bytes look like an image are delivered and cached; bodies are capped at
// Limits::maxAnswerBytes(). The memory cache counts what each entry holds,
// decoded pixels included. Main thread only; callbacks run as run-loop tasks.
class ImageLoader {
public:
    using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

    enum class Source { None, Memory, Disk, Network };

    struct Result {
        Bytes bytes;        // null when the load failed
        std::shared_ptr<const Bitmap> bitmap;  // the decoded pixels (with a decoder installed)
        std::string error;  // why it failed
        Source source = Source::None;
        bool ok() const { return bytes != nullptr; }
    };

    using Callback = std::function<void(const Result&)>;

    // Refers to one load() call. cancel() stops its callback from running;
    // once every load of that URL is cancelled, its download stops (a
    // decoding under way ends and fills the caches).
    class Ticket {
    public:
        Ticket() = default;
        void cancel();
        bool pending() const;

    private:
        friend class ImageLoader;
        std::shared_ptr<int> state_;  // 0 pending, 1 delivered, 2 cancelled
        std::string url_;
    };

    static ImageLoader& shared();

    // Turns encoded bytes into pixels, refusing any picture of more than
    // `maxPixels` pixels before decoding it (`error` says why it failed).
    // Called on the loader's worker thread: it must not touch main-thread
    // state. Null: no decoding (only the bytes are delivered).
    using Decoder =
        std::function<std::optional<Bitmap>(const std::string& bytes, std::uint64_t maxPixels, std::string& error)>;
    void setDecoder(Decoder decoder) { decoder_ = std::move(decoder); }
    bool hasDecoder() const { return static_cast<bool>(decoder_); }

    // Deliver the image at `url` to `done` on the main thread: from memory,
    // else from disk, else from the network (then stored in both caches).
    // Loads of one URL that overlap share one download.
    Ticket load(const std::string& url, Callback done);

    // Loads still downloading or decoding.
    std::size_t loading() const { return inflight_.size(); }
    // Calls of load() so far.
    std::uint64_t requests() const { return requests_; }

    // The bytes for `url` if they are in the memory cache (no disk access).
    Bytes cachedInMemory(const std::string& url) const;

    // The picture at `url` when the memory cache holds it, which makes it
    // the most recently used: what a view shows at once, in this turn, where
    // load() would call back on a later one. A miss (not ok()) touches
    // neither the disk nor the network. Only pictures that were delivered
    // whole (and decoded, with a decoder) are ever in memory.
    Result fromMemory(const std::string& url);

    // Limits in bytes; 0 means no limit. Lowering a limit trims at once,
    // dropping the least recently used entries first. The memory limit counts
    // encoded bytes plus decoded pixels; an entry larger than it is delivered
    // but not kept. Unless set here it is Limits::maxImageMemoryBytes().
    void setDiskLimit(std::uint64_t bytes);
    void setMemoryLimit(std::uint64_t bytes);
    std::uint64_t diskLimit() const { return diskLimit_; }
    std::uint64_t memoryLimit() const;

    // Time-out of each download, seconds.
    void setTimeout(double seconds) { timeout_ = seconds; }

    // Empty both caches: the disk folder is removed and created again.
    // Views keep the pictures they show.
    void clear();
    void clearMemory();
    void clearDisk();

    // The disk cache folder and the total size in bytes of what lies in it
    // (0 when it is missing or unreadable).
    std::string cacheFolder() const;
    std::uint64_t cacheSize() const;
    std::uint64_t memorySize() const { return memoryBytes_; }

    // Back to the initial state (tests): caches emptied, limits and time-out
    // reset, pending callbacks dropped. The decoder stays.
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

    class Worker;

    static void deliver(const std::vector<Waiter>& waiters, const Result& r);
    static void call(const Waiter& w, const Result& r);
    void download(const std::string& url);
    // Whether a load of `url` under way still has someone waiting for it.
    bool wanted(const std::string& url) const;
    // Stops the download of `url` when nobody waits for it any more.
    void dropIfUnwanted(const std::string& url);
    // Decodes off the main thread (when a decoder is installed), then
    // caches and finishes the load of `url`.
    void decodeAndFinish(const std::string& url, Bytes bytes, Source source);
    void finish(const std::string& url, const Result& r);

    // The disk cache folder's path, without making it ("" without a home).
    std::string folderPath() const;
    Bytes readDisk(const std::string& url) const;
    void writeDisk(const std::string& url, const std::vector<std::uint8_t>& bytes);
    void removeDisk(const std::string& url);
    // Drops the least recently used files while the folder holds more than
    // the limit; the folder is only read when the bytes written since it was
    // last read may have taken it past the limit.
    void trimDisk();
    void remember(const std::string& url, const Result& r);
    void trimMemory();

    // Loads that are downloading or decoding, with everyone waiting for them.
    std::map<std::string, std::vector<Waiter>> inflight_;
    std::map<std::string, HttpClient::Handle> downloads_;  // of those downloading
    std::uint64_t generation_ = 0;  // bumped by reset(): late downloads are dropped
    std::uint64_t requests_ = 0;
    Decoder decoder_;
    Worker* worker_ = nullptr;  // started with the first decoding; lives as long as the process

    struct MemEntry {
        Bytes bytes;
        std::shared_ptr<const Bitmap> bitmap;
        std::uint64_t cost = 0;
        std::list<std::string>::iterator lru;
    };
    std::unordered_map<std::string, MemEntry> memory_;
    std::list<std::string> lru_;  // most recent first
    std::uint64_t memoryBytes_ = 0;

    std::uint64_t diskLimit_;
    // At least what the disk folder holds (what it held when last read, and
    // every file written since); none when not known. For `diskFolder_`.
    std::optional<std::uint64_t> diskBytes_;
    std::string diskFolder_;
    std::string madeFolder_;  // the disk folder, once made (writes skip making it again)
    std::optional<std::uint64_t> memoryLimit_;  // none: the setting
    double timeout_;
};

}  // namespace kit
