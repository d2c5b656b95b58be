#pragma once
#include <memory>
#include <string>

#include "kit/ui/TableViewCell.h"

namespace kit {
class ImageView;
class Label;
}  // namespace kit

struct GameModel;

// A row of the server-opening table, 90 points high, on a time line down
// its left side: icon, name, genre and opening time ("MM月dd日 HH:mm" in the
// device's time zone), the provider line with the platform name in the
// platform's colour, and the lowest discount.
class KFBCell : public kit::TableViewCell {
public:
    explicit KFBCell(const std::string& reuseIdentifier);
    std::string className() const override { return "KFBCell"; }

    // A plat_color that is no colour gives the platform name the accent
    // colour; a begintime that is no whole number shows no time.
    void setCellData(const std::shared_ptr<GameModel>& game);

    std::shared_ptr<kit::ImageView> headImg;
    std::shared_ptr<kit::Label> nameLab;
    std::shared_ptr<kit::Label> typeLab;
    std::shared_ptr<kit::Label> timeLab;
    std::shared_ptr<kit::Label> zkLab;

private:
    void initSubview();
};
