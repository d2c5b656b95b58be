// vexo: the phone client in an SDL2 window of the screen's size (a click is a
// tap, a drag scrolls, keys type), or drawn once to a PNG.
//
//   vexo [--home DIR] [--service URL] [--small] [--outside FILE] [--shot FILE.png] [--first-frame]
//        [--filled-frame] [--verbose] [--check-home]

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "kit/clients/AlipayClient.h"
#include "kit/clients/PushClient.h"
#include "kit/foundation/BoundedJson.h"
#include "kit/foundation/Limits.h"
#include "kit/foundation/LocalFiles.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Settings.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/HttpClient.h"
#include "kit/net/ImageLoader.h"
#include "kit/render/Painter.h"
#include "kit/render/Renderer.h"
#include "kit/render/SdlWindow.h"
#include "kit/ui/Application.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"
#include "kit/web/WebEngine.h"
#include "recharge/CompanionAppPlayer.h"
#include "shell/AppDelegate.h"
#include "shell/ShotPictures.h"

namespace {

int usage(const std::string& problem) {
    if (!problem.empty()) std::cerr << "vexo: " << problem << "\n";
    std::cerr << "usage: vexo [options]\n"
                 "  --home DIR       the app's home folder (default ~/.vexo); one vexo per home: a second\n"
                 "                   start on a home in use (--shot too) says so and ends with status 3\n"
                 "  --service URL    the platform service (default: setting service_url)\n"
                 "  --small          the 640 x 960 display\n"
                 "  --outside FILE   what the outside clients deliver (the sandbox data file's \"outside\");\n"
                 "                   the companion payment app is then installed and pays, unless its\n"
                 "                   \"companion_app\" says {\"installed\": false} or another \"status\"\n"
                 "  --shot FILE.png  draw the screen after start-up to FILE.png instead of opening a window\n"
                 "  --first-frame    quit once the window shows its first frame (timing start-up)\n"
                 "  --filled-frame   quit once the window shows the first screen filled: start-up's exchanges\n"
                 "                   and pictures done (timing start-up)\n"
                 "  --verbose        the app's log on the terminal too (it is always in <home>/Logs/vexo.log)\n"
                 "  --check-home     only see whether the home can be used, changing nothing in it: status 0,\n"
                 "                   or what a start would say and its status (3: in use)\n";
    return 2;
}

// Answers every Alipay payment with `result` as soon as it is pending (once
// the app's call to pay has returned, as the real client answers).
void answerAlipay(const nlohmann::json& result) {
    kit::AlipayClient::shared().setPendingHandler([result] {
        kit::RunLoop::main().post([result] { kit::AlipayClient::shared().deliverResult(result); });
    });
}

// The companion payment app of a sandbox run: installed and paying unless
// the outside data's "companion_app" says {"installed": false} or gives
// another "status" to return with.
void playCompanion(const nlohmann::json& outside) {
    nlohmann::json settings = nlohmann::json::object();
    if (auto it = outside.find("companion_app"); it != outside.end() && it->is_object()) settings = *it;
    const auto installed = settings.find("installed");
    if (installed != settings.end() && installed->is_boolean() && !installed->get<bool>()) return;
    const auto status = settings.find("status");
    CompanionAppPlayer::start(status != settings.end() && status->is_string() ? status->get<std::string>() : "0");
}

// The push service of a sandbox run sends the sample messages on the first
// start of a home folder only, so that they are stored once. It holds them
// in the home until the app acknowledges them, from before the start-up
// that marks the first start as done: a start killed at any moment after
// this leaves them to come at the next (the push client delivers what is
// held when the app starts it).
void sendMessages(const nlohmann::json& outside, bool firstStart) {
    auto& push = kit::PushClient::shared();
    push.holdIn(kit::Paths::home() + "/Push/held.json");
    if (!firstStart || !outside.is_object()) return;
    if (auto messages = outside.find("messages"); messages != outside.end() && messages->is_array()) {
        int n = 0;
        for (const auto& m : *messages) {
            ++n;
            push.send(kit::jsonText(m), "sandbox-task-" + std::to_string(n), "sandbox-msg-" + std::to_string(n));
        }
    }
}

// The stand-ins of the outside clients deliver what the real ones would:
// the push client id, the result of every Alipay payment and the companion
// payment app's return.
void playOutside(const nlohmann::json& outside) {
    if (!outside.is_object()) return;
    if (auto id = outside.find("push_client_id"); id != outside.end() && id->is_string())
        kit::PushClient::shared().deliverClientId(id->get<std::string>());
    if (auto result = outside.find("alipay_result"); result != outside.end() && result->is_object())
        answerAlipay(*result);
    playCompanion(outside);
}

// Work of start-up still under way outside the run loop: its exchanges
// (the start-up requests, their follow-ups, the pictures they show) and the
// decoding of pictures.
bool startupBusy() {
    return kit::HttpClient::shared().inFlight() > 0 || kit::ImageLoader::shared().loading() > 0;
}

// What a start on `home` says, and its status, when the home is not for it
// (`claim`); 0 when it is.
int refused(const std::string& home, const kit::Paths::ClaimResult& claim) {
    switch (claim.claim) {
    case kit::Paths::Claim::Ours:
        return 0;
    case kit::Paths::Claim::InUse:
        std::cerr << "vexo: " << home << " is in use by another vexo"
                  << (claim.holder > 0 ? " (process " + std::to_string(claim.holder) + ")" : std::string())
                  << "; close that one first, or start this one with --home DIR\n";
        return 3;
    case kit::Paths::Claim::Failed:
        break;
    }
    std::cerr << "vexo: cannot use " << home << " as the home folder: " << claim.why << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string home, service, shot, outsidePath;
    bool small = false, verbose = false, firstFrame = false, filledFrame = false, checkHome = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") return usage(""), 0;
        else if (arg == "--small") small = true;
        else if (arg == "--verbose") verbose = true;
        else if (arg == "--first-frame") firstFrame = true;
        else if (arg == "--filled-frame") filledFrame = true;
        else if (arg == "--check-home") checkHome = true;
        else if (arg == "--home" && hasValue) home = argv[++i];
        else if (arg == "--service" && hasValue) service = argv[++i];
        else if (arg == "--shot" && hasValue) shot = argv[++i];
        else if (arg == "--outside" && hasValue) outsidePath = argv[++i];
        else return usage("unknown or incomplete argument: " + arg);
    }

