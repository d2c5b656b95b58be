#include "recharge/GameDetailVC.h"

void GameDetailVC::to_zksm() {}
void GameDetailVC::moneyDescription() {}
void GameDetailVC::WhatIsMoneyViewClose() {}
void GameDetailVC::openQuestion1(bool, double) {}
void GameDetailVC::openQuestion2(bool, double) {}
void GameDetailVC::openQuestion3(bool, double) {}
void GameDetailVC::openQuestion4(bool, double) {}
