#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ViewTestSupport.h"
#include "kit/foundation/Paths.h"
#include "kit/ui/ApproximateTextEngine.h"
#include "kit/ui/AttributedString.h"
#include "kit/ui/Canvas.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"

using namespace kit;

// ---- attributed text ---------------------------------------------------------

TEST(AttributedStringTest, RangesCountCharactersAndClampAtTheEnd) {
    // "%@ 折" with a discount of "8.5": the "折" after the blank gets 11 pt.
    AttributedString s("8.5 折");
    s.addFont(4, 1, Font::system(11));
    TextStyle style;
    style.font = Font::system(14);
    auto runs = s.runs(style);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].charEnd, 4u);
    EXPECT_EQ(runs[0].font.size, 14);
    EXPECT_EQ(runs[1].byteStart, 4u);
    EXPECT_EQ(runs[1].byteEnd, 7u);  // one CJK character is three bytes
    EXPECT_EQ(runs[1].font.size, 11);

    AttributedString t("游戏提供：某平台");
    t.addColor(5, 100, Color::fromHex(0xff5151));  // runs past the end: cut
    t.addColor(50, 2, Color::red());                 // starts past the end: ignored
    t.addUnderline(0, 2);
    auto r = t.runs(style);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_TRUE(r[0].underline);
    EXPECT_EQ(r[1].color, Color::black());
    EXPECT_EQ(r[2].color, Color::fromHex(0xff5151));
    EXPECT_EQ(r[2].charStart, 5u);
    EXPECT_EQ(r[2].charEnd, 8u);
    EXPECT_EQ(t.find("某平台"), std::optional<std::size_t>(5));

    // Later ranges win where they overlap.
    AttributedString u("abcdef");
    u.addColor(0, 4, Color::red());
    u.addColor(2, 4, Color::white());
    auto ur = u.runs(style);
    ASSERT_EQ(ur.size(), 2u);
    EXPECT_EQ(ur[0].charEnd, 2u);
    EXPECT_EQ(ur[1].color, Color::white());
}

TEST(ColorTest, HexForms) {
    EXPECT_EQ(Color::fromHex(0xff5151).hex(), 0xff5151u);
    EXPECT_EQ(Color::fromHexString("#77A7FF"), Color::fromHex(0x77a7ff));
    EXPECT_EQ(Color::fromHexString("0xffb23c"), Color::fromHex(0xffb23c));
    EXPECT_EQ(Color::fromHexString("ffb23"), Color::clear());
    EXPECT_EQ(Color::fromHexString("zzzzzz", Color::black()), Color::black());
    EXPECT_NE(Color::fromHex(0xff5151), Color::fromHex(0xff5152));
}

// ---- built-in text measuring ---------------------------------------------------

TEST(ApproximateTextEngineTest, WidthsLinesAndSpacing) {
    ApproximateTextEngine e;
    TextStyle style;
    style.font = Font::system(10);
    style.numberOfLines = 0;
    style.lineBreakMode = LineBreakMode::CharWrap;
    EXPECT_EQ(e.measure(AttributedString("ab"), style, 0), Size(11, 12));
    EXPECT_EQ(e.measure(AttributedString("中文"), style, 0).width, 20);
    EXPECT_EQ(e.measure(AttributedString(""), style, 0), Size(0, 0));
    // Five CJK characters in 25 pt: two per line, three lines.
    Size s = e.measure(AttributedString("一二三四五"), style, 25);
    EXPECT_EQ(s.width, 20);
    EXPECT_EQ(s.height, 36);
    style.lineSpacing = 3;
    style.kerning = 1.5;
    s = e.measure(AttributedString("一二三四五"), style, 25);
    EXPECT_EQ(s.width, 23);
    EXPECT_EQ(s.height, 36 + 2 * 3);
    style.numberOfLines = 2;
    EXPECT_EQ(e.measure(AttributedString("一二三四五"), style, 25).height, 24 + 3);
    // Explicit line breaks.
    style.numberOfLines = 0;
    style.lineSpacing = 0;
    style.kerning = 0;
    EXPECT_EQ(e.measure(AttributedString("a\nb\nc"), style, 0).height, 36);
    // Words move to the next line whole.
    style.lineBreakMode = LineBreakMode::WordWrap;
    Size w = e.measure(AttributedString("aaa bbb"), style, 25);
    EXPECT_EQ(w.height, 24);
}

// ---- labels ----------------------------------------------------------------------

namespace {
struct RecordingCanvas : NullCanvas {
    struct TextCall {
        std::string text;
        TextStyle style;
        Rect rect;
    };
    std::vector<TextCall> texts;
    std::vector<Rect> images;
    void drawImage(const Image&, const Rect& r, ContentMode mode) override { images.push_back(contentRect(mode, {20, 10}, r)); }
    void drawText(const AttributedString& t, const TextStyle& s, const Rect& r) override {
        texts.push_back({t.text(), s, r});
    }
};
}  // namespace

using LabelTest = ViewTest;

TEST_F(LabelTest, SizeToFitAndVerticalCentring) {
    auto l = make<Label>(Rect(10, 10, 200, 40));
    l->font = Font::system(10);
    l->setText("ab中");
    l->sizeToFit();
    EXPECT_EQ(l->frame(), Rect(10, 10, 21, 12));  // 5.5 + 5.5 + 10, ceiled

    l->setFrame({0, 0, 200, 40});
    RecordingCanvas c;
    l->draw(c, l->bounds());
    ASSERT_EQ(c.texts.size(), 1u);
    EXPECT_EQ(c.texts[0].rect, Rect(0, 14, 200, 12));
    EXPECT_EQ(c.texts[0].style.font.size, 10);
    EXPECT_EQ(l->accessibleText(), "ab中");
}

