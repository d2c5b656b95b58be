/*
 * Builds one 90-point row of the server-opening table and fills it from a game. The constructor
 * lays out fixed subviews once, and `setCellData` only changes their contents, so a reused cell
 * keeps its layout. A thin grey line down the left edge, a red dot and a short red tick at y = 40
 * form the time-line marker that leads into the icon. The name, genre-and-time and provider labels
 * sit in a column to the icon's right, and the discount label lies over a badge picture on the far
 * right.
 */
#include "catalogue/KFBCell.h"

#include <charconv>
#include <cstdint>

#include "catalogue/GameCell.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "service/GameModel.h"
#include "service/ToolClass.h"

using kit::Color;
using kit::Rect;

namespace {

const Color kAccent = Color::fromHex(0xFF5151);

kit::ViewPtr makeBar(const Rect& frame, const Color& color)
{
    auto bar = kit::make<kit::View>(frame);
    bar->backgroundColor = color;
    return bar;
}

// "MM月dd日 HH:mm" of Unix seconds in text; "" when the text is no whole number.
std::string openingTime(const std::string& text)
{
    std::int64_t seconds = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, seconds);
    if (text.empty() || error != std::errc() || stop != end)
        return {};
    return ToolClass::getDateFromTimestamp(seconds, "MM月dd日 HH:mm");
}

}  // namespace

KFBCell::KFBCell(const std::string& reuseIdentifier)
    : kit::TableViewCell(kit::TableViewCellStyle::Default, reuseIdentifier)
{
    initSubview();
}

void KFBCell::initSubview()
{
    const double W = kit::Screen::main().bounds().width();
    auto content = contentView();

    // The line spans the row's full 90 points, so stacked rows join into one line. The dot, at
    // 5..15 by 35..45, is centred on it at (10, 40).
    content->addSubview(makeBar(Rect(10, 0, 0.5, 90), Color::fromHex(0xE8E8E8)));
    auto dot = makeBar(Rect(5, 35, 10, 10), kAccent);
    dot->cornerRadius = 5;
    content->addSubview(dot);
    content->addSubview(makeBar(Rect(10, 40, 10, 0.5), kAccent));

    headImg = kit::make<kit::ImageView>(Rect(20, 10, 60, 60));
    headImg->setImage(kit::Image::named("qv_place_head"));
    headImg->cornerRadius = 12;
    headImg->masksToBounds = true;
    content->addSubview(headImg);

    // The labels start at 85, which is the icon's 20 + 60 plus a gap of 5. A width of W - 150 ends
    // them at W - 65, where the badge begins.
    nameLab = kit::make<kit::Label>(Rect(85, 10, W - 150, 20));
    nameLab->font = kit::Font::system(14);
    content->addSubview(nameLab);

    typeLab = kit::make<kit::Label>(Rect(85, 30, W - 150, 20));
    typeLab->font = kit::Font::system(12);
    typeLab->textColor = Color::fromHex(0x999999);
    content->addSubview(typeLab);

    timeLab = kit::make<kit::Label>(Rect(85, 50, W - 150, 20));
    timeLab->font = kit::Font::system(12);
    timeLab->textColor = kAccent;
    content->addSubview(timeLab);

    auto badge = kit::make<kit::ImageView>(Rect(W - 65, 25, 60, 30));
    badge->setImageNamed("qv_home_btn");
    content->addSubview(badge);
    // This label has the same frame as the badge, so its centred white text is drawn over the
    // picture.
    zkLab = kit::make<kit::Label>(Rect(W - 65, 25, 60, 30));
    zkLab->font = kit::Font::system(13);
    zkLab->textColor = Color::white();
    zkLab->textAlignment = kit::TextAlignment::Center;
    content->addSubview(zkLab);

    // The 10-point grey band at 80..90 separates rows. It starts at x = 10 so the time line runs
    // into it.
    content->addSubview(makeBar(Rect(10, 80, W - 10, 10), Color::fromHex(0xE8E8E8)));
}

void KFBCell::setCellData(const std::shared_ptr<GameModel>& game)
{
    // A null game is filled from a default-constructed model through the same path, so every label
    // of a reused cell is still written.
    const GameModel empty;
    const GameModel& g = game ? *game : empty;
    headImg->setImageURL(g.gameicon.value_or(""), kit::Image::named("qv_place_head"));
    nameLab->setText(g.gamename.value_or(""));
    // A begintime that is not a number leaves the line ending in " | ".
    typeLab->setText(g.genre_name.value_or("") + " | " + openingTime(g.begintime.value_or("")));
    const auto color = ToolClass::colorWithHexString(g.plat_color.value_or(""));
    timeLab->setAttributedText(GameCell::providerLine(g.plat_name.value_or(""), color.value_or(kAccent)));
    zkLab->setText(GameCell::discountText(g.i_min_discount));
}
