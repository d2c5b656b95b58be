// The shared utilities: colours, toasts, dates, phone masking, styled
// texts, text sizes, JSON text and the channel id.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "kit/foundation/Clock.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TextEngine.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"
#include "service/TempData.h"
#include "service/ToolClass.h"
#include "service/UserModel.h"
#include "ServiceTestsCommon.h"

namespace {

namespace fs = std::filesystem;
using servicetests::FreshHome;
using servicetests::testWindow;

// ---- colours -----------------------------------------------------------------

TEST(ToolClassColor, HexValueTakesTheLowest24Bits)
{
    const kit::Color c = ToolClass::colorWithHex(0x3c8cf5);
    EXPECT_DOUBLE_EQ(c.r, 0x3c / 255.0);
    EXPECT_DOUBLE_EQ(c.g, 0x8c / 255.0);
    EXPECT_DOUBLE_EQ(c.b, 0xf5 / 255.0);
    EXPECT_DOUBLE_EQ(c.a, 1.0);
    const kit::Color high = ToolClass::colorWithHex(0x1000000 | 0x3c8cf5);
    EXPECT_EQ(high.hex(), 0x3c8cf5u);
    EXPECT_DOUBLE_EQ(high.a, 1.0);
}

TEST(ToolClassColor, HexTextIsScannedLikeAHexNumber)
{
    struct Case {
        const char* text;
        std::optional<std::uint32_t> rgb;
    };
    const Case cases[] = {
        {"#ff6600", 0xff6600},  {"ff6600", 0xff6600}, {"FF6600", 0xff6600},
        {"0xff6600", 0xff6600}, {" 3c8cf5", 0x3c8cf5},
        {"12zz", 0x12},          // reading stops at the first non-hex character
        {"1ff6600", 0xff6600},   // bits above 24 are ignored
        {"ffffffffff", 0xffffff},  // too large: the largest number, white
        {"0x", 0},               // the '0' is a digit
        {"", std::nullopt},     {"#", std::nullopt},   {"zz00ff", std::nullopt},
        {"##ff6600", std::nullopt},  // only one "#" is dropped
        {"-ff", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto color = ToolClass::colorWithHexString(c.text);
        ASSERT_EQ(color.has_value(), c.rgb.has_value());
        if (c.rgb) {
            EXPECT_EQ(color->hex(), *c.rgb);
            EXPECT_DOUBLE_EQ(color->a, 1.0);
        }
    }
}

// ---- toasts ------------------------------------------------------------------

class ToolClassToast : public FreshHome {
protected:
    void SetUp() override
    {
        FreshHome::SetUp();
        clock_ = std::make_shared<kit::ManualClock>();
        kit::RunLoop::main().setClock(clock_);
    }
    std::vector<kit::ViewPtr> toasts() const
    {
        std::vector<kit::ViewPtr> out;
        for (const auto& v : testWindow()->subviews())
            if (v->className() == "ToastView")
                out.push_back(v);
        return out;
    }
    static kit::Size measured(const std::string& text)
    {
        return kit::measureText(text, kit::Font::named("HelveticaNeue", 17), 300);
    }
    std::shared_ptr<kit::ManualClock> clock_;
};

TEST_F(ToolClassToast, BottomToastGeometryLookAndRemovalAtTwoSeconds)
{
    const kit::Rect screen = kit::Screen::main().bounds();
    const kit::Size m = measured("支付成功");

    ToolClass::showMessage("支付成功");
    ASSERT_EQ(toasts().size(), 1u);
    auto box = toasts().front();
    EXPECT_EQ(box->frame(), (kit::Rect{(screen.size.width - m.width - 20) / 2, screen.size.height - 100,
                                       m.width + 20, m.height + 10}));
    EXPECT_EQ(box->backgroundColor, kit::Color::black());
    EXPECT_EQ(box->cornerRadius, 5);
    EXPECT_TRUE(box->clipsToBounds());
    EXPECT_DOUBLE_EQ(box->presentedAlpha(), 1.0);
    EXPECT_DOUBLE_EQ(box->alpha, 0.0) << "an animation to clear: the model value changes at once";

    ASSERT_EQ(box->subviews().size(), 1u);
    auto label = std::dynamic_pointer_cast<kit::Label>(box->subviews().front());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->frame(), (kit::Rect{10, 5, m.width, m.height}));
    EXPECT_EQ(label->text(), "支付成功");
    EXPECT_EQ(label->font, kit::Font::bold(15));
    EXPECT_EQ(label->textColor, kit::Color::white());
    EXPECT_EQ(label->textAlignment, kit::TextAlignment::Center);
    EXPECT_EQ(label->numberOfLines, 0);
    EXPECT_EQ(ToolClass::shown().messages, std::vector<std::string>{"支付成功"});

    // It fades while it stays, and is gone at 2.0 s.
    kit::RunLoop::main().advance(1.0);
    ASSERT_EQ(toasts().size(), 1u);
    EXPECT_NEAR(box->presentedAlpha(), 0.5, 1e-6);  // half way along the ease-in-ease-out curve
    kit::RunLoop::main().advance(0.5);
    EXPECT_GT(box->presentedAlpha(), 0.05);
    EXPECT_LT(box->presentedAlpha(), 0.2);
    kit::RunLoop::main().advance(0.49);
    ASSERT_EQ(toasts().size(), 1u);
    EXPECT_LT(box->presentedAlpha(), 0.05);
    kit::RunLoop::main().advance(0.01);
    EXPECT_TRUE(toasts().empty());
    EXPECT_EQ(box->superview(), nullptr);
    EXPECT_EQ(kit::RunLoop::main().pendingTimers(), 0u);
}

TEST_F(ToolClassToast, CentredToastAndSeveralToastsFadeIndependently)
{
    const kit::Rect screen = kit::Screen::main().bounds();
    const kit::Size m = measured("预约成功");

    ToolClass::showMessage1("预约成功");
    ASSERT_EQ(toasts().size(), 1u);
    EXPECT_EQ(toasts()[0]->frame(), (kit::Rect{(screen.size.width - m.width - 20) / 2,
                                               (screen.size.height - m.height) / 2, m.width + 20,
                                               m.height + 10}));

    kit::RunLoop::main().advance(1.0);
    ToolClass::showMessage("第二条");
    ASSERT_EQ(toasts().size(), 2u);
    kit::RunLoop::main().advance(1.0);  // the first one's time is up
    ASSERT_EQ(toasts().size(), 1u);
    EXPECT_EQ(toasts()[0]->subviews().front()->accessibleText(), "第二条");
    EXPECT_DOUBLE_EQ(toasts()[0]->frame().origin.y, screen.size.height - 100);
    kit::RunLoop::main().advance(1.0);
    EXPECT_TRUE(toasts().empty());
    EXPECT_EQ(ToolClass::shown().messages, (std::vector<std::string>{"预约成功", "第二条"}));
}

TEST_F(ToolClassToast, LongTextWrapsAtThreeHundredPointsAndGrowsDownward)
{
    const std::string longText(400, 'x');
    const kit::Size one = measured("x");
    ToolClass::showMessage(longText);
    ASSERT_EQ(toasts().size(), 1u);
    const kit::Rect f = toasts()[0]->frame();
    EXPECT_LE(f.size.width, 320.0);
    EXPECT_GT(f.size.height, 3 * one.height);
    EXPECT_DOUBLE_EQ(f.origin.y, kit::Screen::main().bounds().size.height - 100);
}

TEST_F(ToolClassToast, WithoutKeyWindowNothingBreaks)
{
    testWindow().reset();  // the application's key window goes with it
    ToolClass::showMessage("无窗口");
    ToolClass::showMessage1("无窗口");
    kit::RunLoop::main().advance(2.0);
    EXPECT_EQ(ToolClass::shown().messages.size(), 2u);
    EXPECT_EQ(ToolClass::getCurrentVC(), nullptr);
}

// ---- alert and the controller in front -----------------------------------------

TEST_F(FreshHome, AlertIsBuiltNotPresentedAndCurrentVCIsTheRoot)
{
    auto alert = ToolClass::alert("订单备注");
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), "提示");
    EXPECT_EQ(alert->message(), "订单备注");
    EXPECT_EQ(alert->preferredStyle(), kit::AlertController::Style::Alert);
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->title(), "确认");
    EXPECT_EQ(alert->actions()[0]->style(), kit::AlertAction::Style::Cancel);
    EXPECT_FALSE(alert->actions()[0]->handler());
    EXPECT_EQ(testWindow()->rootViewController()->presentedViewController(), nullptr);

    EXPECT_EQ(ToolClass::getCurrentVC(), testWindow()->rootViewController());
}

