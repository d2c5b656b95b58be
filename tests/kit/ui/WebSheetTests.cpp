// The sheets a page's controls open in the web view, with a page the test
// speaks for: a select's list, the wheels of date and time inputs, the
// colour palette, the photo album for a file input. Where each lies (below
// the bar over the page, so that the bar's back button stays in reach),
// what each answers, and that each answers once.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Clock.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImagePickerController.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/PhotoAlbum.h"
#include "kit/ui/QuietPage.h"
#include "kit/ui/WebColorSheet.h"
#include "kit/ui/WebDateSheet.h"
#include "kit/ui/WebOptionSheet.h"
#include "kit/ui/WebView.h"
#include "kit/ui/Window.h"

using namespace kit;

namespace {

using Kind = WebPageClient::ValueRequest::Kind;

// A page whose requests the test makes; it records the answers to its list.
class ControlPage : public kittest::QuietPage {
public:
    explicit ControlPage(WebPageClient& c) : client(c) {}
    void chooseOption(std::optional<std::size_t> index) override { chosen.push_back(index); }
    WebPageClient& client;
    std::vector<std::optional<std::size_t>> chosen;
};

Point centerOf(const ViewPtr& v) { return v->convertRectTo(v->bounds(), nullptr).center(); }

// A web view filling a screen pushed onto a navigation controller: the page
// lies under the 64-point bar, whose back button pops the screen.
class WebSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setClock(std::make_shared<ManualClock>());
        Application::shared().reset();
        home_ = Paths::makeTempHome("websheet");
        Paths::setHome(home_);
        WebView::setPageFactory([this](WebPageClient& client) {
            auto p = std::make_unique<ControlPage>(client);
            page = p.get();
            return p;
        });
        window = std::make_shared<Window>(Rect(0, 0, 375, 667));
        nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        screen = std::make_shared<ViewController>();
        web = std::make_shared<WebView>(Rect(0, 0, 375, 667));
        web->setSystemInset(EdgeInsets(64, 0, 0, 0));
        screen->view()->addSubview(web);
        nav->push(screen, false);
        window->layoutIfNeeded();
        web->loadRequest("http://m.test/form");
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override {
        web.reset();
        screen.reset();
        nav.reset();
        window.reset();
        WebView::setPageFactory(nullptr);
        RunLoop::main().reset();
        Application::shared().reset();
        std::filesystem::remove_all(home_);
    }
    template <class T>
    std::shared_ptr<T> sheet() const {
        for (const auto& v : window->subviews())
            if (auto s = std::dynamic_pointer_cast<T>(v)) return s;
        return nullptr;
    }
    void tap(const ViewPtr& v) { window->sendTap(centerOf(v)); }
    // Asks for a value as a page's input does; the answer lands in `answers`.
    void ask(Kind kind, const std::string& value, const std::string& min = {}, const std::string& max = {}) {
        page->client.pageAsksForValue({kind, value, min, max},
                                      [this](std::optional<std::string> v) { answers.push_back(v); });
    }

    std::string home_;
    std::shared_ptr<Window> window;
    std::shared_ptr<NavigationController> nav;
    std::shared_ptr<ViewController> screen;
    std::shared_ptr<WebView> web;
    ControlPage* page = nullptr;
    std::vector<std::optional<std::string>> answers;
};

std::vector<WebPageClient::Option> options(std::size_t count, std::size_t selected) {
    std::vector<WebPageClient::Option> list;
    for (std::size_t i = 0; i < count; ++i) list.push_back({"option " + std::to_string(i), false, false, true, i == selected});
    return list;
}

