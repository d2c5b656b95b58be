/*
 * Static helpers that read the JSON answers of the game-list requests, turn their data lists into
 * GameModel lists and show their messages.
 */
#include "catalogue/GameListAnswer.h"

#include "kit/foundation/Log.h"
#include "service/GameModel.h"
#include "service/JsonRead.h"
#include "service/ToolClass.h"

bool GameListAnswer::isOk(const nlohmann::json& answer) { return JsonRead::text(answer, "state") == "ok"; }

bool GameListAnswer::isNull(const nlohmann::json& answer)
{
    // A non-object answer, an array for example, counts as not null.
    if (!answer.is_object())
        return false;
    const auto data = answer.find("data");
    return data == answer.end() || data->is_null();
}

std::optional<std::vector<std::shared_ptr<GameModel>>> GameListAnswer::games(const nlohmann::json& answer)
{
    const auto data = JsonRead::list(answer, "data");
    if (!data)
        return std::nullopt;
    return gamesIn(*data);
}

std::vector<std::shared_ptr<GameModel>> GameListAnswer::gamesIn(const nlohmann::json& list)
{
    std::vector<std::shared_ptr<GameModel>> out;
    // This lets gamesIn take any JSON value: a non-array gives an empty list rather than no
    // result.
    if (!list.is_array())
        return out;
    out.reserve(list.size());
    for (const auto& item : list)
        if (item.is_object())
            out.push_back(GameModel::modelWithDict(item));
    return out;
}

void GameListAnswer::logFailure(const std::string& error) { kit::Log::line("error " + error); }

void GameListAnswer::showMsg(const nlohmann::json& answer)
{
    // When msg is absent, JsonRead::text yields nothing and no toast is shown.
    if (auto msg = JsonRead::text(answer, "msg"))
        ToolClass::showMessage(*msg);
}
