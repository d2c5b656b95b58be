#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "ViewTestSupport.h"
#include "kit/foundation/Paths.h"
#include "kit/net/ImageLoader.h"
#include "kit/ui/ImageView.h"

using namespace kit;

namespace {

std::string pngOf(std::uint32_t w, std::uint32_t h) {
    std::string b("\x89PNG\r\n\x1a\n", 8);
    b += std::string("\0\0\0\x0dIHDR", 8);
    for (std::uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8) b += static_cast<char>((v >> s) & 0xff);
    b += std::string("\x08\x06\0\0\0", 5);
    b.resize(200, '\0');
    return b;
}

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool pumpUntil(const std::function<bool()>& done, double limit = 5) {
    const double end = now() + limit;
    while (!done()) {
        if (now() > end) return false;
        RunLoop::main().runOnce(0.01);
    }
    return true;
}

// Images on 127.0.0.1: /w<N>.png is an N × 10 PNG; /slow.png answers after
// 300 ms; /page.html is no image.
class ImageViewURLTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        home_ = Paths::makeTempHome("vexo-ui-url");
        ImageLoader::shared().reset();
        server_.Get(R"(/w(\d+)\.png)", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(pngOf(static_cast<std::uint32_t>(std::stoi(req.matches[1].str())), 10), "image/png");
        });
        server_.Get("/slow.png", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            res.set_content(pngOf(7, 7), "image/png");
        });
        server_.Get("/page.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html>no image</html>", "text/html");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        const double end = now() + 5;
        while (!server_.is_running() && now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        placeholder_ = Image::filled(Color::gray(), {60, 60});
    }
    void TearDown() override {
        server_.stop();
        if (thread_.joinable()) thread_.join();
        ImageLoader::shared().reset();
        ViewTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::string home_;
    ImagePtr placeholder_;
};

}  // namespace

TEST_F(ImageViewURLTest, PlaceholderFirstThenTheLoadedImage) {
    auto iv = make<ImageView>(Rect(10, 10, 60, 60));
    bool ok = false;
    int calls = 0;
    iv->setImageURL(url("/w30.png"), placeholder_, [&](ImagePtr img, bool loaded) {
        ++calls;
        ok = loaded && img && img->size() == Size(30, 10);
    });
    EXPECT_EQ(iv->image(), placeholder_);
    ASSERT_TRUE(pumpUntil([&] { return calls > 0; }));
    EXPECT_TRUE(ok);
    ASSERT_NE(iv->image(), placeholder_);
    EXPECT_EQ(iv->image()->size(), Size(30, 10));
    EXPECT_EQ(iv->imageURL(), url("/w30.png"));
}

TEST_F(ImageViewURLTest, ALaterRequestOrImageWinsOverAnEarlierLoad) {
    auto iv = make<ImageView>(Rect(0, 0, 60, 60));
    int done = 0;
    iv->setImageURL(url("/slow.png"), placeholder_, [&](ImagePtr, bool) { ++done; });
    iv->setImageURL(url("/w40.png"), placeholder_, [&](ImagePtr, bool) { ++done; });
    ASSERT_TRUE(pumpUntil([&] { return done >= 1; }));
    EXPECT_EQ(iv->image()->size(), Size(40, 10));
    // The slow answer arrives later and must not replace it.
    auto slow = make<ImageView>(Rect(0, 0, 60, 60));
    bool slowDone = false;
    slow->setImageURL(url("/slow.png"), placeholder_, [&](ImagePtr, bool) { slowDone = true; });
    ASSERT_TRUE(pumpUntil([&] { return slowDone; }));
    EXPECT_EQ(iv->image()->size(), Size(40, 10));

    // Setting an image by code drops the pending load.
    auto iv2 = make<ImageView>(Rect(0, 0, 60, 60));
    iv2->setImageURL(url("/slow.png"), placeholder_);
    auto fixed = Image::filled(Color::red(), {5, 5});
    iv2->setImage(fixed);
    auto iv3 = make<ImageView>(Rect(0, 0, 60, 60));
    bool thirdDone = false;
    iv3->setImageURL(url("/slow.png"), nullptr, [&](ImagePtr, bool) { thirdDone = true; });
    ASSERT_TRUE(pumpUntil([&] { return thirdDone; }));
    EXPECT_EQ(iv2->image(), fixed);
}

TEST_F(ImageViewURLTest, FailuresKeepThePlaceholderAndAGoneViewIsLeftAlone) {
    auto iv = make<ImageView>(Rect(0, 0, 60, 60));
    std::optional<bool> result;
    iv->setImageURL(url("/page.html"), placeholder_, [&](ImagePtr img, bool ok) { result = ok && img; });
    ASSERT_TRUE(pumpUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    EXPECT_EQ(iv->image(), placeholder_);

    result.reset();
    iv->setImageURL("", placeholder_, [&](ImagePtr, bool ok) { result = ok; });
    ASSERT_TRUE(result.has_value());  // at once: nothing to load
    EXPECT_FALSE(*result);
    EXPECT_EQ(iv->image(), placeholder_);

    bool called = false;
    {
        auto gone = make<ImageView>(Rect(0, 0, 60, 60));
        gone->setImageURL(url("/w20.png"), placeholder_, [&](ImagePtr, bool) { called = true; });
    }
    auto witness = make<ImageView>(Rect(0, 0, 60, 60));
    bool witnessDone = false;
    witness->setImageURL(url("/w21.png"), nullptr, [&](ImagePtr, bool) { witnessDone = true; });
    ASSERT_TRUE(pumpUntil([&] { return witnessDone; }));
    EXPECT_FALSE(called);
}

// A load put off keeps the placeholder and calls nobody back; resumed, the
// picture comes as setImageURL would bring it, to the same completion. A
// view that waits for nothing puts nothing off; a new address or image
// ends what was put off.
TEST_F(ImageViewURLTest, ALoadPutOffKeepsThePlaceholderUntilItIsResumed) {
    auto iv = make<ImageView>(Rect(0, 0, 60, 60));
    int calls = 0;
    ImagePtr delivered;
    iv->setImageURL(url("/slow.png"), placeholder_, [&](ImagePtr img, bool) {
        ++calls;
        delivered = img;
    });
    EXPECT_TRUE(iv->loadingImage());
    iv->deferImageLoad();
    EXPECT_FALSE(iv->loadingImage());
    EXPECT_TRUE(iv->imageLoadDeferred());
    ASSERT_TRUE(pumpUntil([] { return ImageLoader::shared().loading() == 0; }));
    RunLoop::main().runOnce(0.05);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(iv->image(), placeholder_);

    iv->resumeImageLoad();
    EXPECT_FALSE(iv->imageLoadDeferred());
    ASSERT_TRUE(pumpUntil([&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
    ASSERT_NE(delivered, nullptr);
    EXPECT_EQ(iv->image(), delivered);
    EXPECT_EQ(iv->image()->size(), Size(7, 7));
    iv->resumeImageLoad();  // nothing put off: nothing asked again
    EXPECT_FALSE(iv->loadingImage());

    iv->deferImageLoad();  // nothing under way
    EXPECT_FALSE(iv->imageLoadDeferred());
    iv->setImageURL(url("/w50.png"), placeholder_);
    iv->deferImageLoad();
    iv->setImage(placeholder_);
    EXPECT_FALSE(iv->imageLoadDeferred());
    iv->resumeImageLoad();
    EXPECT_FALSE(iv->loadingImage());
    EXPECT_EQ(iv->imageURL(), "");
}
