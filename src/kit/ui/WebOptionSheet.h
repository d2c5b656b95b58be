#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/View.h"
#include "kit/ui/WebPage.h"

namespace kit {

// A page's select, opened as a phone opens it: a sheet from the bottom of
// the window with the select's options, one row each, over everything else
// and a dimmed window. A tap on an option chooses it; a tap on the dimmed
// part chooses none; either way the sheet goes and the next tap is the
// page's again. A group's label is a grey heading; an option that cannot be
// chosen is grey and takes no tap; the select's option is blue with a
// check mark. A long list scrolls, shown from the select's option.
class WebOptionSheet : public View {
public:
    using Chosen = std::function<void(std::optional<std::size_t> index)>;
    WebOptionSheet(const Rect& frame, const std::vector<WebPageClient::Option>& options, Chosen chosen);
    std::string className() const override { return "WebOptionSheet"; }

    static constexpr double kRowHeight = 44;
    // The list is at most this share of the window's height.
    static constexpr double kMostOfWindow = 0.5;

    // The rows of the options (group labels included), top to bottom.
    const std::vector<ViewPtr>& rows() const { return rows_; }
    // The part of the sheet that holds the rows.
    ViewPtr list() const { return list_; }

    void touchesEnded(const Touch& t) override;

private:
    void choose(std::optional<std::size_t> index);
    Chosen chosen_;
    ViewPtr list_;
    std::vector<ViewPtr> rows_;
};

}  // namespace kit
