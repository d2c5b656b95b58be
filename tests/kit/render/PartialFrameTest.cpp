// A frame costs what changed: the window draws again only the pixels that
// the changed drawing calls and the pages touch, over the last frame's. Such
// a frame must equal a whole repaint, pixel for pixel, whatever moved: a
// carousel turning, a page drawing under a toast and a popup, a fade, a
// spinner turning, a shadow cast from content next to what moved.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "kit/foundation/RunLoop.h"
#include "kit/render/FrameCompare.h"
#include "kit/render/FrameSignature.h"
#include "kit/render/Painter.h"
#include "kit/render/Renderer.h"
#include "kit/render/SdlWindow.h"
#include "kit/ui/BannerView.h"
#include "kit/ui/BannerViewDataSource.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/QuietPage.h"
#include "kit/ui/ShapeView.h"
#include "kit/ui/WebView.h"
#include "kit/ui/Window.h"

using namespace kit;
using kittest::compare;
using kittest::Difference;
using kittest::scaledWhole;

namespace {

// A page whose ball moves along a line through the page, and says where
// it drew anew when a window looks (as the engine's pages do).
struct BallPage : kittest::QuietPage {
    int step = 0;
    std::optional<Rect> drawn;
    Rect ball() const { return Rect(10 + (step * 9) % 320, 120 + (step * 5) % 120, 36, 36); }
    void move() {
        const Rect before = ball();
        ++step;
        const Rect both = before.united(ball());
        drawn = drawn ? drawn->united(both) : both;
        RunLoop::main().markScreenChanged();  // as the engine's source does
    }
    bool paint(Canvas& canvas, const Rect& rect) override {
        if (FrameSignature::signPage(canvas, this, rect, drawn)) return true;
        canvas.fillRect(rect, Color::fromHex(0x1e3a8a));
        canvas.fillRoundedRect(ball().offset(rect.x(), rect.y()), 18, Color::fromHex(0xfbbf24));
        return true;
    }
};

class Caption : public View {
public:
    using View::View;
    void setText(const std::string& text) {
        text_ = text;
        setNeedsDisplay();
    }
    void draw(Canvas& canvas, const Rect&) override {
        TextStyle style;
        style.font = Font::bold(24);
        style.color = Color::white();
        canvas.drawText(AttributedString(text_), style, Rect(0, 0, bounds().width(), 4));
    }

private:
    std::string text_ = "得分 0";
};

class Colours : public BannerViewDataSource {
public:
    std::size_t numberOfItemsInBanner(BannerView&) override { return 3; }
    ViewPtr bannerViewForItemAtIndex(BannerView&, std::size_t index) override {
        static const std::uint32_t colours[] = {0xff5151, 0x77a7ff, 0xffb23c};
        auto item = make<View>(Rect(0, 0, 375, 120));
        item->backgroundColor = Color::fromHex(colours[index % 3]);
        auto title = make<Label>(Rect(20, 40, 300, 40));
        title->setText("首充低至" + std::to_string(3 + index) + "折");
        title->font = Font::bold(26);
        title->textColor = Color::white();
        item->addSubview(title);
        return item;
    }
};

class PartialFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        installRenderer();
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        clock_ = std::make_shared<ManualClock>();
        RunLoop::main().reset();
        RunLoop::main().setClock(clock_);
        WebView::setPageFactory([this](WebPageClient&) {
            auto p = std::make_unique<BallPage>();
            page = p.get();
            return p;
        });
        buildScreen();
        WebView::setPageFactory(nullptr);
    }
    void TearDown() override { RunLoop::main().reset(); }

    // A player's screen: a bar with a title, a carousel, a page with a
    // floating button that casts a shadow from its content, a spinner.
    void buildScreen() {
        root = make<Window>(Rect(0, 0, 375, 667));
        root->backgroundColor = Color::white();
        auto bar = make<View>(Rect(0, 0, 375, 64));
        bar->backgroundColor = Color::fromHex(0xf8f8f8);
        title = make<Label>(Rect(80, 30, 215, 24));
        title->setText("点点乐");
        title->textAlignment = TextAlignment::Center;
        bar->addSubview(title);
        root->addSubview(bar);

        banner = make<BannerView>(Rect(0, 64, 375, 120));
        banner->setDataSource(colours);
        banner->reloadData();
        banner->setInterval(1.0);
        banner->setAutoScroll(true);
        root->addSubview(banner);

        web = make<WebView>(Rect(0, 184, 375, 483));
        root->addSubview(web);
        web->loadRequest("http://127.0.0.1:9/game");

        // No background: its shadow is cast by what it draws (a blur).
        floating = make<View>(Rect(250, 330, 100, 44));
        floating->shadowOpacity = 0.6;
        floating->shadowRadius = 6;
        floating->shadowOffset = Size(0, 4);
        chip = make<Label>(Rect(0, 0, 100, 44));
        chip->setText("刷新");
        chip->textAlignment = TextAlignment::Center;
        chip->backgroundColor = Color::fromHex(0xffffff);
        chip->cornerRadius = 22;
        chip->masksToBounds = true;
        floating->addSubview(chip);
        root->addSubview(floating);

        // Draws its text into a rect shorter than the text: nothing clips
        // text to a rect's height.
        score = make<Caption>(Rect(20, 200, 150, 4));
        root->addSubview(score);

        spinner = make<View>(Rect(20, 600, 40, 40));
        spinner->backgroundColor = Color::fromHex(0x22c55e);
        spinner->cornerRadius = 6;
        spinner->shadowOpacity = 0.5;  // the shape's shadow turns with it
        spinner->shadowRadius = 5;
        root->addSubview(spinner);

        // Filled, its picture spills past its frame on both sides.
        badge = make<ImageView>(Rect(200, 600, 40, 40));
        badge->contentMode = ContentMode::ScaleAspectFill;
        badge->setImage(Image::filled(Color::fromHex(0xef4444), Size(80, 40)));
        root->addSubview(badge);

        // A sharp mitred corner reaches far past its path.
        arrow = make<ShapeView>(Rect(300, 600, 40, 40));
        arrow->fillColor = std::nullopt;
        arrow->strokeColor = Color::fromHex(0x0ea5e9);
        arrow->lineWidth = 6;
        root->addSubview(arrow);
        root->makeKeyAndVisible();
    }

    // What happens at frame `i` of the run.
    void play(int i) {
        page->move();
        spinner->setTransform(AffineTransform::rotation(i * 0.2));
        if (i == 20) {
            toast = make<Label>(Rect(100, 420, 175, 40));
            toast->setText("已复制");
            toast->textAlignment = TextAlignment::Center;
            toast->textColor = Color::white();
            toast->backgroundColor = Color(0, 0, 0, 0.7);
            toast->cornerRadius = 8;
            root->addSubview(toast);
        }
        if (toast && i > 20 && i <= 30) toast->alpha = 1.0 - (i - 20) * 0.08;  // fading out
        if (i == 31) {
            toast->removeFromSuperview();
            toast = nullptr;
        }
        if (i == 40) {
            mask = make<View>(Rect(0, 0, 375, 667));
            mask->backgroundColor = Color(0, 0, 0, 0.4);
            auto card = make<View>(Rect(40, 250, 295, 160));
            card->backgroundColor = Color::white();
            card->cornerRadius = 10;
            card->shadowOpacity = 0.3;
            card->shadowRadius = 8;
            auto text = make<Label>(Rect(20, 20, 255, 60));
            text->numberOfLines = 0;
            text->setText("请安装微信安全支付控件并信任");
            card->addSubview(text);
            mask->addSubview(card);
            root->addSubview(mask);
        }
        if (i == 55) {
            mask->removeFromSuperview();
            mask = nullptr;
        }
        if (i == 60) title->setText("点点乐 得分 1");
        if (i == 65) chip->setText("刷新中");  // under a shadow cast from it
        arrow->path = Path().moveTo(Point(0, 10)).lineTo(Point(24, 14 + i % 4)).lineTo(Point(0, 18));
        if (i % 10 == 7)
            badge->setImage(Image::filled(Color::fromHex(i % 20 == 7 ? 0x8b5cf6 : 0xef4444), Size(80, 40)));
        if (i % 10 == 5) score->setText("得分 " + std::to_string(i));  // a view's own drawing changed
        RunLoop::main().advance(1.0 / 30);  // the carousel's turn and animation
    }

    std::shared_ptr<ManualClock> clock_;
    std::shared_ptr<Colours> colours = std::make_shared<Colours>();
    std::shared_ptr<Window> root;
    std::shared_ptr<Label> title, toast, chip;
    std::shared_ptr<Caption> score;
    std::shared_ptr<BannerView> banner;
    std::shared_ptr<WebView> web;
    std::shared_ptr<View> floating, spinner, mask;
    std::shared_ptr<ImageView> badge;
    std::shared_ptr<ShapeView> arrow;
    BallPage* page = nullptr;
};

