#include "kit/ui/WebOptionSheet.h"

#include <algorithm>
#include <utility>

#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/Touch.h"

namespace kit {

namespace {
double listHeightFor(std::size_t rows, double windowHeight) {
    return std::min(rows * WebOptionSheet::kRowHeight,
                    std::max(WebOptionSheet::kRowHeight, windowHeight * WebOptionSheet::kMostOfWindow));
}
}  // namespace

WebOptionSheet::WebOptionSheet(const Rect& window, double pageTop, const std::vector<WebPageClient::Option>& options,
                               Chosen chosen)
    : WebSheet(frameIn(window, pageTop, listHeightFor(options.size(), window.height())),
               listHeightFor(options.size(), window.height())),
      chosen_(std::move(chosen)) {
    const double w = panel()->bounds().width(), listHeight = panel()->bounds().height();
    auto list = std::make_shared<ScrollView>(panel()->bounds());
    list->setContentSize(Size(w, options.size() * kRowHeight));
    list_ = list;
    panel()->addSubview(list);

    std::optional<std::size_t> shown;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const auto& option = options[i];
        const Rect row(0, i * kRowHeight, w, kRowHeight);
        if (option.groupLabel) {
            auto heading = std::make_shared<View>(row);
            heading->backgroundColor = Color::fromHex(0xf2f2f7);
            heading->userInteractionEnabled = false;
            auto text = std::make_shared<Label>(Rect(16, 0, w - 32, kRowHeight));
            text->setText(option.label);
            text->font = Font::system(13);
            text->textColor = Color::fromHex(0x8e8e93);
            heading->addSubview(text);
            list->addSubview(heading);
            rows_.push_back(text);
            continue;
        }
        auto button = std::make_shared<Button>(row);
        button->setTitle(option.label);
        button->titleLabel()->font = Font::system(17);
        button->setTitleColor(option.selected ? Color::systemBlue() : Color::black());
        button->setTitleColor(Color::fromHex(0xc7c7cc), ControlState::Disabled);
        button->titleEdgeInsets = EdgeInsets(0, option.inGroup ? 16 : 0, 0, 0);
        button->setEnabled(option.enabled);
        // The sheet holds its rows: it is there when one is tapped.
        button->addTarget([this, i](Control&) { choose(i); }, ControlEvent::TouchUpInside);
        if (option.selected) {
            auto check = std::make_shared<Label>(Rect(w - 40, 0, 24, kRowHeight));
            check->setText("\u2713");
            check->textColor = Color::systemBlue();
            check->userInteractionEnabled = false;
            button->addSubview(check);
            if (!shown) shown = i;
        }
        auto rule = std::make_shared<View>(Rect(16, kRowHeight - 0.5, w - 16, 0.5));
        rule->backgroundColor = Color::fromHex(0xe0e0e0);
        rule->userInteractionEnabled = false;
        button->addSubview(rule);
        list->addSubview(button);
        rows_.push_back(button);
    }
    // The select's option in sight, in the middle when the list scrolls.
    if (shown) {
        const double most = std::max(0.0, options.size() * kRowHeight - listHeight);
        list->setContentOffset(Point(0, std::clamp(*shown * kRowHeight - (listHeight - kRowHeight) / 2, 0.0, most)));
    }
}

void WebOptionSheet::choose(std::optional<std::size_t> index) {
    auto keep = weak_from_this().lock();
    if (auto chosen = std::exchange(chosen_, nullptr)) chosen(index);
}

}  // namespace kit
