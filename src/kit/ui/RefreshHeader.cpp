#include "kit/ui/RefreshHeader.h"

namespace kit {

std::shared_ptr<RefreshHeader> RefreshHeader::install(const std::shared_ptr<ScrollView>& sv, Action action) {
    auto header = std::make_shared<RefreshHeader>(std::move(action));
    installIn<RefreshHeader>(sv, header);
    return header;
}

std::shared_ptr<RefreshHeader> RefreshHeader::of(const ScrollView& sv) { return findIn<RefreshHeader>(sv); }

bool RefreshHeader::pulledFarEnough(const ScrollView& sv) const {
    return sv.contentOffset().y <= -sv.contentInset().top - kHeight;
}

void RefreshHeader::place(ScrollView& sv) { setFrame(Rect(0, -kHeight, sv.bounds().width(), kHeight)); }

std::string RefreshHeader::textFor(State s) const {
    switch (s) {
    case State::Pulling: return "松开刷新";
    case State::Refreshing: return "正在刷新…";
    default: return "下拉刷新";
    }
}

}  // namespace kit
