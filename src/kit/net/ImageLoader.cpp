#include "kit/net/ImageLoader.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <filesystem>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kit/foundation/Limits.h"
#include "kit/foundation/LocalFiles.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/net/HttpClient.h"

namespace fs = std::filesystem;

namespace kit {

namespace {

constexpr std::uint64_t kDefaultDiskLimit = 100ull << 20;
constexpr double kDefaultTimeout = 15.0;
// First line of every cache file; the second line is the URL.
constexpr char kMagic[] = "VXIMG1\n";

// 128-bit FNV-1a (two 64-bit lanes with different offsets) as 32 hex digits.
std::string hashName(const std::string& url) {
    std::uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
    for (unsigned char c : url) {
        a = (a ^ c) * 0x100000001b3ull;
        b = (b ^ (c + 0x9e)) * 0x100000001b3ull;
    }
    char out[33];
    std::snprintf(out, sizeof out, "%016llx%016llx", static_cast<unsigned long long>(a),
                  static_cast<unsigned long long>(b));
    return out;
}

bool looksLikeImage(const std::vector<std::uint8_t>& d) {
    auto starts = [&](std::initializer_list<int> sig, std::size_t at = 0) {
        if (d.size() < at + sig.size()) return false;
        std::size_t i = at;
        for (int c : sig)
            if (d[i++] != static_cast<std::uint8_t>(c)) return false;
        return true;
    };
    return starts({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}) ||  // PNG
           starts({0xff, 0xd8, 0xff}) ||                             // JPEG
           starts({'G', 'I', 'F', '8'}) ||                           // GIF
           (starts({'R', 'I', 'F', 'F'}) && starts({'W', 'E', 'B', 'P'}, 8)) ||
           starts({'B', 'M'});  // BMP
}

bool isHttpUrl(const std::string& url) {
    auto lower = url.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return (lower.rfind("http://", 0) == 0 && url.size() > 7) ||
           (lower.rfind("https://", 0) == 0 && url.size() > 8);
}

}  // namespace

// ---- Ticket --------------------------------------------------------------------

void ImageLoader::Ticket::cancel() {
    if (!state_ || *state_ != 0) return;
    *state_ = 2;
    ImageLoader::shared().dropIfUnwanted(url_);
}

bool ImageLoader::Ticket::pending() const { return state_ && *state_ == 0; }

// ---- worker ----------------------------------------------------------------------

// One thread that runs decodings in the order they were asked for. It is
// never stopped: the loader lives as long as the process.
class ImageLoader::Worker {
public:
    Worker() { std::thread([this] { run(); }).detach(); }

    void submit(std::function<void()> job) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

private:
    void run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return !jobs_.empty(); });
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
};

// ---- ImageLoader ---------------------------------------------------------------

ImageLoader& ImageLoader::shared() {
    static ImageLoader* loader = new ImageLoader();  // lives until the process ends
    return *loader;
}

ImageLoader::ImageLoader()
    : diskLimit_(kDefaultDiskLimit), timeout_(kDefaultTimeout) {}

std::string ImageLoader::cacheFolder() const {
    const std::string caches = Paths::caches();
    if (caches.empty()) return "";
    return (fs::path(caches) / "images").string();
}

std::string ImageLoader::folderPath() const {
    const std::string& home = Paths::home();
    if (home.empty()) return "";
    return (fs::path(home) / "Caches" / "images").string();
}

// A callback's exception must not reach the run loop's caller.
void ImageLoader::call(const Waiter& w, const Result& r) {
    if (*w.state != 0) return;
    *w.state = 1;
    if (!w.done) return;
    try {
        w.done(r);
    } catch (const std::exception& e) {
        Log::line(std::string("image loader: a callback failed: ") + e.what());
    } catch (...) {
        Log::line("image loader: a callback failed");
    }
}

void ImageLoader::deliver(const std::vector<Waiter>& waiters, const Result& r) {
    if (waiters.empty()) return;
    RunLoop::main().post([waiters, r] {
        for (const Waiter& w : waiters) call(w, r);
    });
}

