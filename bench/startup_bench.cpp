// Start-up to the first frame: `vexo --shot` in a fresh home folder that has
// seen the guides, against the sandbox service, from the process's start to
// the home page, filled from the sandbox, written as a PNG and the process
// gone; beside its floor, bare_first_frame drawing the same frame (recorded
// from the app in this process) with Cairo and Pango only, from its start
// to its PNG. Both are timed in wall time, a process each; pixels_off
// counts the pixels where the two PNGs differ by more than a shade.
//
// Builds vexo, vexo-sandbox and bare_first_frame with it and runs them
// from its own folder. Without a display the app starts no web engine (as
// in CI); with one it does, as it would for a user.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cairo.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Settings.h"
#include "kit/net/HttpClient.h"
#include "kit/net/ImageLoader.h"
#include "kit/render/Renderer.h"
#include "kit/ui/Application.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"
#include "shell/AppDelegate.h"
#include "support/BareReplay.h"
#include "support/Baselines.h"
#include "support/DrawListRecorder.h"

extern char** environ;

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

namespace {

std::string ownFolder() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path().string();
}

// Runs `args` with its output thrown away; its wall time in seconds, or a
// negative number when it failed.
double timedRun(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = Steady::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double took = std::chrono::duration<double>(Steady::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took : -1;
}

// A home folder that has seen the first-run guides, so start-up shows the
// home page.
std::string freshHome() {
    std::string dir = (fs::temp_directory_path() / "vexo-startup-XXXXXX").string();
    if (!mkdtemp(dir.data())) return {};
    fs::create_directories(dir + "/Preferences");
    std::ofstream(dir + "/Preferences/defaults.json") << R"({"isFirstOpen": "NO", "isFirstOperation": "NO"})" << "\n";
    return dir;
}

// pixelsOff of two PNG files; -1 when one cannot be read.
int pixelsOff(const std::string& a, const std::string& b) {
    cairo_surface_t* sa = cairo_image_surface_create_from_png(a.c_str());
    cairo_surface_t* sb = cairo_image_surface_create_from_png(b.c_str());
    const bool read = cairo_surface_status(sa) == CAIRO_STATUS_SUCCESS && cairo_surface_status(sb) == CAIRO_STATUS_SUCCESS;
    const int off = read ? bench::pixelsOff(sa, sb) : -1;
    cairo_surface_destroy(sa);
    cairo_surface_destroy(sb);
    return off;
}

// The sandbox service, the app's first frame recorded as a draw list, and
// a shot of the app to compare the bare frame with: made once.
struct Setup {
    std::string folder = ownFolder();
    std::string data = std::string(VEXO_ASSETS_DIR) + "/../tools/sandbox/sandbox-data.json";
    std::string work, url, frame, appShot;
    pid_t sandbox = 0;
    std::string error;

    Setup() {
        work = freshHome();
        if (work.empty() || !startSandbox() || !recordFrame()) return;
        const std::string home = freshHome();
        appShot = work + "/app.png";
        if (timedRun({folder + "/vexo", "--service", url, "--outside", data, "--home", home, "--shot", appShot}) < 0)
            error = "vexo --shot failed";
        fs::remove_all(home);
    }
    ~Setup() {
        if (sandbox > 0) {
            kill(sandbox, SIGTERM);
            waitpid(sandbox, nullptr, 0);
        }
        std::error_code ec;
        if (!work.empty()) fs::remove_all(work, ec);
    }

    bool startSandbox() {
        int out[2];
        if (pipe(out) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const std::string exe = folder + "/vexo-sandbox";
        std::vector<char*> argv{const_cast<char*>(exe.c_str()), const_cast<char*>("--data"),
                                const_cast<char*>(data.c_str()), nullptr};
        const int rc = posix_spawn(&sandbox, exe.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (rc != 0) {
            close(out[0]);
            error = "cannot start " + exe;
            return false;
        }
        // Its first lines name the service and the mobile site.
        FILE* lines = fdopen(out[0], "r");
        char line[512];
        std::string site;
        while ((url.empty() || site.empty()) && fgets(line, sizeof line, lines)) {
            std::string l(line);
            while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
            if (l.rfind("SERVICE ", 0) == 0) url = l.substr(8);
            if (l.rfind("MOBILE_SITE ", 0) == 0) site = l.substr(12);
        }
        // The rest of its output is not read: it goes nowhere.
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, out[0]);
            close(null);
        }
        if (url.empty()) error = "the sandbox named no service";
        else setenv("VEXO_MOBILE_SITE_URL", site.c_str(), 1);
        return !url.empty();
    }

    // The app started in this process as vexo starts it, its first frame
    // recorded once nothing is under way.
    bool recordFrame() {
        const std::string home = work + "/home";
        fs::create_directories(home + "/Preferences");
        fs::copy_file(work + "/Preferences/defaults.json", home + "/Preferences/defaults.json");
        kit::Paths::setHome(home);
        kit::Settings::set("service_url", url);
        kit::Renderer::install();
        auto delegate = std::make_shared<AppDelegate>();
        auto& app = kit::Application::shared();
        app.setDelegate(delegate);
        app.launch();
        kit::RunLoop::main().runUntilIdle(15, [] {
            return kit::HttpClient::shared().inFlight() > 0 || kit::ImageLoader::shared().loading() > 0;
        });
        if (!delegate->window) {
            error = "start-up made no window";
            return false;
        }
        bench::DrawList list = bench::record(*delegate->window, kit::Screen::main().scale());
        fs::create_directories(work + "/pictures");
        if (!bench::writePictures(list, work + "/pictures")) {
            error = "cannot write the pictures";
            return false;
        }
        frame = work + "/frame.json";
        std::ofstream(frame) << bench::toJson(list).dump();
        return true;
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

void BM_StartupToFirstFrame(benchmark::State& state) {
    Setup& s = setup();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    for (auto _ : state) {
        const std::string home = freshHome();
        const double took = timedRun({s.folder + "/vexo", "--service", s.url, "--outside", s.data, "--home", home,
                                      "--shot", home + "/shot.png"});
        fs::remove_all(home);
        if (took < 0) {
            state.SkipWithError("vexo --shot failed");
            break;
        }
        state.SetIterationTime(took);
    }
}
BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_BareFirstFrame(benchmark::State& state) {
    Setup& s = setup();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    const std::string out = s.work + "/bare.png";
    for (auto _ : state) {
        const double took = timedRun({s.folder + "/bare_first_frame", s.frame, out});
        if (took < 0) {
            state.SkipWithError("bare_first_frame failed");
            break;
        }
        state.SetIterationTime(took);
    }
    state.counters["pixels_off"] = pixelsOff(out, s.appShot);
}
BENCHMARK(BM_BareFirstFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::runWithBaselines(argc, argv, {{"BM_StartupToFirstFrame/iterations:10/manual_time",
                                                 "BM_BareFirstFrame/iterations:10/manual_time", true}});
}
