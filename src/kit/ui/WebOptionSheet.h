#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/WebPage.h"
#include "kit/ui/WebSheet.h"

namespace kit {

// A page's select, opened as a phone opens it: a sheet (WebSheet) whose
// panel lists the select's options, one row each. A tap on an option
// chooses it; a tap on the band chooses none; either way the sheet goes
// and the next tap is the page's again. A group's label is a grey heading;
// an option that cannot be chosen is grey and takes no tap; the select's
// option is blue with a check mark. A long list scrolls, opened with the
// select's option in sight.
class WebOptionSheet : public WebSheet {
public:
    using Chosen = std::function<void(std::optional<std::size_t> index)>;
    // `window`: the window's bounds; `pageTop`: where the page begins in it.
    WebOptionSheet(const Rect& window, double pageTop, const std::vector<WebPageClient::Option>& options,
                   Chosen chosen);
    std::string className() const override { return "WebOptionSheet"; }

    static constexpr double kRowHeight = 44;
    // The list is at most this share of the window's height.
    static constexpr double kMostOfWindow = 0.5;

    // The rows of the options (group labels included), top to bottom.
    const std::vector<ViewPtr>& rows() const { return rows_; }
    // The part of the sheet that holds the rows (it scrolls).
    ViewPtr list() const { return list_; }

private:
    void dismissed() override { choose(std::nullopt); }
    void choose(std::optional<std::size_t> index);
    Chosen chosen_;
    ViewPtr list_;
    std::vector<ViewPtr> rows_;
};

}  // namespace kit