// ---- dates -----------------------------------------------------------------------

class ToolClassDate : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* tz = std::getenv("TZ"))
            saved_ = tz;
        setenv("TZ", "CST-8", 1);  // UTC+8, no zone files needed
        tzset();
    }
    void TearDown() override
    {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::optional<std::string> saved_;
};

TEST_F(ToolClassDate, FormatsInTheDevicesTimeZone)
{
    struct Case {
        std::int64_t seconds;
        const char* pattern;
        const char* text;
    };
    const Case cases[] = {
        {0, "yyyy-MM-dd HH:mm", "1970-01-01 08:00"},
        {1700000000, "yyyy/MM/dd HH:mm:ss", "2023/11/15 06:13:20"},
        {1700000000, "yyyy/MM/dd HH:mm", "2023/11/15 06:13"},
        {1700000000, "MM月dd日 HH:mm", "11月15日 06:13"},
        {1700000000, "M/d h:mm 'at' yy", "11/15 6:13 at 23"},
        {-1, "yyyy-MM-dd HH:mm:ss", "1970-01-01 07:59:59"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(ToolClass::getDateFromTimestamp(c.seconds, c.pattern), c.text);
    }
}

TEST(ToolClassTime, CurrentTimeIsNow)
{
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    EXPECT_NEAR(static_cast<double>(ToolClass::getCurrentTime()), static_cast<double>(now), 2.0);
}

// ---- texts ---------------------------------------------------------------------

TEST(ToolClassText, PhoneMaskingKeepsFirstThreeAndFromIndexSeven)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"13812345678", "138****5678"},
        {"138123456789", "138****56789"},
        {"13812345", "138****5"},
        {"1381234", "138****"},  // exactly 7: nothing after the mask
        {"12345", "123****"},    // shorter texts never crash
        {"12", "12****"},
        {"", "****"},
        {"一二三四五六七八", "一二三****八"},  // characters, not bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(ToolClass::getjiamiphonenum(c.in), c.out);
    }
}

