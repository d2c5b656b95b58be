#include "usercentre/OrderCell.h"

#include <cctype>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "kit/ui/ImageView.h"
#include "kit/ui/Screen.h"
#include "service/JsonRead.h"
#include "service/ToolClass.h"

using kit::Color;
using kit::Rect;

namespace {

std::shared_ptr<kit::Label> column(const Rect& frame)
{
    auto label = kit::make<kit::Label>(frame);
    label->font = kit::Font::system(13);
    label->textColor = Color::fromHex(0x666666);
    label->textAlignment = kit::TextAlignment::Center;
    return label;
}

// The decimal number a text begins with ("-17.5元" reads -17.5); 0 for a
// text that begins with none.
double leadingNumber(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    bool digits = false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i, digits = true;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
            digits = true;
    if (!digits)
        return 0;
    return std::strtod(text.substr(start, i - start).c_str(), nullptr);
}

}  // namespace

OrderCell::OrderCell(const std::string& reuseIdentifier)
    : kit::TableViewCell(kit::TableViewCellStyle::Default, reuseIdentifier)
{
    const double W = kit::Screen::main().bounds().width();
    const auto content = contentView();
    dateLabel = column(Rect(0, 5, W / 4, 20));
    timeLabel = column(Rect(0, 25, W / 4, 20));
    numLabel = column(Rect(W / 4, 5, W / 4, 40));
    yeLabel = column(Rect(W / 2, 5, W / 4 - 20, 40));
    wayLabel = column(Rect(W * 3 / 4 - 20, 5, W / 4 + 5, 40));
    wayLabel->numberOfLines = 0;
    for (const auto& label : {dateLabel, timeLabel, numLabel, yeLabel, wayLabel})
        content->addSubview(label);
    auto arrow = kit::make<kit::ImageView>(Rect(W - 15, 22.5, 10, 5));
    arrow->setImageNamed("qv_down.png");
    content->addSubview(arrow);
}

void OrderCell::setCellData(const OrderModel& model, int dataType)
{
    const bool order = dataType == 1;
    const std::string when = ToolClass::getDateFromTimestamp(
        JsonRead::integerValue((order ? model.create_time : model.logtime).value_or("")).value_or(0),
        "yyyy/MM/dd HH:mm:ss");
    const auto blank = when.find(' ');
    dateLabel->setText(when.substr(0, blank));
    timeLabel->setText(blank == std::string::npos ? std::string() : when.substr(blank + 1));

    const std::string amount = (order ? model.total : model.amount).value_or("");
    numLabel->setText(amount);
    numLabel->textColor = Color::fromHex(leadingNumber(amount) >= 0 ? 0xff5151 : 0x77a7ff);
    yeLabel->setText((order ? model.paytype_name : model.balance).value_or(""));
    wayLabel->setText((order ? model.status_type : model.type_name).value_or(""));
}