// A select's list lies over the page below the bar and answers once: the
// row tapped, none for a tap on the dimmed page, nothing at all when the
// page took it back; the bar's back button still pops the screen, and the
// list goes with it, answered none.
TEST_F(WebSheetTest, ASelectsListLiesBelowTheBarAndAnswersOnce) {
    page->client.pageShowsOptions(options(3, 1));
    auto list = sheet<WebOptionSheet>();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->frame(), Rect(0, 64, 375, 603));
    EXPECT_EQ(list->panel()->convertRectTo(list->panel()->bounds(), nullptr), Rect(0, 667 - 3 * 44, 375, 3 * 44));
    tap(list->rows()[2]);
    EXPECT_EQ(page->chosen, (std::vector<std::optional<std::size_t>>{2}));
    EXPECT_FALSE(sheet<WebOptionSheet>());

    page->client.pageShowsOptions(options(3, 1));
    window->sendTap(Point(187, 200));
    EXPECT_EQ(page->chosen.back(), std::nullopt);
    EXPECT_FALSE(sheet<WebOptionSheet>());

    page->client.pageShowsOptions(options(3, 1));
    list = sheet<WebOptionSheet>();
    page->client.pageClosedPicker();
    EXPECT_FALSE(sheet<WebOptionSheet>());
    tap(list->rows()[0]);  // a row of the list that went is no answer
    EXPECT_EQ(page->chosen.size(), 2u);

    page->client.pageShowsOptions(options(3, 1));
    auto back = nav->navigationBar()->backButton();
    ASSERT_TRUE(back);
    tap(back);
    EXPECT_EQ(nav->topViewController(), nav->viewControllers().front());
    EXPECT_FALSE(sheet<WebOptionSheet>());
    EXPECT_EQ(page->chosen, (std::vector<std::optional<std::size_t>>{2, std::nullopt, std::nullopt}));
}

// A long list opens with the select's option in sight, wherever it is.
TEST_F(WebSheetTest, ALongListOpensWithTheChosenRowInSight) {
    for (std::size_t chosen : {0u, 14u, 27u, 29u}) {
        SCOPED_TRACE("option " + std::to_string(chosen) + " of 30");
        page->client.pageShowsOptions(options(30, chosen));
        auto list = sheet<WebOptionSheet>();
        ASSERT_TRUE(list);
        const Rect shown = list->list()->convertRectTo(list->list()->bounds(), nullptr);
        const Rect row = list->rows()[chosen]->convertRectTo(list->rows()[chosen]->bounds(), nullptr);
        EXPECT_GE(row.y(), shown.y());
        EXPECT_LE(row.maxY(), shown.maxY());
        EXPECT_LT(shown.height(), 30 * WebOptionSheet::kRowHeight);  // it does scroll
        list->dismiss();
    }
}

