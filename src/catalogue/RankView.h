#pragma once
#include <memory>
#include <string>
#include <vector>

#include "catalogue/RankViewDelegate.h"
#include "kit/ui/View.h"

namespace kit {
class Button;
class ImageView;
class Label;
}  // namespace kit

struct GameModel;

// The podium of the hot-games ranking: the first place raised in the middle
// column (on its shadow), the second on the left, the third on the right,
// each with its badge, icon, name and a discount button (tags 101, 102,
// 103). A place without a game shows nothing.
class RankView : public kit::View {
public:
    // Use initWithFrame.
    explicit RankView(const kit::Rect& frame);
    static std::shared_ptr<RankView> initWithFrame(const kit::Rect& frame);
    std::string className() const override { return "RankView"; }

    // Fills the places from the first games of `games`, first place first;
    // places beyond the list stay empty.
    void setViewData(const std::vector<std::shared_ptr<GameModel>>& games);
    void btnClick(kit::Button& sender);

    std::shared_ptr<RankViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<RankViewDelegate> delegate) { delegate_ = std::move(delegate); }

    std::shared_ptr<kit::ImageView> headImg1, headImg2, headImg3;
    std::shared_ptr<kit::Label> gameLab1, gameLab2, gameLab3;
    std::shared_ptr<kit::Button> gameBtn1, gameBtn2, gameBtn3;

private:
    void initSubview();

    std::weak_ptr<RankViewDelegate> delegate_;
    // The badges of places 1 to 3, hidden with their place.
    std::shared_ptr<kit::ImageView> badges_[3];
};
