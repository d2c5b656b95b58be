#include "kit/net/ImageLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>

#include "kit/foundation/Limits.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/Settings.h"
#include "kit/foundation/RunLoop.h"
#include "kit/net/HttpClient.h"
#include "kit/net/Loopback.h"

using kit::ImageLoader;
using nettest::pumpUntil;
namespace fs = std::filesystem;

namespace {

std::string png(std::size_t size, char fill) {
    std::string b = "\x89PNG\r\n\x1a\n";
    b.resize(size, fill);
    return b;
}

class ImageLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = kit::Paths::makeTempHome("vexo-img");
        kit::RunLoop::main().reset();
        loader().reset();
        server.server.Get(R"(/img/(\w+)\.png)", [this](const httplib::Request& req,
                                                      httplib::Response& res) {
            ++hits;
            res.set_content(png(1000, req.matches[1].str()[0]), "image/png");
        });
        server.server.Get("/missing.png", [this](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.status = 404;
            res.set_content(png(100, 'x'), "image/png");
        });
        server.server.Get("/page.html", [this](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.set_content("<html>no image</html>", "text/html");
        });
        server.start();
    }

    void TearDown() override {
        loader().reset();
        kit::Settings::reload();
        kit::RunLoop::main().reset();
        std::error_code ec;
        fs::remove_all(home, ec);
    }

    static ImageLoader& loader() { return ImageLoader::shared(); }

    ImageLoader::Result loadAndWait(const std::string& url) {
        std::optional<ImageLoader::Result> got;
        loader().load(url, [&](const ImageLoader::Result& r) { got = r; });
        EXPECT_TRUE(pumpUntil([&] { return got.has_value(); }));
        return got.value_or(ImageLoader::Result{});
    }

    std::string home;
    std::atomic<int> hits{0};
    nettest::HttpServer server;
};

TEST_F(ImageLoaderTest, SecondLoadComesFromMemoryThenFromDisk) {
    const std::string url = server.url("/img/a.png");
    auto first = loadAndWait(url);
    ASSERT_TRUE(first.ok()) << first.error;
    EXPECT_EQ(first.source, ImageLoader::Source::Network);
    EXPECT_EQ(std::string(first.bytes->begin(), first.bytes->end()), png(1000, 'a'));

    auto second = loadAndWait(url);
    EXPECT_EQ(second.source, ImageLoader::Source::Memory);
    EXPECT_EQ(*second.bytes, *first.bytes);

    loader().clearMemory();
    EXPECT_EQ(loader().cachedInMemory(url), nullptr);
    auto third = loadAndWait(url);
    ASSERT_TRUE(third.ok());
    EXPECT_EQ(third.source, ImageLoader::Source::Disk);
    EXPECT_EQ(*third.bytes, *first.bytes);
    EXPECT_NE(loader().cachedInMemory(url), nullptr);  // back in memory
    EXPECT_EQ(hits, 1);
}

TEST_F(ImageLoaderTest, ClearEmptiesBothCaches) {
    loadAndWait(server.url("/img/a.png"));
    loadAndWait(server.url("/img/b.png"));
    EXPECT_GT(loader().cacheSize(), 2000u);
    EXPECT_GT(loader().memorySize(), 0u);

    loader().clear();
    EXPECT_EQ(loader().cacheSize(), 0u);
    EXPECT_EQ(loader().memorySize(), 0u);
    EXPECT_TRUE(fs::is_directory(loader().cacheFolder()));  // made again, empty

    auto again = loadAndWait(server.url("/img/a.png"));
    EXPECT_EQ(again.source, ImageLoader::Source::Network);
    EXPECT_EQ(hits, 3);
}

TEST_F(ImageLoaderTest, CacheFilesAreNamedByHashInsideTheCachesFolder) {
    EXPECT_EQ(loader().cacheFolder(), (fs::path(kit::Paths::caches()) / "images").string());
    const std::string tricky = server.url("/img/a.png?x=/../../../escape&y=..%2F..");
    ASSERT_TRUE(loadAndWait(tricky).ok());
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(home)) {
        if (e.is_regular_file()) names.push_back(fs::relative(e.path(), home).string());
    }
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(std::regex_match(names[0], std::regex("Caches/images/[0-9a-f]{32}"))) << names[0];
}

