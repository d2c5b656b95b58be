/*
 * Builds the search bar on a parent view and hands back its three views, already added, for the
 * caller to wire up. observeEdits separately ties one text field's change notifications to a
 * callback.
 */
#include "catalogue/SearchHeader.h"

#include "kit/ui/Color.h"
#include "kit/ui/Font.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"

using kit::Color;
using kit::Rect;

SearchHeader SearchHeader::make(kit::View& parent, const std::shared_ptr<kit::TextFieldDelegate>& delegate)
{
    const double W = kit::Screen::main().bounds().width();
    SearchHeader h;
    h.navView = kit::make<kit::View>(Rect(0, 0, W, 64));
    h.navView->backgroundColor = Color::fromHex(0xeeeeee);
    parent.addSubview(h.navView);

    // The box leaves the right 60 points free for the cancel button at W - 60; the field and the
    // magnifier go inside the box.
    auto box = kit::make<kit::View>(Rect(20, 26, W - 80, 30));
    box->backgroundColor = Color::white();
    box->cornerRadius = 3;
    box->masksToBounds = true;
    h.navView->addSubview(box);
    const double boxW = box->frame().width();

    h.searchText = kit::make<kit::TextField>(Rect(10, 0, boxW - 30, 30));
    h.searchText->textColor = Color::gray();
    h.searchText->font = kit::Font::system(14);
    h.searchText->placeholder = "输入手游名称搜索";
    h.searchText->returnKeyType = kit::ReturnKeyType::Search;
    h.searchText->setDelegate(delegate);
    box->addSubview(h.searchText);

    auto icon = kit::make<kit::ImageView>(Rect(boxW - 25, 6, 18, 18));
    icon->setImageNamed("ozq_home_search");
    box->addSubview(icon);

    h.cancel = kit::make<kit::Button>(Rect(W - 60, 30, 60, 20));
    h.cancel->setTitle("取消");
    h.cancel->setTitleColor(Color::fromHex(0x666666));
    h.cancel->titleLabel()->font = kit::Font::system(15);
    h.navView->addSubview(h.cancel);
    return h;
}

kit::NotificationCenter::Token SearchHeader::observeEdits(const std::shared_ptr<kit::TextField>& field,
                                                          std::function<void(const kit::Notification&)> changed)
{
    // The field's address is kept only to compare with n.object, so the observer never holds the
    // field itself.
    const void* object = field.get();
    return kit::NotificationCenter::defaultCenter().addObserver(
        kit::TextField::TextDidChangeNotification, [object, changed = std::move(changed)](const kit::Notification& n) {
            // Notifications from other text fields are passed over.
            if (n.object == object)
                changed(n);
        });
}
