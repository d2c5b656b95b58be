// Pictures from a hostile server: a few bytes whose header claims a picture
// of gigabytes are refused before any pixel is decoded; sane pictures up to
// the cap still decode, also through the image loader, off the main thread.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

#include "TestPictures.h"
#include "kit/foundation/Limits.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Settings.h"
#include "kit/net/ImageLoader.h"
#include "kit/net/Loopback.h"
#include "kit/render/ImageCodec.h"
#include "kit/render/Renderer.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"

using namespace kit;

namespace {

using Clock = std::chrono::steady_clock;

std::string smallPng() {
    Surface s(8, 8);
    const std::vector<std::uint8_t> png = ImageCodec::encodePNG(s);
    return std::string(png.begin(), png.end());
}

class HostilePictures : public ::testing::Test {
protected:
    void SetUp() override {
        installRenderer();
        Settings::reload();
    }
    void TearDown() override { Settings::reload(); }
};

TEST_F(HostilePictures, HeadersClaimingHugePicturesAreRefusedAtOnce) {
    const std::string jpeg = makeJpeg(16, 16, false);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        // The shapes of the two JPEGs seen in the wild: 2.2 GB and 1.8 GB of pixels.
        {"JPEG 30211x18436", withJpegSize(jpeg, 30211, 18436)},
        {"JPEG 21251x21335", withJpegSize(jpeg, 21251, 21335)},
        {"JPEG just over the cap", withJpegSize(jpeg, 4097, 4096)},
        {"JPEG wider than a surface can be", withJpegSize(jpeg, 40000, 1)},
        {"PNG 30000x30000", withPngSize(smallPng(), 30000, 30000)},
        {"PNG with a width over 2^31", withPngSize(smallPng(), 0x80000001u, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto start = Clock::now();
        std::string error;
        EXPECT_FALSE(ImageCodec::decode(c.bytes, 0, &error).valid());
        EXPECT_NE(error.find("more than a picture may be (16777216 pixels"), std::string::npos) << error;
        // As an image it is no image at all, rather than one that never draws.
        EXPECT_EQ(Image::fromData(c.bytes), nullptr);
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(200));
    }
}

TEST_F(HostilePictures, ALargeButSanePictureStillDecodes) {
    // Exactly at the default cap: 4096 × 4096.
    const std::string big = makeJpeg(4096, 4096, true);
    const Surface s = ImageCodec::decode(big);
    ASSERT_TRUE(s.valid());
    EXPECT_EQ(s.width(), 4096);
    EXPECT_EQ(s.height(), 4096);
    // The last rows sit past 2^31 bytes / stride in int arithmetic only on
    // larger pictures; their pixels must be right here too.
    EXPECT_LT((s.pixel(0, 4095) >> 8) & 0xff, 10u);
    EXPECT_GT((s.pixel(4095, 4095) >> 8) & 0xff, 245u);

    // The cap is a setting.
    Settings::set("max_picture_pixels", "100");
    EXPECT_TRUE(ImageCodec::decode(makeJpeg(10, 10, false)).valid());
    EXPECT_FALSE(ImageCodec::decode(makeJpeg(11, 10, false)).valid());
    EXPECT_FALSE(ImageCodec::decode(makeJpeg(10, 10, false), 99).valid());  // or handed over
}

// A picture's file on the disk (the photo album, a chosen avatar) is read
// only when it is a plain file of sane size: a pipe is never waited on, and
// a file larger than the picture memory is no picture.
TEST_F(HostilePictures, PictureFilesThatAreNoPicturesAreRefusedAtOnce) {
    const std::filesystem::path dir = Paths::makeTempHome("vexo-picture-files");
    const std::string png = smallPng();
    std::FILE* f = std::fopen((dir / "IMG_0001.png").c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(png.data(), 1, png.size(), f);
    std::fclose(f);
    ASSERT_EQ(::mkfifo((dir / "IMG_0002.png").c_str(), 0600), 0);
    f = std::fopen((dir / "IMG_0003.png").c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(png.data(), 1, png.size(), f);
    std::fclose(f);
    std::filesystem::resize_file(dir / "IMG_0003.png", Limits::kDefaultImageMemoryBytes + 1);
    EXPECT_TRUE(Image::fromFile((dir / "IMG_0001.png").string()));
    EXPECT_FALSE(Image::fromFile((dir / "IMG_0002.png").string()));  // returns: no writer is waited for
    EXPECT_FALSE(Image::fromFile((dir / "IMG_0003.png").string()));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// The image loader with the render layer's decoder, as the app runs it.
class LoadedPictures : public HostilePictures {
protected:
    void SetUp() override {
        HostilePictures::SetUp();
        home_ = Paths::makeTempHome("vexo-pictures");
        RunLoop::main().reset();
        ImageLoader::shared().reset();
        server_.server.Get("/huge.jpg", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(withJpegSize(makeJpeg(16, 16, false), 21251, 21335), "image/jpeg");
        });
        server_.server.Get("/icon.jpg", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(makeJpeg(64, 32, false), "image/jpeg");
        });
        server_.start();
    }
    void TearDown() override {
        ImageLoader::shared().reset();
        RunLoop::main().reset();
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
        HostilePictures::TearDown();
    }
    std::string home_;
    nettest::HttpServer server_;
};

TEST_F(LoadedPictures, TheLoaderRefusesHugePicturesAndDecodesTheRestOffTheMainThread) {
    ASSERT_TRUE(ImageLoader::shared().hasDecoder());
    auto view = std::make_shared<ImageView>(Rect(0, 0, 32, 16));
    auto placeholder = Image::filled(Color(1, 0, 0, 1));

    std::optional<bool> hugeLoaded;
    view->setImageURL(server_.url("/huge.jpg"), placeholder, [&](ImagePtr, bool ok) { hugeLoaded = ok; });
    ASSERT_TRUE(nettest::pumpUntil([&] { return hugeLoaded.has_value(); }));
    EXPECT_FALSE(*hugeLoaded);
    EXPECT_EQ(view->image(), placeholder);  // the placeholder stays
    EXPECT_EQ(ImageLoader::shared().memorySize(), 0u);
    EXPECT_EQ(ImageLoader::shared().cacheSize(), 0u);

    ImagePtr shown;
    view->setImageURL(server_.url("/icon.jpg"), placeholder, [&](ImagePtr img, bool) { shown = img; });
    ASSERT_TRUE(nettest::pumpUntil([&] { return shown != nullptr; }));
    EXPECT_EQ(view->image(), shown);
    // The view got pixels already decoded: nothing is left to decode on the
    // main thread when it draws.
    EXPECT_EQ(shown->source(), Image::Source::Pixels);
    ASSERT_NE(shown->bitmap(), nullptr);
    EXPECT_EQ(shown->pixelWidth(), 64);
    EXPECT_EQ(ImageLoader::shared().memorySize(), shown->bitmap()->byteCount() +
                                                      ImageLoader::shared().cachedInMemory(server_.url("/icon.jpg"))->size());
}

}  // namespace
