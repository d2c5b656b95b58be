// Customer service: the contacts of kefu_info laid out, chats and group
// cards opened, joining a player group gated on the total paid.
#include "kit/ui/Button.h"
#include "kit/ui/WebView.h"
#include "shell/LoginVC.h"
#include "usercentre/ServiceFixture.h"
#include "usercentre/ServiceVC.h"

using namespace usercentretests;

namespace {

// kefu_info's data with `vip` VIP contacts and `groups` player groups.
std::string contacts(int vip, int groups)
{
    // Builds the VIP contact and group arrays, numbering each entry from 1.
    nlohmann::json qq = nlohmann::json::array(), zone = nlohmann::json::array();
    for (int i = 1; i <= vip; ++i)
        qq.push_back({{"num", "80001000" + std::to_string(i)}, {"name", "客服" + std::to_string(i)}});
    for (int i = 1; i <= groups; ++i)
        zone.push_back({{"zone_num", "5550000" + std::to_string(i)}, {"zone_key", "key" + std::to_string(i)}});
    // The newcomer group is included whatever the counts, with a fixed number and key.
    return nlohmann::json{{"qq", qq}, {"zone", zone}, {"question_zone", {{"z_num", "9990001"}, {"z_key", "newbie"}}}}
        .dump();
}

std::string groupCard(const std::string& num, const std::string& key)
{
    // The link the screen is expected to open for a group, compared verbatim against the opened
    // URLs.
    return "mqqapi://card/show_pslcard?src_type=internal&version=1&uin=" + num + "&key=" + key +
           "&card_type=group&source=external";
}

class ServiceTest : public UsercentreTest {
protected:
    std::shared_ptr<ServiceVC> open(const std::string& data)
    {
        // The reply is registered before the push, because the screen asks for its contacts as it
        // appears.
        service.on("kefu_info", Reply::ok(data));
        auto vc = push(std::make_shared<ServiceVC>());
        settle();
        return vc;
    }

    // The row (a view W wide, 40 high in the scroll view) showing `text`.
    kit::ViewPtr rowOf(const std::string& text)
    {
        auto label = ui.byText(text);
        // A row is the label's parent view, which also holds the row's button.
        return label ? label->superview() : nullptr;
    }
    kit::ViewPtr buttonIn(const kit::ViewPtr& row) { return ui.byClassName("Button", row); }
};

}  // namespace

TEST_F(ServiceTest, TwoVipContactsAndThreeGroupsAreLaidOutNewestGroupFirst)
{
    auto vc = open(contacts(2, 3));
    EXPECT_TRUE(ui.navigationController(vc)->isNavigationBarHidden());
    // B, the bottom of the header view, is the baseline every expected position is measured from.
    const double B = vc->qqView->frame().maxY();
    const double W = screenW();
    // The header scales with width: on a 375-wide screen 375 * 675 / 1125 = 225, plus 30, gives B
    // = 255.
    EXPECT_EQ(B, W * 675 / 1125 + 30);

    // The newcomer row sits at B + 10 and the VIP rows follow 40 apart. The groups run from the
    // newest down below their heading; only the newest is open, the rest show 已满 in grey.
    const struct {
        const char* label;
        double y;
        const char* button;
        uint32_t colour;
        double x, width;
    } rows[] = {
        {"新手疑问解答：9990001", B + 10, "马上加入", 0x77a7ff, W - 80, 70},
        {"VIP客服1：客服1", B + 50, "联系我", 0x77a7ff, W - 80, 70},
        {"VIP客服2：客服2", B + 90, "联系我", 0x77a7ff, W - 80, 70},
        {"Vexo★手游折扣③群", B + 60 + 80 + 30 + 10, "我要加入", 0xff5151, W - 100, 90},
        {"Vexo★手游折扣②群", B + 60 + 80 + 30 + 50, "已满", 0xe8e8e8, W - 100, 90},
        {"Vexo★手游折扣①群", B + 60 + 80 + 30 + 90, "已满", 0xe8e8e8, W - 100, 90},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.label);
        auto row = rowOf(r.label);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(sameRect(row->frame(), kit::Rect(0, r.y, W, 40)));
        auto button = std::dynamic_pointer_cast<kit::Button>(buttonIn(row));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->currentTitle(), r.button);
        EXPECT_EQ(button->currentTitleColor(), kit::Color::fromHex(r.colour));
        EXPECT_EQ(button->borderColor, kit::Color::fromHex(r.colour));
        EXPECT_TRUE(sameRect(button->frame(), kit::Rect(r.x, 5, r.width, 30)));
    }
    // The group heading sits 60 below B plus 40 per VIP row: with two VIP contacts that is B +
    // 140.
    EXPECT_EQ(vc->qunView->frame(), kit::Rect(0, B + 60 + 80, W, 30));
    // Content height is the header-scaled height plus 140, plus 40 for each of the five VIP and
    // group rows.
    EXPECT_EQ(vc->mainScroll->contentSize().height, W * 675 / 1125 + 140 + 40 * 5);

    keepShot("customer-service");
    // "我要加入" is framed in red, "已满" in the light grey.
    auto open = buttonIn(rowOf("Vexo★手游折扣③群"));
    auto full = buttonIn(rowOf("Vexo★手游折扣②群"));
    const kit::Rect o = open->convertRectTo(open->bounds(), nullptr), f = full->convertRectTo(full->bounds(), nullptr);
    // A pixel half a point inside the left edge, at the vertical centre, samples each button's
    // border.
    EXPECT_TRUE(sameColor(ui.pixel(kit::Point(o.x() + 0.5, o.center().y)), 0xff5151));
    EXPECT_TRUE(sameColor(ui.pixel(kit::Point(f.x() + 0.5, f.center().y)), 0xe8e8e8));
}

