#pragma once
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"

// One invited friend in the rewards list, 50 points high, three columns:
// the friend's masked phone number, the registration date above its time,
// and the reward earned from that friend (in red).
class JLCell : public kit::TableViewCell {
public:
    explicit JLCell(const std::string& reuseIdentifier);
    std::string className() const override { return "JLCell"; }

    // Fills the row from one entry of the answer's `list`: `username`,
    // `regtime` (Unix seconds, number or numeric text), `amount` (a JSON
    // null makes the reward "0") and `invite_total` (the reward; "0" when
    // missing or null). What cannot be read shows empty.
    void setCellData(const nlohmann::json& dict);

    std::shared_ptr<kit::Label> accLabel;
    std::shared_ptr<kit::Label> dateLabel;
    std::shared_ptr<kit::Label> timeLabel;
    std::shared_ptr<kit::Label> awardLabel;
};