ImageLoader::Ticket ImageLoader::load(const std::string& url, Callback done) {
    ++requests_;
    Ticket ticket;
    ticket.state_ = std::make_shared<int>(0);
    ticket.url_ = url;
    Waiter waiter{ticket.state_, std::move(done)};

    if (!isHttpUrl(url)) {
        Result r;
        r.error = "not an http or https URL";
        deliver({waiter}, r);
        return ticket;
    }
    if (Result hit = fromMemory(url); hit.ok()) {
        deliver({waiter}, hit);
        return ticket;
    }
    auto found = inflight_.find(url);
    if (found != inflight_.end()) {
        found->second.push_back(std::move(waiter));
        return ticket;
    }
    inflight_[url].push_back(std::move(waiter));
    if (Bytes b = readDisk(url))
        decodeAndFinish(url, std::move(b), Source::Disk);
    else
        download(url);
    return ticket;
}

void ImageLoader::download(const std::string& url) {
    const std::uint64_t gen = generation_;
    downloads_[url] = HttpClient::shared().get(url, timeout_, [this, url, gen](const HttpResult& http) {
        if (gen != generation_) return;
        downloads_.erase(url);
        Result r;
        if (http.outcome == HttpOutcome::TooLarge) {
            r.error = http.error;
        } else if (!http.answered()) {
            r.error = http.outcome == HttpOutcome::TimedOut ? "timed out" : http.error;
        } else if (http.status != 200) {
            r.error = "HTTP status " + std::to_string(http.status);
        } else {
            auto bytes = std::make_shared<const std::vector<std::uint8_t>>(http.body.begin(), http.body.end());
            if (!looksLikeImage(*bytes)) {
                r.error = "the answer is not an image";
            } else {
                decodeAndFinish(url, std::move(bytes), Source::Network);
                return;
            }
        }
        finish(url, r);
    });
}

void ImageLoader::dropIfUnwanted(const std::string& url) {
    auto download = downloads_.find(url);
    if (download == downloads_.end() || wanted(url)) return;
    download->second.cancel();
    downloads_.erase(download);
    inflight_.erase(url);
}

bool ImageLoader::wanted(const std::string& url) const {
    auto it = inflight_.find(url);
    if (it == inflight_.end()) return false;
    for (const Waiter& w : it->second)
        if (*w.state == 0) return true;
    return false;
}

void ImageLoader::decodeAndFinish(const std::string& url, Bytes bytes, Source source) {
    auto store = [this, url](const Result& r) {
        if (r.ok()) {
            if (r.source == Source::Network) writeDisk(url, *r.bytes);
            remember(url, r);
        } else if (r.source == Source::Disk) {
            removeDisk(url);  // a stored file that cannot be shown is of no use
        }
        finish(url, r);
    };
    const std::uint64_t gen = generation_;
    if (!decoder_) {
        // Still on a later turn: callbacks never run inside load().
        RunLoop::main().post([this, r = Result{bytes, nullptr, "", source}, gen, store] {
            if (gen == generation_) store(r);
        });
        return;
    }
    if (!worker_) worker_ = new Worker();
    // Read here, on the main thread: the worker may not read settings.
    const std::uint64_t maxPixels = Limits::maxPicturePixels();
    worker_->submit([this, decoder = decoder_, bytes, source, maxPixels, gen, store] {
        Result r;
        r.source = source;
        std::string error;
        try {
            std::optional<Bitmap> pixels =
                decoder(std::string(bytes->begin(), bytes->end()), maxPixels, error);
            if (pixels && pixels->width > 0 && pixels->height > 0) {
                r.bytes = bytes;
                r.bitmap = std::make_shared<const Bitmap>(std::move(*pixels));
            }
        } catch (const std::bad_alloc&) {
            error = "out of memory";
        } catch (const std::exception& e) {
            error = e.what();
        } catch (...) {
            error = "the decoder failed";
        }
        if (!r.bitmap) r.error = "the picture cannot be shown: " + (error.empty() ? "undecodable" : error);
        RunLoop::main().post([this, r, gen, store] {
            if (gen == generation_) store(r);
        });
    });
}

