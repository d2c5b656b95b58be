// The game search: how each opener's setting shows, the hot list, the
// suggestions per user edit, the results and their rows, late answers, and
// the three states as drawn.
#include <optional>
#include <set>

#include "HomeFixture.h"
#include "catalogue/SearchCell.h"
#include "catalogue/SearchCell1.h"
#include "catalogue/SearchVC.h"
#include "kit/ui/Label.h"
#include "recharge/GameDetailVC.h"
#include "service/ToolClass.h"
#include "shell/BaseNavVC.h"
#include "shell/BaseVC.h"

using namespace hometests;

namespace {

// Offers of one game on several platforms: the first an H5 game.
json offers(const std::string& name, int n = 3)
{
    // Names, platforms and `cid` (700 + i) are overwritten. Row 1 is therefore "蓝鲸游戏" with `cid`
    // "701", and row 2 has "702". Platforms repeat every four rows.
    json list = games(n, name);
    const char* platforms[] = {"星河平台", "蓝鲸游戏", "青木互娱", "橙子网络"};
    for (int i = 0; i < n; ++i) {
        list[i]["gamename"] = name;
        list[i]["plat_name"] = platforms[i % 4];
        list[i]["cid"] = std::to_string(700 + i);
    }
    list[0]["client_type"] = "3";
    return list;
}

// The colour of the run that covers character `index` of a label's text.
kit::Color colourAt(const kit::Label& label, std::size_t index)
{
    // Returns the colour of the run whose half-open range [charStart, charEnd) holds `index`. An
    // index past every run yields clear, which fails any colour expectation.
    for (const auto& run : label.displayText().runs(label.textStyle()))
        if (index >= run.charStart && index < run.charEnd)
            return run.color;
    return kit::Color::clear();
}

}  // namespace

class SearchTest : public CatalogueTest {
protected:
    std::shared_ptr<SearchVC> search;

    void SetUp() override
    {
        CatalogueTest::SetUp();
        // Eight hot games, more than the screen lists, so the cap of six is checked.
        hot = games(8, "热门");
        // The hot list, or the names that hold the text.
        service.on("gamelist", [this](const RecordedRequest& r) {
            // Requests with hot "1" get the hot list. Others get two names made of the text plus
            // "-": "ab" gives "ab-1" and "ab-2".
            if (r.param("hot") == "1")
                return listReply(hot);
            return listReply(games(2, r.param("gamename") + "-"));
        });
        // `offers` defaults to three, so every search lists three rows.
        service.on("get_clients_list", [](const RecordedRequest& r) { return listReply(offers(r.param("gamename"))); });
    }

    // The search pushed over a plain screen, as an opener pushes it, once
    // its first requests are answered.
    std::shared_ptr<SearchVC> open(const std::string& flag, const std::string& gamename)
    {
        // The search is pushed over a plain root, so cancelling pops back to a stack of one.
        auto nav = std::make_shared<BaseNavVC>(std::make_shared<BaseVC>());
        ui.setRoot(nav);
        search = std::make_shared<SearchVC>();
        // Both settings are assigned before the push, so they are in place when the screen
        // appears.
        search->flag = flag;
        search->gamename = gamename;
        nav->push(search, false);
        settle();
        return search;
    }

    void settle()
    {
        // Waits, with a limit of 5, until no HTTP request is in flight. The extra pump runs the
        // screen's handling of the last answers.
        ui.pumpUntil([] { return kit::HttpClient::shared().inFlight() == 0; }, 5, "the search's requests");
        ui.pump();
    }

    // The suggestion requests (gamelist without the hot flag), in the order
    // they arrived (requests sent together may overtake each other).
    std::vector<RecordedRequest> suggestionRequests()
    {
        std::vector<RecordedRequest> out;
        // Only the hot list request carries hot "1"; the rest are suggestions.
        for (const auto& r : service.requests("gamelist"))
            if (r.param("hot") != "1")
                out.push_back(r);
        return out;
    }
    // The suggestion request for `text`, if one was sent.
    std::optional<RecordedRequest> suggestionFor(const std::string& text)
    {
        // Returns the first request for `text`.
        for (const auto& r : suggestionRequests())
            if (r.param("gamename") == text)
                return r;
        return std::nullopt;
    }

    // Which of the three lists shows.
    std::string visibleList()
    {
        // The hot list is checked first, so it is reported whenever it shows, whatever the other
        // tables' flags.
        if (!search->hotTableView->hidden)
            return "hot";
        if (!search->searchTableview->hidden)
            return "suggestions";
        return search->gameTableview->hidden ? "none" : "results";
    }

