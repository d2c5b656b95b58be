#include "recharge/GameDetailVC.h"

void GameDetailVC::addYxjjView() {}
void GameDetailVC::tapHandle(kit::GestureRecognizer&) {}
