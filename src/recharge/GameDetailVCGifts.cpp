#include "recharge/GameDetailVC.h"

#include "service/GiftModel.h"

void GameDetailVC::addYxlbView() {}
kit::ViewPtr GameDetailVC::createView(int, const std::shared_ptr<GiftModel>&) { return nullptr; }
void GameDetailVC::tapClick(kit::GestureRecognizer&) {}
void GameDetailVC::lqClick(kit::Button&) {}
void GameDetailVC::duihuan(const std::shared_ptr<GiftModel>&) {}
void GameDetailVC::getGiftViewClose() {}
void GameDetailVC::giftDetailViewClose() {}
void GameDetailVC::getSuccessViewClose() {}
void GameDetailVC::getSuccessViewCopy(const std::string&) {}
void GameDetailVC::discountDesViewClose() {}
