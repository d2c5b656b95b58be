#include "service/UserModel.h"

#include "service/JsonRead.h"

std::shared_ptr<UserModel> UserModel::modelWithDict(const nlohmann::json& dict)
{
    auto m = std::make_shared<UserModel>();
    m->intergral = JsonRead::text(dict, "intergral");
    m->gold = JsonRead::text(dict, "gold");
    if (auto v = JsonRead::integer(dict, "autologin"))
        m->autologin = *v;
    m->token = JsonRead::text(dict, "token");
    if (auto v = JsonRead::integer(dict, "tgid"))
        m->tgid = *v;
    if (auto v = JsonRead::integer(dict, "uid"))
        m->uid = *v;
    m->username = JsonRead::text(dict, "username");
    m->auth = JsonRead::text(dict, "auth");
    return m;
}
