#pragma once
// The signed-in state that screen tests set up: a user stored in the
// database as sign-in stores it and made current, and the reset between tests.
#include <memory>

#include "service/DBHelper.h"
#include "service/TempData.h"
#include "service/UserModel.h"

namespace screentests {

inline std::shared_ptr<UserModel> storeAndSignIn(std::shared_ptr<UserModel> u)
{
    DBHelper db;
    db.inittables();
    db.loginWithUsername(*u->username, *u);
    db.close();
    TempData::setuserdata(u);
    return u;
}

// The user that screen tests sign in unless they need another: phone
// 13800000000, credential "auth-1", token "tok-1", signed in automatically.
inline std::shared_ptr<UserModel> sampleUser()
{
    auto u = std::make_shared<UserModel>();
    u->username = "13800000000";
    u->auth = "auth-1";
    u->token = "tok-1";
    u->autologin = 1;
    return u;
}

inline void signOutAndClearFlag()
{
    TempData::setuserdata(nullptr);
    TempData::setcontrollerdata(nullptr);
}

}  // namespace screentests