TEST_F(ImageLoaderTest, FailuresAreReportedAndNotCached) {
    struct Case {
        std::string name, url;
    } cases[] = {
        {"status 404", server.url("/missing.png")},
        {"not an image", server.url("/page.html")},
        {"refused", "http://127.0.0.1:" + std::to_string(nettest::closedPort()) + "/a.png"},
        {"not http", "file:///etc/hostname"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = loadAndWait(c.url);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.bytes, nullptr);
        EXPECT_FALSE(r.error.empty());
    }
    EXPECT_EQ(loader().cacheSize(), 0u);
    EXPECT_EQ(loader().memorySize(), 0u);
    EXPECT_FALSE(loader().fromMemory(server.url("/missing.png")).ok());
    // A failed load is tried again next time.
    loadAndWait(server.url("/missing.png"));
    EXPECT_EQ(hits, 3);
}

TEST_F(ImageLoaderTest, DamagedOrForeignCacheFileIsAMiss) {
    const std::string url = server.url("/img/a.png");
    ASSERT_TRUE(loadAndWait(url).ok());
    loader().clearMemory();
    fs::path file = fs::directory_iterator(loader().cacheFolder())->path();

    // The file claims another URL (as a hash collision would).
    std::string other = std::string("VXIMG1\n") + server.url("/img/z.png") + "\n" + png(50, 'z');
    std::ofstream(file, std::ios::binary | std::ios::trunc) << other;
    auto r = loadAndWait(url);
    EXPECT_EQ(r.source, ImageLoader::Source::Network);
    EXPECT_EQ(std::string(r.bytes->begin(), r.bytes->end()), png(1000, 'a'));

    // Truncated to nothing.
    loader().clearMemory();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "VX";
    EXPECT_EQ(loadAndWait(url).source, ImageLoader::Source::Network);
    EXPECT_EQ(hits, 3);
}

TEST_F(ImageLoaderTest, DiskLimitDropsTheLeastRecentlyUsed) {
    loader().setDiskLimit(2500);  // room for two files of about 1 KB
    for (const char* n : {"a", "b"}) loadAndWait(server.url(std::string("/img/") + n + ".png"));
    auto files = [&] {
        return std::distance(fs::directory_iterator(loader().cacheFolder()), fs::directory_iterator());
    };
    EXPECT_EQ(files(), 2);
    // Touch "a" so that "b" is the oldest.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    loader().clearMemory();
    EXPECT_EQ(loadAndWait(server.url("/img/a.png")).source, ImageLoader::Source::Disk);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    loadAndWait(server.url("/img/c.png"));
    EXPECT_LE(loader().cacheSize(), 2500u);
    EXPECT_EQ(files(), 2);

    loader().clearMemory();
    EXPECT_EQ(loadAndWait(server.url("/img/a.png")).source, ImageLoader::Source::Disk);
    EXPECT_EQ(loadAndWait(server.url("/img/c.png")).source, ImageLoader::Source::Disk);
    EXPECT_EQ(loadAndWait(server.url("/img/b.png")).source, ImageLoader::Source::Network);

    loader().setDiskLimit(1500);  // lowering trims at once
    EXPECT_LE(loader().cacheSize(), 1500u);
}

TEST_F(ImageLoaderTest, MemoryLimitKeepsTheMostRecent) {
    loader().setMemoryLimit(2500);
    for (const char* n : {"a", "b", "c"}) loadAndWait(server.url(std::string("/img/") + n + ".png"));
    EXPECT_LE(loader().memorySize(), 2500u);
    EXPECT_EQ(loader().cachedInMemory(server.url("/img/a.png")), nullptr);
    EXPECT_NE(loader().cachedInMemory(server.url("/img/c.png")), nullptr);
}

TEST_F(ImageLoaderTest, AMemoryHitIsAtHandAndCountsAsUse) {
    loader().setMemoryLimit(3500);  // room for three of the 1000-byte pictures
    for (const char* n : {"a", "b", "c"}) loadAndWait(server.url(std::string("/img/") + n + ".png"));

    // In this turn, without a callback, the disk or the network.
    auto hit = loader().fromMemory(server.url("/img/a.png"));
    ASSERT_TRUE(hit.ok());
    EXPECT_EQ(hit.source, ImageLoader::Source::Memory);
    EXPECT_EQ(std::string(hit.bytes->begin(), hit.bytes->end()), png(1000, 'a'));
    auto miss = loader().fromMemory(server.url("/img/q.png"));
    EXPECT_FALSE(miss.ok());
    EXPECT_EQ(miss.source, ImageLoader::Source::None);
    EXPECT_EQ(loader().loading(), 0u);
    EXPECT_EQ(hits, 3);

    // "a" was just shown, so "b" is the least recently used and goes first.
    loadAndWait(server.url("/img/d.png"));
    EXPECT_EQ(loader().cachedInMemory(server.url("/img/b.png")), nullptr);
    for (const char* n : {"a", "c", "d"})
        EXPECT_NE(loader().cachedInMemory(server.url(std::string("/img/") + n + ".png")), nullptr) << n;
    // A load served from memory is a use too: "c" stays, "a" goes.
    EXPECT_EQ(loadAndWait(server.url("/img/c.png")).source, ImageLoader::Source::Memory);
    loadAndWait(server.url("/img/e.png"));
    EXPECT_EQ(loader().cachedInMemory(server.url("/img/a.png")), nullptr);
    EXPECT_NE(loader().cachedInMemory(server.url("/img/c.png")), nullptr);
    EXPECT_LE(loader().memorySize(), 3500u);
}

