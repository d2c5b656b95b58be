#include "service/GenreModel.h"

#include "service/JsonRead.h"

std::shared_ptr<GenreModel> GenreModel::modelWithDict(const nlohmann::json& dict)
{
    auto m = std::make_shared<GenreModel>();
    m->genre_id = JsonRead::text(dict, "genre_id");
    m->genre_name = JsonRead::text(dict, "genre_name");
    return m;
}
