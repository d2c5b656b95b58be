#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/WebSheet.h"

namespace kit {

class Button;

// A page's colour input, opened as a phone's colour picker: a sheet
// (WebSheet) with 取消 over a palette, a row of greys and rows of colours
// in light to dark shades. A tap on a colour answers it ("#rrggbb") at
// once; 取消 or a tap on the band answers none. The input's colour, when it
// is in the palette, has a ring.
class WebColorSheet : public WebSheet {
public:
    using Answer = std::function<void(std::optional<std::string> color)>;
    // `window`: the window's bounds; `pageTop`: where the page begins in
    // it; `current`: the input's colour ("#rrggbb").
    WebColorSheet(const Rect& window, double pageTop, const std::string& current, Answer answer);
    std::string className() const override { return "WebColorSheet"; }

    // The palette's colours, row by row ("#rrggbb"), and their swatches.
    static const std::vector<std::string>& palette();
    const std::vector<std::shared_ptr<Button>>& swatches() const { return swatches_; }

private:
    void dismissed() override { answer(std::nullopt); }
    void answer(std::optional<std::string> color);
    Answer answer_;
    std::vector<std::shared_ptr<Button>> swatches_;
};

}  // namespace kit
