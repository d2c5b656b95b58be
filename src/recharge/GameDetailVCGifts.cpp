// The gift tab of the game detail page: one row per gift pack of the game,
// the pack's details, the claim confirmation, the claim through `getcard`
// and the popup that shows the claimed code.
#include <cmath>
#include <cstdio>

#include "kit/foundation/Log.h"
#include "kit/foundation/Text.h"
#include "kit/ui/Button.h"
#include "kit/ui/Font.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Pasteboard.h"
#include "kit/ui/ProgressView.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "recharge/DiscountDesView.h"
#include "recharge/GameDetailVC.h"
#include "recharge/GetGiftView.h"
#include "recharge/GetSuccessView.h"
#include "recharge/GiftDetailView.h"
#include "service/GameModel.h"
#include "service/GiftModel.h"
#include "service/JsonRead.h"
#include "service/ServerController.h"
#include "service/TempData.h"
#include "service/ToolClass.h"
#include "shell/UserHelper.h"

namespace {

constexpr long kRowTag = 1000;
constexpr double kRowHeight = 80;

kit::Rect screenBounds() { return kit::Screen::main().bounds(); }

std::string textOf(const std::optional<std::string>& t) { return t ? *t : std::string(); }

// The share of a pack's codes still to be had, in percent: never below 0 (a
// pack that counts more claims than codes is simply empty); 0 for a pack
// without a code count.
double remainingShare(const GiftModel& gift)
{
    const float all = static_cast<float>(kit::leadingDouble(textOf(gift.cardcountall)));
    const float got = static_cast<float>(kit::leadingDouble(textOf(gift.cardcountget)));
    if (all == 0)
        return 0;
    const double share = (1 - static_cast<double>(got) / static_cast<double>(all)) * 100;
    if (!std::isfinite(share) || share < 0)
        return 0;
    return share;
}

std::string percentText(double share)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f%%", share);
    return buf;
}

std::shared_ptr<kit::Label> rowLabel(const kit::Rect& frame, const std::string& text, double size, std::uint32_t rgb)
{
    auto label = std::make_shared<kit::Label>(frame);
    label->setText(text);
    label->font = kit::Font::system(size);
    label->textColor = kit::Color::fromHex(rgb);
    return label;
}

}  // namespace

void GameDetailVC::addYxlbView()
{
    if (!mainScroll)
        return;  // the page is not built yet
    const double W = screenBounds().width();
    const double top = btnView ? btnView->frame().maxY() : 0;

    yxlbView = std::make_shared<kit::View>(kit::Rect(0, top, W, 150));
    mainScroll->addSubview(yxlbView);

    const nlohmann::json* cardlist =
        gameModel && gameModel->cardlist && gameModel->cardlist->is_array() ? &*gameModel->cardlist : nullptr;
    if (cardlist && !cardlist->empty()) {
        for (std::size_t i = 0; i < cardlist->size(); ++i) {
            auto gift = GiftModel::modelWithDict((*cardlist)[i]);
            giftAry.push_back(gift);
            auto row = createView(static_cast<int>(i), gift);
            row->setFrame(kit::Rect(0, kRowHeight * static_cast<double>(i), W, kRowHeight));
            yxlbView->addSubview(row);
        }
        const double n = static_cast<double>(giftAry.size());
        yxlbView->setFrame(kit::Rect(0, top, W, kRowHeight * n));
        mainScroll->setContentSize(kit::Size(0, kRowHeight * n + 320));
    } else {
        const std::string platId = gameModel ? textOf(gameModel->plat_id) : "";
        auto none = std::make_shared<kit::ImageView>(kit::Rect(0, 20, W, W * 3 / 5));
        none->setImageNamed(platId == "1" || platId == "5" ? "qv_none_gift2" : "qv_none_gift3");
        yxlbView->addSubview(none);
        mainScroll->setContentSize(kit::Size(0, 470));
    }
}

kit::ViewPtr GameDetailVC::createView(int index, const std::shared_ptr<GiftModel>& giftModel)
{
    const double W = screenBounds().width();
    const GiftModel gift = giftModel ? *giftModel : GiftModel{};
    auto page = std::static_pointer_cast<GameDetailVC>(shared_from_this());

    auto row = std::make_shared<kit::View>(kit::Rect(0, 0, W, kRowHeight));
    row->userInteractionEnabled = true;
    row->tag = kRowTag + index;
    auto tap = std::make_shared<kit::TapGestureRecognizer>();
    tap->addTarget(page, &GameDetailVC::tapClick);
    row->addGestureRecognizer(tap);

    auto icon = std::make_shared<kit::ImageView>(kit::Rect(10, 10, 20, 20));
    icon->setImageNamed("qv_game_gift");
    row->addSubview(icon);

    auto name = rowLabel(kit::Rect(30, 10, W - 100, 20), textOf(gift.plat_cardname), 14, 0x666666);
    row->addSubview(name);

    auto price = rowLabel(kit::Rect(W - 70, 10, 70, 20), textOf(gift.price) + "积分", 14, 0x666666);
    price->textAlignment = kit::TextAlignment::Center;
    row->addSubview(price);

    auto contents = rowLabel(kit::Rect(10, name->frame().maxY(), W - 80, 20), textOf(gift.cardcontent), 13, 0x999999);
    contents->numberOfLines = 1;
    row->addSubview(contents);

    const double share = remainingShare(gift);
    auto progress = std::make_shared<kit::ProgressView>(kit::Rect(10, contents->frame().maxY() + 9, 100, 1));
    progress->setTransform(kit::AffineTransform::scale(1, 2));
    progress->progressTintColor = kit::Color::fromHex(0x77a7ff);
    progress->masksToBounds = true;
    progress->cornerRadius = 5;
    progress->setProgress(share / 100);
    row->addSubview(progress);

    auto shareLab = rowLabel(kit::Rect(110, contents->frame().maxY(), 40, 20), percentText(share), 13, 0x999999);
    shareLab->textAlignment = kit::TextAlignment::Center;
    row->addSubview(shareLab);

    row->addSubview(rowLabel(kit::Rect(W - 130, contents->frame().maxY(), 60, 20), "使用说明", 13, 0x666666));

    auto claim = std::make_shared<kit::Button>(kit::Button::Type::Custom, kit::Rect(W - 65, 40, 60, 30));
    claim->setTitle("领取");
    claim->setTitleColor(kit::Color::fromHex(0xff5151));
    claim->titleLabel()->font = kit::Font::system(15);
    claim->borderWidth = 1;
    claim->borderColor = kit::Color::fromHex(0xff5151);
    claim->cornerRadius = 3;
    claim->masksToBounds = true;
    claim->tag = kRowTag + index;
    claim->addTarget(page, &GameDetailVC::lqClick, kit::ControlEvent::TouchUpInside);
    row->addSubview(claim);

    auto rule = std::make_shared<kit::Label>(kit::Rect(0, 79.5, W, 0.5));
    rule->backgroundColor = kit::Color::fromHex(0xe8e8e8);
    row->addSubview(rule);
    return row;
}

