#include "shell/FirstVC.h"

#include <cmath>

#include "kit/ui/Font.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "shell/KBTabbarController.h"

namespace {
constexpr int kPages = 4;
}

void FirstVC::viewDidLoad()
{
    kit::ViewController::viewDidLoad();
    auto self = std::static_pointer_cast<FirstVC>(shared_from_this());
    const double W = view()->bounds().width();
    const double H = view()->bounds().height();

    scrollView = std::make_shared<kit::ScrollView>(kit::Rect(0, 0, W, H));
    scrollView->backgroundColor = kit::Color::white();
    scrollView->setContentSize(kit::Size(W * kPages, 0));
    scrollView->pagingEnabled = true;
    scrollView->showsHorizontalScrollIndicator = false;
    scrollView->setDelegate(std::static_pointer_cast<kit::ScrollViewDelegate>(self));
    view()->addSubview(scrollView);

    for (int i = 1; i <= kPages; ++i) {
        auto page = std::make_shared<kit::ImageView>(kit::Rect((i - 1) * W, 0, W, H));
        page->setImageNamed("qv_yd_" + std::to_string(i) + ".png");
        scrollView->addSubview(page);
        if (i == kPages) {
            // The artwork of the last page shows the start control; its lower
            // half takes the tap.
            page->userInteractionEnabled = true;
            startBtn = std::make_shared<kit::Button>(kit::Button::Type::Custom, kit::Rect(0, H / 2, W, H / 2));
            startBtn->titleLabel()->font = kit::Font{"Helvetica", 30, true};
            startBtn->addTarget(self, &FirstVC::startBtnClick, kit::ControlEvent::TouchUpInside);
            page->addSubview(startBtn);
        }
    }

    pageControl = std::make_shared<kit::PageControl>(kit::Rect(W / 2 - 30, H / 14 * 13, 60, 20));
    pageControl->setNumberOfPages(kPages);
    pageControl->setCurrentPage(0);
    pageControl->hidden = true;
    pageControl->addTarget(self, &FirstVC::pageControlClick, kit::ControlEvent::ValueChanged);
    view()->addSubview(pageControl);
}

void FirstVC::didReceiveMemoryWarning()
{
    kit::ViewController::didReceiveMemoryWarning();
}

void FirstVC::scrollViewDidScroll(kit::ScrollView& sv)
{
    const double w = sv.bounds().width();
    if (w <= 0 || !pageControl)
        return;
    const double page = std::floor((sv.contentOffset().x - w / 2) / w) + 1;
    pageControl->setCurrentPage(static_cast<long>(page));
}

void FirstVC::pageControlClick()
{
    const double W = view()->bounds().width();
    scrollView->setContentOffset(kit::Point(W * static_cast<double>(pageControl->currentPage()), 0), true);
}

void FirstVC::startBtnClick()
{
    present(std::make_shared<KBTabbarController>(), true);
}
