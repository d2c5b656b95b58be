#pragma once
#include <memory>
#include <optional>
#include <string>

#include "kit/ui/Image.h"
#include "kit/ui/Label.h"
#include "kit/ui/ScrollView.h"
#include "shell/BaseVC.h"
#include "usercentre/BusyHold.h"
#include "usercentre/YQView.h"
#include "usercentre/YQViewDelegate.h"

// The invitation page: the header picture with its own back button, the
// reward rule, the signed-in user's invitation totals (gold earned, friends
// invited; loaded each time the page is about to appear while a user is
// signed in), "立即邀请" and "查看奖励". The navigation bar is hidden while
// it shows.
//
// "立即邀请" fetches the share texts and link (invite_data) and slides up the
// share panel (YQView) over a dim layer; a tap on the dim layer closes it.
// The panel's buttons share the link to WeChat (chat or moments), QQ
// (contact or QZone) or copy it; a long press on its QR card offers to save
// the card to the photo album. "查看奖励" opens the rewards list (AwardVC).
// Both ask for sign-in first when nobody is signed in.
class InviteFriendVC : public BaseVC, public YQViewDelegate {
public:
    std::string className() const override { return "InviteFriendVC"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Loads the totals (invite_data, page 0).
    void addData();
    void initSubview();
    // The page's back button: pops the page.
    void back();
    // "立即邀请": the share texts, then the panel. Taps while its request is
    // under way are ignored; an "ok" answer without share texts opens nothing.
    void invite();
    // Tap on the dim layer: the panel slides away.
    void hideMask();
    // "查看奖励".
    void myAward();

    void yqViewLongPress(const kit::ImagePtr& image) override;
    void shareClick(long tag) override;
    // Closes the save sheet ("取消", its dim layer, the end of a save).
    void hideMask1();
    // "保存": writes the QR card to the photo album.
    void saveImageToAlbum();
    void imageSavedToPhotosAlbum(const std::optional<std::string>& error);

    void shareToWeixinFriend();
    void shareToFriend();
    void shareToQQFriend();
    void shareToQQZone();
    // The alert for a QQ send result (none for 0 and unknown codes).
    void handleSendResult(int code);

    std::shared_ptr<kit::ScrollView> mainScroll;
    kit::ViewPtr mask;
    std::shared_ptr<YQView> yqView;
    std::shared_ptr<kit::Label> hdnumLabel;  // gold earned, "0.00" until loaded
    std::shared_ptr<kit::Label> rsnumLabel;  // friends invited, "0" until loaded
    std::shared_ptr<kit::Button> inviteBtn, awardBtn;
    kit::ViewPtr chooseView;
    kit::ViewPtr mask1;
    kit::ImagePtr ewmImg;

    // The share texts of the last "ok" answer to "立即邀请".
    std::string copy_description, copy_title, share_icon, share_url, qq_description, qq_title, qqzone_description,
        qqzone_title, wx_description, wx_title, wx_group;
    // The QQ application id the QQ share client was registered with when
    // the page was built.
    std::string qqAuth;

private:
    void shareToWeChat(bool moments);
    void shareToQQ(bool qzone);
    void presentLogin();
    // A full-screen dim layer on the page's view that runs `action` when tapped.
    kit::ViewPtr dimLayer(void (InviteFriendVC::*action)());
    // The share panel and the save sheet: added below the screen and slid
    // up over 0.25 s; slid down again, then taken away with their dim layer
    // (and the page's references to them cleared).
    void slideUp(const kit::ViewPtr& sheet, double height);
    template <class Sheet>
    void slideAway(std::shared_ptr<Sheet> InviteFriendVC::*sheetSlot, kit::ViewPtr InviteFriendVC::*layerSlot,
                   double height);

    BusyHold inviting_;
};