// Wheels for each kind of input, started at its value; 完成 answers what
// they show, in the input's form, kept within its min and max; a month
// turned to one with fewer days takes the day along.
TEST_F(WebSheetTest, DateAndTimeWheelsAnswerInTheInputsForm) {
    struct Turn {
        std::size_t wheel, row;
    };
    const struct {
        const char* what;
        Kind kind;
        std::string value, min, max;
        std::vector<std::string> shown;  // the titles in the bands as it opens
        std::vector<Turn> turns;         // rows tapped, wheel by wheel
        std::optional<std::string> answer;
    } cases[] = {
        {"a date", Kind::Date, "2024-05-06", "", "", {"2024年", "5月", "6日"}, {{2, 14}, {1, 5}}, "2024-06-15"},
        {"into a shorter month", Kind::Date, "2024-03-31", "", "", {"2024年", "3月", "31日"}, {{1, 1}}, "2024-02-29"},
        {"a time", Kind::Time, "09:30", "", "", {"09", "30"}, {{0, 10}, {1, 29}}, "10:29"},
        {"a time with seconds, left as it was", Kind::Time, "09:30:15", "", "", {"09", "30"}, {}, "09:30:15"},
        {"a date and time", Kind::DateTimeLocal, "2024-05-06T23:59", "", "", {"2024年", "5月", "6日", "23", "59"},
         {{4, 58}}, "2024-05-06T23:58"},
        {"a month", Kind::Month, "2024-05", "", "", {"2024年", "5月"}, {{1, 0}}, "2024-01"},
        {"below the min", Kind::Date, "2024-05-20", "2024-05-10", "2024-06-01", {"2024年", "5月", "20日"}, {{2, 4}},
         "2024-05-10"},
        {"a value out of range opens at the max", Kind::Time, "23:00", "08:00", "18:00", {"18", "00"}, {}, "18:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        answers.clear();
        ask(c.kind, c.value, c.min, c.max);
        auto wheels = sheet<WebDateSheet>();
        ASSERT_TRUE(wheels);
        EXPECT_EQ(wheels->frame().y(), 64);
        std::vector<std::string> shown;
        for (const auto& w : wheels->wheels()) shown.push_back(w->titles()[w->selectedRow()]);
        EXPECT_EQ(shown, c.shown);
        for (const auto& turn : c.turns) {
            auto& wheel = wheels->wheels()[turn.wheel];
            // A tap on a row in sight turns it into the band; a row further
            // off comes as code turns it.
            const Rect r = wheel->rectForRow(turn.row);
            if (r.y() >= 0 && r.maxY() <= wheel->bounds().height()) window->sendTap(wheel->convertRectTo(r, nullptr).center());
            else wheel->selectRow(turn.row);
            EXPECT_EQ(wheel->selectedRow(), turn.row);
        }
        tap(wheels->doneButton());
        EXPECT_FALSE(sheet<WebDateSheet>());
        EXPECT_EQ(answers, (std::vector<std::optional<std::string>>{c.answer}));
    }
    // Without a value (or with one it cannot read) the wheels show today.
    for (const std::string value : {"", "2024-13-01", "99999-01-01"}) {
        answers.clear();
        ask(Kind::Date, value);
        auto wheels = sheet<WebDateSheet>();
        ASSERT_TRUE(wheels);
        wheels->done();
        ASSERT_EQ(answers.size(), 1u);
        ASSERT_TRUE(answers[0]);
        EXPECT_EQ(WebDateSheet::normalized(Kind::Date, *answers[0]), answers[0]) << value;
    }
    // Nothing chosen: 取消, or a tap on the dimmed page.
    answers.clear();
    ask(Kind::Date, "2024-05-06");
    tap(sheet<WebDateSheet>()->cancelButton());
    ask(Kind::Date, "2024-05-06");
    window->sendTap(Point(187, 200));
    EXPECT_EQ(answers, (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt}));
}