TEST_F(ImageLoaderTest, TheMemoryBoundIsASetting) {
    EXPECT_EQ(loader().memoryLimit(), kit::Limits::kDefaultImageMemoryBytes);
    kit::Settings::set("max_image_memory_bytes", "2500");
    EXPECT_EQ(loader().memoryLimit(), 2500u);
    for (const char* n : {"a", "b", "c"}) loadAndWait(server.url(std::string("/img/") + n + ".png"));
    EXPECT_LE(loader().memorySize(), 2500u);
    EXPECT_EQ(loader().cachedInMemory(server.url("/img/a.png")), nullptr);
    EXPECT_NE(loader().cachedInMemory(server.url("/img/c.png")), nullptr);
    for (const char* bad : {"0", "-1", "lots", "", "2500x"}) {
        kit::Settings::set("max_image_memory_bytes", bad);
        EXPECT_EQ(loader().memoryLimit(), kit::Limits::kDefaultImageMemoryBytes) << bad;
    }
    // Set on the loader, the bound is the loader's until a reset.
    loader().setMemoryLimit(1500);
    EXPECT_EQ(loader().memoryLimit(), 1500u);
    loader().reset();
    EXPECT_EQ(loader().memoryLimit(), kit::Limits::kDefaultImageMemoryBytes);
}

TEST_F(ImageLoaderTest, OverlappingLoadsShareOneDownloadAndCancelOnlyDropsTheCallback) {
    const std::string url = server.url("/img/a.png");
    int first = 0, second = 0, third = 0;
    loader().load(url, [&](const ImageLoader::Result& r) { first += r.ok(); });
    auto ticket = loader().load(url, [&](const ImageLoader::Result&) { ++second; });
    loader().load(url, [&](const ImageLoader::Result& r) { third += r.ok(); });
    EXPECT_TRUE(ticket.pending());
    ticket.cancel();
    EXPECT_FALSE(ticket.pending());
    ASSERT_TRUE(pumpUntil([&] { return first && third; }));
    nettest::pumpFor(0.05);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(hits, 1);
    EXPECT_GT(loader().cacheSize(), 0u);
}

// With a decoder installed (the render layer installs the real one), the
// loader decodes on its worker thread, hands the cap over to it, counts the
// pixels in its memory cache and keeps nothing it could not decode.
class DecodingLoaderTest : public ImageLoaderTest {
protected:
    void SetUp() override {
        ImageLoaderTest::SetUp();
        loader().setDecoder([this](const std::string& bytes, std::uint64_t maxPixels, std::string& error)
                                -> std::optional<kit::Bitmap> {
            {
                std::lock_guard<std::mutex> lock(mutex);
                decodedOn.push_back(std::this_thread::get_id());
                caps.push_back(maxPixels);
            }
            if (bytes.size() > 8 && bytes[8] == 'z') {  // stands for a picture over the cap
                error = "the picture is too large";
                return std::nullopt;
            }
            kit::Bitmap b;
            b.width = b.height = 10;
            b.argb.assign(100, 0xff00ff00u);
            return b;
        });
    }
    void TearDown() override {
        loader().setDecoder(nullptr);
        kit::Settings::reload();
        ImageLoaderTest::TearDown();
    }
    std::mutex mutex;
    std::vector<std::thread::id> decodedOn;
    std::vector<std::uint64_t> caps;
};

TEST_F(DecodingLoaderTest, PicturesAreDecodedOffTheMainThreadUnderTheCap) {
    kit::Settings::set("max_picture_pixels", "5000");
    auto first = loadAndWait(server.url("/img/a.png"));
    ASSERT_TRUE(first.ok()) << first.error;
    ASSERT_NE(first.bitmap, nullptr);
    EXPECT_EQ(first.bitmap->width, 10);
    EXPECT_EQ(first.bytes->size(), 1000u);
    {
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_EQ(decodedOn.size(), 1u);
        EXPECT_NE(decodedOn[0], std::this_thread::get_id());
        EXPECT_EQ(caps, std::vector<std::uint64_t>{5000});
    }
    // The memory cache holds the pixels and counts them.
    EXPECT_EQ(loader().memorySize(), 1000u + 400u);
    auto again = loadAndWait(server.url("/img/a.png"));
    EXPECT_EQ(again.source, ImageLoader::Source::Memory);
    EXPECT_EQ(again.bitmap, first.bitmap);
    // From disk it is decoded again, off the main thread.
    loader().clearMemory();
    auto fromDisk = loadAndWait(server.url("/img/a.png"));
    EXPECT_EQ(fromDisk.source, ImageLoader::Source::Disk);
    ASSERT_NE(fromDisk.bitmap, nullptr);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(decodedOn.size(), 2u);
    EXPECT_EQ(hits, 1);
}