TEST(ToolClassText, StyledRangesAreCutAtTheEndOfTheText)
{
    const kit::Color red = ToolClass::colorWithHex(0xff0000);
    const kit::Font big = kit::Font::system(20);
    struct Case {
        unsigned length;
        std::int32_t from;
        std::optional<kit::AttributedString::Range> range;
    };
    const Case cases[] = {
        {2, 3, kit::AttributedString::Range{3, 2}},
        {10, 3, kit::AttributedString::Range{3, 3}},  // past the end: cut
        {0, 2, kit::AttributedString::Range{2, 0}},
        {2, 6, std::nullopt},                         // starts at the end
        {2, 100, std::nullopt},
        {2, -1, std::nullopt},
    };
    const std::string text = "剩余60秒!";  // 6 characters
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << "+" << c.length);
        const auto colored = ToolClass::labelColor(text, red, c.length, c.from);
        const auto fonted = ToolClass::labelFont(text, big, c.length, c.from);
        EXPECT_EQ(colored.text(), text);
        EXPECT_EQ(fonted.text(), text);
        if (!c.range || c.range->length == 0) {
            for (const auto& s : colored.spans())
                EXPECT_EQ(s.range.length, 0u);
            for (const auto& s : fonted.spans())
                EXPECT_EQ(s.range.length, 0u);
            continue;
        }
        ASSERT_EQ(colored.spans().size(), 1u);
        EXPECT_EQ(colored.spans()[0].range, *c.range);
        EXPECT_EQ(colored.spans()[0].attributes.color, red);
        EXPECT_FALSE(colored.spans()[0].attributes.font);
        ASSERT_EQ(fonted.spans().size(), 1u);
        EXPECT_EQ(fonted.spans()[0].range, *c.range);
        EXPECT_EQ(fonted.spans()[0].attributes.font, big);
        EXPECT_FALSE(fonted.spans()[0].attributes.color);
    }
}

