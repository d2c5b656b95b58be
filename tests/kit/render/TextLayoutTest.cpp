#include <gtest/gtest.h>

#include <pango/pangocairo.h>

#include <string>

#include "kit/render/CairoCanvas.h"
#include "kit/render/FontSystem.h"
#include "kit/render/Renderer.h"
#include "kit/render/Surface.h"
#include "kit/render/TextLayout.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextEngine.h"

using namespace kit;

namespace {

class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { installRenderer(); }

    static TextStyle style(double size, int lines = 0) {
        TextStyle s;
        s.font = Font::system(size);
        s.numberOfLines = lines;
        return s;
    }
    static Size measure(const std::string& text, const TextStyle& s, double width) {
        return textEngine().measure(AttributedString(text), s, width);
    }

    // Box (in points) around every pixel darker than mid grey.
    struct Ink {
        double minX = 1e9, minY = 1e9, maxX = -1, maxY = -1;
        int pixels = 0;
    };
    static Ink inkOf(const Surface& s) {
        Ink ink;
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x) {
                const std::uint32_t p = s.pixel(x, y);
                if ((p >> 24) < 128) continue;
                ++ink.pixels;
                ink.minX = std::min(ink.minX, x / s.scale());
                ink.minY = std::min(ink.minY, y / s.scale());
                ink.maxX = std::max(ink.maxX, (x + 1) / s.scale());
                ink.maxY = std::max(ink.maxY, (y + 1) / s.scale());
            }
        return ink;
    }
};

const std::string kLong = "充值中心为您提供安全便捷的游戏充值服务，充值成功后请到游戏内查收";

TEST_F(TextLayoutTest, SystemFontIsTheBundledCjkFaceAndTheEngineIsInstalled) {
    FontSystem& fonts = FontSystem::shared();
    ASSERT_TRUE(fonts.systemFamilyAvailable()) << "fonts-wqy-microhei is not installed";
    EXPECT_EQ(fonts.resolveFamily(""), "WenQuanYi Micro Hei");
    EXPECT_EQ(fonts.resolveFamily("PingFangSC-Regular"), "WenQuanYi Micro Hei");

    // What fontconfig really opens for the system font, Chinese included.
    PangoFont* font = pango_context_load_font(fonts.context(), fonts.description("", 15, 400, false));
    ASSERT_NE(font, nullptr);
    PangoFontDescription* opened = pango_font_describe(font);
    EXPECT_STREQ(pango_font_description_get_family(opened), "WenQuanYi Micro Hei");
    pango_font_description_free(opened);
    g_object_unref(font);

    // The installed engine is the Pango one: CJK glyphs are one em wide,
    // and lines are not the built-in 1.2 em approximation.
    const Size s = measure("充值", style(15), 0);
    EXPECT_DOUBLE_EQ(s.width, 30.0);
    EXPECT_GT(s.height, 15.0);
    EXPECT_NE(s.height, 18.0);
}

TEST_F(TextLayoutTest, LongerTextIsWiderAndWrapsWithinTheWidthIntoMoreLines) {
    const Size shortSize = measure("充值中心", style(15), 0);
    const Size longSize = measure(kLong, style(15), 0);
    EXPECT_GT(longSize.width, shortSize.width * 4);
    EXPECT_DOUBLE_EQ(longSize.height, shortSize.height);  // still one line

    const Size wrapped = measure(kLong, style(15), 100);
    EXPECT_LE(wrapped.width, 100.0);
    EXPECT_GE(wrapped.height, 5 * shortSize.height - 0.01);

    TextLayout layout(AttributedString(kLong), style(15), 100);
    EXPECT_EQ(layout.lineCount(), static_cast<int>(std::lround(wrapped.height / shortSize.height)));

    // Latin words are kept whole where they fit.
    TextLayout words(AttributedString("recharge recharge recharge"), style(15), 80);
    PangoLayoutLine* first = pango_layout_get_line_readonly(words.pangoLayout(), 0);
    EXPECT_EQ(first->length, 9);  // "recharge " then the next line
}

TEST_F(TextLayoutTest, LineSpacingAddsBetweenLinesAndKerningWidens) {
    const Size plain = measure(kLong, style(15), 100);
    TextLayout layout(AttributedString(kLong), style(15), 100);
    const int lines = layout.lineCount();
    ASSERT_GT(lines, 2);

    TextStyle spaced = style(15);
    spaced.lineSpacing = 6;
    const Size withSpacing = measure(kLong, spaced, 100);
    EXPECT_NEAR(withSpacing.height - plain.height, 6.0 * (lines - 1), 0.01);

    // The text's own paragraph setting wins over the style's.
    AttributedString own(kLong);
    own.lineSpacing = 6;
    EXPECT_NEAR(textEngine().measure(own, style(15), 100).height, withSpacing.height, 0.01);

    TextStyle kerned = style(15);
    kerned.kerning = 2;
    // Kerning is extra space after every character.
    EXPECT_NEAR(measure("充值中心", kerned, 0).width - measure("充值中心", style(15), 0).width, 8.0, 0.01);
}