    std::shared_ptr<kit::TableViewCell> cellAt(const std::shared_ptr<kit::TableView>& tv, long row)
    {
        // Rows are addressed in section 0.
        return tv->cellForRowAtIndexPath(kit::IndexPath::forRow(row, 0));
    }
};

TEST_F(SearchTest, EachOpenerSettingShowsItsOwnStart)
{
    const double W = screenW(), H = screenH();
    // Flag "1" opens with the field already taking the keyboard.
    open("1", "");
    EXPECT_TRUE(search->searchText->isFirstResponder()) << "the keyboard is up at once";
    EXPECT_EQ(visibleList(), "hot");
    EXPECT_TRUE(ui.showsText("热门搜索"));
    // Eight are stubbed but six are listed, matching the request's limit "6".
    EXPECT_EQ(search->hotTableView->numberOfRowsInSection(0), 6) << "at most six hot games";
    EXPECT_TRUE(ui.showsText("热门6"));
    EXPECT_FALSE(ui.showsText("热门7"));
    // The hot list is the only request made on opening.
    ASSERT_EQ(service.count(), 1u);
    const auto hot = *service.lastRequest("gamelist");
    EXPECT_EQ(hot.param("client_type"), "2");
    EXPECT_EQ(hot.param("hot"), "1");
    EXPECT_EQ(hot.param("lastest"), "0");
    EXPECT_EQ(hot.param("limit"), "6");
    EXPECT_EQ(hot.param("page"), "1");
    for (const char* empty : {"gamename", "word", "genre_id"})
        EXPECT_TRUE(hot.has(empty) && hot.param(empty).empty()) << empty;
    EXPECT_TRUE(sameRect(search->navView->frame(), kit::Rect(0, 0, W, 64)));
    // The hot table is 26 points shorter than the results table (H − 90 against H − 64).
    EXPECT_TRUE(sameRect(search->hotTableView->frame(), kit::Rect(0, 64, W, H - 90)));
    EXPECT_TRUE(sameRect(search->gameTableview->frame(), kit::Rect(0, 64, W, H - 64)));
    EXPECT_TRUE(ui.navigationController()->isNavigationBarHidden());

    // Neither set: the hot list, the keyboard down until the field is tapped.
    open("", "");
    EXPECT_FALSE(search->searchText->isFirstResponder());
    EXPECT_EQ(visibleList(), "hot");
    ASSERT_TRUE(ui.tap(search->searchText));
    EXPECT_TRUE(search->searchText->isFirstResponder());
    // Only the hot list request exists; the focus sent no suggestion request.
    EXPECT_TRUE(suggestionRequests().empty()) << "focusing is no edit";
}

