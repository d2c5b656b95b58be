#pragma once
#include <memory>
#include <string>

#include "kit/ui/View.h"

namespace kit {

class Label;
class ImageView;

enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class TableViewCellSelectionStyle { None, Blue, Gray, Default };
enum class TableViewCellAccessoryType { None, DisclosureIndicator, DetailDisclosureButton, Checkmark, DetailButton };

// A table row. App content goes into contentView(); the built-in labels
// and image view are made on first use.
class TableViewCell : public View {
public:
    explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default,
                           std::string reuseIdentifier = "");
    TableViewCell(const Rect& frame);
    std::string className() const override { return "TableViewCell"; }

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    TableViewCellStyle style() const { return style_; }

    std::shared_ptr<View> contentView() const { return contentView_; }
    std::shared_ptr<Label> textLabel();
    // Null for the Default style (which has no detail label).
    std::shared_ptr<Label> detailTextLabel();
    std::shared_ptr<ImageView> imageView();

    TableViewCellAccessoryType accessoryType = TableViewCellAccessoryType::None;
    std::shared_ptr<View> accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<View> v);
    TableViewCellSelectionStyle selectionStyle = TableViewCellSelectionStyle::Default;
    EdgeInsets separatorInset{0, 15, 0, 0};

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool on, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool on, bool animated = false);

    // Called before the table hands the cell out again from its reuse pool.
    virtual void prepareForReuse();

    // How far the content (and the accessory) stands slid to the left, as
    // while the row shows its delete button beside it; 0 normally.
    double swipeOffset() const { return swipeOffset_; }
    void setSwipeOffset(double dx);

    void layoutSubviews() override;
    void draw(Canvas& canvas, const Rect& dirty) override;

    // Set by the table: draw the bottom separator line in this colour.
    void setSeparator(bool show, const Color& color) { showSeparator_ = show; separatorColor_ = color; }

private:
    TableViewCellStyle style_;
    std::string reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<Label> textLabel_, detailTextLabel_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<View> accessoryView_;
    bool selected_ = false, highlighted_ = false;
    bool showSeparator_ = false;
    double swipeOffset_ = 0;
    Color separatorColor_ = Color::fromHex(0xc8c7cc);
};

}  // namespace kit
