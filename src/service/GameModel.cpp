#include "service/GameModel.h"

#include "service/JsonRead.h"

std::shared_ptr<GameModel> GameModel::modelWithDict(const nlohmann::json& dict)
{
    auto m = std::make_shared<GameModel>();
    m->gameid = JsonRead::text(dict, "gameid");
    m->gamename = JsonRead::text(dict, "gamename");
    m->gameicon = JsonRead::text(dict, "gameicon");
    m->is_first = JsonRead::text(dict, "is_first");
    m->is_hot = JsonRead::text(dict, "is_hot");
    m->a_size = JsonRead::text(dict, "a_size");
    m->i_size = JsonRead::text(dict, "i_size");
    m->a_min_discount = JsonRead::text(dict, "a_min_discount");
    m->i_min_discount = JsonRead::text(dict, "i_min_discount");
    m->online_time = JsonRead::text(dict, "online_time");
    m->genre_name = JsonRead::text(dict, "genre_name");
    m->gamedes = JsonRead::text(dict, "gamedes");
    m->gameintro = JsonRead::text(dict, "gameintro");
    m->client_type = JsonRead::text(dict, "client_type");
    m->cid = JsonRead::text(dict, "cid");
    m->f_pay_discount = JsonRead::text(dict, "f_pay_discount");
    m->fsize = JsonRead::text(dict, "fsize");
    m->plat_color = JsonRead::text(dict, "plat_color");
    m->plat_name = JsonRead::text(dict, "plat_name");
    m->plat_id = JsonRead::text(dict, "plat_id");
    m->gameshoot1 = JsonRead::text(dict, "gameshoot1");
    m->gameshoot2 = JsonRead::text(dict, "gameshoot2");
    m->gameshoot3 = JsonRead::text(dict, "gameshoot3");
    m->uid = JsonRead::text(dict, "uid");
    m->selected = JsonRead::text(dict, "selected");
    m->n_pay_discount = JsonRead::text(dict, "n_pay_discount");
    m->demarcation = JsonRead::text(dict, "demarcation");
    m->de_discount = JsonRead::text(dict, "de_discount");
    m->download_url = JsonRead::text(dict, "download_url");
    m->plat_currency = JsonRead::text(dict, "plat_currency");
    m->cardlist = JsonRead::list(dict, "cardlist");
    m->appointment = JsonRead::text(dict, "appointment");
    m->servername = JsonRead::text(dict, "servername");
    m->begintime = JsonRead::text(dict, "begintime");
    return m;
}
