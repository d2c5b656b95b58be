#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/ImageView.h"
#include "kit/ui/TableView.h"
#include "service/MsgModel.h"
#include "shell/BaseVC.h"

// The pushed messages stored on this device, newest first, listed each time
// the screen is about to appear while a user is signed in. A tap marks the
// message read and opens it (MessageDetailVC); a swipe deletes it from the
// database. Signed out, the screen asks for sign-in, or goes back to the
// home tab when a cancelled sign-in left the controller flag.
//
// Two kinds of instance: the messages tab (no msgFlag: the list leaves room
// for the tab bar and no back button shows) and the one the game detail page
// pushes (msgFlag "1": full-height list, back button kept).
class MessageVC : public BaseVC, public kit::TableViewDataSource, public kit::TableViewDelegate {
public:
    std::string className() const override { return "MessageVC"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Read once, when the view loads.
    void setMsgFlag(std::optional<std::string> flag) { msgFlag = std::move(flag); }
    std::optional<std::string> msgFlag;

    long numberOfRowsInSection(kit::TableView& tv, long section) override;
    std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override;
    bool canEditRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override { return true; }
    void commitEditingStyle(kit::TableView& tv, kit::TableViewCellEditingStyle style,
                            const kit::IndexPath& ip) override;
    double heightForRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override { return 70; }
    void didSelectRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override;

    std::shared_ptr<kit::TableView> msgTableView;
    std::vector<std::shared_ptr<MsgModel>> msgAry;
    std::shared_ptr<kit::ImageView> noneImg;
    // The picture that deleting the last message leaves until the next
    // appearance (null when none).
    std::shared_ptr<kit::ImageView> deletedAllImg;

private:
    void loadMessages();
};
