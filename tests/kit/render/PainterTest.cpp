#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "kit/render/ImageCodec.h"
#include "kit/render/Painter.h"
#include "kit/render/Renderer.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/ScrollView.h"

using namespace kit;

namespace {

class PainterTest : public ::testing::Test {
protected:
    void SetUp() override {
        installRenderer();
        dir_ = std::filesystem::temp_directory_path() /
               ("vexo-render-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    static ViewPtr box(const Rect& frame, const Color& color) {
        auto v = make<View>(frame);
        v->backgroundColor = color;
        return v;
    }
    static std::string hex(const Surface& s, double x, double y) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%06x", s.pixelAtPoint(x, y) & 0xffffff);
        return buf;
    }
    static bool dark(std::uint32_t p) {
        return ((p >> 16) & 0xff) < 0x80 && ((p >> 8) & 0xff) < 0x80 && (p & 0xff) < 0x80;
    }

    std::filesystem::path dir_;
};

TEST_F(PainterTest, WhiteCardWithChineseLabelRendersToPng) {
    auto root = box(Rect(0, 0, 200, 120), Color::fromHex(0xeeeeee));
    auto card = box(Rect(20, 20, 160, 80), Color::white());
    card->cornerRadius = 10;
    auto label = make<Label>(Rect(10, 10, 140, 30));
    label->setText("充值中心");
    label->font = Font::system(17);
    label->textColor = Color::fromHex(0x333333);
    card->addSubview(label);
    root->addSubview(card);

    const std::string path = (dir_ / "card.png").string();
    ASSERT_TRUE(renderToPNG(*root, path));
    Surface png = ImageCodec::decodeFile(path);
    ASSERT_TRUE(png.valid());
    png.setScale(2);
    EXPECT_EQ(png.width(), 400);
    EXPECT_EQ(png.height(), 240);

    EXPECT_EQ(hex(png, 5, 5), "eeeeee");       // outside the card
    EXPECT_EQ(hex(png, 100, 90), "ffffff");    // inside, below the text
    EXPECT_EQ(hex(png, 178, 50), "ffffff");    // inside, right edge
    EXPECT_EQ(hex(png, 20.5, 20.5), "eeeeee"); // cut off by the corner radius
    EXPECT_EQ(hex(png, 179.5, 99.5), "eeeeee");
    EXPECT_EQ(hex(png, 30, 22), "ffffff");     // past the corner's curve

    // Dark glyphs inside the label, spanning the width it measures and
    // centred vertically in it.
    const double measured = label->sizeThatFits({0, 0}).width;
    int count = 0;
    double minX = 1e9, maxX = -1, minY = 1e9, maxY = -1;
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x)
            if (dark(png.pixel(x, y))) {
                ++count;
                minX = std::min(minX, x / 2.0);
                maxX = std::max(maxX, (x + 1) / 2.0);
                minY = std::min(minY, y / 2.0);
                maxY = std::max(maxY, (y + 1) / 2.0);
            }
    EXPECT_GT(count, 200);
    EXPECT_GE(minX, 30.0);
    EXPECT_LE(maxX, 30 + measured + 0.5);
    EXPECT_GT(maxX, 30 + measured - 3);
    EXPECT_NEAR((minY + maxY) / 2, 45.0, 3.0);
}

