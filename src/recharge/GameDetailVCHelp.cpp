// The explanations of the game detail page: the discount explanation popup,
// the currency explanation popup, and the page's side of the recharge
// questions panel (growing the panel and the form as an answer unfolds).
#include "kit/ui/Screen.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TextField.h"
#include "recharge/CZXZView.h"
#include "recharge/DiscountDesView.h"
#include "recharge/GameDetailVC.h"
#include "recharge/WhatIsMoneyView.h"

namespace {

constexpr double kResize = 0.3;  // seconds for the panel and the form to follow an answer

// The page follows question N of the panel: the panel and the form grow by
// the answer's height `h` when it opened (and the page scrolls down to it),
// and go back to their base heights when it closed.
void followQuestion(GameDetailVC& page, bool closed, double h)
{
    if (!page.czxzView || !page.czddView)
        return;
    const double SW = kit::Screen::main().bounds().width();
    const kit::Point origin = page.czxzView->frame().origin;
    const double top = page.btnView ? page.btnView->frame().maxY() : 0;
    const double grow = closed ? 0 : h;

    auto panel = page.czxzView;
    auto form = page.czddView;
    const double panelH = page.czxzViewH + grow;
    const double formH = page.czddViewH + grow;
    kit::View::animate(kResize, [&] {
        panel->setFrame(kit::Rect(origin.x, origin.y, SW - 20, panelH));
        form->setFrame(kit::Rect(0, top, SW, formH));
    });
    if (!page.mainScroll)
        return;
    page.mainScroll->setContentSize(kit::Size(0, page.scrollContentH + grow));
    if (!closed)
        page.mainScroll->setContentOffset(kit::Point(0, page.scrollContentH + h - 400), true);
}

}  // namespace

void GameDetailVC::to_zksm()
{
    if (accText)
        accText->resignFirstResponder();
    if (moneyText)
        moneyText->resignFirstResponder();

    if (popupOpen())
        return;
    const kit::Rect s = kit::Screen::main().bounds();
    desView = std::make_shared<DiscountDesView>(kit::Rect(20, (s.height() - 430) / 2, s.width() - 40, 430), gameModel);
    desView->setDelegate(std::static_pointer_cast<GameDetailVC>(shared_from_this()));
    showPopup(desView);
}

void GameDetailVC::moneyDescription()
{
    // The keyboard, if up, stays up.
    if (popupOpen())
        return;
    const kit::Rect s = kit::Screen::main().bounds();
    whatView = std::make_shared<WhatIsMoneyView>(kit::Rect(20, (s.height() - 300) / 2, s.width() - 40, 300));
    whatView->setDelegate(std::static_pointer_cast<GameDetailVC>(shared_from_this()));
    showPopup(whatView);
}

void GameDetailVC::WhatIsMoneyViewClose()
{
    closePopup(whatView);
}

void GameDetailVC::openQuestion1(bool closed, double h) { followQuestion(*this, closed, h); }
void GameDetailVC::openQuestion2(bool closed, double h) { followQuestion(*this, closed, h); }
void GameDetailVC::openQuestion3(bool closed, double h) { followQuestion(*this, closed, h); }
void GameDetailVC::openQuestion4(bool closed, double h) { followQuestion(*this, closed, h); }
