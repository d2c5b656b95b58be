#pragma once
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/ImageView.h"
#include "kit/ui/TableView.h"
#include "service/GiftModel.h"
#include "shell/BaseVC.h"
#include "usercentre/RecordPager.h"

// The gift codes that the signed-in user has claimed, page by page: icon,
// gift name, claim time and code, with a button that copies the code.
class MyGiftVC : public BaseVC, public kit::TableViewDataSource, public kit::TableViewDelegate {
public:
    std::string className() const override { return "MyGiftVC"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Page 1 (once per screen) and the next page.
    void getGift();
    void getGift1();

    long numberOfRowsInSection(kit::TableView& tv, long section) override;
    std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override;
    double heightForRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override { return 90; }
    void didSelectRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override;

    std::shared_ptr<kit::TableView> giftTableview;
    std::vector<std::shared_ptr<GiftModel>> giftAry;
    // The picture shown in place of the list when the user has no code.
    std::shared_ptr<kit::ImageView> noneImg;
    // The last page that arrived.
    int page() const { return pager_ ? pager_->page() : 1; }

private:
    std::shared_ptr<MyGiftVC> self();
    void arrived(bool firstPage, RecordPager::Outcome outcome, const nlohmann::json& data);

    std::shared_ptr<RecordPager> pager_;
};
