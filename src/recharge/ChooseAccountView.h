#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "kit/ui/View.h"
#include "recharge/ChooseAccountViewDelegate.h"

namespace kit {
class Button;
class GestureRecognizer;
class ScrollView;
}  // namespace kit
struct GameModel;

// The list of the accounts that the signed-in user recharged before on the
// game's provider platform (get_history_account with its plat_id): a white
// card with the title "请选择游戏账号", one 40-point row per account (8 show,
// more scroll) and the footer "长按账号可清除记录". A tap on a row chooses the
// account, a 1.5 s long press asks to forget it; both go to the delegate.
// The list asks for its accounts itself when it is made.
class ChooseAccountView : public kit::View {
public:
    // Makes the list and sends its history request (initWithFrame:gameModel:).
    static std::shared_ptr<ChooseAccountView> create(const kit::Rect& frame,
                                                     std::shared_ptr<GameModel> gameModel);
    ChooseAccountView(const kit::Rect& frame, std::shared_ptr<GameModel> gameModel);
    std::string className() const override { return "ChooseAccountView"; }

    void setDelegate(std::weak_ptr<ChooseAccountViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<ChooseAccountViewDelegate> delegate() const { return delegate_.lock(); }

    // The list's own history request; its answer fills the rows.
    void getHistoryAccount();
    // Lays out title, rows and footer for `accAry`.
    void initSubview();
    // One row for the account at index `i`.
    std::shared_ptr<kit::Button> createBtn(int i);
    void btnClick(kit::GestureRecognizer& recognizer);
    void longPressToDo(kit::GestureRecognizer& recognizer);
    // A dashed #e8e8e8 line, 3 on and 1 off, across `view`.
    static void drawDashLine(const kit::ViewPtr& view, kit::Point start, kit::Point end);

    std::shared_ptr<GameModel> gameModel;
    nlohmann::json accAry = nlohmann::json::array();
    double w = 0;
    double h = 40;
    // The rows' scroll view (made by initSubview).
    std::shared_ptr<kit::ScrollView> scrollView;

private:
    std::weak_ptr<ChooseAccountViewDelegate> delegate_;
};
