#pragma once
#include <memory>
#include <string>

#include "kit/ui/Button.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"
#include "usercentre/YQViewDelegate.h"

// The share panel that slides up on the invitation page: the title
// "邀请好友", five share buttons in a row ("朋友圈" 101, "微信好友" 102,
// "QQ好友" 103, "QQ空间" 104, "复制链接" 105) and, under "面对面邀请", the QR
// card: the invitation link as a QR code with the app logo in its centre.
// A tap on a button and a long press (1 s) on the card go to the delegate;
// the panel sends nothing itself and never closes itself. It is built
// completely, QR card included, when it is made.
class YQView : public kit::View {
    struct Token {
        explicit Token() = default;
    };

public:
    static constexpr long kMoments = 101, kWeChatFriend = 102, kQQFriend = 103, kQZone = 104, kCopyLink = 105;
    // The QR card: each module a square of this many pixels, a quiet zone of
    // this many modules around the code, and the logo over the centre at
    // this many pixels square.
    static constexpr int kModulePixels = 10;
    static constexpr int kQuietModules = 4;
    static constexpr int kLogoPixels = 100;

    // initWithFrame:url: the panel for the invitation link `url`.
    static std::shared_ptr<YQView> create(const kit::Rect& frame, const std::string& url);
    YQView(Token, const kit::Rect& frame, const std::string& url);
    std::string className() const override { return "YQView"; }

    void setDelegete(std::weak_ptr<YQViewDelegate> d) { delegete_ = std::move(d); }
    std::shared_ptr<YQViewDelegate> delegete() const { return delegete_.lock(); }

    void initSubview();
    std::shared_ptr<kit::Button> createBtn(const std::string& title, const std::string& image);
    void longPressToDo(kit::GestureRecognizer& recognizer);
    void btnClick(kit::Control& sender);
    // Builds the QR card for `text` and shows it.
    void logoQrCode(const std::string& text);

    // The QR card for `text` (scale 1: one point a pixel): the code, its
    // quiet zone and the logo "qv_logo" centred over it. Null when the text
    // is empty or too long for a QR code.
    static kit::ImagePtr qrCard(const std::string& text);

    std::shared_ptr<kit::ImageView> ewmImgView;
    kit::ImagePtr ewmImg;
    std::string shareUrl;

private:
    std::weak_ptr<YQViewDelegate> delegete_;
};
