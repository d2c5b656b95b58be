#include "shell/CodeView.h"

#include "kit/ui/Button.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"

using kit::Color;
using kit::Rect;

CodeView::CodeView(const Rect& frame, const std::string& num) : kit::View(frame)
{
    backgroundColor = Color::clear();
    initSubview(num);
}

void CodeView::initSubview(const std::string& num)
{
    const double w = bounds().size.width;
    const double h = bounds().size.height;

    auto header = kit::make<kit::ImageView>(Rect((w - 200) / 2, 10, 200, 20));
    header->setImageNamed("qv_light");
    addSubview(header);

    // The buttons live inside this view, so `this` is alive whenever they
    // fire; the action keeps it alive while the delegate may remove it.
    auto closeBtn = kit::make<kit::Button>(Rect(w - 40, 2, 20, 20));
    closeBtn->setBackgroundImage(kit::Image::named("qv_close"));
    closeBtn->addTarget(
        [this](kit::Control&) {
            auto keep = shared_from_this();
            close();
        },
        kit::ControlEvent::TouchUpInside);
    addSubview(closeBtn);

    auto hanger = kit::make<kit::View>(Rect(w - 30, 20, 0.5, 10));
    hanger->backgroundColor = Color::fromHex(0xE8E8E8);
    addSubview(hanger);

    auto card = kit::make<kit::View>(Rect(0, 30, w, h - 30));
    card->backgroundColor = Color::white();
    card->cornerRadius = 10;
    card->setClipsToBounds(true);
    addSubview(card);
    const double cw = card->bounds().size.width;
    const double ch = card->bounds().size.height;

    auto title = kit::make<kit::Label>(Rect(0, 0, cw, 40));
    title->setText("收不到验证码？");
    title->font = kit::Font::system(18);
    title->textColor = Color::fromHex(0x666666);
    title->textAlignment = kit::TextAlignment::Center;
    card->addSubview(title);

    auto rule = kit::make<kit::View>(Rect(0, 40, kit::Screen::main().bounds().size.width, 0.5));
    rule->backgroundColor = Color::fromHex(0xE8E8E8);
    card->addSubview(rule);

    auto picture = kit::make<kit::ImageView>(Rect((cw - 280) / 2, 50, 280, 175));
    picture->setImageNamed("qv_mine_code");
    card->addSubview(picture);

    auto text = kit::make<kit::Label>(Rect(0, 225, cw, 20));
    text->setText("点击加入Vexo疑问解答群：" + num);
    text->font = kit::Font::system(13);
    text->textColor = Color::fromHex(0x666666);
    text->textAlignment = kit::TextAlignment::Center;
    card->addSubview(text);

    auto joinBtn = kit::make<kit::Button>(Rect(0, ch - 40, w, 40));
    joinBtn->setTitle("点击加入");
    joinBtn->titleLabel()->font = kit::Font::system(15);
    joinBtn->setTitleColor(Color::white());
    joinBtn->backgroundColor = Color::fromHex(0xFFB23C);
    joinBtn->addTarget(
        [this](kit::Control&) {
            auto keep = shared_from_this();
            join();
        },
        kit::ControlEvent::TouchUpInside);
    card->addSubview(joinBtn);
}

void CodeView::join()
{
    if (auto d = delegate())
        d->join_qq();
}

void CodeView::close()
{
    if (auto d = delegate())
        d->codeViewClose();
}