// The window's frames, at full size (drawn into the window's own pixels)
// and scaled (what a frame drew scaled into them): after every frame the
// frame equals a whole repaint of the tree, the window's pixels a whole
// scaling of it, and a frame in which only the page's ball moved drew
// little more than the ball's way.
TEST_F(PartialFrameTest, EveryFrameEqualsAWholeRepaint) {
    ASSERT_NE(page, nullptr);
    for (const double scale : {1.0, 0.7, 0.3}) {
        SCOPED_TRACE(scale == 1.0 ? "full size" : "scaled");
        SdlWindow window(*root, scale);
        if (!window.isOpen()) GTEST_SKIP() << "no SDL video: " << window.error();
        EXPECT_EQ(window.drawsIntoWindow(), scale == 1.0);
        window.step(0);
        long smallFrames = 0;
        for (int i = 0; i < 70; ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            const Point carouselWas = banner->scrollView()->contentOffset();
            play(i);
            const bool carouselMoved = banner->scrollView()->contentOffset() != carouselWas;
            const auto before = window.framesPresented();
            window.step(0);
            ASSERT_EQ(window.framesPresented(), before + 1) << "every frame moves something";
            const Surface whole = Painter::render(*root, 2.0);
            const Difference d = compare(window.frame(), whole);
            ASSERT_EQ(d.count, 0) << "first at (" << d.x << ", " << d.y << "): " << std::hex << d.was << " for "
                                  << d.is;
            if (scale != 1.0) {
                const Surface& shown = window.windowPixels();
                ASSERT_TRUE(shown.valid());
                const Difference s = compare(
                    shown, scaledWhole(whole, shown.width(), shown.height(), window.framePixelsPerWindowPixel()));
                ASSERT_EQ(s.count, 0) << "scaled: first at (" << s.x << ", " << s.y << ") " << std::hex << s.was << " for " << s.is;
            }
            const long long area = window.lastDrawn().area();
            // Only the popup's mask, coming and going, covers the window.
            if (i != 40 && i != 55) {
                EXPECT_LT(area, 750LL * 1334 / 2);
            }
            if (!carouselMoved && area < 750LL * 1334 / 10) ++smallFrames;
        }
        // Most frames move only the ball and the spinner: they cost a small
        // part of the window. (The carousel's two turns take nine frames
        // each and cost its own area; of the fifty frames left, the toast's
        // fade and the texts' changes cost a little more.)
        EXPECT_GT(smallFrames, 20);
    }
}

