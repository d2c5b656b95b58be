#include "kit/ui/RefreshFooter.h"

#include <algorithm>

namespace kit {

std::shared_ptr<RefreshFooter> RefreshFooter::install(const std::shared_ptr<ScrollView>& sv, Action action) {
    auto footer = std::make_shared<RefreshFooter>(std::move(action));
    installIn<RefreshFooter>(sv, footer);
    return footer;
}

std::shared_ptr<RefreshFooter> RefreshFooter::of(const ScrollView& sv) { return findIn<RefreshFooter>(sv); }

void RefreshFooter::endRefreshingWithNoMoreData() { setState(State::NoMoreData); }

void RefreshFooter::resetNoMoreData() {
    if (state() == State::NoMoreData) setState(State::Idle);
}

bool RefreshFooter::pulledFarEnough(const ScrollView& sv) const {
    // The resting offset at the end: the content's end, or the top when the
    // content is shorter than the view.
    const double end = std::max(sv.contentSize().height + sv.contentInset().bottom - sv.bounds().height(),
                                -sv.contentInset().top);
    return sv.contentOffset().y >= end + kHeight;
}

void RefreshFooter::place(ScrollView& sv) {
    const double y = std::max(sv.contentSize().height,
                              sv.bounds().height() - sv.contentInset().top - sv.contentInset().bottom);
    setFrame(Rect(0, y, sv.bounds().width(), kHeight));
}

std::string RefreshFooter::textFor(State s) const {
    switch (s) {
    case State::Pulling: return "松开加载更多";
    case State::Refreshing: return "正在加载…";
    case State::NoMoreData: return "没有更多数据了";
    default: return "上拉加载更多";
    }
}

}  // namespace kit
