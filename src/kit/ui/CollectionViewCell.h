#pragma once
#include <memory>
#include <string>

#include "kit/ui/View.h"

namespace kit {

// An item of a collection view; app content goes into contentView().
class CollectionViewCell : public View {
public:
    explicit CollectionViewCell(const Rect& frame = {});
    std::string className() const override { return "CollectionViewCell"; }

    std::shared_ptr<View> contentView() const { return contentView_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(const std::string& id) { reuseIdentifier_ = id; }

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool on) { selected_ = on; }
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool on) { highlighted_ = on; }
    virtual void prepareForReuse() {}

    void layoutSubviews() override;

private:
    std::shared_ptr<View> contentView_;
    std::string reuseIdentifier_;
    bool selected_ = false, highlighted_ = false;
};

}  // namespace kit
