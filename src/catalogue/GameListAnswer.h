#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct GameModel;

// Reading the answers of the game-list operations that the new-games and
// my-games screens send. `data` is read as a list only when it is one: the
// text "no_login" of an expired sign-in, an object or a number is never
// taken for games.
class GameListAnswer {
public:
    // `state` is "ok".
    static bool isOk(const nlohmann::json& answer);
    // `data` is JSON null or missing (the service's "nothing").
    static bool isNull(const nlohmann::json& answer);
    // The games of a `data` list, in order (items that are no objects are
    // left out); none when `data` is no list.
    static std::optional<std::vector<std::shared_ptr<GameModel>>> games(const nlohmann::json& answer);
    // The games of a JSON list, as above.
    static std::vector<std::shared_ptr<GameModel>> gamesIn(const nlohmann::json& list);
    // The answer's `msg` as a toast at the bottom (nothing when it has none).
    static void showMsg(const nlohmann::json& answer);
    // The failure callback of these screens: "error <error>" in the log.
    static void logFailure(const std::string& error);
};
