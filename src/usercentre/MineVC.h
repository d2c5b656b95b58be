#pragma once
#include <memory>
#include <string>

#include "kit/ui/Button.h"
#include "kit/ui/ImagePickerControllerDelegate.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/ScrollView.h"
#include "shell/BaseVC.h"

// The personal centre (tab 4 of the shell). Under its header picture it
// shows the signed-in user (avatar, masked phone number, gold and points,
// each with an explanation popup) or, signed out, a sign-in button; then a
// strip of shortcuts (my games, orders, invite friends) and the rows: gift
// codes, the certificate-trust help page, customer service, cache cleaning,
// update check and log-out.
//
// Each time it is about to show while a user is signed in, it refreshes the
// user's balances from the service; the refreshed record is stored and made
// current (only while that user is still signed in when the answer comes).
class MineVC : public BaseVC, public kit::ImagePickerControllerDelegate {
public:
    std::string className() const override { return "MineVC"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Refreshes the balances from the service (get_user_info), then the area.
    void getUserInfo();
    // Builds the page: header, title, the area for the current state, the
    // shortcut strip and the rows.
    void initSubview();
    // Builds the signed-in area on first need; later calls refresh it from
    // the current user and show it.
    void addLoginView();
    // Shows the signed-out area (built on first need).
    void addUnloginView();

    // The explanation popups of the gold and points lines, and closing them.
    void jb_des();
    void jf_des();
    void maskClick();

    // Controls.
    void to_login();
    void to_invite();
    void to_order();
    void to_myGift();
    void to_myGame();
    void to_way();
    void to_link();
    void to_clean();
    void to_update();
    void to_exit();

    // The avatar picker (no control of the page opens it): an action sheet
    // offering the camera or the saved photos.
    void chooseImage();
    void imagePickerController(kit::ImagePickerController& picker, const kit::PickedMedia& info) override;

    // A shortcut of the strip (icon over a white title) and a row (icon,
    // grey title, arrow).
    std::shared_ptr<kit::Button> createBtn(const std::string& title, const std::string& image);
    std::shared_ptr<kit::Button> createBtn1(const std::string& title, const std::string& image);

    // The avatar file: "imageData" in the caches folder.
    static std::string avatarPath();
    // The size of the image cache's disk folder in megabytes (regular files).
    static float checkTmpSize();
    // The cache-cleaning toast for a size in megabytes: "清理缓存(%.2fM)" from
    // 1 MB on, else "清理缓存(%.2fK)" in kilobytes.
    static std::string cleanMessage(float megabytes);

    std::shared_ptr<kit::ScrollView> mainScroll;
    kit::ViewPtr loginView;
    kit::ViewPtr unLoginView;
    std::shared_ptr<kit::ImageView> headImg;
    std::shared_ptr<kit::Label> accLab;
    std::shared_ptr<kit::Button> jbBtn;
    std::shared_ptr<kit::Button> jfBtn;
    std::shared_ptr<kit::Label> jbNumLab;
    std::shared_ptr<kit::Label> jfNumLab;
    std::shared_ptr<kit::Label> jfLab;
    std::shared_ptr<kit::Label> jbLab;
    std::shared_ptr<kit::ImageView> jbImg;
    std::shared_ptr<kit::ImageView> jfImg;
    kit::ViewPtr mask;
    kit::ViewPtr desView;

private:
    std::shared_ptr<MineVC> self();
    // The popup under a balance line: pointer, white box, text.
    void showDescription(const kit::View& line, double boxHeight, const std::string& text);
    // One balance line (caption, figure, help icon) as a button.
    std::shared_ptr<kit::Button> balanceLine(double y, const std::string& caption, std::shared_ptr<kit::Label>& captionLab,
                                             std::shared_ptr<kit::Label>& numLab,
                                             std::shared_ptr<kit::ImageView>& helpImg);
    // Pushes `vc` with the tab bar hidden.
    void push(const std::shared_ptr<kit::ViewController>& vc);
    void setAvatar();
};