TEST(WebDateValues, AnInputsTextIsReadOnlyInItsOwnForm) {
    const struct {
        Kind kind;
        const char* text;
        std::optional<std::string> value;
    } cases[] = {
        {Kind::Date, "2024-02-29", "2024-02-29"},
        {Kind::Date, "2023-02-29", std::nullopt},
        {Kind::Date, "2024-5-06", std::nullopt},
        {Kind::Date, "2024-05-06T10:00", std::nullopt},
        {Kind::Time, "00:00", "00:00"},
        {Kind::Time, "24:00", std::nullopt},
        {Kind::Time, "09:05:07.123", "09:05"},
        {Kind::Time, "09:05:07.1234", std::nullopt},
        {Kind::DateTimeLocal, "2024-05-06 09:05", "2024-05-06T09:05"},
        {Kind::DateTimeLocal, "2024-05-06T9:05", std::nullopt},
        {Kind::Month, "0001-01", "0001-01"},
        {Kind::Month, "2024-13", std::nullopt},
        {Kind::Month, "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(WebDateSheet::normalized(c.kind, c.text), c.value) << c.text;
}

// A wheel's rows follow the finger and settle on the row nearest the band,
// no further than its ends; the user's turn is told, code's is not.
TEST_F(WebSheetTest, AWheelFollowsTheFingerAndSettlesOnARow) {
    ask(Kind::Time, "09:30");
    auto wheels = sheet<WebDateSheet>();
    ASSERT_TRUE(wheels);
    auto hour = wheels->wheels()[0];
    std::vector<std::size_t> told;
    hour->onChange = [&](std::size_t row) { told.push_back(row); };
    const Point band = centerOf(hour);
    const double row = PickerWheel::kRowHeight;
    window->sendDrag(band, Point(band.x, band.y - 3.4 * row), 10);  // three rows and a bit up
    EXPECT_EQ(hour->selectedRow(), 12u);
    window->sendDrag(band, Point(band.x, band.y - 0.4 * row), 4);  // not half a row: back where it was
    EXPECT_EQ(hour->selectedRow(), 12u);
    for (int i = 0; i < 5; ++i) window->sendDrag(band, Point(band.x, band.y - 6 * row), 10);
    EXPECT_EQ(hour->selectedRow(), 23u);  // the last row, no further
    hour->selectRow(3);
    EXPECT_EQ(told, (std::vector<std::size_t>{12, 18, 23}));
    wheels->done();
    EXPECT_EQ(answers.back(), "03:30");
}

// The palette answers the colour tapped; the input's colour has a ring.
TEST_F(WebSheetTest, AColourIsTheSwatchTapped) {
    const auto& palette = WebColorSheet::palette();
    ask(Kind::Color, palette[10]);
    auto colors = sheet<WebColorSheet>();
    ASSERT_TRUE(colors);
    ASSERT_EQ(colors->swatches().size(), palette.size());
    EXPECT_EQ(colors->swatches()[10]->borderWidth, 3);
    EXPECT_EQ(colors->swatches()[11]->borderWidth, 0.5);
    tap(colors->swatches()[20]);
    EXPECT_FALSE(sheet<WebColorSheet>());
    ask(Kind::Color, "#000000");
    window->sendTap(Point(187, 100));
    EXPECT_EQ(answers, (std::vector<std::optional<std::string>>{palette[20], std::nullopt}));
    for (const auto& c : palette) EXPECT_EQ(Color::fromHexString(c).hex(), std::stoul(c.substr(1), nullptr, 16)) << c;
}

// A file input presents the photo album's picker over the screen, with the
// album's pictures; the picture chosen is handed to the page as a file (the
// album's own, or its bytes written to the caches); a cancel hands nothing.
TEST_F(WebSheetTest, AFileInputOffersThePhotoAlbum) {
    // A picture of one pixel.
    const unsigned char pixel[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
                                   0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
                                   0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0a, 0x49, 0x44, 0x41, 0x54, 0x78,
                                   0x9c, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01, 0x0d, 0x0a, 0x2d, 0xb4, 0x00,
                                   0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    const std::string png(reinterpret_cast<const char*>(pixel), sizeof pixel);
    std::filesystem::create_directories(PhotoAlbum::folder());
    const std::string album = PhotoAlbum::folder() + "/IMG_0001.png";
    std::ofstream(album, std::ios::binary) << png;
    std::vector<std::vector<std::string>> files;
    auto askForFiles = [&] {
        page->client.pageAsksForFiles({false, {"image/*"}}, [&](std::vector<std::string> paths) { files.push_back(paths); });
        auto picker = std::dynamic_pointer_cast<ImagePickerController>(screen->presentedViewController());
        EXPECT_TRUE(picker);
        RunLoop::main().advance(1);  // it has risen
        return picker;
    };
    // The album's picture, tapped.
    auto picker = askForFiles();
    ASSERT_TRUE(picker);
    ASSERT_EQ(picker->photoButtons().size(), 1u);
    tap(picker->photoButtons()[0]);
    RunLoop::main().advance(1);
    EXPECT_FALSE(screen->presentedViewController());
    picker = askForFiles();
    ASSERT_TRUE(picker);
    picker->finishPicking({Image::fromData(png), nullptr});
    RunLoop::main().advance(1);
    picker = askForFiles();
    ASSERT_TRUE(picker);
    tap(picker->cancelButton());
    RunLoop::main().advance(1);
    EXPECT_FALSE(screen->presentedViewController());
    // The page takes the request back (it went on to another page): the
    // picker goes with it, answering nothing.
    picker = askForFiles();
    ASSERT_TRUE(picker);
    page->client.pageClosedPicker();
    RunLoop::main().advance(1);
    EXPECT_FALSE(screen->presentedViewController());
    ASSERT_EQ(files.size(), 4u);
    EXPECT_TRUE(files[3].empty());
    EXPECT_EQ(files[0], std::vector<std::string>{album});
    ASSERT_EQ(files[1].size(), 1u);
    EXPECT_EQ(std::filesystem::path(files[1][0]).parent_path(), std::filesystem::path(Paths::caches()) / "WebUploads");
    std::ifstream copy(files[1][0], std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), png);
    EXPECT_TRUE(files[2].empty());
}

}  // namespace
