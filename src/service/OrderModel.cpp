#include "service/OrderModel.h"

#include "service/JsonRead.h"

std::shared_ptr<OrderModel> OrderModel::modelWithDict(const nlohmann::json& dict)
{
    auto m = std::make_shared<OrderModel>();
    m->create_time = JsonRead::text(dict, "create_time");
    m->orderid = JsonRead::text(dict, "orderid");
    m->paytype_name = JsonRead::text(dict, "paytype_name");
    m->plat_username = JsonRead::text(dict, "plat_username");
    m->remark = JsonRead::text(dict, "remark");
    m->total = JsonRead::text(dict, "total");
    m->logtime = JsonRead::text(dict, "logtime");
    m->amount = JsonRead::text(dict, "amount");
    m->status = JsonRead::text(dict, "status");
    m->balance = JsonRead::text(dict, "balance");
    m->type_name = JsonRead::text(dict, "type_name");
    m->status_type = JsonRead::text(dict, "status_type");
    return m;
}