TEST_F(TextLayoutTest, LineLimitTruncatesOrDropsLines) {
    const double line = measure("充", style(15), 0).height;
    struct Case {
        const char* name;
        std::string text;
        LineBreakMode mode;
        int limit;
        int shown;
    };
    const Case cases[] = {
        {"tail, wrapped", kLong, LineBreakMode::TruncatingTail, 2, 2},
        {"tail, one line", kLong, LineBreakMode::TruncatingTail, 1, 1},
        {"middle", kLong, LineBreakMode::TruncatingMiddle, 2, 2},
        {"word wrap drops", kLong, LineBreakMode::WordWrap, 3, 3},
        {"paragraphs, tail", "第一行\n第二行\n第三行\n第四行", LineBreakMode::TruncatingTail, 2, 2},
        {"paragraphs, clip", "第一行\n第二行\n第三行", LineBreakMode::Clip, 1, 1},
        {"fits", "第一行\n第二行", LineBreakMode::TruncatingTail, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextStyle s = style(15, c.limit);
        s.lineBreakMode = c.mode;
        TextLayout layout(AttributedString(c.text), s, 100);
        EXPECT_EQ(layout.lineCount(), c.shown);
        EXPECT_NEAR(layout.size().height, c.shown * line, 0.01);
        EXPECT_LE(layout.size().width, 100.0);

        // Drawn lines stay inside the measured box: dropped lines leave no ink.
        Surface surface(240, 200, 2);
        {
            CairoCanvas canvas(surface);
            s.color = Color::black();
            canvas.drawText(AttributedString(c.text), s, Rect(0, 0, 100, 100));
        }
        const Ink ink = inkOf(surface);
        ASSERT_GT(ink.pixels, 0);
        EXPECT_LE(ink.maxY, layout.size().height + 0.5);
        EXPECT_LE(ink.maxX, 100.5);
    }

    // A truncated tail ends in an ellipsis.
    TextStyle tail = style(15, 1);
    TextLayout one(AttributedString(kLong), tail, 100);
    PangoLayoutLine* line0 = pango_layout_get_line_readonly(one.pangoLayout(), 0);
    EXPECT_TRUE(pango_layout_is_ellipsized(one.pangoLayout()));
    EXPECT_GT(line0->length, 0);
}

TEST_F(TextLayoutTest, MalformedUtf8IsShownWithReplacementCharacters) {
    // A cut multi-byte character, a stray continuation byte, an embedded NUL
    // and an encoded surrogate, with a coloured range after them.
    const std::string bad = std::string("充值\xe4\xb8") + "A\x80" "B" + std::string(1, '\0') + "C\xed\xa0\x80中心";
    AttributedString text(bad);
    const std::size_t at = *text.find("中心");
    text.addColor(at, 2, Color::red());
    TextLayout layout(text, style(15), 0);
    EXPECT_EQ(layout.lineCount(), 1);
    EXPECT_GT(layout.size().width, measure("充值ABC中心", style(15), 0).width);

    // The colour still lands on "中心": the last two characters.
    Surface surface(static_cast<int>(layout.size().width * 2) + 4, 40, 2);
    {
        CairoCanvas canvas(surface);
        canvas.drawText(text, style(15), Rect(0, 0, 0, 20));
    }
    const double redFrom = layout.size().width - 30;
    int red = 0, redEarly = 0;
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x) {
            const std::uint32_t p = surface.pixel(x, y);
            if ((p >> 24) > 200 && ((p >> 16) & 0xff) > 200 && (p & 0xff) < 60) (x / 2.0 >= redFrom - 0.5 ? red : redEarly)++;
        }
    EXPECT_GT(red, 20);
    EXPECT_EQ(redEarly, 0);
}

TEST_F(TextLayoutTest, LabelMeasuresWhatItDraws) {
    auto label = make<Label>(Rect(0, 0, 120, 200));
    label->numberOfLines = 0;
    label->font = Font::system(16);
    label->setText(kLong);
    const Size fit = label->sizeThatFits({120, 0});
    EXPECT_LE(fit.width, 120.0);
    EXPECT_GT(fit.height, 3 * 16.0);

    label->setFrame(Rect(0, 0, fit.width, fit.height));
    Surface surface(static_cast<int>(fit.width * 2), static_cast<int>(fit.height * 2), 2);
    {
        CairoCanvas canvas(surface);
        label->draw(canvas, label->bounds());
    }
    const Ink ink = inkOf(surface);
    ASSERT_GT(ink.pixels, 0);
    // The ink fills the measured box: no line went missing or spilled over.
    EXPECT_GT(ink.maxY, fit.height - 16 * 0.6);
    EXPECT_LE(ink.maxY, fit.height);
    EXPECT_GT(ink.maxX, fit.width - 16 * 1.2);
}

}  // namespace