TEST_F(SearchTest, AGameNameIsSearchedAtOnce)
{
    struct Case {
        const char* what;
        Reply reply;
        const char* list;
        const char* toast;
    };
    // An answer without a list counts as no offers, the same as "null".
    const Case cases[] = {
        {"offers", listReply(offers("御剑问仙")), "results", ""},
        {"none", Reply::ok("null"), "suggestions", "未找到相关游戏"},
        {"no list", Reply::ok(R"({"x":1})"), "suggestions", "未找到相关游戏"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Recorded requests are cleared so the counts below are per case. The toast record is
        // cleared so `lastToast` is this case's.
        service.clear();
        ToolClass::resetShown();
        service.on("get_clients_list", c.reply);
        open("", "御剑问仙");
        EXPECT_EQ(search->searchText->text(), "御剑问仙");
        EXPECT_FALSE(search->searchText->isFirstResponder());
        EXPECT_TRUE(search->hotTableView->hidden);
        EXPECT_EQ(visibleList(), c.list);
        EXPECT_EQ(ui.lastToast(), c.toast);
        EXPECT_EQ(search->hotAry.size(), 6u) << "the hot list is loaded all the same";
        // A name set by the opener reaches the field without counting as an edit.
        EXPECT_TRUE(suggestionRequests().empty()) << "the name was set by code";

        ASSERT_EQ(service.count("get_clients_list"), 1u);
        const auto r = *service.lastRequest("get_clients_list");
        // The full offer request for a name given by the opener, including `is_hot` "0",
        // `dis_sort` "1" and `is_special` "0".
        const std::pair<const char*, const char*> params[] = {
            {"gamename", "御剑问仙"}, {"gameid", ""}, {"client_type", ""}, {"is_hot", "0"}, {"genre_id", ""},
            {"word", ""},            {"page", "0"},  {"lastest", "0"},    {"limit", "0"},   {"dis_sort", "1"},
            {"is_special", "0"}};
        for (const auto& [key, value] : params)
            EXPECT_EQ(r.param(key), value) << key;
    }
    // `search` is the last case's screen here.
    EXPECT_EQ(search->searchTableview->numberOfRowsInSection(0), 0) << "no suggestions were asked for yet";
}

TEST_F(SearchTest, EachUserEditAsksForSuggestionsOnceAndTextSetByCodeAsksNothing)
{
    open("1", "");
    auto field = search->searchText;
    // Typing "a" and "b", then deleting twice, is four edits: "a", "ab", "a" and "". A multiset
    // keeps the two "a" requests whatever their order.
    ui.type(field, "a");
    ui.type(field, "b");
    field->deleteBackward();
    field->deleteBackward();
    settle();
    const auto sent = suggestionRequests();
    ASSERT_EQ(sent.size(), 4u);
    std::multiset<std::string> texts;
    for (const auto& r : sent)
        texts.insert(r.param("gamename"));
    EXPECT_EQ(texts, (std::multiset<std::string>{"", "a", "a", "ab"}));
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].param("client_type"), "");
        EXPECT_EQ(sent[i].param("hot"), "0");
        EXPECT_EQ(sent[i].param("lastest"), "0");
        EXPECT_EQ(sent[i].param("limit"), "0");
        EXPECT_EQ(sent[i].param("page"), "0");
        EXPECT_EQ(sent[i].param("unlimit"), "1");
    }
    EXPECT_EQ(visibleList(), "suggestions");
    // Each suggestion answer holds two names.
    EXPECT_EQ(search->searchAry.size(), 2u);

    // Text set by code sends nothing, so the count stays at four.
    field->setText("剑");
    settle();
    EXPECT_EQ(suggestionRequests().size(), 4u);

    // A suggestion fills the field, puts the keyboard away and asks for its
    // offers, without another suggestion request.
    ui.type(field, "影");
    // The fifth request is for "剑影". The tap on "剑影-2" adds no sixth.
    settle();
    ASSERT_EQ(search->searchAry.size(), 2u);
    // "剑影-2" is the stub's second name for "剑影".
    ASSERT_TRUE(ui.tap("剑影-2"));
    settle();
    EXPECT_EQ(field->text(), "剑影-2");
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(suggestionRequests().size(), 5u);
    EXPECT_EQ(service.lastRequest("get_clients_list")->param("gamename"), "剑影-2");
    EXPECT_EQ(visibleList(), "results");

    // A hot game does the same from the hot list.
    open("", "");
    // "热门3" is a hot row's name, and tapping it searches that name like a suggestion.
    ASSERT_TRUE(ui.tap("热门3"));
    settle();
    EXPECT_EQ(search->searchText->text(), "热门3");
    EXPECT_EQ(service.lastRequest("get_clients_list")->param("gamename"), "热门3");
    EXPECT_EQ(visibleList(), "results");
}

TEST_F(SearchTest, WordsReachTheServiceAsTypedEncodedOnce)
{
    open("1", "");
    ui.type(search->searchText, "剑影 江湖");
    settle();
    auto typed = suggestionFor("剑影 江湖");
    ASSERT_TRUE(typed);
    // Each Chinese character becomes three escapes, and the space becomes "%20".
    EXPECT_EQ(typed->rawParams.at("gamename"), "%E5%89%91%E5%BD%B1%20%E6%B1%9F%E6%B9%96");

    // The keyboard's search key asks for the offers of the text.
    EXPECT_TRUE(ui.pressReturn());
    settle();
    EXPECT_FALSE(search->searchText->isFirstResponder());
    auto results = *service.lastRequest("get_clients_list");
    EXPECT_EQ(results.param("gamename"), "剑影 江湖");
    EXPECT_EQ(results.rawParams.at("gamename"), "%E5%89%91%E5%BD%B1%20%E6%B1%9F%E6%B9%96");
    EXPECT_EQ(visibleList(), "results");

    ui.replaceText(search->searchText, "abc123");
    settle();
    ASSERT_TRUE(suggestionFor("abc123"));
    // ASCII letters and digits pass unescaped.
    EXPECT_EQ(suggestionFor("abc123")->rawParams.at("gamename"), "abc123");
    EXPECT_TRUE(service.protocolErrors().empty());
}

