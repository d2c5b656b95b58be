/*
 * Invitation panel: five share buttons in one row, then a QR code of the share link with a logo in
 * its middle. create builds the view and then its subviews. Button taps and a long press on the
 * code go to the delegate returned by delegete, with the button tag or the rendered image. qrCard
 * encodes the link with libqrencode at kLevel and at least kMinVersion, and draws modules, quiet
 * zone and logo into an image.
 */
#include "usercentre/YQView.h"

#include <qrencode.h>

#include "kit/foundation/Log.h"
#include "kit/render/ImageContext.h"
#include "kit/ui/Label.h"
#include "kit/ui/LongPressGestureRecognizer.h"
#include "kit/ui/Screen.h"
#include "service/ToolClass.h"

namespace {

// The logo hides a fixed 10 × 10 modules in the middle of the code, too
// much for error correction level M (15 %) in the code sizes that an
// invitation link takes (versions 1 to 4, links of up to 60 bytes): the code
// carries level H (30 %), and is at least version 3 (29 modules wide),
// below which the logo hides more than even H restores.
constexpr QRecLevel kLevel = QR_ECLEVEL_H;
// This is the smallest version passed to QRcode_encodeData. The library picks a larger one when
// the data needs it.
constexpr int kMinVersion = 3;

// A grey centred label; the invitation panel's captions all use it.
std::shared_ptr<kit::Label> centred(const kit::Rect& frame, const std::string& text, double size)
{
    auto label = std::make_shared<kit::Label>(frame);
    label->setText(text);
    label->font = kit::Font::system(size);
    label->textColor = ToolClass::colorWithHex(0x666666);
    label->textAlignment = kit::TextAlignment::Center;
    return label;
}

std::shared_ptr<kit::View> line(const kit::Rect& frame)
{
    auto v = std::make_shared<kit::View>(frame);
    v->backgroundColor = ToolClass::colorWithHex(0xe8e8e8);
    return v;
}

}  // namespace

std::shared_ptr<YQView> YQView::create(const kit::Rect& frame, const std::string& url)
{
    // shared_from_this, which initSubview needs for its targets, works only once make_shared owns
    // the object, so the subviews are built here rather than in the constructor.
    auto view = std::make_shared<YQView>(Token{}, frame, url);
    view->initSubview();
    return view;
}

YQView::YQView(Token, const kit::Rect& frame, const std::string& url) : kit::View(frame), shareUrl(url)
{
    backgroundColor = kit::Color::white();
}

void YQView::initSubview()
{
    const double W = kit::Screen::main().bounds().width();
    const double h = bounds().height();
    // Five buttons share the screen width. For W = 375, each is a 75-point square.
    const double side = W / 5;

    addSubview(centred(kit::Rect(0, 0, W, 40), "邀请好友", 18));
    addSubview(line(kit::Rect(10, 40, W - 20, 0.5)));

    static const struct {
        long tag;
        const char* title;
        const char* image;
    } buttons[] = {{kMoments, "朋友圈", "qv_home_invite1.png"},
                   {kWeChatFriend, "微信好友", "qv_home_invite2.png"},
                   {kQQFriend, "QQ好友", "qv_home_invite3.png"},
                   {kQZone, "QQ空间", "qv_home_invite4.png"},
                   {kCopyLink, "复制链接", "qv_home_invite5.png"}};
    auto self = std::static_pointer_cast<YQView>(shared_from_this());
    double buttonBottom = 0;
    // The count of 5 matches the entries of the buttons table.
    for (int i = 0; i < 5; ++i) {
        auto button = createBtn(buttons[i].title, buttons[i].image);
        button->setFrame(kit::Rect(i * side, 50.5, side, side));
        button->tag = buttons[i].tag;
        button->addTarget(self, &YQView::btnClick, kit::ControlEvent::TouchUpInside);
        addSubview(button);
        buttonBottom = button->frame().maxY();
    }

    auto second = line(kit::Rect(10, buttonBottom + 10, W - 20, 0.5));
    addSubview(second);
    auto caption = centred(kit::Rect(0, second->frame().maxY() + 10, W, 20), "面对面邀请", 16);
    addSubview(caption);

    // The code takes the height left after the fixed parts. For h = 400 and side = 75, s is 185,
    // set 10 points under the caption.
    const double s = h - 140 - side;
    ewmImgView = std::make_shared<kit::ImageView>(kit::Rect((W - s) / 2, caption->frame().maxY() + 10, s, s));
    ewmImgView->userInteractionEnabled = true;
    auto press = std::make_shared<kit::LongPressGestureRecognizer>();
    // The press must be held 1.0 second before the recognizer begins.
    press->minimumPressDuration = 1.0;
    press->addTarget(self, &YQView::longPressToDo);
    ewmImgView->addGestureRecognizer(press);
    addSubview(ewmImgView);

    addSubview(centred(kit::Rect(0, h - 30, W, 20), "长按可保存至手机", 16));

    logoQrCode(shareUrl);
}

