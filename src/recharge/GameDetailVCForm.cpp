#include "recharge/GameDetailVC.h"

void GameDetailVC::getHistoryAccount() {}
void GameDetailVC::getHistoryAccount1() {}
void GameDetailVC::judge() {}
void GameDetailVC::addCzddView() {}
void GameDetailVC::moreAcc() {}
void GameDetailVC::maskClick(kit::GestureRecognizer&) {}
bool GameDetailVC::textFieldShouldBeginEditing(kit::TextField&) { return true; }
bool GameDetailVC::textFieldShouldEndEditing(kit::TextField&) { return true; }
bool GameDetailVC::shouldChangeCharactersInRange(kit::TextField&, kit::AttributedString::Range, const std::string&) { return true; }
void GameDetailVC::fingerTapped(kit::GestureRecognizer&) {}
void GameDetailVC::containOrder() {}
void GameDetailVC::payViewClose() {}
void GameDetailVC::containPay(std::int32_t) {}
void GameDetailVC::alipayInfo(const std::string&) {}
void GameDetailVC::weixinPay(const std::string&) {}
void GameDetailVC::goldPay(const std::string&) {}
void GameDetailVC::PayResult(const kit::Notification&) {}
void GameDetailVC::tipViewContinuePay() {}
void GameDetailVC::tipViewClose() {}
void GameDetailVC::chooseAccount(const nlohmann::json&) {}
void GameDetailVC::deleteAccount(const nlohmann::json&) {}