void ImageLoader::finish(const std::string& url, const Result& r) {
    auto it = inflight_.find(url);
    if (it == inflight_.end()) return;
    std::vector<Waiter> waiters = std::move(it->second);
    inflight_.erase(it);
    // Already on the main thread: deliver in this turn, in call order.
    for (const Waiter& w : waiters) call(w, r);
}

ImageLoader::Bytes ImageLoader::cachedInMemory(const std::string& url) const {
    auto it = memory_.find(url);
    return it == memory_.end() ? nullptr : it->second.bytes;
}

// ---- memory cache ----------------------------------------------------------------

ImageLoader::Result ImageLoader::fromMemory(const std::string& url) {
    auto it = memory_.find(url);
    if (it == memory_.end()) return Result{};
    lru_.splice(lru_.begin(), lru_, it->second.lru);  // recently used
    return Result{it->second.bytes, it->second.bitmap, "", Source::Memory};
}

std::uint64_t ImageLoader::memoryLimit() const {
    return memoryLimit_ ? *memoryLimit_ : Limits::maxImageMemoryBytes();
}

void ImageLoader::remember(const std::string& url, const Result& r) {
    if (!r.bytes) return;
    const std::uint64_t cost = r.bytes->size() + (r.bitmap ? r.bitmap->byteCount() : 0);
    const std::uint64_t limit = memoryLimit();
    if (limit && cost > limit) return;  // would evict everything
    auto it = memory_.find(url);
    if (it != memory_.end()) {
        memoryBytes_ -= it->second.cost;
        lru_.erase(it->second.lru);
        memory_.erase(it);
    }
    lru_.push_front(url);
    memory_[url] = MemEntry{r.bytes, r.bitmap, cost, lru_.begin()};
    memoryBytes_ += cost;
    trimMemory();
}

void ImageLoader::trimMemory() {
    const std::uint64_t limit = memoryLimit();
    while (limit && memoryBytes_ > limit && !lru_.empty()) {
        const std::string victim = lru_.back();
        lru_.pop_back();
        auto it = memory_.find(victim);
        memoryBytes_ -= it->second.cost;
        memory_.erase(it);
    }
}

void ImageLoader::setMemoryLimit(std::uint64_t bytes) {
    memoryLimit_ = bytes;
    trimMemory();
}

void ImageLoader::clearMemory() {
    memory_.clear();
    lru_.clear();
    memoryBytes_ = 0;
}

// ---- disk cache ------------------------------------------------------------------