std::shared_ptr<kit::Button> YQView::createBtn(const std::string& title, const std::string& image)
{
    const double side = kit::Screen::main().bounds().width() / 5;
    auto button = std::make_shared<kit::Button>(kit::Button::Type::Custom, kit::Rect(0, 0, side, side));
    auto icon = std::make_shared<kit::ImageView>(kit::Rect(10, 0, side - 20, side - 20));
    icon->setImageNamed(image);
    // A radius of half the icon side makes the icon a circle, and masksToBounds clips the picture
    // to it.
    icon->cornerRadius = (side - 20) / 2;
    icon->masksToBounds = true;
    button->addSubview(icon);
    auto label = std::make_shared<kit::Label>(kit::Rect(0, side - 15, side, 15));
    label->setText(title);
    label->font = kit::Font::system(13);
    label->textColor = ToolClass::colorWithHex(0x666666);
    label->textAlignment = kit::TextAlignment::Center;
    button->addSubview(label);
    return button;
}

void YQView::longPressToDo(kit::GestureRecognizer& recognizer)
{
    // Only the Began state passes, so a held press reaches the delegate once, not on every change.
    // It is skipped when no code image exists.
    if (recognizer.state() != kit::GestureRecognizer::State::Began || !ewmImg)
        return;
    if (auto d = delegete())
        d->yqViewLongPress(ewmImg);
}

void YQView::btnClick(kit::Control& sender)
{
    if (auto d = delegete())
        d->shareClick(sender.tag);
}

void YQView::logoQrCode(const std::string& text)
{
    ewmImg = qrCard(text);
    if (!ewmImg)
        kit::Log::line("no QR card for a link of " + std::to_string(text.size()) + " bytes");
    // The view is set even when qrCard returns null, so a failed encoding leaves the image view
    // empty.
    ewmImgView->setImage(ewmImg);
}

kit::ImagePtr YQView::qrCard(const std::string& text)
{
    // No QR code holds more than 2953 bytes.
    if (text.empty() || text.size() > 4096)
        return nullptr;
    QRcode* code = QRcode_encodeData(static_cast<int>(text.size()),
                                       reinterpret_cast<const unsigned char*>(text.data()), kMinVersion, kLevel);
    if (!code)
        return nullptr;  // too long for any QR code
    // libqrencode returns a square of width × width bytes, and bit 0 of each byte marks a dark
    // module.
    const int modules = code->width;
    // The image side is the modules plus kQuietModules on each side, times kModulePixels. A
    // version-3 code, 29 modules wide, spans 29 + 2·kQuietModules modules.
    const int px = (modules + 2 * kQuietModules) * kModulePixels;
    kit::ImageContext context(px, px);
    kit::Canvas& canvas = context.canvas();
    canvas.fillRect(kit::Rect(0, 0, px, px), kit::Color::white());
    for (int y = 0; y < modules; ++y)
        for (int x = 0; x < modules; ++x)
            if (code->data[y * modules + x] & 1)
                canvas.fillRect(kit::Rect((x + kQuietModules) * kModulePixels, (y + kQuietModules) * kModulePixels,
                                          kModulePixels, kModulePixels),
                                kit::Color::black());
    // Freed once the module loop has read its data, before the logo is drawn.
    QRcode_free(code);
    if (auto logo = kit::Image::named("qv_logo")) {
        // Centres the logo square. If the "qv_logo" image is missing, the code is returned without
        // a logo.
        const double at = (px - kLogoPixels) / 2.0;
        canvas.drawImage(*logo, kit::Rect(at, at, kLogoPixels, kLogoPixels), kit::ContentMode::ScaleToFill);
    }
    return context.image();
}