TEST_F(LabelTest, ShrinksToFitWidthDownToTheMinimum) {
    auto l = make<Label>(Rect(0, 0, 95, 30));
    l->font = Font::system(16);
    l->adjustsFontSizeToFitWidth = true;
    l->setText("1234567890123456");  // 16 × 8.8 = 140.8 wide at 16 pt
    EXPECT_NEAR(l->fontScale(), 95 / 140.8, 1e-9);
    RecordingCanvas c;
    l->draw(c, l->bounds());
    EXPECT_NEAR(c.texts[0].style.font.size, 16 * 95 / 140.8, 1e-9);
    l->minimumScaleFactor = 0.8;
    EXPECT_EQ(l->fontScale(), 0.8);
    l->setText("12");
    EXPECT_EQ(l->fontScale(), 1.0);
}

TEST_F(LabelTest, MultiLineTextShowsTheLinesThatFitTheHeight) {
    auto l = make<Label>(Rect(0, 0, 40, 20));
    l->font = Font::system(10);
    l->numberOfLines = 0;
    l->setText("一二三四五六七八九十");  // four per line: three lines of 12
    RecordingCanvas c;
    l->draw(c, l->bounds());
    ASSERT_EQ(c.texts.size(), 1u);
    EXPECT_EQ(c.texts[0].style.numberOfLines, 1);
    EXPECT_EQ(c.texts[0].rect, Rect(0, 4, 40, 12));
    l->setFrame({0, 0, 40, 100});
    c.texts.clear();
    l->draw(c, l->bounds());
    EXPECT_EQ(c.texts[0].style.numberOfLines, 0);
    EXPECT_EQ(c.texts[0].rect.height(), 36);
}

TEST_F(LabelTest, AttributedTextReplacesPlainAndBack) {
    auto l = make<Label>();
    AttributedString a("关于金币");
    a.addUnderline(0, 4);
    l->setAttributedText(a);
    EXPECT_EQ(l->text(), "关于金币");
    ASSERT_TRUE(l->attributedText().has_value());
    l->setText("x");
    EXPECT_FALSE(l->attributedText().has_value());
}

// ---- images -------------------------------------------------------------------------

namespace {
std::string pngHeader(std::uint32_t w, std::uint32_t h) {
    std::string b("\x89PNG\r\n\x1a\n", 8);
    b += std::string("\0\0\0\x0dIHDR", 8);
    for (std::uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8) b += static_cast<char>((v >> s) & 0xff);
    b += std::string("\x08\x06\0\0\0", 5);
    return b;
}
}  // namespace

using ImageTest = ViewTest;

TEST_F(ImageTest, SizesComeFromHeadersAndScaleSuffixes) {
    auto home = Paths::makeTempHome("vexo-ui-image");
    Paths::setBundle(home + "/Bundle");
    std::filesystem::create_directories(home + "/Bundle/images");
    std::ofstream(home + "/Bundle/images/qv_head@2x.png", std::ios::binary) << pngHeader(120, 60);
    std::ofstream(home + "/Bundle/images/broken.png", std::ios::binary) << "not an image";
    Image::clearNamedCache();

    auto img = Image::named("qv_head");
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->scale(), 2);
    EXPECT_EQ(img->size(), Size(60, 30));
    EXPECT_EQ(Image::named("qv_head"), img);  // cached
    EXPECT_EQ(Image::named("missing"), nullptr);
    EXPECT_EQ(Image::named("broken"), nullptr);

    EXPECT_EQ(Image::fromData(pngHeader(3, 4))->size(), Size(3, 4));
    // A JPEG start of frame: 0xFFC0, length, precision, height, width.
    std::string jpeg("\xff\xd8\xff\xe0\x00\x04\x00\x00\xff\xc0\x00\x11\x08\x00\x20\x00\x40", 17);
    EXPECT_EQ(Image::probeSize(jpeg), std::make_optional(std::make_pair(64, 32)));
    EXPECT_EQ(Image::probeSize(""), std::nullopt);
    EXPECT_EQ(Image::probeSize(std::string("\xff\xd8\xff", 3)), std::nullopt);

    auto iv = make<ImageView>(Rect(0, 0, 40, 40));
    iv->setImageNamed("qv_head");
    EXPECT_EQ(iv->image(), img);
    iv->contentMode = ContentMode::ScaleAspectFit;
    RecordingCanvas c;
    iv->draw(c, iv->bounds());
    ASSERT_EQ(c.images.size(), 1u);
    EXPECT_EQ(c.images[0], Rect(0, 10, 40, 20));
    std::filesystem::remove_all(home);
}

TEST(ContentRectTest, Modes) {
    Rect b(0, 0, 100, 50);
    EXPECT_EQ(contentRect(ContentMode::ScaleToFill, {10, 10}, b), b);
    EXPECT_EQ(contentRect(ContentMode::ScaleAspectFit, {10, 10}, b), Rect(25, 0, 50, 50));
    EXPECT_EQ(contentRect(ContentMode::ScaleAspectFill, {10, 10}, b), Rect(0, -25, 100, 100));
    EXPECT_EQ(contentRect(ContentMode::Center, {10, 10}, b), Rect(45, 20, 10, 10));
    EXPECT_EQ(contentRect(ContentMode::BottomRight, {10, 10}, b), Rect(90, 40, 10, 10));
}
