#include "service/MsgModel.h"

#include "service/JsonRead.h"

std::shared_ptr<MsgModel> MsgModel::modelWithDict(const nlohmann::json& dict)
{
    auto m = std::make_shared<MsgModel>();
    if (auto v = JsonRead::integer(dict, "isExpand"))
        m->isExpand = *v;
    if (auto v = JsonRead::integer(dict, "add_time"))
        m->add_time = *v;
    if (auto v = JsonRead::integer(dict, "mid"))
        m->mid = *v;
    m->msg = JsonRead::text(dict, "msg");
    m->title = JsonRead::text(dict, "title");
    if (auto v = JsonRead::integer(dict, "isDelete"))
        m->isDelete = *v;
    if (auto v = JsonRead::integer(dict, "read"))
        m->read = *v;
    if (auto v = JsonRead::integer(dict, "page_type"))
        m->page_type = *v;
    return m;
}
