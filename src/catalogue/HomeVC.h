#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/ui/BannerView.h"
#include "kit/ui/BannerViewDataSource.h"
#include "kit/ui/BannerViewDelegate.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/View.h"
#include "shell/BaseVC.h"
#include "shell/UpdateView.h"
#include "shell/UpdateViewDelegate.h"

namespace kit {
class GestureRecognizer;
}
struct GameModel;

// The home tab (tab 0 of the shell). A fixed header (avatar, search box,
// "登录" or "明细") over a scroller that holds the page: the top carousel,
// four shortcuts and two wide buttons, the tab strip with the newest or the
// hot games, the second carousel, the strip of H5 games and the slogan.
//
// The page's contents come from a chain of requests sent one after the
// other: the newest, hot and H5 game lists, then the carousel pictures
// (ad_list); an "ok" picture answer asks for the newest version and builds
// the page. The page is built once. At most one chain runs at a time: a
// pull-down starts one only while the page is unbuilt and no chain is under
// way (a chain that stopped on a failed request, with or without an answer,
// counts as ended).
//
// The first time the page loads on an installation it lays the four guide
// pictures over the whole shell; each tap takes the top one away and shows
// the next.
class HomeVC : public BaseVC,
               public UpdateViewDelegate,
               public kit::BannerViewDataSource,
               public kit::BannerViewDelegate {
public:
    std::string className() const override { return "HomeVC"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // ---- the load chain ----------------------------------------------------
    // Each step sends its request; its answer starts the next step. A step
    // joins the chain under way, or starts one.
    void getNewGame();  // gamelist: 8 newest mobile games
    void getHotGame();  // gamelist: 8 hot mobile games
    void getH5Game();   // gamelist: 12 H5 games
    void getImage();    // ad_list: the carousel pictures
    // Asks the service for the newest version (getAppVersion).
    void getVersion();
    // Whether a chain is under way (a request of it in flight).
    bool chainRunning() const { return !chain_.expired(); }

    // ---- building ------------------------------------------------------------
    void initSubView();   // the header and the empty page scroller
    void initSubview1();  // the page (once)
    void addNewView();
    void addHotView();
    void addH5View();
    // A shortcut: icon over a small title.
    std::shared_ptr<kit::Button> createBtn(const std::string& title, const std::string& image);
    // A wide button: icon, bold title, second line and arrow.
    std::shared_ptr<kit::Button> createButton(const std::string& name, const std::string& name2,
                                              const std::string& image);
    // The 80-point rows of the newest (1) and hot (2) games; icon and
    // discount button carry `tag`.
    std::shared_ptr<kit::Button> createGameCell1(const GameModel& game, long tag);
    std::shared_ptr<kit::Button> createGameCell2(const GameModel& game, long tag);
    // An H5 tile (the caller sets tag and action).
    std::shared_ptr<kit::Button> createH5Cell(const GameModel& game);

    // ---- actions -----------------------------------------------------------------
    void to_mine();     // avatar: the personal-centre tab
    void to_login();    // "登录": the sign-in screen
    void to_detail();   // "明细": the records
    void searchClick(); // search box: the game search with the keyboard up
    void to_xy();       // "折扣说明"
    void to_ph();       // "排行榜"
    void to_kfb();      // "开服表"
    void to_kf();       // "联系客服"
    void to_yxdt();     // "游戏大厅" and "全部游戏"
    void to_yqhy();     // "邀请好友"
    void to_newMore();
    void to_hotMore();
    void to_h5More();   // the hall of H5 games
    void to_h5Detail(kit::Button& sender);
    void to_gameDetail1(kit::Button& sender);
    void img_to_gameDetail1(kit::GestureRecognizer& recognizer);
    void to_gameDetail2(kit::Button& sender);
    void img_to_gameDetail2(kit::GestureRecognizer& recognizer);
    void to_zxsj();     // "最新上架"
    void to_rmtj();     // "热门推荐"

    // ---- carousels (both answered from here) ---------------------------------------
    std::size_t numberOfItemsInBanner(kit::BannerView& banner) override;
    kit::ViewPtr bannerViewForItemAtIndex(kit::BannerView& banner, std::size_t index) override;
    void bannerDidSelectItemAtIndex(kit::BannerView& banner, std::size_t index) override;

    // ---- first-run guide and version check -------------------------------------------
    void addFirstOperationView();
    void imgTap1();
    void imgTap2();
    void imgTap3();
    void imgTap4();
    // "立即更新": loads the offered version's link in a web view of zero size.
    void updateRightNow() override;

    // The running version: setting "app_version".
    static std::string appVersion();
    // Whether `offered` is a later version than `running`. Both are read as
    // dotted whole numbers ("1.10" is later than "1.9"); each text counts up
    // to its first character that is neither a digit nor a dot, missing
    // parts count as 0 ("1.9" equals "1.9.0"), and a text without a leading
    // number is version 0.
    static bool isNewerVersion(const std::string& offered, const std::string& running);

    // ---- state (what the page shows) -------------------------------------------------
    std::shared_ptr<kit::Button> logoImg, loginBtn, detailBtn;
    std::shared_ptr<kit::ScrollView> mainScroll;
    kit::ViewPtr headView;  // present once the page is built
    std::shared_ptr<kit::BannerView> banner1, banner2;
    std::vector<std::string> imgAry1, imgAry2, imgAry3;
    std::vector<std::shared_ptr<GameModel>> newGameAry, hotGameAry, h5Ary;
    kit::ViewPtr newView, hotView, h5View, downView, desView, btnView;
    std::shared_ptr<kit::ScrollView> h5Scroll;
    std::shared_ptr<UpdateView> updateView;
    kit::ViewPtr mask;
    nlohmann::json versionDic;
    std::shared_ptr<kit::Button> zxsjBtn, rmtjBtn, allBtn;
    std::shared_ptr<kit::ImageView> zxsjImg, rmtjImg, allImg;
    std::shared_ptr<kit::Label> redLine;
    std::shared_ptr<kit::ImageView> imgView1, imgView2, imgView3, imgView4;

private:
    std::shared_ptr<HomeVC> self();
    // The ticket of the chain under way (made when a step finds none); the
    // callbacks of the request in flight hold it.
    std::shared_ptr<void> chainTicket();
    void getGameList(const char* clientType, const char* hot, const char* lastest, int limit,
                     std::vector<std::shared_ptr<GameModel>> HomeVC::*list, void (HomeVC::*next)());
    void imageAnswered(const nlohmann::json& answer);
    void versionAnswered(const nlohmann::json& answer);
    void pullDown();
    // A carousel answered from here, turning every 3 s and looping; to be
    // loaded (reloadData) once it is banner1 or banner2.
    std::shared_ptr<kit::BannerView> makeBanner(const kit::Rect& frame, const kit::Color& itemBackground);
    kit::ViewPtr addSection(const std::vector<std::shared_ptr<GameModel>>& games, bool hot);
    std::shared_ptr<kit::Button> createGameCell(const GameModel& game, long tag, bool hot);
    std::shared_ptr<kit::Button> moreButton(const kit::Rect& frame, void (HomeVC::*action)());
    void showSection(bool hot);
    void openSearch(const std::vector<std::shared_ptr<GameModel>>& list, long tag);
    void pushScreen(const std::shared_ptr<kit::ViewController>& vc);
    // The view that overlays cover: the shell's, else this screen's.
    kit::ViewPtr overlayHost();
    // Takes a guide picture away and shows the next one.
    void removeGuidePicture(std::shared_ptr<kit::ImageView>& picture, const std::shared_ptr<kit::ImageView>& next);

    std::weak_ptr<void> chain_;
};
