#include "catalogue/GenreView.h"

#include <nlohmann/json.hpp>

#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "service/GenreModel.h"
#include "service/JsonRead.h"

using kit::Color;
using kit::Rect;

namespace {

constexpr long kFirstTag = 100;

}  // namespace

GenreView::GenreView(const Rect& frame, std::vector<std::shared_ptr<GenreModel>> ary)
    : kit::View(frame), genreAry(std::move(ary))
{
    backgroundColor = Color::white();
}

std::shared_ptr<GenreView> GenreView::initWithFrame(const Rect& frame,
                                                    const std::vector<std::shared_ptr<GenreModel>>& ary)
{
    auto view = std::make_shared<GenreView>(frame, ary);
    view->initSubview(ary);
    return view;
}

double GenreView::heightFor(std::size_t count) { return 30.0 * static_cast<double>((count + 3) / 4) + 10; }

void GenreView::initSubview(const std::vector<std::shared_ptr<GenreModel>>& ary)
{
    const double W = kit::Screen::main().bounds().width();
    const double w = (W - 50) / 4;
    auto self = std::static_pointer_cast<GenreView>(shared_from_this());
    for (std::size_t i = 0; i < ary.size(); ++i) {
        const double c = static_cast<double>(i % 4);
        const double r = static_cast<double>(i / 4);
        auto button = kit::make<kit::Button>(Rect(10 + c * (w + 10), 10 + 30 * r, w, 20));
        const GenreModel* genre = ary[i].get();
        button->setTitle(genre ? genre->genre_name.value_or("") : std::string());
        button->titleLabel()->font = kit::Font::system(13);
        button->cornerRadius = 3;
        button->masksToBounds = true;
        button->borderWidth = 1;
        button->tag = kFirstTag + static_cast<long>(i);
        // "全部类型" (genre 0) is the highlight at first.
        const auto id = genre && genre->genre_id ? JsonRead::integerValue(*genre->genre_id) : std::nullopt;
        paint(*button, id == 0);
        button->addTarget(self, &GenreView::btnClick, kit::ControlEvent::TouchUpInside);
        addSubview(button);
    }
}

void GenreView::paint(kit::Button& button, bool highlighted)
{
    const Color grey = Color::fromHex(0x999999);
    const Color blue = Color::fromHex(0x77A7FF);
    button.setTitleColor(highlighted ? Color::white() : grey);
    button.backgroundColor = highlighted ? blue : Color::white();
    button.borderColor = highlighted ? blue : grey;
}

void GenreView::btnClick(kit::Button& sender)
{
    const long chosen = sender.tag - kFirstTag;
    if (chosen < 0 || static_cast<std::size_t>(chosen) >= genreAry.size())
        return;
    for (std::size_t i = 0; i < genreAry.size(); ++i)
        if (auto button = std::dynamic_pointer_cast<kit::Button>(viewWithTag(kFirstTag + static_cast<long>(i))))
            paint(*button, static_cast<long>(i) == chosen);
    if (auto d = delegate())
        d->chooseGenre(genreAry[static_cast<std::size_t>(chosen)]);
}