// Once every load of a URL is cancelled, its download stops: nothing is
// decoded, kept or called back, and a later load asks the network again.
// While one load still waits, the download goes on for it.
TEST_F(DecodingLoaderTest, ADownloadNobodyWaitsForStops) {
    const std::string url = server.url("/img/a.png");
    auto first = loader().load(url, nullptr);
    auto second = loader().load(url, nullptr);
    first.cancel();
    EXPECT_EQ(loader().loading(), 1u) << "the second still waits";
    second.cancel();
    EXPECT_EQ(loader().loading(), 0u);
    EXPECT_EQ(kit::HttpClient::shared().inFlight(), 0u);
    nettest::pumpFor(0.1);
    EXPECT_EQ(loader().cacheSize(), 0u);
    EXPECT_FALSE(loader().fromMemory(url).ok());
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_TRUE(decodedOn.empty());
    }
    const int before = hits;
    auto later = loadAndWait(url);
    EXPECT_EQ(later.source, ImageLoader::Source::Network);
    ASSERT_NE(later.bitmap, nullptr);
    EXPECT_EQ(hits, before + 1);

    // One of two loads cancelled: the other gets the picture, decoded.
    const std::string other = server.url("/img/b.png");
    auto dropped = loader().load(other, nullptr);
    std::optional<ImageLoader::Result> kept;
    loader().load(other, [&](const ImageLoader::Result& r) { kept = r; });
    dropped.cancel();
    ASSERT_TRUE(pumpUntil([&] { return kept.has_value(); }));
    EXPECT_TRUE(kept->ok());
    EXPECT_NE(kept->bitmap, nullptr);
    EXPECT_TRUE(loader().fromMemory(other).ok());
}

TEST_F(DecodingLoaderTest, MemoryLimitCountsDecodedPixels) {
    // Two encoded files would fit in 3000 bytes; with their pixels only two.
    loader().setMemoryLimit(3000);
    for (const char* n : {"a", "b", "c"}) ASSERT_TRUE(loadAndWait(server.url(std::string("/img/") + n + ".png")).ok());
    EXPECT_EQ(loader().memorySize(), 2800u);
    EXPECT_EQ(loader().cachedInMemory(server.url("/img/a.png")), nullptr);
    // An entry larger than the whole limit is delivered, not kept.
    loader().clearMemory();
    loader().setMemoryLimit(1200);
    EXPECT_TRUE(loadAndWait(server.url("/img/a.png")).ok());
    EXPECT_EQ(loader().memorySize(), 0u);
}

TEST_F(DecodingLoaderTest, APictureThatCannotBeDecodedIsAFailureAndNotKept) {
    const std::string url = server.url("/img/z.png");
    auto r = loadAndWait(url);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.bitmap, nullptr);
    EXPECT_NE(r.error.find("too large"), std::string::npos) << r.error;
    EXPECT_EQ(loader().memorySize(), 0u);
    EXPECT_FALSE(loader().fromMemory(url).ok()) << "nothing to show at once";
    EXPECT_EQ(loader().cacheSize(), 0u);

    // A stored file that no longer decodes is dropped from the disk too.
    ASSERT_TRUE(loadAndWait(server.url("/img/a.png")).ok());
    loader().clearMemory();
    fs::path file = fs::directory_iterator(loader().cacheFolder())->path();
    std::string stored;
    {
        std::ifstream in(file, std::ios::binary);
        stored.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::replace(stored.end() - 1000, stored.end(), 'a', 'z');
    std::ofstream(file, std::ios::binary | std::ios::trunc) << stored;
    auto damaged = loadAndWait(server.url("/img/a.png"));
    EXPECT_EQ(damaged.source, ImageLoader::Source::Disk);
    EXPECT_FALSE(damaged.ok());
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(ImageLoaderTest, CallbackRunsOnTheRunLoopEvenForAMemoryHit) {
    const std::string url = server.url("/img/a.png");
    loadAndWait(url);
    bool called = false;
    loader().load(url, [&](const ImageLoader::Result&) { called = true; });
    EXPECT_FALSE(called);
    kit::RunLoop::main().drain();
    EXPECT_TRUE(called);
}

}  // namespace