TEST_F(ServiceTest, MissingOrOddPartsCountAsEmpty)
{
    // Empty arrays, wrongly typed parts, and a body that is a bare array all lay out as if there
    // were no contacts.
    for (const char* data : {R"({"qq":[],"zone":[],"question_zone":{}})", R"({"qq":"x","zone":{"a":1}})", "[]"}) {
        SCOPED_TRACE(data);
        auto vc = open(data);
        const double B = vc->qqView->frame().maxY();
        EXPECT_NE(rowOf("新手疑问解答："), nullptr) << "the newcomer row stays";
        // With no VIP rows the group heading moves up to B + 60.
        EXPECT_EQ(vc->qunView->frame().y(), B + 60);
        EXPECT_EQ(vc->mainScroll->contentSize().height, vc->bgImg->frame().height() + 140);
        // Its button names no group: nothing opens.
        ASSERT_TRUE(ui.tap("马上加入"));
        EXPECT_TRUE(opened().empty());
        // Popping lets the next pass push a fresh screen against new data.
        nav->pop(false);
        ui.advance(0.5);
    }
}

TEST_F(ServiceTest, MoreGroupsThanNamesShowTheNamedOnesOnly)
{
    auto vc = open(contacts(0, 23));
    const double W = screenW();
    std::vector<std::string> names;
    for (const auto& label : ui.allByTextContaining("Vexo★手游折扣", vc->mainScroll, false))
        names.push_back(std::dynamic_pointer_cast<kit::Label>(label)->text());
    // Twenty-three groups arrive, but only twenty named rows appear, from ⑳ down to ①.
    ASSERT_EQ(names.size(), 20u);
    EXPECT_EQ(names.front(), "Vexo★手游折扣⑳群");
    EXPECT_EQ(names.back(), "Vexo★手游折扣①群");
    // The newest group, the 23rd and the only open one, has no name and so gets no row.
    EXPECT_EQ(ui.allByText("我要加入", vc->mainScroll, false).size(), 0u) << "the open group has no name";
    EXPECT_EQ(vc->mainScroll->contentSize().height, W * 675 / 1125 + 140 + 40 * 20);
    // The top row is group 20 (index 19) and joins that group.
    signIn();
    service.on("get_user_info", Reply::ok(R"({"total_pay":"10"})"));
    ASSERT_TRUE(ui.tap(buttonIn(rowOf("Vexo★手游折扣⑳群"))));
    settle();
    ASSERT_EQ(opened().size(), 1u);
    // The top row, index 19, opens the 20th group's number and key.
    EXPECT_EQ(opened().back(), groupCard("555000020", "key20"));
}

