#include "usercentre/JLCell.h"

#include <nlohmann/json.hpp>

#include "kit/ui/Screen.h"
#include "service/JsonRead.h"
#include "service/ToolClass.h"

namespace {

std::shared_ptr<kit::Label> column(const kit::Rect& frame)
{
    auto label = std::make_shared<kit::Label>(frame);
    label->font = kit::Font::system(14);
    label->textAlignment = kit::TextAlignment::Center;
    return label;
}

}  // namespace

JLCell::JLCell(const std::string& reuseIdentifier)
    : kit::TableViewCell(kit::TableViewCellStyle::Default, reuseIdentifier)
{
    const double third = kit::Screen::main().bounds().width() / 3;
    auto content = contentView();
    accLabel = column(kit::Rect(0, 0, third, 50));
    dateLabel = column(kit::Rect(third, 5, third, 20));
    timeLabel = column(kit::Rect(third, 25, third, 20));
    awardLabel = column(kit::Rect(2 * third, 0, third, 50));
    awardLabel->textColor = ToolClass::colorWithHex(0xff5151);
    for (const auto& label : {accLabel, dateLabel, timeLabel, awardLabel})
        content->addSubview(label);
}

void JLCell::setCellData(const nlohmann::json& dict)
{
    const auto username = JsonRead::text(dict, "username");
    accLabel->setText(username ? ToolClass::getjiamiphonenum(*username) : std::string());

    std::string date, time;
    if (const auto regtime = JsonRead::integer(dict, "regtime")) {
        const std::string when = ToolClass::getDateFromTimestamp(*regtime, "yyyy/MM/dd HH:mm:ss");
        const auto blank = when.find(' ');
        date = when.substr(0, blank);
        time = blank == std::string::npos ? std::string() : when.substr(blank + 1);
    }
    dateLabel->setText(date);
    timeLabel->setText(time);

    const bool noAmount = dict.is_object() && dict.contains("amount") && dict["amount"].is_null();
    awardLabel->setText(noAmount ? "0" : JsonRead::text(dict, "invite_total").value_or("0"));
}
