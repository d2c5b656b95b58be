#include "usercentre/MyGiftVC.h"

#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/RefreshFooter.h"
#include "kit/ui/Screen.h"
#include "service/ServerController.h"
#include "service/TempData.h"
#include "usercentre/GiftCell.h"

using kit::Color;
using kit::Rect;

namespace {
const char* const kGiftCellId = "GiftCell";
}

std::shared_ptr<MyGiftVC> MyGiftVC::self()
{
    return std::static_pointer_cast<MyGiftVC>(shared_from_this());
}

void MyGiftVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    navigationItem()->setTitle("我的礼包");
    view()->backgroundColor = Color::white();
    auto me = self();
    std::weak_ptr<MyGiftVC> weak = me;

    giftTableview = kit::make<kit::TableView>(view()->bounds());
    giftTableview->setDataSource(std::static_pointer_cast<kit::TableViewDataSource>(me));
    giftTableview->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(me));
    giftTableview->separatorColor = Color::clear();
    giftTableview->rowHeight = 90;
    view()->addSubview(giftTableview);
    kit::RefreshFooter::install(giftTableview, [weak] {
        auto vc = weak.lock();
        if (!vc)
            return;
        vc->getGift1();
        if (auto footer = kit::RefreshFooter::of(*vc->giftTableview))
            footer->endRefreshing();
    });

    pager_ = RecordPager::make(me, [weak](bool firstPage, RecordPager::Outcome outcome, const nlohmann::json& data) {
        if (auto vc = weak.lock())
            vc->arrived(firstPage, outcome, data);
    });
    getGift();
}

void MyGiftVC::viewWillAppear(bool animated)
{
    BaseVC::viewWillAppear(animated);
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(false);
}

void MyGiftVC::getGift()
{
    pager_->first([](int page, HTTP::Success success, HTTP::Failure failure) {
        auto user = TempData::getuserdata();
        ServerController::getMyGift(user ? user->username : std::nullopt, user ? user->token : std::nullopt, page,
                                    std::move(success), std::move(failure));
    });
}

void MyGiftVC::getGift1() { pager_->more(); }

void MyGiftVC::arrived(bool firstPage, RecordPager::Outcome outcome, const nlohmann::json& data)
{
    if (firstPage && outcome == RecordPager::Outcome::Null && !noneImg) {
        const double W = kit::Screen::main().bounds().width();
        giftTableview->hidden = true;
        noneImg = kit::make<kit::ImageView>(Rect(0, 90, W, W * 3 / 5));
        noneImg->setImageNamed("qv_none_gift1");
        view()->addSubview(noneImg);
    } else if (outcome == RecordPager::Outcome::List) {
        for (const auto& item : data)
            giftAry.push_back(GiftModel::modelWithDict(item));
    }
    giftTableview->reloadData();
}

long MyGiftVC::numberOfRowsInSection(kit::TableView&, long) { return static_cast<long>(giftAry.size()); }

std::shared_ptr<kit::TableViewCell> MyGiftVC::cellForRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip)
{
    auto cell = std::dynamic_pointer_cast<GiftCell>(tv.dequeueReusableCell(kGiftCellId));
    if (!cell) {
        cell = std::make_shared<GiftCell>(kGiftCellId);
        cell->selectionStyle = kit::TableViewCellSelectionStyle::None;
    }
    const auto row = static_cast<std::size_t>(ip.row);
    cell->setCellData(row < giftAry.size() ? giftAry[row] : nullptr);
    return cell;
}

void MyGiftVC::didSelectRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip)
{
    tv.deselectRowAtIndexPath(ip, true);
}