TEST_F(ServiceTest, ChatsAndTheNewcomerGroupNeedNoSignIn)
{
    open(contacts(2, 1));
    ASSERT_TRUE(ui.tap(buttonIn(rowOf("VIP客服2：客服2"))));
    ui.pump();
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_EQ(opened().back(), "mqq://im/chat?chat_type=wpa&uin=800010002&version=1&src_type=web");
    // Searches the whole window. The chat is opened through a single zero-sized web view as well
    // as the opened link.
    auto chatViews = ui.findAll([](const kit::View& v) { return v.className() == "WebView"; }, nullptr, false);
    ASSERT_EQ(chatViews.size(), 1u);
    EXPECT_EQ(chatViews[0]->frame(), kit::Rect(0, 0, 0, 0)) << "the chat's web view has no size";

    // The newcomer group opens without sign-in and without asking for user info.
    ASSERT_TRUE(ui.tap("马上加入"));
    ASSERT_EQ(opened().size(), 2u);
    EXPECT_EQ(opened().back(), groupCard("9990001", "newbie"));
    EXPECT_EQ(service.count("get_user_info"), 0u);
}

TEST_F(ServiceTest, PlayerGroupsOpenForThoseWhoPaidThreeOrMore)
{
    open(contacts(0, 3));
    // Signed out: the sign-in screen, without asking the service.
    ASSERT_TRUE(ui.tap("我要加入"));
    ui.advance(1);
    EXPECT_NE(presentedSignIn(), nullptr);
    EXPECT_EQ(service.count("get_user_info"), 0u);
    dismissPresented();

    signIn();
    // The gate is a total paid of at least 3, whether given as a string or a number. A missing
    // total counts as too little.
    const struct {
        const char* data;
        bool opens;
    } cases[] = {{R"({"total_pay":"2.99"})", false},
                 {R"({"total_pay":"3"})", true},
                 {R"({"total_pay":"3.00"})", true},
                 {R"({"total_pay":3})", true},
                 {R"({"gold":"5"})", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        service.on("get_user_info", Reply::ok(c.data));
        const auto before = opened().size();
        // "已满" does what "我要加入" does, for its own group.
        ASSERT_TRUE(ui.tap(buttonIn(rowOf("Vexo★手游折扣②群"))));
        settle();
        if (c.opens) {
            ASSERT_EQ(opened().size(), before + 1);
            EXPECT_EQ(opened().back(), groupCard("55500002", "key2"));
        } else {
            EXPECT_EQ(opened().size(), before);
            EXPECT_EQ(ui.lastToast(), "成为充值用户，即可加群。");
        }
    }
    auto request = service.lastRequest("get_user_info");
    ASSERT_TRUE(request);
    // The user-info request carries the signed-in user's name and token.
    EXPECT_EQ(request->param("username"), "13800000000");
    EXPECT_EQ(request->param("token"), "tok-1");

    // A refusal shows its msg; an expired sign-in also asks for sign-in.
    for (const bool expired : {false, true}) {
        // The refusal's data is either the string "no_login" or null; only the former must also
        // present sign-in.
        service.on("get_user_info", Reply::answer("fail", "拒绝了", expired ? R"("no_login")" : "null"));
        ASSERT_TRUE(ui.tap("我要加入"));
        settle();
        ui.advance(1);
        EXPECT_EQ(ui.lastToast(), "拒绝了");
        EXPECT_EQ(presentedSignIn() != nullptr, expired);
    }
}

TEST_F(ServiceTest, ARefusedContactListShowsItsMessageAndOnlyTheHeads)
{
    service.on("kefu_info", Reply::answer("fail", "客服繁忙"));
    auto vc = push(std::make_shared<ServiceVC>());
    settle();
    EXPECT_EQ(ui.lastToast(), "客服繁忙");
    // The section headings stay while no contact rows are built.
    EXPECT_NE(ui.byText("联系客服"), nullptr);
    EXPECT_NE(ui.byText("玩家QQ群"), nullptr);
    EXPECT_EQ(ui.byText("马上加入"), nullptr);

    // Its own back button, over the header picture.
    auto back = ui.findFirst(
        [](const kit::View& v) { return v.className() == "Button" && v.frame() == kit::Rect(15, 26, 30, 30); },
        vc->view());
    // This back button is found by its frame of 30 by 30 at (15, 26), because the navigation bar
    // is hidden on this screen.
    ASSERT_TRUE(ui.tap(back));
    ui.advance(1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}
