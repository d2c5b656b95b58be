#include "recharge/ChooseAccountView.h"

#include "service/GameModel.h"

std::shared_ptr<ChooseAccountView> ChooseAccountView::create(const kit::Rect& frame, std::shared_ptr<GameModel> gameModel) {
    auto v = std::make_shared<ChooseAccountView>(frame, std::move(gameModel));
    return v;
}
ChooseAccountView::ChooseAccountView(const kit::Rect& frame, std::shared_ptr<GameModel> gm) : kit::View(frame), gameModel(std::move(gm)) {}
void ChooseAccountView::getHistoryAccount() {}
void ChooseAccountView::initSubview() {}
std::shared_ptr<kit::Button> ChooseAccountView::createBtn(int) { return nullptr; }
void ChooseAccountView::btnClick(kit::GestureRecognizer&) {}
void ChooseAccountView::longPressToDo(kit::GestureRecognizer&) {}
void ChooseAccountView::drawDashLine(const kit::ViewPtr&, kit::Point, kit::Point) {}