TEST_F(SearchTest, AnAnswerForAnOlderTextIsDropped)
{
    // The answer for "a" comes after the one for "ab".
    service.on("gamelist", [this](const RecordedRequest& r) {
        if (r.param("hot") == "1")
            return listReply(hot);
        // The answer for "a" is held. The one for "ab" comes at once, so "a" answers last.
        if (r.param("gamename") == "a")
            return listReply(games(3, "早")).held();
        return listReply(games(1, r.param("gamename") + "-"));
    });
    open("1", "");
    ui.type(search->searchText, "ab");
    // Waits until both requests are recorded and only the held one is still in flight.
    ui.pumpUntil([&] { return suggestionRequests().size() == 2 && kit::HttpClient::shared().inFlight() == 1; }, 5,
                 "the answer for ab");
    service.release("gamelist");
    ui.pumpUntil([&] { return kit::HttpClient::shared().inFlight() == 0; }, 5, "the answer for a");
    ui.pump();
    // The late answer for "a" (three "早" names) is dropped; the one name for "ab" stays.
    ASSERT_EQ(search->searchAry.size(), 1u);
    EXPECT_EQ(search->searchAry[0]->gamename, "ab-1");
    EXPECT_FALSE(ui.showsText("早1"));

    // A search sent, then more typing before its (empty) answer: the answer
    // neither toasts nor hides the suggestions of the newer text.
    service.on("get_clients_list", Reply::ok("null").held());
    ui.pressReturn();
    // Appending "c" makes "abc", the third suggestion request.
    ui.type(search->searchText, "c");
    ui.pumpUntil([&] { return suggestionRequests().size() == 3 && kit::HttpClient::shared().inFlight() == 1; }, 5,
                 "the answer for abc");
    service.release("get_clients_list");
    settle();
    // The stale empty answer raises no toast.
    EXPECT_EQ(ui.toastsShown(), std::vector<std::string>{});
    EXPECT_EQ(visibleList(), "suggestions");
    EXPECT_EQ(search->searchAry[0]->gamename, "abc-1");

    // Still, every edit sent its request.
    EXPECT_EQ(suggestionRequests().size(), 3u);
}

TEST_F(SearchTest, ResultRowsShowKindProviderAndDiscountAlsoWhenReused)
{
    const double W = screenW();
    open("", "御剑问仙");
    ASSERT_EQ(search->gameAry.size(), 3u);
    auto h5 = std::dynamic_pointer_cast<SearchCell>(cellAt(search->gameTableview, 0));
    auto mobile = std::dynamic_pointer_cast<SearchCell>(cellAt(search->gameTableview, 1));
    ASSERT_NE(h5, nullptr);
    ASSERT_NE(mobile, nullptr);
    EXPECT_EQ(h5->nameLab->text(), "御剑问仙");
    // Row 0's `client_type` "3" shows the H5 label "手机页游" and the blue image. Row 1 shows its size
    // with "M" and the red-background discount.
    EXPECT_EQ(h5->typeLab->text(), "角色扮演 | 手机页游");
    EXPECT_EQ(h5->zkImg->image()->name(), "qv_home_btn_blue");
    EXPECT_EQ(mobile->typeLab->text(), "角色扮演 | 512M");
    EXPECT_EQ(mobile->zkImg->image()->name(), "qv_home_btn");
    EXPECT_EQ(mobile->zkLab->text(), "3.0折");
    EXPECT_EQ(mobile->gameModel->cid, "701");
    EXPECT_EQ(h5->selectionStyle, kit::TableViewCellSelectionStyle::None);
    // The discount image ends 5 points before the right edge: (W − 65) + 60.
    EXPECT_TRUE(sameRect(mobile->zkImg->frame(), kit::Rect(W - 65, 25, 60, 30)));
    EXPECT_TRUE(sameRect(mobile->desLab->frame(), kit::Rect(75, 50, W - 150, 20)));

    // Only the provider's name is red.
    EXPECT_EQ(mobile->desLab->text(), "游戏提供：蓝鲸游戏");
    // "游戏提供：" is characters 0–4 and must be grey. "蓝鲸游戏" is characters 5–8 and must be red.
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(colourAt(*mobile->desLab, i), kit::Color::fromHex(i < 5 ? 0x999999 : 0xff5151)) << i;

    // New results of the other kinds in the reused rows.
    json swapped = offers("星海舰队");
    // The kinds are swapped: row 0 becomes a download of 860M and row 1 becomes H5. The reused
    // cells must redraw both the label and the image, not keep the old ones.
    swapped[0]["client_type"] = "2";
    swapped[0]["fsize"] = "860";
    swapped[1]["client_type"] = "3";
    service.on("get_clients_list", listReply(swapped));
    ui.replaceText(search->searchText, "星海舰队");
    ui.pressReturn();
    settle();
    auto first = std::dynamic_pointer_cast<SearchCell>(cellAt(search->gameTableview, 0));
    auto second = std::dynamic_pointer_cast<SearchCell>(cellAt(search->gameTableview, 1));
    EXPECT_EQ(first->typeLab->text(), "角色扮演 | 860M");
    EXPECT_EQ(first->zkImg->image()->name(), "qv_home_btn");
    EXPECT_EQ(second->typeLab->text(), "角色扮演 | 手机页游");
    EXPECT_EQ(second->zkImg->image()->name(), "qv_home_btn_blue");
    EXPECT_EQ(second->nameLab->text(), "星海舰队");
}