TEST_F(PainterTest, TreeRulesClipAlphaHiddenScrollBorderAndShadow) {
    auto root = box(Rect(0, 0, 300, 200), Color::white());

    // Clipping: the child spills out only where the parent does not clip.
    auto clipping = box(Rect(10, 10, 40, 40), Color::fromHex(0x0000ff));
    clipping->masksToBounds = true;
    clipping->cornerRadius = 20;  // a circle
    clipping->addSubview(box(Rect(20, 20, 60, 60), Color::fromHex(0xff0000)));
    auto spilling = box(Rect(110, 10, 40, 40), Color::fromHex(0x0000ff));
    spilling->addSubview(box(Rect(20, 20, 60, 60), Color::fromHex(0xff0000)));

    // Alpha applies to a view and its subviews as one: the overlap of a
    // half-transparent parent and its same-coloured child is not darker.
    auto faded = box(Rect(10, 110, 40, 40), Color::black());
    faded->alpha = 0.5;
    faded->addSubview(box(Rect(10, 10, 20, 20), Color::black()));

    auto hidden = box(Rect(60, 110, 40, 40), Color::black());
    hidden->hidden = true;

    // A scroll view shows its content moved up by the content offset.
    auto scroll = make<ScrollView>(Rect(200, 100, 90, 90));
    scroll->setContentSize({90, 400});
    scroll->addSubview(box(Rect(0, 100, 90, 20), Color::fromHex(0x00ff00)));
    scroll->setContentOffset({0, 80});

    // The border is drawn over the subviews.
    auto bordered = box(Rect(200, 10, 60, 60), Color::white());
    bordered->borderWidth = 4;
    bordered->borderColor = Color::fromHex(0xff00ff);
    bordered->addSubview(box(Rect(0, 0, 60, 60), Color::fromHex(0x00ffff)));

    // A shadow falls below a card with a background.
    auto card = box(Rect(110, 120, 60, 40), Color::white());
    card->shadowOpacity = 0.5;
    card->shadowOffset = {0, 6};
    card->shadowRadius = 2;

    // Without a background the shadow is that of what the layer draws.
    auto clear = make<View>(Rect(265, 10, 30, 30));
    clear->addSubview(box(Rect(0, 0, 10, 10), Color::red()));
    clear->shadowOpacity = 1;
    clear->shadowOffset = {0, 12};
    clear->shadowRadius = 0;

    for (auto& v : {clipping, spilling, faded, hidden, ViewPtr(scroll), bordered, card, clear}) root->addSubview(v);
    const Surface s = renderToSurface(*root);
    ASSERT_EQ(s.width(), 600);

    EXPECT_EQ(hex(s, 20, 20), "0000ff");   // clipping parent
    EXPECT_EQ(hex(s, 40, 40), "ff0000");   // child inside the circle
    EXPECT_EQ(hex(s, 49, 49), "ffffff");   // child outside the circle: cut
    EXPECT_EQ(hex(s, 60, 60), "ffffff");   // child beyond the parent: cut
    EXPECT_EQ(hex(s, 160, 60), "ff0000");  // not clipped: shows

    const Color inner = s.colorAt(30, 130), outer = s.colorAt(13, 113);
    EXPECT_NEAR(outer.r, 0.5, 0.01);
    EXPECT_NEAR(inner.r, outer.r, 0.01);

    EXPECT_EQ(hex(s, 80, 130), "ffffff");  // hidden

    EXPECT_EQ(hex(s, 245, 130), "00ff00");  // content y 100..120 at y 20..40 in the scroll view
    EXPECT_EQ(hex(s, 245, 100 + 45), "ffffff");

    EXPECT_EQ(hex(s, 201, 40), "ff00ff");  // border on top of the subview
    EXPECT_EQ(hex(s, 230, 40), "00ffff");

    const Color below = s.colorAt(140, 163), beside = s.colorAt(140, 118), far = s.colorAt(140, 185);
    EXPECT_EQ(hex(s, 140, 140), "ffffff");
    EXPECT_LT(below.r, 0.8);  // under the card's bottom edge
    EXPECT_GT(beside.r, below.r);
    EXPECT_EQ(far.r, 1.0);

    EXPECT_EQ(hex(s, 270, 15), "ff0000");
    EXPECT_EQ(hex(s, 270, 27), "000000");  // under the drawn square
    EXPECT_EQ(hex(s, 285, 27), "ffffff");  // under the empty rest of the bounds
}

TEST_F(PainterTest, TransformsRotateAndScaleAboutTheCentreAndACollapsedViewDrawsNothing) {
    auto root = box(Rect(0, 0, 200, 100), Color::white());
    auto bar = box(Rect(20, 45, 60, 10), Color::black());  // centre (50, 50)
    bar->setTransform(AffineTransform::rotation(M_PI / 2));
    auto grown = box(Rect(140, 40, 20, 20), Color::black());  // centre (150, 50)
    grown->setTransform(AffineTransform::scale(2, 2));
    auto collapsed = box(Rect(0, 0, 200, 100), Color::red());
    collapsed->setTransform(AffineTransform::scale(0, 1));
    root->addSubview(bar);
    root->addSubview(grown);
    root->addSubview(collapsed);

    const Surface s = renderToSurface(*root);
    EXPECT_EQ(hex(s, 50, 25), "000000");  // rotated upright
    EXPECT_EQ(hex(s, 30, 50), "ffffff");
    EXPECT_EQ(hex(s, 132, 50), "000000");  // scaled to 40 × 40
    EXPECT_EQ(hex(s, 128, 50), "ffffff");
    EXPECT_EQ(hex(s, 10, 90), "ffffff");   // collapsed view left no trace
}

