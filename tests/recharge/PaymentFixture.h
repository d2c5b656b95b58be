#pragma once
// Set-up of the payment tests of the game detail page: the sheet's refresh
// and the warning's group answered, an order priced and its sheet opened,
// a channel chosen and paid, and the result screen presented over the page.
#include <memory>
#include <string>

#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/Button.h"
#include "kit/ui/NavigationController.h"
#include "recharge/PayView.h"
#include "recharge/RechargeFixture.h"

namespace rechargetests {

inline const char* const kUserInfo = R"({"gold":"300","intergral":"20","tgid":"0","uid":"7"})";
inline const char* const kZone = R"({"question_zone":{"z_num":"12345678","z_key":"k+1"}})";

// The screen presented over the window's root (inside its BaseNavVC).
template <class VC>
std::shared_ptr<VC> presented(ScreenDriver& ui)
{
    auto nav = std::dynamic_pointer_cast<kit::NavigationController>(ui.presentedViewController());
    if (!nav || nav->viewControllers().empty())
        return nullptr;
    return std::dynamic_pointer_cast<VC>(nav->viewControllers().front());
}

inline bool onPage(const kit::ViewPtr& view, const std::shared_ptr<GameDetailVC>& page)
{
    return view && view->superview() == page->view();
}

// The companion app's return as start-up posts it.
inline void companionReturns(const std::string& status)
{
    kit::NotificationCenter::defaultCenter().post("PayResult", {{"result", "vexo:///status=" + status}});
}

class PaymentTest : public RechargeTest {
protected:
    void SetUp() override
    {
        RechargeTest::SetUp();
        service.on("get_user_info", Reply::ok(kUserInfo));
        service.on("kefu_info", Reply::ok(kZone));
    }

    // "确认订单" answered "ok" on the page that is open, and the sheet's
    // refresh answered: the sheet with its channels.
    std::shared_ptr<PayView> confirmOrder()
    {
        service.on("check_order", Reply::ok());
        const std::size_t checks = service.count("check_order");
        const std::size_t refreshes = service.count("get_user_info");
        EXPECT_TRUE(ui.tap("确认订单"));
        settle("check_order", checks + 1);
        settle("get_user_info", refreshes + 1);
        EXPECT_NE(page->payView, nullptr);
        if (page->payView) {
            EXPECT_NE(page->payView->zfbBtn(), nullptr) << "the sheet's channels after its refresh";
        }
        return page->payView;
    }

    // The order sheet opened for a priced order, with its channels.
    std::shared_ptr<PayView> openSheet(const std::string& quantity = "100")
    {
        signIn();
        openPage();
        priceOrder("player01", quantity);
        return confirmOrder();
    }

    // Chooses a channel on the sheet and taps "确认支付".
    void payWith(const std::shared_ptr<kit::Button>& channel)
    {
        ASSERT_TRUE(ui.tap(channel));
        ASSERT_TRUE(ui.tap("确认支付"));
    }

    // Takes down the result screen presented over the page.
    void dismissResult()
    {
        if (auto shown = ui.presentedViewController())
            shown->dismiss(false);
        ui.advance(1);
    }
};

}  // namespace rechargetests
