#include "usercentre/MineVC.h"

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TabBarController.h"

void MineVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    auto self = std::static_pointer_cast<MineVC>(shared_from_this());
    const kit::Rect screen = kit::Screen::main().bounds();
    const double W = screen.width(), H = screen.height();

    // The page starts under the status bar.
    mainScroll = std::make_shared<kit::ScrollView>(kit::Rect(0, -20, W, H + 20));
    mainScroll->setContentSize(kit::Size(0, 630));
    view()->addSubview(mainScroll);

    auto header = std::make_shared<kit::ImageView>(kit::Rect(0, 0, W, 250));
    header->setImageNamed("qv_mine_bg");
    header->userInteractionEnabled = true;
    mainScroll->addSubview(header);

    auto title = std::make_shared<kit::Label>(kit::Rect(0, 20, W, 44));
    title->setText("个人中心");
    title->textColor = kit::Color::white();
    title->font = kit::Font::bold(18);
    title->textAlignment = kit::TextAlignment::Center;
    header->addSubview(title);

    auto strip = std::make_shared<kit::View>(kit::Rect(0, 190, W, 60));
    strip->backgroundColor = kit::Color::black().withAlpha(0.2);
    header->addSubview(strip);
    auto myGame = createBtn("我的游戏", "qv_mine_myGame");
    myGame->addTarget(self, &MineVC::to_myGame, kit::ControlEvent::TouchUpInside);
    strip->addSubview(myGame);
}

void MineVC::viewWillAppear(bool animated)
{
    BaseVC::viewWillAppear(animated);
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(true);
}

void MineVC::to_myGame()
{
    if (auto tabs = tabBarController())
        tabs->setSelectedIndex(2);
}

std::shared_ptr<kit::Button> MineVC::createBtn(const std::string& title, const std::string& image)
{
    const double W = kit::Screen::main().bounds().width();
    auto button = std::make_shared<kit::Button>(kit::Button::Type::Custom, kit::Rect(0, 0, W / 3, 60));
    const double bw = button->bounds().width();

    auto icon = std::make_shared<kit::ImageView>(kit::Rect((bw - 35) / 2, 5, 30, 30));
    icon->setImageNamed(image);
    button->addSubview(icon);

    auto label = std::make_shared<kit::Label>(kit::Rect(0, 35, bw, 20));
    label->setText(title);
    label->font = kit::Font::system(13);
    label->textColor = kit::Color::white();
    label->textAlignment = kit::TextAlignment::Center;
    label->userInteractionEnabled = false;
    button->addSubview(label);
    return button;
}
