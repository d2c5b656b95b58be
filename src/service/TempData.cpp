#include "service/TempData.h"

TempData& TempData::sharedview()
{
    static TempData* instance = new TempData();  // never released
    return *instance;
}

nlohmann::json TempData::getcontrollerdata() { return sharedview().controllerdata; }

void TempData::setcontrollerdata(const nlohmann::json& data) { sharedview().controllerdata = data; }

std::shared_ptr<UserModel> TempData::getuserdata() { return sharedview().model; }

void TempData::setuserdata(std::shared_ptr<UserModel> user) { sharedview().model = std::move(user); }

nlohmann::json TempData::geteditpassworddata() { return sharedview().editpassworddata; }

void TempData::seteditpassworddata(const nlohmann::json& data) { sharedview().editpassworddata = data; }
