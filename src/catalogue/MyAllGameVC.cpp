#include "catalogue/MyAllGameVC.h"

#include "catalogue/GameCollectionCell.h"
#include "catalogue/GameListAnswer.h"
#include "kit/foundation/OnRelease.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Screen.h"
#include "service/GameModel.h"
#include "service/ServerController.h"
#include "service/TempData.h"
#include "service/ToolClass.h"
#include "shell/UserHelper.h"

namespace {

const char* const kAllGameCellId = "GameCollectCell";

}  // namespace

std::shared_ptr<MyAllGameVC> MyAllGameVC::self()
{
    return std::static_pointer_cast<MyAllGameVC>(shared_from_this());
}

void MyAllGameVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    gameAry.clear();
    navigationItem()->setTitle("我的手游");
    view()->backgroundColor = kit::Color::white();
    initSubview();
    getMyGame();
}

void MyAllGameVC::viewWillAppear(bool animated)
{
    BaseVC::viewWillAppear(animated);
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(false);
}

void MyAllGameVC::initSubview()
{
    const kit::Rect screen = kit::Screen::main().bounds();
    kit::CollectionViewFlowLayout layout;
    layout.minimumInteritemSpacing = 0;
    layout.minimumLineSpacing = 10;
    gameCollectionView =
        std::make_shared<kit::CollectionView>(kit::Rect(0, 10, screen.width(), screen.height()), layout);
    gameCollectionView->backgroundColor = kit::Color::white();
    auto me = self();
    gameCollectionView->setDataSource(std::static_pointer_cast<kit::CollectionViewDataSource>(me));
    gameCollectionView->setDelegate(std::static_pointer_cast<kit::CollectionViewDelegate>(me));
    gameCollectionView->registerClass<GameCollectionCell>(kAllGameCellId);
    view()->addSubview(gameCollectionView);
}

void MyAllGameVC::getMyGame()
{
    const auto user = TempData::getuserdata();
    std::weak_ptr<MyAllGameVC> weak = self();
    ServerController::getMyGame(
        user ? user->username : std::nullopt, user ? user->token : std::nullopt,
        [weak](const nlohmann::json& answer) {
            if (auto vc = weak.lock())
                vc->gamesAnswered(answer);
        },
        GameListAnswer::logFailure);
}

void MyAllGameVC::gamesAnswered(const nlohmann::json& answer)
{
    gameAry.clear();
    if (!GameListAnswer::isOk(answer)) {
        UserHelper::handleNoLogin(answer, self());
        return;
    }
    if (GameListAnswer::isNull(answer)) {
        ToolClass::showMessage("未找到相关游戏");
        return;
    }
    // Every kind but mobile games counts as H5 here.
    for (const auto& game : GameListAnswer::games(answer).value_or(std::vector<std::shared_ptr<GameModel>>{}))
        if ((game->client_type == "2" ? "2" : "3") == gameType_)
            gameAry.push_back(game);
    gameCollectionView->reloadData();
}

long MyAllGameVC::numberOfItemsInSection(kit::CollectionView&, long) { return static_cast<long>(gameAry.size()); }

std::shared_ptr<kit::CollectionViewCell> MyAllGameVC::cellForItemAtIndexPath(kit::CollectionView& cv,
                                                                             const kit::IndexPath& ip)
{
    auto cell = std::dynamic_pointer_cast<GameCollectionCell>(cv.dequeueReusableCell(kAllGameCellId, ip));
    if (cell && ip.row >= 0 && static_cast<std::size_t>(ip.row) < gameAry.size())
        cell->setCellData(gameAry[static_cast<std::size_t>(ip.row)]);
    return cell;
}

std::optional<kit::Size> MyAllGameVC::sizeForItemAtIndexPath(kit::CollectionView&, const kit::IndexPath&)
{
    const double side = kit::Screen::main().bounds().width() / 4;
    return kit::Size(side, side);
}

std::optional<kit::EdgeInsets> MyAllGameVC::insetForSectionAtIndex(kit::CollectionView&, long)
{
    return kit::EdgeInsets{};
}

void MyAllGameVC::didSelectItemAtIndexPath(kit::CollectionView&, const kit::IndexPath& ip)
{
    if (picking_ || ip.row < 0 || static_cast<std::size_t>(ip.row) >= gameAry.size())
        return;
    const auto game = gameAry[static_cast<std::size_t>(ip.row)];
    const auto user = TempData::getuserdata();
    std::weak_ptr<MyAllGameVC> weak = self();
    picking_ = true;
    auto end = kit::OnRelease::make([weak] {
        if (auto vc = weak.lock())
            vc->picking_ = false;
    });
    ServerController::updateMyGame(
        user ? user->username : std::nullopt, user ? user->token : std::nullopt, game->cid,
        [weak, end](const nlohmann::json& answer) {
            auto vc = weak.lock();
            if (!vc)
                return;
            if (!GameListAnswer::isOk(answer)) {
                GameListAnswer::showMsg(answer);
                return;
            }
            auto nav = vc->navigationController();
            if (nav && nav->topViewController() == vc)
                nav->pop(true);
        },
        [end](const std::string& error) { GameListAnswer::logFailure(error); });
}
