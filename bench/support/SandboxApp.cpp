#include "SandboxApp.h"

#include "kit/clients/PushClient.h"
#include "kit/foundation/Settings.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/HttpClient.h"
#include "kit/net/ImageLoader.h"
#include "kit/ui/Application.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TabBarController.h"
#include "service/DBHelper.h"
#include "service/TempData.h"
#include "service/UserModel.h"
#include "SourceTree.h"  // VEXO_ASSETS_DIR

namespace bench {

void storeSampleUser() {
    UserModel stored;
    stored.username = "13800138000";
    stored.auth = "sandbox-auth-13800138000";
    stored.token = "expired";
    stored.autologin = 1;
    DBHelper db;
    db.inittables();
    db.loginWithUsername("13800138000", stored);
}

SandboxApp::SandboxApp() = default;

SandboxApp::~SandboxApp() {
    kit::HttpClient::shared().cancelAll();
    TempData::setuserdata(nullptr);
    TempData::setcontrollerdata(nullptr);
}

bool SandboxApp::start(std::string& error) {
    if (!sandbox_.loadFile(VEXO_ASSETS_DIR "/../tools/sandbox/sandbox-data.json", error)) return false;
    site_ = std::make_unique<SandboxPictures>(sandbox_.pictures());
    if (!site_->start()) {
        error = "the sandbox's pictures cannot be served";
        return false;
    }
    sandbox_.setImageBase(site_->base());
    service_ = std::make_unique<TestService>();
    for (const std::string& api : Sandbox::apis())
        service_->on(api, [this](const RecordedRequest& r) { return Reply::json(sandbox_.answer(r.api, r.params)); });
    kit::Settings::set("service_url", service_->url());
    kit::Settings::set("mobile_site_url", site_->base());

    // An earlier run: the guides seen, the sample user stored for signing in again.
    kit::UserDefaults::standard().setString("isFirstOpen", "NO");
    kit::UserDefaults::standard().setString("isFirstOperation", "NO");
    storeSampleUser();
    app = std::make_shared<AppDelegate>();
    kit::Application::shared().setDelegate(app);
    if (!kit::Application::shared().launch() || !app->window) {
        error = "start-up made no window";
        return false;
    }
    ui.adoptWindow(app->window);
    int n = 0;
    const auto& messages = sandbox_.outside().value("messages", nlohmann::json::array());
    for (const auto& m : messages) {
        ++n;
        kit::PushClient::shared().deliverPayload(m.dump(), "bench-task-" + std::to_string(n),
                                                 "bench-msg-" + std::to_string(n));
    }
    settle();
    return true;
}

void SandboxApp::settle() {
    // Each round: what is under way ends, what is due runs, a frame is drawn.
    for (int round = 0; round < 3; ++round) {
        ui.pumpUntil(
            [] { return kit::HttpClient::shared().inFlight() == 0 && kit::ImageLoader::shared().loading() == 0; }, 30,
            "the exchanges and pictures to end");
        ui.pump();
        ui.advance(0.5);  // transitions and the follow-ups they start
        ui.render();      // a frame, as the window draws one after a change
    }
}

bool SandboxApp::selectTab(std::size_t index) {
    auto tabs = ui.tabBarController();
    if (!tabs || index >= tabs->viewControllers().size()) return false;
    tabs->setSelectedIndex(index);
    settle();
    return ui.selectedTab() == index;
}

void SandboxApp::popToRoot() {
    if (auto nav = ui.navigationController()) nav->popToRoot(false);
    settle();
}

void SandboxApp::dismissPresented() {
    if (auto top = ui.presentedViewController()) top->dismiss(false);
    settle();
}

void SandboxApp::forgetRequests() {
    if (service_) service_->clear();
}

}  // namespace bench
