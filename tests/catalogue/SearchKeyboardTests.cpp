// The searches' fields have the keyboard as a user sees it: the keyboard's
// panel at the bottom of the window and a blinking caret in the field,
// whether the field took the keyboard as its screen was being built (the
// home page's search box opens the search ready to type) or when it was
// tapped (添加游戏's magnifier search).
#include <memory>
#include <string>

#include "HomeFixture.h"
#include "catalogue/AddGameVC.h"
#include "catalogue/MyGameFixture.h"
#include "catalogue/SearchMyGameVC.h"
#include "catalogue/SearchVC.h"
#include "kit/render/Painter.h"
#include "kit/ui/Animation.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/KeyboardManager.h"
#include "kit/ui/KeyboardPanel.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/TextCaret.h"
#include "kit/ui/TextField.h"

namespace {

// What a user sees of a field with the keyboard: the panel over everything
// where the keyboard is, and the caret after the text, in the field's
// colour, blinking: shown, hidden half a second later, shown again after
// another half; typing shows it at once, after the new text.
void expectTheKeyboardAndABlinkingCaret(ScreenDriver& ui, kit::TextField& field, const std::string& shot)
{
    auto panel = kit::KeyboardManager::shared().panel();
    ASSERT_NE(panel, nullptr) << "no keyboard";
    EXPECT_EQ(ui.window()->subviews().back(), panel);
    EXPECT_EQ(panel->frame(), kit::KeyboardManager::shared().keyboardFrame());
    ui.advance(kit::TransitionTimes::kKeyboard);  // it has slid up
    EXPECT_TRUE(ui.render().colorAt(10, panel->frame().y() + 10).hex() == kit::KeyboardPanel::color().hex());

    auto caretAt = [&] { return field.convertRectTo(field.caretRect(), nullptr); };
    if (!field.caret().visible())
        ui.advance(kit::TextCaret::kBlink);  // in its hidden half
    ASSERT_TRUE(field.caret().visible()) << "no caret";
    const kit::Rect caret = caretAt();
    const kit::Rect box = field.convertRectTo(field.bounds(), nullptr);
    EXPECT_TRUE(box.contains(caret.center())) << "the caret lies outside its field";
    const kit::Point inCaret(caret.midX(), caret.midY());
    ui.render();
    EXPECT_EQ(ui.pixel(inCaret).hex(), field.tintColor.hex());
    ui.keepShot(shot);

    ui.advance(kit::TextCaret::kBlink);
    EXPECT_FALSE(field.caret().visible());
    ui.render();
    EXPECT_NE(ui.pixel(inCaret).hex(), field.tintColor.hex());
    ui.advance(kit::TextCaret::kBlink);
    EXPECT_TRUE(field.caret().visible());
    ui.advance(kit::TextCaret::kBlink);
    ASSERT_FALSE(field.caret().visible());
    ASSERT_TRUE(ui.window()->sendText("仙"));
    EXPECT_EQ(field.text(), "仙");
    EXPECT_TRUE(field.caret().visible());
    EXPECT_GT(caretAt().x(), caret.x());

    // A text longer than the field shows its end with the caret after it,
    // over none of its characters: drawn alone with the caret in its hidden
    // half, the field shows in the caret's place what it shows above the
    // text (a view over the field, as the magnifier is, left out).
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(ui.window()->sendText("仙侠"));
    const kit::Rect atEnd = field.caretRect();
    ASSERT_TRUE(field.bounds().contains(atEnd.center()));
    ui.advance(kit::TextCaret::kBlink);
    ASSERT_FALSE(field.caret().visible());
    const kit::Surface alone = kit::renderToSurface(field);
    int ink = 0;
    for (double y = atEnd.y() + 1; y < atEnd.maxY() - 1; y += 0.5)
        for (double x = atEnd.x() + 0.25; x < atEnd.maxX(); x += 0.5)
            ink += alone.colorAt(x, y).hex() != alone.colorAt(x, 0.5).hex() ? 1 : 0;
    EXPECT_EQ(ink, 0) << "the caret covers the text's last character";
}

class HomeSearchKeyboardTest : public hometests::HomeTest {};

TEST_F(HomeSearchKeyboardTest, TheSearchBoxOpensTheSearchWithTheKeyboardAndACaret)
{
    showBuiltHome();
    ASSERT_TRUE(ui.tap(ui.byText("输入手游名称搜索")->superview()));
    ui.advance(0.5);
    auto search = std::dynamic_pointer_cast<SearchVC>(ui.topScreen());
    ASSERT_NE(search, nullptr);
    ui.pumpUntil([] { return kit::HttpClient::shared().inFlight() == 0; }, 5, "the hot list");
    ui.pump();
    ASSERT_TRUE(search->searchText->isFirstResponder());
    expectTheKeyboardAndABlinkingCaret(ui, *search->searchText, "search-keyboard");

    // Leaving the search takes the keyboard with it.
    ASSERT_TRUE(ui.tap("取消"));
    ui.advance(0.5);
    EXPECT_EQ(kit::KeyboardManager::shared().panel(), nullptr);
    EXPECT_FALSE(search->searchText->caret().visible());
}

class AddGameSearchKeyboardTest : public mygametests::MyGamesTest {};

TEST_F(AddGameSearchKeyboardTest, TheMagnifiersSearchFieldTakesTheKeyboardAndACaretWhenTapped)
{
    signIn();
    service.on("get_user_clients", Reply::ok("null"));
    service.on("get_clients_list", Reply::ok("null"));
    service.on("gamelist", Reply::ok("null"));
    auto add = std::make_shared<AddGameVC>();
    open(add);
    settle();
    ASSERT_TRUE(ui.tap(add->navigationItem()->rightBarButtonItem()->customView()));
    ui.advance(0.5);
    auto search = std::dynamic_pointer_cast<SearchMyGameVC>(ui.topScreen());
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(kit::KeyboardManager::shared().panel(), nullptr);
    ASSERT_TRUE(ui.tap(search->searchText));
    ASSERT_TRUE(search->searchText->isFirstResponder());
    expectTheKeyboardAndABlinkingCaret(ui, *search->searchText, "add-game-search-keyboard");
}

}  // namespace
