#include "kit/ui/TableViewCell.h"

#include <algorithm>

#include "kit/ui/Animation.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"

namespace kit {

namespace {
// A selected or highlighted row's background.
constexpr Color kSelectedColor = Color::fromHex(0xd9d9d9);
}  // namespace

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
    setFrame({0, 0, 320, 44});
    backgroundColor = Color::white();
    contentView_ = std::make_shared<View>(Rect(0, 0, 320, 44));
    addSubview(contentView_);
}

TableViewCell::TableViewCell(const Rect& frame) : TableViewCell(TableViewCellStyle::Default, "") { setFrame(frame); }

std::shared_ptr<Label> TableViewCell::textLabel() {
    if (!textLabel_) {
        textLabel_ = std::make_shared<Label>();
        textLabel_->font = Font::system(style_ == TableViewCellStyle::Subtitle ? 17 : 17);
        contentView_->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_;
}

std::shared_ptr<Label> TableViewCell::detailTextLabel() {
    if (style_ == TableViewCellStyle::Default) return nullptr;
    if (!detailTextLabel_) {
        detailTextLabel_ = std::make_shared<Label>();
        if (style_ == TableViewCellStyle::Subtitle) {
            detailTextLabel_->font = Font::system(12);
        } else {
            detailTextLabel_->font = Font::system(17);
            detailTextLabel_->textColor = Color::fromHex(0x8e8e93);
            detailTextLabel_->textAlignment = TextAlignment::Right;
        }
        contentView_->addSubview(detailTextLabel_);
        setNeedsLayout();
    }
    return detailTextLabel_;
}

std::shared_ptr<ImageView> TableViewCell::imageView() {
    if (!imageView_) {
        imageView_ = std::make_shared<ImageView>();
        contentView_->insertSubview(imageView_, 0);
        setNeedsLayout();
    }
    return imageView_;
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> v) {
    if (accessoryView_) accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(v);
    if (accessoryView_) addSubview(accessoryView_);
    setNeedsLayout();
}

void TableViewCell::setSelected(bool on, bool animated) {
    const bool wasShown = (selected_ || highlighted_) && selectionStyle != TableViewCellSelectionStyle::None;
    selected_ = on;
    if (textLabel_) textLabel_->highlighted = false;
    // Deselected with an animation, the highlight fades into the background.
    if (animated && wasShown && !on && !highlighted_) {
        Animator::Timing timing;
        timing.duration = TransitionTimes::kDeselect;
        Animator::animateBackground(*this, kSelectedColor, timing);
    }
}

void TableViewCell::setHighlighted(bool on, bool) { highlighted_ = on; }

void TableViewCell::prepareForReuse() {
    selected_ = false;
    highlighted_ = false;
    setSwipeOffset(0);
}

void TableViewCell::setSwipeOffset(double dx) {
    if (swipeOffset_ == dx) return;
    swipeOffset_ = dx;
    setNeedsLayout();
    layoutIfNeeded();
}

void TableViewCell::layoutSubviews() {
    const Rect b = bounds();
    double accessoryW = 0;
    if (accessoryView_) {
        Size s = accessoryView_->bounds().size;
        accessoryView_->setFrame(
            {b.width() - 15 - s.width - swipeOffset_, (b.height() - s.height) / 2, s.width, s.height});
        accessoryW = s.width + 15 + 10;
    } else if (accessoryType != TableViewCellAccessoryType::None) {
        accessoryW = 33;
    }
    const double cw = std::max(0.0, b.width() - accessoryW);
    contentView_->setFrame({-swipeOffset_, 0, cw, b.height()});

    double x = 15;
    if (imageView_ && imageView_->image()) {
        Size s = imageView_->image()->size();
        imageView_->setFrame({15, (b.height() - s.height) / 2, s.width, s.height});
        x = 15 + s.width + 15;
    }
    const double right = accessoryW > 0 ? 0 : 15;
    const double avail = std::max(0.0, cw - x - right);
    if (style_ == TableViewCellStyle::Subtitle) {
        double th = textLabel_ ? textLabel_->sizeThatFits({avail, 0}).height : 0;
        double dh = detailTextLabel_ ? detailTextLabel_->sizeThatFits({avail, 0}).height : 0;
        double y = (b.height() - th - dh) / 2;
        if (textLabel_) textLabel_->setFrame({x, y, avail, th});
        if (detailTextLabel_) detailTextLabel_->setFrame({x, y + th, avail, dh});
    } else if (style_ == TableViewCellStyle::Value1 || style_ == TableViewCellStyle::Value2) {
        double dw = detailTextLabel_ ? std::min(avail, detailTextLabel_->sizeThatFits({0, 0}).width) : 0;
        if (detailTextLabel_) detailTextLabel_->setFrame({x + avail - dw, 0, dw, b.height()});
        if (textLabel_) textLabel_->setFrame({x, 0, std::max(0.0, avail - dw - 10), b.height()});
    } else if (textLabel_) {
        textLabel_->setFrame({x, 0, avail, b.height()});
    }
}

void TableViewCell::draw(Canvas& canvas, const Rect& dirty) {
    const Rect b = bounds();
    if ((selected_ || highlighted_) && selectionStyle != TableViewCellSelectionStyle::None)
        canvas.fillRect(b, kSelectedColor);
    if (!accessoryView_) {
        const double mx = b.width() - 15, my = b.midY();
        if (accessoryType == TableViewCellAccessoryType::DisclosureIndicator) {
            ShapeStyle st;
            st.stroke = Color::fromHex(0xc7c7cc);
            st.lineWidth = 2;
            st.lineJoin = LineJoin::Miter;
            Path p;
            p.moveTo({mx - 7, my - 6.5}).lineTo({mx - 0.5, my}).lineTo({mx - 7, my + 6.5});
            canvas.drawPath(p, st);
        } else if (accessoryType == TableViewCellAccessoryType::Checkmark) {
            ShapeStyle st;
            st.stroke = Color::systemBlue();
            st.lineWidth = 2;
            Path p;
            p.moveTo({mx - 14, my}).lineTo({mx - 9, my + 5}).lineTo({mx, my - 6});
            canvas.drawPath(p, st);
        }
    }
    if (showSeparator_) {
        double x0 = separatorInset.left;
        canvas.fillRect({x0, b.height() - 0.5, std::max(0.0, b.width() - x0 - separatorInset.right), 0.5},
                        separatorColor_);
    }
}

}  // namespace kit
