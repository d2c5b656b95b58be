#pragma once
#include <memory>
#include <string>

#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"
#include "service/OrderModel.h"

// One record of the records screen in four columns: date over clock time,
// the amount (red, or blue when negative), then the channel and status of a
// payment order, or the balance and kind of a gold or points movement.
class OrderCell : public kit::TableViewCell {
public:
    explicit OrderCell(const std::string& reuseIdentifier);
    std::string className() const override { return "OrderCell"; }

    // Fills the row from `model`, a record of `dataType` (1 payment order,
    // 2 gold, 3 points).
    void setCellData(const OrderModel& model, int dataType);

    std::shared_ptr<kit::Label> dateLabel;
    std::shared_ptr<kit::Label> timeLabel;
    std::shared_ptr<kit::Label> numLabel;
    std::shared_ptr<kit::Label> yeLabel;
    std::shared_ptr<kit::Label> wayLabel;
};
