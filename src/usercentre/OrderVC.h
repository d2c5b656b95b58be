#pragma once
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/ImageView.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/TableView.h"
#include "service/OrderModel.h"
#include "shell/BaseVC.h"
#include "usercentre/RecordPager.h"

// The signed-in user's records in three lists, one at a time: payment
// orders, gold movements and points movements. A segmented control chooses
// the list, which loads from its first page; a pull-up adds the next page.
// A tap on a record shows its note.
class OrderVC : public BaseVC, public kit::TableViewDataSource, public kit::TableViewDelegate {
public:
    // The kinds of record (values of dataType).
    enum Kind { Orders = 1, Gold = 2, Points = 3 };

    std::string className() const override { return "OrderVC"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Page 1 of a kind, and the next page of the list shown.
    void getOrderRecord();
    void getGoldRecord();
    void getPointRecord();
    void getOrderRecord1();
    void getGoldRecord1();
    void getPointRecord1();

    // The segmented control chose a list.
    void segmentClick(kit::SegmentedControl& sender);
    // A header of four column titles.
    kit::ViewPtr createView(const std::string& s1, const std::string& s2, const std::string& s3,
                            const std::string& s4);

    // Table.
    long numberOfRowsInSection(kit::TableView& tv, long section) override;
    std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override;
    double heightForRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override { return 50; }
    void didSelectRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override;

    std::shared_ptr<kit::SegmentedControl> segment;
    std::shared_ptr<kit::TableView> orderTableview;
    std::vector<std::shared_ptr<OrderModel>> orderAry;
    std::shared_ptr<kit::ImageView> noneImg;
    // The last page of the list shown that arrived.
    int page() const { return pager_ ? pager_->page() : 1; }
    // The list shown: Orders, Gold or Points.
    int dataType = Orders;
    // The kind of the records in orderAry (the rows keep their own layout
    // until the new list's first page replaces them).
    int rowsType = Orders;

private:
    std::shared_ptr<OrderVC> self();
    void arrived(bool firstPage, RecordPager::Outcome outcome, const nlohmann::json& data);
    static RecordPager::Send sender(int kind);
    void first(int kind);

    std::shared_ptr<RecordPager> pager_;
};