ImageLoader::Bytes ImageLoader::readDisk(const std::string& url) const {
    const std::string folder = folderPath();
    if (folder.empty()) return nullptr;
    const fs::path file = fs::path(folder) / hashName(url);
    // Never more than a cache file can hold, never a wait on a pipe.
    const std::uint64_t largest = diskLimit_ ? diskLimit_ : Limits::maxAnswerBytes() + 65536;
    const LocalFiles::Contents stored = LocalFiles::readFile(file.string(), static_cast<std::size_t>(largest));
    if (stored.outcome != LocalFiles::Outcome::Read) return nullptr;
    const std::string_view text = stored.bytes;
    const std::string_view magic(kMagic, sizeof kMagic - 1);
    const std::size_t urlEnd = text.find('\n', magic.size());
    if (text.substr(0, magic.size()) != magic || urlEnd == std::string_view::npos ||
        text.substr(magic.size(), urlEnd - magic.size()) != url)
        return nullptr;  // another URL's file or a damaged one: a miss
    std::vector<std::uint8_t> bytes(text.begin() + static_cast<std::ptrdiff_t>(urlEnd + 1), text.end());
    if (bytes.empty() || !looksLikeImage(bytes)) return nullptr;
    // Recently used; never the time of what a link put there since leads to.
    ::utimensat(AT_FDCWD, file.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

void ImageLoader::writeDisk(const std::string& url, const std::vector<std::uint8_t>& bytes) {
    const std::string folder = folderPath();
    if (folder.empty()) return;
    // A URL with a line break could not be told apart in the file's header.
    if (url.find('\n') != std::string::npos) return;
    const std::uint64_t size = sizeof kMagic - 1 + url.size() + 1 + bytes.size();
    if (diskLimit_ && size > diskLimit_) return;
    std::string contents;
    contents.reserve(static_cast<std::size_t>(size));
    contents.append(kMagic, sizeof kMagic - 1);
    contents += url;
    contents += '\n';
    contents.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::string file = (fs::path(folder) / hashName(url)).string();
    // Readable by the owner only, whole or not at all. The folder is made
    // (safely, through the home's Caches) once; should it have gone since,
    // it is made again.
    bool written = false;
    if (madeFolder_ == folder) written = LocalFiles::writeFile(file, contents);
    if (!written) {
        madeFolder_.clear();
        if (cacheFolder() != folder || !LocalFiles::makeFolder(folder)) return;
        madeFolder_ = folder;
        if (!LocalFiles::writeFile(file, contents)) return;
    }
    if (diskFolder_ != folder) diskBytes_.reset();
    if (diskBytes_) *diskBytes_ += size;
    trimDisk();
}

void ImageLoader::removeDisk(const std::string& url) {
    const std::string folder = folderPath();
    if (folder.empty()) return;
    std::error_code ec;
    fs::remove(fs::path(folder) / hashName(url), ec);
}

void ImageLoader::trimDisk() {
    if (!diskLimit_) return;
    const std::string folder = folderPath();
    if (folder.empty()) return;
    if (diskFolder_ == folder && diskBytes_ && *diskBytes_ <= diskLimit_) return;
    struct Item {
        fs::path path;
        std::uint64_t size;
        fs::file_time_type time;
    };
    std::vector<Item> items;
    std::uint64_t total = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (!it->is_regular_file(e2)) continue;
        const auto size = it->file_size(e2);
        if (e2) continue;
        const auto time = it->last_write_time(e2);
        if (e2) continue;
        items.push_back({it->path(), size, time});
        total += size;
    }
    diskFolder_ = folder;
    diskBytes_ = total;
    if (total <= diskLimit_) return;
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.time < b.time; });
    for (const Item& item : items) {
        if (total <= diskLimit_) break;
        if (fs::remove(item.path, ec)) total -= item.size;
    }
    diskBytes_ = total;
}

void ImageLoader::setDiskLimit(std::uint64_t bytes) {
    diskLimit_ = bytes;
    trimDisk();
}

void ImageLoader::clearDisk() {
    const std::string folder = cacheFolder();
    diskBytes_.reset();
    madeFolder_.clear();
    if (folder.empty()) return;
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (ec) Log::line("image cache: could not clear: " + ec.message());
    if (!LocalFiles::makeFolder(folder)) return;
    madeFolder_ = folder;
    if (!ec) {
        diskFolder_ = folder;
        diskBytes_ = 0;
    }
}

void ImageLoader::clear() {
    clearMemory();
    clearDisk();
}

std::uint64_t ImageLoader::cacheSize() const {
    const std::string folder = cacheFolder();
    if (folder.empty()) return 0;
    std::uint64_t total = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code e2;
        if (it->is_regular_file(e2)) {
            const auto size = it->file_size(e2);
            if (!e2) total += size;
        }
    }
    return total;
}

void ImageLoader::reset() {
    ++generation_;
    for (auto& [url, waiters] : inflight_)
        for (Waiter& w : waiters) *w.state = 2;
    inflight_.clear();
    for (auto& [url, download] : downloads_) download.cancel();
    downloads_.clear();
    clear();
    diskLimit_ = kDefaultDiskLimit;
    memoryLimit_.reset();
    timeout_ = kDefaultTimeout;
}

}  // namespace kit