// The region of a frame: the boxes of the calls that came or went, what the
// page drew, and a whole shadow cast from content where that touches it.
TEST_F(PartialFrameTest, TheRegionIsWhatMovedAndWhatThePageDrew) {
    ASSERT_NE(page, nullptr);
    banner->setAutoScroll(false);
    FrameSignature first = FrameSignature::of(*root, 2.0, true);
    FrameSignature same = FrameSignature::of(*root, 2.0, true);
    EXPECT_TRUE(FrameSignature::changes(first, same).empty());
    EXPECT_EQ(first.value(), same.value());

    // The page drew its ball's way: that, in pixels, and nothing else.
    const Rect way = page->ball().united(Rect(page->ball()).offset(9, 5));
    page->move();
    FrameSignature moved = FrameSignature::of(*root, 2.0, true);
    EXPECT_EQ(first.value(), moved.value()) << "the calls are the same; only the page's pixels changed";
    const PixelRegion drawn = FrameSignature::changes(same, moved);
    const PixelBox expected{static_cast<int>(way.x() * 2) - 1, static_cast<int>((184 + way.y()) * 2) - 1,
                            static_cast<int>(way.maxX() * 2) + 1, static_cast<int>((184 + way.maxY()) * 2) + 1};
    EXPECT_EQ(drawn.bounds(), expected);

    // The title's new text: the old and the new text's boxes.
    title->setText("点点乐 得分 1");
    FrameSignature retitled = FrameSignature::of(*root, 2.0, true);
    const PixelBox titled = FrameSignature::changes(moved, retitled).bounds();
    EXPECT_TRUE(PixelBox({0, 0, 750, 128}).contains(titled)) << titled.x0 << "," << titled.y0;
    EXPECT_FALSE(titled.empty());

    // Where the region touches the floating button's shadow (cast from its
    // content), all of that shadow is drawn again.
    while (!page->ball().offset(0, 184).intersects(Rect(240, 320, 120, 64))) page->move();
    page->move();
    FrameSignature near = FrameSignature::of(*root, 2.0, true);
    const PixelBox shadowed = FrameSignature::changes(retitled, near).bounds();
    EXPECT_TRUE(shadowed.contains(PixelBox{500, 660, 700, 748}))
        << shadowed.x0 << "," << shadowed.y0 << " " << shadowed.x1 << "," << shadowed.y1;
}

}  // namespace
