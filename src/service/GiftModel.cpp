#include "service/GiftModel.h"

#include "service/JsonRead.h"

std::shared_ptr<GiftModel> GiftModel::modelWithDict(const nlohmann::json& dict)
{
    auto m = std::make_shared<GiftModel>();
    m->id = JsonRead::text(dict, "id");
    m->plat_gameid = JsonRead::text(dict, "plat_gameid");
    m->plat_id = JsonRead::text(dict, "plat_id");
    m->plat_cardid = JsonRead::text(dict, "plat_cardid");
    m->plat_cardname = JsonRead::text(dict, "plat_cardname");
    m->price = JsonRead::text(dict, "price");
    m->cardusage = JsonRead::text(dict, "cardusage");
    m->cardcontent = JsonRead::text(dict, "cardcontent");
    m->cardcountall = JsonRead::text(dict, "cardcountall");
    m->cardcountget = JsonRead::text(dict, "cardcountget");
    m->card = JsonRead::text(dict, "card");
    m->cardname = JsonRead::text(dict, "cardname");
    m->logtime = JsonRead::text(dict, "logtime");
    m->gamename = JsonRead::text(dict, "gamename");
    m->gameicon = JsonRead::text(dict, "gameicon");
    return m;
}