void GameDetailVC::tapClick(kit::GestureRecognizer& recognizer)
{
    kit::View* tapped = recognizer.viewPointer();
    const long index = tapped ? tapped->tag - kRowTag : -1;
    if (index < 0 || static_cast<std::size_t>(index) >= giftAry.size() || !giftAry[index])
        return;
    const auto gift = giftAry[index];
    const kit::Rect s = screenBounds();
    const double W = s.width();

    if (popupOpen())
        return;

    const std::string s1 = textOf(gift->cardcontent);
    const std::string s2 = textOf(gift->cardusage);
    const kit::Font font = kit::Font::system(13);
    const float h1 = static_cast<float>(ToolClass::getSpaceLabelHeight(s1, font, W - 30, 0).height);
    const float h2 = static_cast<float>(ToolClass::getSpaceLabelHeight(s2, font, W - 30, 0).height);

    giftDetailView = std::make_shared<GiftDetailView>(
        kit::Rect(20, (s.height() - 240) / 2, W - 40, 200 + static_cast<double>(h1) + h2), s1, s2, h1, h2, gift);
    giftDetailView->setDelegate(std::static_pointer_cast<GameDetailVC>(shared_from_this()));
    // Over the page's hidden navigation bar too: the popup goes to the
    // navigation controller's view.
    auto nav = navigationController();
    showPopup(giftDetailView, nav ? nav->view() : nullptr);
}

void GameDetailVC::lqClick(kit::Button& sender)
{
    const long index = sender.tag - kRowTag;
    if (index < 0 || static_cast<std::size_t>(index) >= giftAry.size() || !giftAry[index])
        return;
    const kit::Rect s = screenBounds();

    if (popupOpen())
        return;
    getGiftView = std::make_shared<GetGiftView>(kit::Rect(20, (s.height() - 200) / 2, s.width() - 40, 200),
                                                giftAry[index]);
    getGiftView->setDelegate(std::static_pointer_cast<GameDetailVC>(shared_from_this()));
    showPopup(getGiftView);
}

void GameDetailVC::getGiftViewClose()
{
    closePopup(getGiftView);
}

void GameDetailVC::duihuan(const std::shared_ptr<GiftModel>& giftModel)
{
    auto page = std::static_pointer_cast<GameDetailVC>(shared_from_this());
    auto user = TempData::getuserdata();
    if (!user) {
        UserHelper::presentLogin(page);
        return;
    }
    if (!giftModel)
        return;

    // The confirmation takes no further "确定兑换" until this claim is over.
    std::shared_ptr<void> claim = getGiftView ? getGiftView->beginClaim() : nullptr;
    std::weak_ptr<GameDetailVC> weakPage = page;

    ServerController::getGift(
        user->username, user->token, giftModel->id,
        [weakPage, giftModel, claim](const nlohmann::json& answer) {
            auto self = weakPage.lock();
            if (!self)
                return;
            if (JsonRead::text(answer, "state") == "ok") {
                // The code takes the place of the confirmation, or of whatever
                // popup is open instead: the points are spent, the code must show.
                const nlohmann::json data =
                    answer.is_object() ? answer.value("data", nlohmann::json()) : nlohmann::json();
                const kit::Rect s = screenBounds();
                self->getSuccView = std::make_shared<GetSuccessView>(
                    kit::Rect(20, (s.height() - 210) / 2, s.width() - 40, 210), textOf(giftModel->plat_cardname),
                    JsonRead::text(data, "card").value_or(""));
                self->getSuccView->setDelegate(self);
                self->swapPopup(self->getSuccView);
                return;
            }
            // Refused: the confirmation stays open, so the user may try again.
            if (answer.is_object() && answer.contains("data") && answer["data"].is_null()) {
                if (auto msg = JsonRead::text(answer, "msg"))
                    ToolClass::showMessage(*msg);
                return;
            }
            UserHelper::handleNoLogin(answer, self);
        },
        [claim](const std::string& error) { kit::Log::line("error " + error); });
}

void GameDetailVC::giftDetailViewClose()
{
    closePopup(giftDetailView);
}

void GameDetailVC::getSuccessViewClose()
{
    closePopup(getSuccView);
}

void GameDetailVC::getSuccessViewCopy(const std::string& code)
{
    kit::Pasteboard::general().setString(code);
    ToolClass::showMessage("兑换码已复制到剪切板");
    closePopup(getSuccView);
}

void GameDetailVC::discountDesViewClose()
{
    closePopup(desView);
}
