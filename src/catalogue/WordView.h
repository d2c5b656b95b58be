#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/WordViewDelegate.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/CollectionViewCell.h"
#include "kit/ui/View.h"

namespace kit {
class Label;
}

// One item of the letter panel: its text and whether it is highlighted
// ("YES") or not ("NO").
struct WordEntry {
    std::string title;
    std::string is_color;
};

// A square of the letter grid: a 30-point label with a blue border, white
// text on blue when highlighted, blue on white otherwise.
class wordCell : public kit::CollectionViewCell {
public:
    explicit wordCell(const kit::Rect& frame);
    std::string className() const override { return "wordCell"; }
    void setCellData(const WordEntry& entry);

    std::shared_ptr<kit::Label> wordLab;
};

// The letter panel of the game hall: "全部" and "A" to "Z", nine squares a
// row, W / 9 each; the grid scrolls when it is taller than the panel. The
// chosen item stays highlighted for as long as the panel lives; choosing
// another one moves the highlight and tells the delegate, choosing the
// highlighted one again does nothing.
class WordView : public kit::View, public kit::CollectionViewDataSource, public kit::CollectionViewDelegate {
public:
    // Use initWithFrame.
    explicit WordView(const kit::Rect& frame);
    static std::shared_ptr<WordView> initWithFrame(const kit::Rect& frame);
    std::string className() const override { return "WordView"; }

    long numberOfItemsInSection(kit::CollectionView& cv, long section) override;
    long numberOfSectionsInCollectionView(kit::CollectionView& cv) override { return 1; }
    std::shared_ptr<kit::CollectionViewCell> cellForItemAtIndexPath(kit::CollectionView& cv,
                                                                     const kit::IndexPath& ip) override;
    std::optional<kit::Size> sizeForItemAtIndexPath(kit::CollectionView& cv, const kit::IndexPath& ip) override;
    std::optional<kit::EdgeInsets> insetForSectionAtIndex(kit::CollectionView& cv, long section) override;
    void didSelectItemAtIndexPath(kit::CollectionView& cv, const kit::IndexPath& ip) override;

    std::shared_ptr<WordViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<WordViewDelegate> delegate) { delegate_ = std::move(delegate); }

    std::vector<std::string> wordAry;
    std::vector<WordEntry> typeAry;
    std::shared_ptr<kit::CollectionView> wordCollectionView;
    std::int64_t cellx = 0;

private:
    void initSubview();

    std::weak_ptr<WordViewDelegate> delegate_;
};