TEST_F(PainterTest, ImagesArePlacedByContentMode) {
    // A 40 × 20 pixel image at scale 2 (20 × 10 points): left half red,
    // right half blue.
    Bitmap bitmap;
    bitmap.width = 40;
    bitmap.height = 20;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) bitmap.argb.push_back(x < 20 ? 0xffff0000u : 0xff0000ffu);
    // Through the installed decoder: encode to PNG, then decode from bytes.
    Surface source(40, 20);
    std::memcpy(source.data(), bitmap.argb.data(), bitmap.argb.size() * 4);
    source.markDirty();
    const std::vector<std::uint8_t> png = ImageCodec::encodePNG(source);
    ImagePtr image = Image::fromData(std::string(png.begin(), png.end()), 2);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->size(), Size(20, 10));

    struct Case {
        ContentMode mode;
        Point red, blue, empty;  // in the 40 × 40 view
    };
    const Case cases[] = {
        {ContentMode::ScaleToFill, {5, 35}, {35, 5}, {-1, -1}},
        {ContentMode::ScaleAspectFit, {5, 20}, {35, 20}, {20, 5}},   // 40 × 20 band in the middle
        {ContentMode::ScaleAspectFill, {2, 2}, {38, 38}, {-1, -1}},  // 80 × 40, clipped
        {ContentMode::Center, {12, 20}, {28, 20}, {5, 5}},           // 20 × 10 in the middle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        auto root = box(Rect(0, 0, 40, 40), Color::white());
        auto view = make<ImageView>(Rect(0, 0, 40, 40));
        view->setImage(image);
        view->contentMode = c.mode;
        view->masksToBounds = true;
        root->addSubview(view);
        const Surface s = renderToSurface(*root);
        EXPECT_EQ(hex(s, c.red.x, c.red.y), "ff0000");
        EXPECT_EQ(hex(s, c.blue.x, c.blue.y), "0000ff");
        if (c.empty.x >= 0) {
            EXPECT_EQ(hex(s, c.empty.x, c.empty.y), "ffffff");
        }
    }
}

// The views a frame draws, as the painter culls them: in order, none
// hidden, see-through, outside the root, scrolled out of a scroll view or
// outside a view that masks to its bounds (a view that does not mask
// shows what lies past it).
TEST_F(PainterTest, TheViewsAFrameDrawsAreThoseNotCulled) {
    auto root = box(Rect(0, 0, 100, 200), Color::white());
    auto shown = box(Rect(10, 10, 20, 20), Color::black());
    auto hidden = box(Rect(10, 40, 20, 20), Color::black());
    hidden->hidden = true;
    auto underHidden = box(Rect(0, 0, 5, 5), Color::black());
    hidden->addSubview(underHidden);
    auto clear = box(Rect(40, 10, 20, 20), Color::black());
    clear->alpha = 0;
    auto outside = box(Rect(120, 10, 20, 20), Color::black());
    auto scroll = make<ScrollView>(Rect(0, 100, 100, 50));
    scroll->setContentSize(Size(100, 400));
    auto inSight = box(Rect(0, 10, 10, 10), Color::black());
    auto scrolledAway = box(Rect(0, 300, 10, 10), Color::black());
    auto masking = box(Rect(60, 40, 20, 20), Color::black());
    masking->masksToBounds = true;
    auto pastMask = box(Rect(30, 0, 10, 10), Color::black());
    auto open = box(Rect(60, 70, 20, 20), Color::black());
    auto pastOpen = box(Rect(30, 0, 10, 10), Color::black());
    for (const ViewPtr& v : {shown, hidden, clear, outside, ViewPtr(scroll), masking, open}) root->addSubview(v);
    scroll->addSubview(inSight);
    scroll->addSubview(scrolledAway);
    masking->addSubview(pastMask);
    open->addSubview(pastOpen);

    auto drawn = Painter::drawnViews(*root);
    EXPECT_EQ(drawn, (std::vector<View*>{root.get(), shown.get(), scroll.get(), inSight.get(), masking.get(),
                                         open.get(), pastOpen.get()}));
    scroll->setContentOffset(Point(0, 280));
    drawn = Painter::drawnViews(*root);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), scrolledAway.get()), 1);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), inSight.get()), 0);
}

TEST_F(PainterTest, UnwritablePathFailsCleanly) {
    auto root = box(Rect(0, 0, 10, 10), Color::white());
    EXPECT_FALSE(renderToPNG(*root, (dir_ / "missing" / "x.png").string()));
    auto empty = make<View>(Rect(0, 0, 0, 0));
    EXPECT_FALSE(renderToPNG(*empty, (dir_ / "empty.png").string()));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "empty.png"));
}

}  // namespace