    // The terminal shows what a person needs (shares, other apps opened);
    // the log goes to its file, and here too with --verbose.
    kit::Log::setEcho(verbose, true);

    nlohmann::json outside;
    if (!outsidePath.empty()) {
        const auto file = kit::LocalFiles::readFile(outsidePath, kit::Limits::maxAnswerBytes());
        std::string why = file.outcome == kit::LocalFiles::Outcome::Missing ? "no such file" : file.why;
        std::optional<nlohmann::json> data;
        if (file.outcome == kit::LocalFiles::Outcome::Read) data = kit::BoundedJson::parse(file.bytes, &why);
        if (!data || !data->is_object()) return usage("cannot read " + outsidePath + " (" + (data ? "not an object" : why) + ")");
        outside = data->contains("outside") ? (*data)["outside"] : *data;
    }

    // One app per home folder: the home is claimed before anything in it
    // is read or written (the log, the defaults, the database, the start-up
    // sign-in), so that a second start changes nothing of the first's. The
    // same holds for --shot, which signs in at start-up too. Asked only
    // whether it could be, the app looks and changes nothing.
    if (home.empty()) home = kit::Paths::defaultHome();
    if (checkHome) return refused(home, kit::Paths::checkHome(home));
    kit::Paths::ClaimResult made;
    if (!kit::Paths::setHome(home, &made.why)) return refused(home, made);
    if (const int status = refused(home, kit::Paths::claimHome())) return status;
    if (kit::Log::toFile(kit::Paths::logs() + "/vexo.log"))
        kit::Log::tell("vexo: the log is " + kit::Log::filePath() + (verbose ? "" : " (--verbose shows it here too)"));
    if (!service.empty()) kit::Settings::set("service_url", service);
    if (small) kit::Screen::main().setMode(kit::Size{640, 960});
    kit::Renderer::install();
    // Web pages run in the engine when there is a display, which starts
    // when the first web view needs a page, or earlier once a screen shows
    // a page one tap away (see below); without a display web views draw a
    // placeholder.
    const bool pages = kit::WebEngine::startWhenNeeded(kit::Paths::caches() + "/WebKit");
    if (!pages)
        std::cerr << "vexo: web pages are not shown (" << kit::WebEngine::failure() << ")\n";

    const bool firstStart = kit::UserDefaults::standard().stringForKey("isFirstOpen") != "NO";
    sendMessages(outside, firstStart);
    auto delegate = std::make_shared<AppDelegate>();
    auto& app = kit::Application::shared();
    app.setDelegate(delegate);
    app.launch();
    playOutside(outside);
    auto window = delegate->window;
    if (!window) {
        std::cerr << "vexo: start-up made no window\n";
        return 1;
    }

    if (!shot.empty()) {
        // Start-up's exchanges and the pictures the frame shows (15 s at
        // most); pictures outside the frame are not decoded.
        ShotPictures(*window).settle(15, startupBusy);
        if (!kit::renderToPNG(*window, shot, kit::Screen::main().scale())) {
            std::cerr << "vexo: cannot write " << shot << "\n";
            return 1;
        }
        std::cout << shot << "\n";
        return 0;
    }

    kit::SdlWindow sdl(*window);
    if (!sdl.isOpen()) {
        std::cerr << "vexo: no window (" << sdl.error() << "); without a display use xvfb-run, or --shot FILE.png\n";
        return 1;
    }
    if (firstFrame || filledFrame) {
        // The first frame is drawn before the loop first waits.
        if (filledFrame) {
            // Then the frames that fill the screen, as the answers and
            // pictures come, until none is under way and a turn finds
            // nothing more to do (15 s at most).
            using Steady = std::chrono::steady_clock;
            const auto end = Steady::now() + std::chrono::seconds(15);
            while (Steady::now() < end) {
                const bool busy = startupBusy();
                const auto work = kit::RunLoop::main().work();
                if (!sdl.step(busy ? 0.05 : 0)) break;
                if (!busy && !startupBusy() && kit::RunLoop::main().work() == work) break;
            }
        }
        sdl.step(0);
        app.terminate();
        return 0;
    }
    // The engine gets ready for the first page once a screen shows one a
    // tap away, never before the first frame is up; its work on this
    // thread yields to the user's hand on the window. A run that meets no
    // such screen never starts it.
    if (pages) {
        kit::WebEngine::yieldTo([&sdl] { return sdl.userActive(); });
        kit::WebEngine::warmUpWhenNear([&sdl] { return sdl.framesPresented() > 0; });
    }
    sdl.run();
    kit::WebEngine::warmUpWhenNear(nullptr);
    kit::WebEngine::yieldTo(nullptr);
    app.terminate();
    return 0;
}
