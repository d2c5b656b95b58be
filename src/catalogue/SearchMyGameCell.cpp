/*
 * Builds the search variant of MyGameCell, running initSubview after construction, and reports
 * each refused answer through GameListAnswer::showMsg.
 */
#include "catalogue/SearchMyGameCell.h"

#include "catalogue/GameListAnswer.h"

std::shared_ptr<SearchMyGameCell> SearchMyGameCell::initWithReuseIdentifier(const std::string& reuseIdentifier)
{
    auto cell = std::make_shared<SearchMyGameCell>(reuseIdentifier);
    cell->initSubview();
    return cell;
}

MyGameCell::Refusal SearchMyGameCell::refusal() const
{
    return [](const nlohmann::json& answer) {
        GameListAnswer::showMsg(answer);
    };
}
