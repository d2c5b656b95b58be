#include "shell/UpdateView.h"

#include "kit/ui/Button.h"
#include "kit/ui/Font.h"

namespace {

const kit::Color kRed = kit::Color::fromHex(0xff5151);
const kit::Color kText = kit::Color::fromHex(0x757575);

std::shared_ptr<kit::Label> textLine(const kit::Rect& frame, const std::string& text)
{
    auto label = std::make_shared<kit::Label>(frame);
    label->setText(text);
    label->font = kit::Font::system(13);
    label->textColor = kText;
    label->numberOfLines = 0;
    return label;
}

}  // namespace

UpdateView::UpdateView(const kit::Rect& frame, const std::vector<std::string>& strAry) : kit::View(frame)
{
    backgroundColor = kit::Color::white();
    initSubview(strAry);
}

void UpdateView::initSubview(const std::vector<std::string>& strAry)
{
    const double W = bounds().width();
    const auto n = static_cast<double>(strAry.size());
    auto piece = [&](std::size_t i) { return i < strAry.size() ? strAry[i] : std::string(); };

    auto title = std::make_shared<kit::Label>(kit::Rect(0, 20, W, 20));
    title->setText("有新版本更新啦！");
    title->font = kit::Font::system(20);
    title->textColor = kRed;
    title->textAlignment = kit::TextAlignment::Center;
    addSubview(title);

    auto redRule = std::make_shared<kit::View>(kit::Rect(10, 45, W - 20, 2));
    redRule->backgroundColor = kRed;
    addSubview(redRule);

    for (std::size_t i = 0; i + 2 < strAry.size(); ++i) {
        const double y = 67 + 25 * static_cast<double>(i);
        auto badge = createNum(std::to_string(i + 1));
        badge->setFrame(kit::Rect(10, y, 20, 20));
        addSubview(badge);
        addSubview(textLine(kit::Rect(35, y, W - 60, 20), strAry[i + 2]));
    }

    auto greyRule = std::make_shared<kit::View>(kit::Rect(10, 25 * n + 27, W - 20, 0.5));
    greyRule->backgroundColor = kit::Color::fromHex(0xe8e8e8);
    addSubview(greyRule);

    addSubview(textLine(kit::Rect(10, 25 * n + 42.5, W - 55, 20), piece(0)));
    addSubview(textLine(kit::Rect(10, 25 * n + 62.5, W - 55, 20), piece(1)));

    auto button = std::make_shared<kit::Button>(kit::Button::Type::Custom, kit::Rect(30, 25 * n + 102.5, W - 80, 40));
    button->setTitle("立即更新");
    button->setTitleColor(kit::Color::white());
    button->backgroundColor = kRed;
    button->cornerRadius = 5;
    button->masksToBounds = true;
    // The dialog owns the button, so the button reaches the dialog through
    // its superview (the dialog is still being made here: no weak pointer
    // to it exists yet).
    button->addTarget([](kit::Control& sender) {
        if (auto* self = dynamic_cast<UpdateView*>(sender.superviewPointer()))
            self->updateNow();
    }, kit::ControlEvent::TouchUpInside);
    addSubview(button);
}

void UpdateView::updateNow()
{
    if (auto d = delegate_.lock())
        d->updateRightNow();
}

std::shared_ptr<kit::Label> UpdateView::createNum(const std::string& text)
{
    auto badge = std::make_shared<kit::Label>(kit::Rect(0, 0, 20, 20));
    badge->cornerRadius = 10;
    badge->masksToBounds = true;
    badge->backgroundColor = kRed;
    badge->textColor = kit::Color::white();
    badge->textAlignment = kit::TextAlignment::Center;
    badge->font = kit::Font::system(13);
    badge->setText(text);
    return badge;
}