TEST_F(SearchTest, AResultOpensItsOffersPageAndComingBackShowsTheSameResults)
{
    open("", "御剑问仙");
    // Row 2 is offer `cid` "702", so the details page must open for that id.
    ASSERT_TRUE(ui.tap(cellAt(search->gameTableview, 2)));
    ui.advance(0.5);
    auto detail = std::dynamic_pointer_cast<GameDetailVC>(ui.topScreen());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->cid(), "702");

    // Popping without animation must leave the bar hidden and keep the three results.
    ui.navigationController()->pop(false);
    ui.pump();
    EXPECT_EQ(ui.topScreen(), search);
    EXPECT_TRUE(ui.navigationController()->isNavigationBarHidden());
    EXPECT_EQ(visibleList(), "results");
    EXPECT_EQ(search->gameAry.size(), 3u);

    // "取消" leaves, also with the keyboard up.
    ASSERT_TRUE(ui.tap(search->searchText));
    ASSERT_TRUE(ui.tap("取消"));
    ui.advance(0.5);
    EXPECT_EQ(ui.navigationStack().size(), 1u);
    EXPECT_FALSE(search->searchText->isFirstResponder());
}

TEST_F(SearchTest, DrawnStatesHotListSuggestionsAndResults)
{
    // Counts samples every half point inside the view's window rectangle that match `rgb` in the
    // last render.
    auto count = [&](const kit::ViewPtr& view, std::uint32_t rgb) {
        const kit::Rect r = view->convertRectTo(view->bounds(), nullptr);
        int n = 0;
        for (double y = r.minY(); y < r.maxY(); y += 0.5)
            for (double x = r.minX(); x < r.maxX(); x += 0.5)
                n += sameColor(ui.lastRender().colorAt(x, y), rgb) ? 1 : 0;
        return n;
    };

    open("1", "");
    ui.keepShot("search-hot");
    ui.render();
    // Sampled points in the top bar and inside the search box.
    EXPECT_TRUE(sameColor(ui.pixel({5, 40}), 0xeeeeee)) << "the top bar";
    EXPECT_TRUE(sameColor(ui.pixel({24, 41}), 0xffffff)) << "the search box";
    EXPECT_GT(count(ui.byText("热门1"), 0x999999), 10) << "grey hot names";

    ui.type(search->searchText, "剑");
    settle();
    ui.keepShot("search-suggestions");
    ui.render();
    auto suggestion = std::dynamic_pointer_cast<SearchCell1>(cellAt(search->searchTableview, 0));
    ASSERT_NE(suggestion, nullptr);
    EXPECT_GT(count(suggestion->nameLab, 0x77a7ff), 10) << "blue suggestion names";

    ui.pressReturn();
    settle();
    ui.keepShot("search-results");
    ui.render();
    auto h5 = std::dynamic_pointer_cast<SearchCell>(cellAt(search->gameTableview, 0));
    auto mobile = std::dynamic_pointer_cast<SearchCell>(cellAt(search->gameTableview, 1));
    // Samples 3 points in from each discount image's top-left corner: blue for the H5 row and red
    // for the download row.
    const kit::Rect blue = h5->zkImg->convertRectTo(h5->zkImg->bounds(), nullptr);
    const kit::Rect red = mobile->zkImg->convertRectTo(mobile->zkImg->bounds(), nullptr);
    EXPECT_TRUE(sameColor(ui.pixel({blue.minX() + 3, blue.minY() + 3}), 0x77a7ff));
    EXPECT_TRUE(sameColor(ui.pixel({red.minX() + 3, red.minY() + 3}), 0xff5151));
}
