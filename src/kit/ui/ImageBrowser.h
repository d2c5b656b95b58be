#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/Image.h"
#include "kit/ui/View.h"

namespace kit {

class ImageView;
class Label;
class ScrollView;

// The full-screen image viewer: black, one page per image, swiped sideways,
// with "n/total" at the top; a tap anywhere closes it. It lies over
// everything on the key window.
class ImageBrowser : public View {
public:
    // The images of `sources` (their addresses when they load one),
    // starting at `index`.
    static std::shared_ptr<ImageBrowser> show(const std::vector<std::shared_ptr<ImageView>>& sources,
                                              std::size_t index);
    // Starting at `selected`, one of `sources` (the first when it is none).
    static std::shared_ptr<ImageBrowser> show(const std::vector<std::shared_ptr<ImageView>>& sources,
                                              const ViewPtr& selected);
    static std::shared_ptr<ImageBrowser> showURLs(const std::vector<std::string>& urls, std::size_t index,
                                                  ImagePtr placeholder = nullptr);
    // The viewer on screen, if any.
    static std::shared_ptr<ImageBrowser> current();

    ImageBrowser();
    std::string className() const override { return "ImageBrowser"; }

    std::size_t count() const { return pages_.size(); }
    std::size_t currentIndex() const;
    void scrollToIndex(std::size_t index);
    std::shared_ptr<ImageView> pageView(std::size_t index) const;
    std::shared_ptr<Label> indexLabel() const { return label_; }
    bool isShowing() const { return superview() != nullptr; }
    void dismiss();

    void layoutSubviews() override;

private:
    void setPages(std::vector<std::shared_ptr<ImageView>> pages, std::size_t index);
    void present();
    void updateLabel();

    std::shared_ptr<ScrollView> scrollView_;
    std::vector<std::shared_ptr<ImageView>> pages_;
    std::shared_ptr<Label> label_;
    std::uint64_t observer_ = 0;
};

}  // namespace kit