TEST(ToolClassText, SpacedTextSizeWrapsByCharactersAddsSpacingAndKerning)
{
    const kit::Font font = kit::Font::system(14);
    const std::string text = "这是一段很长的游戏介绍文字，需要折成好几行才能放得下。";

    // Measured as a screen's label would lay it out.
    kit::TextStyle style;
    style.font = font;
    style.lineBreakMode = kit::LineBreakMode::CharWrap;
    style.numberOfLines = 0;
    style.lineSpacing = 5;
    style.kerning = 1.5;
    const kit::Size expected = kit::textEngine().measure(kit::AttributedString(text), style, 100);
    const kit::Size got = ToolClass::getSpaceLabelHeight(text, font, 100, 5);
    EXPECT_EQ(got, expected);
    EXPECT_LE(got.width, 100.0);

    // Wider line spacing makes a wrapped text taller; kerning makes a line wider.
    EXPECT_GT(ToolClass::getSpaceLabelHeight(text, font, 100, 10).height, got.height);
    EXPECT_GT(ToolClass::getSpaceLabelHeight("abc", font, 300, 0).width,
              kit::measureText("abc", font, 300).width);

    // The height is bounded by 1000.
    std::string huge;
    for (int i = 0; i < 200; ++i)
        huge += text;
    EXPECT_DOUBLE_EQ(ToolClass::getSpaceLabelHeight(huge, font, 100, 5).height, 1000.0);
}

// ---- JSON text -------------------------------------------------------------------

TEST(ToolClassJson, ParsesAnyValueAndGivesNoneForBadText)
{
    kit::Log::setEcho(false);
    struct Case {
        std::optional<std::string> text;
        std::optional<nlohmann::json> value;
        bool logged;
    };
    const Case cases[] = {
        {R"({"name":"share","body":{"url":"https://x"}})",
         nlohmann::json{{"name", "share"}, {"body", {{"url", "https://x"}}}}, false},
        {"[1,2]", nlohmann::json::array({1, 2}), false},  // an array is given back, not none
        {std::nullopt, std::nullopt, false},
        {"", std::nullopt, true},
        {"{\"a\":", std::nullopt, true},
        {"{'a':1}", std::nullopt, true},
        {"{\"a\":\"\xff\"}", std::nullopt, true},  // not UTF-8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("(none)"));
        kit::Log::clearRecent();
        EXPECT_EQ(ToolClass::dictionaryWithJsonString(c.text), c.value);
        EXPECT_EQ(kit::Log::contains("json解析失败："), c.logged);
    }
}

TEST(ToolClassJson, DictionaryRoundTripsThroughPrettyText)
{
    const nlohmann::json dict = {{"b", 1}, {"a", {{"c", "中文"}}}};
    const std::string text = ToolClass::dictionaryToJson(dict);
    EXPECT_NE(text.find('\n'), std::string::npos);
    EXPECT_EQ(ToolClass::dictionaryWithJsonString(text), dict);
}

// ---- channel id -------------------------------------------------------------------

class ToolClassChannel : public FreshHome {
protected:
    void SetUp() override
    {
        FreshHome::SetUp();
        bundle_ = home_ + "/Bundle";
        fs::create_directories(bundle_ + "/_CodeSignature");
        kit::Paths::setBundle(bundle_);
    }
    std::string bundle_;
};

TEST_F(ToolClassChannel, PackagedIdIsLoggedAndANonZeroUserTgidReplacesIt)
{
    struct Case {
        const char* marker;  // nullptr: none
        std::optional<int> userTgid;
        const char* id;
        bool logged;
    };
    const Case cases[] = {
        {nullptr, std::nullopt, "7880001", true},
        {"cid_12345", std::nullopt, "12345", true},
        {"cid_12345", 3, "3", false},
        {"cid_12345", 0, "12345", true},
        {nullptr, 0, "7880001", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.marker ? c.marker : "(no marker)") << " tgid "
                                        << (c.userTgid ? std::to_string(*c.userTgid) : "(signed out)"));
        fs::remove_all(bundle_ + "/_CodeSignature");
        fs::create_directories(bundle_ + "/_CodeSignature");
        if (c.marker)
            std::ofstream(bundle_ + "/_CodeSignature/" + c.marker) << "";
        kit::RunLoop::main().runOnce(0);  // the app sees a changed package once its loop has turned
        if (c.userTgid) {
            auto u = std::make_shared<UserModel>();
            u->username = "13800000000";
            u->tgid = *c.userTgid;
            TempData::setuserdata(u);
        } else {
            TempData::setuserdata(nullptr);
        }
        kit::Log::clearRecent();
        EXPECT_EQ(ToolClass::gettgid(), c.id);
        EXPECT_EQ(kit::Log::contains(std::string("tgid ") + c.id), c.logged);
        EXPECT_EQ(kit::Log::recent().size(), c.logged ? 1u : 0u);
    }
}

}  // namespace
