#include "recharge/GameDetailVC.h"

GameDetailVC::GameDetailVC() = default;
GameDetailVC::~GameDetailVC() = default;
void GameDetailVC::viewDidLoad() { BaseVC::viewDidLoad(); }
void GameDetailVC::didReceiveMemoryWarning() { BaseVC::didReceiveMemoryWarning(); }
void GameDetailVC::viewWillAppear(bool animated) { BaseVC::viewWillAppear(animated); }
void GameDetailVC::viewWillDisappear(bool animated) { BaseVC::viewWillDisappear(animated); }
void GameDetailVC::getGameDetail() {}
void GameDetailVC::initSubview() {}
void GameDetailVC::initSubview1() {}
void GameDetailVC::back() {}
void GameDetailVC::downGame() {}
std::string GameDetailVC::gettgid() const { return {}; }
void GameDetailVC::play() {}
void GameDetailVC::to_czdd() {}
void GameDetailVC::to_yxjj() {}
void GameDetailVC::to_yxlb() {}
void GameDetailVC::to_service() {}
void GameDetailVC::to_qq() {}
void GameDetailVC::to_share() {}
void GameDetailVC::getMessage(const kit::Notification&) {}
void GameDetailVC::loginSuccess() {}
