// Records built from the service's answers, read leniently.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "service/GameModel.h"
#include "service/GenreModel.h"
#include "service/GiftModel.h"
#include "service/JsonRead.h"
#include "service/MsgModel.h"
#include "service/OrderModel.h"
#include "service/TempData.h"
#include "service/UserModel.h"

using nlohmann::json;

namespace {

struct TextCase {
    const char* what;
    json value;  // discarded = key missing
    std::optional<std::string> expected;
};

TEST(Records, TextFieldsAcceptStringsNumbersAndBooleans)
{
    const TextCase cases[] = {
        {"string", "105", "105"},
        {"empty string", "", ""},
        {"integer", 105, "105"},
        {"negative", -3, "-3"},
        {"whole double", 105.0, "105"},
        {"discount", 9.5, "9.5"},
        {"short fraction", 0.1, "0.1"},
        {"big unsigned", 18446744073709551615ull, "18446744073709551615"},
        {"huge double", 1e21, "1e+21"},
        {"true", true, "1"},
        {"false", false, "0"},
        {"null", nullptr, std::nullopt},
        {"object", json::object({{"a", 1}}), std::nullopt},
        {"array", json::array({1}), std::nullopt},
        {"missing", json(json::value_t::discarded), std::nullopt},
    };
    for (const auto& c : cases) {
        json dict = json::object();
        if (!c.value.is_discarded())
            dict["cid"] = c.value;
        EXPECT_EQ(GameModel::modelWithDict(dict)->cid, c.expected) << c.what;
        if (!c.value.is_discarded())
            dict = {{"cardname", c.value}};
        EXPECT_EQ(GiftModel::modelWithDict(dict)->cardname, c.expected) << c.what;
    }
}

struct IntCase {
    const char* what;
    json value;
    int32_t expected;
};

TEST(Records, IntegerFieldsAcceptNumbersAndNumericTexts)
{
    const IntCase cases[] = {
        {"number", 12, 12},
        {"text", "12", 12},
        {"signed text", "-7", -7},
        {"plus text", "+5", 5},
        {"fraction cut", 12.9, 12},
        {"negative fraction cut", -12.9, -12},
        {"not a number", "abc", 0},
        {"trailing junk", "12abc", 0},
        {"fraction text", "12.5", 0},
        {"spaces", " 12", 0},
        {"empty", "", 0},
        {"sign only", "-", 0},
        {"double sign", "+-1", 0},
        {"out of range", 3000000000ll, 0},
        {"out of range text", "3000000000", 0},
        {"out of range double", 1e12, 0},
        {"boolean", true, 0},
        {"null", nullptr, 0},
        {"array", json::array({12}), 0},
    };
    for (const auto& c : cases) {
        auto user = UserModel::modelWithDict({{"tgid", c.value}, {"uid", c.value}});
        EXPECT_EQ(user->tgid, c.expected) << c.what;
        EXPECT_EQ(user->uid, c.expected) << c.what;
    }
}

TEST(Records, ListFieldTakesOnlyArrays)
{
    json cards = json::array({{{"id", "1"}, {"plat_cardname", "新手礼包"}}});
    EXPECT_EQ(GameModel::modelWithDict({{"cardlist", cards}})->cardlist, cards);
    EXPECT_EQ(GameModel::modelWithDict({{"cardlist", json::array()}})->cardlist, json::array());
    EXPECT_FALSE(GameModel::modelWithDict({{"cardlist", nullptr}})->cardlist);
    EXPECT_FALSE(GameModel::modelWithDict({{"cardlist", "[]"}})->cardlist);
    EXPECT_FALSE(GameModel::modelWithDict({{"cardlist", json::object()}})->cardlist);
}

TEST(Records, AnythingButAnObjectGivesAnEmptyRecord)
{
    for (const json& v : {json("no_login"), json(nullptr), json::array({{{"cid", "1"}}}), json(5)}) {
        auto g = GameModel::modelWithDict(v);
        EXPECT_FALSE(g->cid);
        EXPECT_FALSE(g->cardlist);
        auto u = UserModel::modelWithDict(v);
        EXPECT_EQ(u->tgid, 0);
        EXPECT_FALSE(u->token);
    }
}

// An answer's "data" as the screens take it: the value as it is, null for
// a missing key or an answer that is no object (never a throw).
TEST(Records, AMemberIsTheValueUnderItsKeyOrNull)
{
    const json answer = {{"state", "ok"}, {"data", {{"question_zone", json::array({1, 2})}}}};
    EXPECT_EQ(JsonRead::member(answer, "data"), answer["data"]);
    EXPECT_EQ(JsonRead::member(JsonRead::member(answer, "data"), "question_zone"), json::array({1, 2}));
    EXPECT_TRUE(JsonRead::member(answer, "missing").is_null());
    for (const json& notAnObject : {json("data"), json(nullptr), json::array({{{"data", 1}}}), json(7)})
        EXPECT_TRUE(JsonRead::member(notAnObject, "data").is_null()) << notAnObject;
}

TEST(Records, LoginAnswerFillsUserAndIgnoresUnknownKeys)
{
    auto u = UserModel::modelWithDict(json::parse(R"({
        "username": "13800138000", "auth": "A1", "token": "T1", "gold": 12.5,
        "intergral": 300, "tgid": "12", "uid": 77, "autologin": "1",
        "total_pay": "999", "is_special": "1", "username2": "x"})"));
    EXPECT_EQ(u->username, "13800138000");
    EXPECT_EQ(u->auth, "A1");
    EXPECT_EQ(u->token, "T1");
    EXPECT_EQ(u->gold, "12.5");
    EXPECT_EQ(u->intergral, "300");
    EXPECT_EQ(u->tgid, 12);
    EXPECT_EQ(u->uid, 77);
    EXPECT_EQ(u->autologin, 1);
    // Nested keys are never followed.
    EXPECT_FALSE(UserModel::modelWithDict({{"data", {{"token", "T"}}}})->token);
}

TEST(Records, EveryFieldIsReadFromItsOwnKey)
{
    const char* gameTexts[] = {"gameid", "gamename", "gameicon", "is_first", "is_hot", "a_size", "i_size",
                               "a_min_discount", "i_min_discount", "online_time", "genre_name", "gamedes",
                               "gameintro", "client_type", "cid", "f_pay_discount", "fsize", "plat_color",
                               "plat_name", "plat_id", "gameshoot1", "gameshoot2", "gameshoot3", "uid",
                               "selected", "n_pay_discount", "demarcation", "de_discount", "download_url",
                               "plat_currency", "appointment", "servername", "begintime"};
    json dict = json::object();
    for (const char* k : gameTexts)
        dict[k] = std::string("v-") + k;
    auto g = GameModel::modelWithDict(dict);
    const std::optional<std::string> GameModel::*fields[] = {
        &GameModel::gameid, &GameModel::gamename, &GameModel::gameicon, &GameModel::is_first,
        &GameModel::is_hot, &GameModel::a_size, &GameModel::i_size, &GameModel::a_min_discount,
        &GameModel::i_min_discount, &GameModel::online_time, &GameModel::genre_name, &GameModel::gamedes,
        &GameModel::gameintro, &GameModel::client_type, &GameModel::cid, &GameModel::f_pay_discount,
        &GameModel::fsize, &GameModel::plat_color, &GameModel::plat_name, &GameModel::plat_id,
        &GameModel::gameshoot1, &GameModel::gameshoot2, &GameModel::gameshoot3, &GameModel::uid,
        &GameModel::selected, &GameModel::n_pay_discount, &GameModel::demarcation, &GameModel::de_discount,
        &GameModel::download_url, &GameModel::plat_currency, &GameModel::appointment, &GameModel::servername,
        &GameModel::begintime};
    ASSERT_EQ(std::size(fields), std::size(gameTexts));
    for (std::size_t i = 0; i < std::size(fields); ++i)
        EXPECT_EQ((*g).*fields[i], std::string("v-") + gameTexts[i]);

    const char* giftTexts[] = {"id", "plat_gameid", "plat_id", "plat_cardid", "plat_cardname",
                               "price", "cardusage", "cardcontent", "cardcountall", "cardcountget",
                               "card", "cardname", "logtime", "gamename", "gameicon"};
    dict = json::object();
    for (const char* k : giftTexts)
        dict[k] = k;
    auto gift = GiftModel::modelWithDict(dict);
    const std::optional<std::string> GiftModel::*giftFields[] = {
        &GiftModel::id, &GiftModel::plat_gameid, &GiftModel::plat_id, &GiftModel::plat_cardid,
        &GiftModel::plat_cardname, &GiftModel::price, &GiftModel::cardusage, &GiftModel::cardcontent,
        &GiftModel::cardcountall, &GiftModel::cardcountget, &GiftModel::card, &GiftModel::cardname,
        &GiftModel::logtime, &GiftModel::gamename, &GiftModel::gameicon};
    for (std::size_t i = 0; i < std::size(giftFields); ++i)
        EXPECT_EQ((*gift).*giftFields[i], giftTexts[i]);

    const char* orderTexts[] = {"create_time", "orderid", "paytype_name", "plat_username", "remark", "total",
                                "logtime", "amount", "status", "balance", "type_name", "status_type"};
    dict = json::object();
    for (const char* k : orderTexts)
        dict[k] = k;
    auto order = OrderModel::modelWithDict(dict);
    const std::optional<std::string> OrderModel::*orderFields[] = {
        &OrderModel::create_time, &OrderModel::orderid, &OrderModel::paytype_name,
        &OrderModel::plat_username, &OrderModel::remark, &OrderModel::total, &OrderModel::logtime,
        &OrderModel::amount, &OrderModel::status, &OrderModel::balance, &OrderModel::type_name,
        &OrderModel::status_type};
    for (std::size_t i = 0; i < std::size(orderFields); ++i)
        EXPECT_EQ((*order).*orderFields[i], orderTexts[i]);

    auto genre = GenreModel::modelWithDict({{"genre_id", 0}, {"genre_name", "全部"}});
    EXPECT_EQ(genre->genre_id, "0");
    EXPECT_EQ(genre->genre_name, "全部");

    auto msg = MsgModel::modelWithDict({{"isExpand", 1}, {"add_time", "1500000000"}, {"mid", 4},
                                        {"msg", "<b>hi</b>"}, {"title", "t"}, {"read", 1}, {"page_type", 2}});
    EXPECT_EQ(msg->isExpand, 1);
    EXPECT_EQ(msg->add_time, 1500000000);
    EXPECT_EQ(msg->mid, 4);
    EXPECT_EQ(msg->msg, "<b>hi</b>");
    EXPECT_EQ(msg->title, "t");
    EXPECT_EQ(msg->isDelete, 0);
    EXPECT_EQ(msg->read, 1);
    EXPECT_EQ(msg->page_type, 2);
}

TEST(TempDataState, SignInStateAndOneShotFlag)
{
    TempData::setuserdata(nullptr);
    TempData::setcontrollerdata(nullptr);
    EXPECT_EQ(TempData::getuserdata(), nullptr);
    EXPECT_TRUE(TempData::getcontrollerdata().is_null());
    EXPECT_EQ(&TempData::sharedview(), &TempData::sharedview());

    auto first = UserModel::modelWithDict({{"token", "old"}});
    TempData::setuserdata(first);
    TempData::setuserdata(UserModel::modelWithDict({{"token", "new"}}));
    EXPECT_EQ(TempData::getuserdata()->token, "new");
    EXPECT_EQ(first->token, "old");  // an earlier holder keeps its record
    TempData::setuserdata(nullptr);
    EXPECT_EQ(TempData::getuserdata(), nullptr);

    TempData::setcontrollerdata({{"flag", "1"}});
    EXPECT_EQ(TempData::getcontrollerdata(), json({{"flag", "1"}}));
    TempData::setcontrollerdata(nullptr);
    EXPECT_TRUE(TempData::getcontrollerdata().is_null());
}

}  // namespace
