#pragma once
#include <memory>
#include <string>

#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"
#include "service/GiftModel.h"

// One claimed gift code: the game's icon, the gift's name, the claim time
// and the code, with "复制", which copies the code of the record the row
// shows at the moment of the tap.
class GiftCell : public kit::TableViewCell {
public:
    explicit GiftCell(const std::string& reuseIdentifier);
    std::string className() const override { return "GiftCell"; }

    void setCellData(const std::shared_ptr<GiftModel>& model);
    void copyClick();

    std::shared_ptr<kit::ImageView> headImg;
    std::shared_ptr<kit::Label> nameLab;
    std::shared_ptr<kit::Label> desLab;
    std::shared_ptr<kit::Label> timeLab;
    std::shared_ptr<GiftModel> giftModel;
    // The size of the two grey lines: 12 on the small displays, else 13.
    double fontSize = 13;
    std::shared_ptr<kit::Button> copyBtn;
};
