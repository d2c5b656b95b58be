#pragma once
#include <memory>
#include <string>
#include <vector>

#include "catalogue/GenreViewDelegate.h"
#include "kit/ui/View.h"

namespace kit {
class Button;
}

struct GenreModel;

// The genre panel of the game hall: one button per genre entry, four a row
// (10-point margins and gaps, rows 30 points apart), tagged 100 + the
// entry's index. The entry whose genre_id reads as 0 ("全部类型") starts
// highlighted; a tap highlights the tapped button alone and tells the
// delegate, also when it was highlighted already.
class GenreView : public kit::View {
public:
    // Use initWithFrame.
    GenreView(const kit::Rect& frame, std::vector<std::shared_ptr<GenreModel>> ary);
    static std::shared_ptr<GenreView> initWithFrame(const kit::Rect& frame,
                                                    const std::vector<std::shared_ptr<GenreModel>>& ary);
    std::string className() const override { return "GenreView"; }

    // The height that fits `count` entries: 30 per row of four, plus 10.
    static double heightFor(std::size_t count);

    void btnClick(kit::Button& sender);

    std::shared_ptr<GenreViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<GenreViewDelegate> delegate) { delegate_ = std::move(delegate); }

    std::vector<std::shared_ptr<GenreModel>> genreAry;

private:
    void initSubview(const std::vector<std::shared_ptr<GenreModel>>& ary);
    static void paint(kit::Button& button, bool highlighted);

    std::weak_ptr<GenreViewDelegate> delegate_;
};
