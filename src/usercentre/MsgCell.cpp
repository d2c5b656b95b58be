#include "usercentre/MsgCell.h"

#include "kit/ui/Screen.h"
#include "service/DBHelper.h"
#include "service/ToolClass.h"

MsgCell::MsgCell(const std::string& reuseIdentifier)
    : kit::TableViewCell(kit::TableViewCellStyle::Default, reuseIdentifier)
{
    const double W = kit::Screen::main().bounds().width();
    auto content = contentView();

    headImgView = std::make_shared<kit::ImageView>(kit::Rect(20, 10, 50, 50));
    headImgView->setImageNamed("qv_message");
    content->addSubview(headImgView);

    titleLabel = std::make_shared<kit::Label>(kit::Rect(75, 10, 65, 20));
    titleLabel->font = kit::Font::system(15);
    content->addSubview(titleLabel);

    newImg = std::make_shared<kit::ImageView>(kit::Rect(140, 5, 20, 12));
    newImg->setImageNamed("qv_msg_new");
    content->addSubview(newImg);

    timeLabel = std::make_shared<kit::Label>(kit::Rect(145, 10, W - 180, 20));
    timeLabel->font = kit::Font::system(13);
    timeLabel->textColor = ToolClass::colorWithHex(0x999999);
    timeLabel->textAlignment = kit::TextAlignment::Right;
    content->addSubview(timeLabel);

    contentLabel = std::make_shared<kit::Label>(kit::Rect(75, 30, W - 135, 40));
    contentLabel->font = kit::Font::system(14);
    contentLabel->textColor = ToolClass::colorWithHex(0x666666);
    contentLabel->numberOfLines = 0;
    content->addSubview(contentLabel);

    auto rule = std::make_shared<kit::View>(kit::Rect(0, 69.5, W, 0.5));
    rule->backgroundColor = ToolClass::colorWithHex(0xe8e8e8);
    content->addSubview(rule);
}

void MsgCell::setCellData(const MsgModel& model)
{
    DBHelper db;
    const auto rows = db.getOneMsg(model.mid);
    db.close();
    titleLabel->setText("系统消息");
    if (rows.empty()) {
        // The message is gone from the table: an empty row rather than old text.
        timeLabel->setText("");
        contentLabel->setText("");
        newImg->hidden = true;
        return;
    }
    const auto& row = rows.front();
    timeLabel->setText(ToolClass::getDateFromTimestamp(row.intForColumn("date"), "yyyy/MM/dd HH:mm"));
    contentLabel->setText(row.stringForColumn("title").value_or(""));
    switch (row.intForColumn("page_type")) {
    case 0:
        contentLabel->textColor = ToolClass::colorWithHex(0xff5151);
        break;
    case 1:
        contentLabel->textColor = ToolClass::colorWithHex(0x999999);
        break;
    default:
        contentLabel->textColor = ToolClass::colorWithHex(0x666666);
        break;
    }
    newImg->hidden = row.intForColumn("read") != 0;
}

void MsgCell::setMsgModel(std::shared_ptr<MsgModel> model)
{
    msgModel_ = std::move(model);
    setNeedsLayout();
}
