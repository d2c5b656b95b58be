#pragma once
#include <memory>
#include <string>

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"
#include "service/MsgModel.h"

// One row of the messages list, 70 points high: the message icon, the
// caption "系统消息" with the unread badge over its corner, the date on the
// right, the message title under them (coloured by the message's kind) and
// a rule along the bottom.
class MsgCell : public kit::TableViewCell {
public:
    explicit MsgCell(const std::string& reuseIdentifier);
    std::string className() const override { return "MsgCell"; }

    // Fills the row from the stored row of the record's mid (read again from
    // the database, not from the record): date, title and its colour, badge.
    void setCellData(const MsgModel& model);
    // Keeps the record and asks for a new layout, nothing more.
    void setMsgModel(std::shared_ptr<MsgModel> model);
    const std::shared_ptr<MsgModel>& msgModel() const { return msgModel_; }

    std::shared_ptr<kit::ImageView> headImgView;
    std::shared_ptr<kit::Label> titleLabel;    // the fixed caption
    std::shared_ptr<kit::Label> timeLabel;     // the date
    std::shared_ptr<kit::Label> contentLabel;  // the message title
    std::shared_ptr<kit::ImageView> newImg;    // the unread badge

private:
    std::shared_ptr<MsgModel> msgModel_;
};
