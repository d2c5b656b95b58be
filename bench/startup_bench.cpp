// Start-up beside its floor, each a process of its own, run in turn
// (project, floor, project, floor ...) and compared by medians:
//
//   - Shot: `vexo --shot` in a fresh home folder that has seen the guides,
//     against the sandbox service, from the process's start to the home
//     page filled from the sandbox written as a PNG and the process gone;
//     beside bare_first_frame doing the same work with the libraries alone:
//     the app's exchanges with the sandbox (libcurl, JSON), its pictures
//     downloaded and decoded, its database made (SQLite), the frame drawn
//     (Cairo, Pango) and written. Without a display and, when there is one
//     (xvfb-run -a), with it.
//   - First window frame (with a display): `vexo --first-frame`, from the
//     start to the first frame shown in its window, beside bare_first_frame
//     --window showing the same frame (the app's at that moment) after
//     making the same database.
//   - First filled window frame (with a display): `vexo --filled-frame`,
//     from the start to the frame in its window that shows the home page
//     filled from the sandbox (its games and pictures: start-up's exchanges
//     and pictures done), beside bare_first_frame --window doing the work
//     of the shot's floor (the exchanges, the pictures, the database) and
//     showing the same filled frame in a window.
//
// Each run of the app starts in a home folder of its own, made for it (a
// new user's first start: its database, settings and folders made then),
// as each run of the floor makes its database anew. Each prints wall time,
// CPU time (the process and its waited-for children) and peak resident
// memory of both, and their ratios. What the
// floor runs is recorded from the app in this process first, through a
// proxy that notes every exchange. pixels_off counts the pixels where the
// bare frame differs from the app's shot by more than a shade.
//
//   build/startup_bench                   without a display only
//   xvfb-run -a build/startup_bench       both
//   VEXO_BENCH_ROUNDS=15 ...              rounds of each (default 9)
//   VEXO_BENCH_KEEP=1 ...                 keeps the recorded frames and work (printed at the end)
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <unistd.h>

#include <cairo.h>
#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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
#include "service/DBHelper.h"
#include "shell/AppDelegate.h"
#include "support/BareReplay.h"
#include "support/DrawListRecorder.h"
#include "support/Processes.h"
#include "SourceTree.h"  // VEXO_ASSETS_DIR

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kDisplayVariables = {"DISPLAY", "WAYLAND_DISPLAY", "BROADWAY_DISPLAY", "GDK_BACKEND"};

int rounds() {
    const char* v = std::getenv("VEXO_BENCH_ROUNDS");
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : 9;
}

bool hasDisplay() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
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

// A fresh home for each run, all removed when this goes.
class FreshHomes {
public:
    FreshHomes() = default;
    FreshHomes(const FreshHomes&) = delete;
    FreshHomes& operator=(const FreshHomes&) = delete;
    ~FreshHomes() {
        std::error_code ec;
        for (const std::string& home : homes_) fs::remove_all(home, ec);
    }
    std::string next() { return homes_.emplace_back(freshHome()); }

private:
    std::vector<std::string> homes_;
};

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

// Passes the app's exchanges on to the sandbox and notes each.
class RecordingProxy {
public:
    explicit RecordingProxy(const std::string& serviceUrl) : serviceUrl_(serviceUrl) {
        const auto slash = serviceUrl.find('/', serviceUrl.find("//") + 2);
        origin_ = serviceUrl.substr(0, slash);
        path_ = slash == std::string::npos ? "/" : serviceUrl.substr(slash);
        server_.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
            httplib::Client client(origin_);
            const std::string type = req.get_header_value("Content-Type");
            auto answer = client.Post(path_, req.body, type);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                exchanges_.push_back({{"url", serviceUrl_}, {"body", req.body}, {"type", type}});
            }
            if (!answer) {
                res.status = 502;
                return;
            }
            res.status = answer->status;
            res.set_content(answer->body, answer->get_header_value("Content-Type"));
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~RecordingProxy() {
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + path_; }
    nlohmann::json exchanges() {
        std::lock_guard<std::mutex> lock(mutex_);
        return exchanges_;
    }

private:
    std::string serviceUrl_, origin_, path_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    nlohmann::json exchanges_ = nlohmann::json::array();
};

// The sandbox service, and what the floor does, recorded from the app:
// made once.
struct Setup {
    std::string folder = bench::ownFolder();
    std::string data = std::string(VEXO_ASSETS_DIR) + "/../tools/sandbox/sandbox-data.json";
    bench::SandboxProcess sandbox{data};
    std::string work, url = sandbox.service, frame, launchFrame, workFile, launchWork, appShot;
    std::string error = sandbox.error;

    Setup() {
        if (!error.empty()) return;
        setenv("VEXO_MOBILE_SITE_URL", sandbox.site.c_str(), 1);
        work = freshHome();
        if (work.empty() || !record()) return;
        const std::string home = freshHome();
        appShot = work + "/app.png";
        if (!bench::run({{folder + "/vexo", "--service", url, "--outside", data, "--home", home, "--shot", appShot}, {}}).ok)
            error = "vexo --shot failed";
        fs::remove_all(home);
    }
    ~Setup() {
        std::error_code ec;
        if (std::getenv("VEXO_BENCH_KEEP")) std::printf("kept: %s\n", work.c_str());
        else if (!work.empty()) fs::remove_all(work, ec);
    }

    bool writeFrame(bench::DrawList list, const std::string& name, std::string& path) {
        const std::string pictures = work + "/" + name + "-pictures";
        fs::create_directories(pictures);
        if (!bench::writePictures(list, pictures)) {
            error = "cannot write the pictures";
            return false;
        }
        path = work + "/" + name + ".json";
        std::ofstream(path) << bench::toJson(list).dump();
        return true;
    }

    // The app started in this process as vexo starts it: its frame right
    // after launch (what its window shows first) and once nothing is under
    // way (what --shot draws), its exchanges and its database's tables.
    bool record() {
        const std::string home = work + "/home";
        fs::create_directories(home + "/Preferences");
        fs::copy_file(work + "/Preferences/defaults.json", home + "/Preferences/defaults.json");
        RecordingProxy proxy(url);
        kit::Paths::setHome(home);
        kit::Settings::set("service_url", proxy.url());
        kit::Renderer::install();
        auto delegate = std::make_shared<AppDelegate>();
        auto& app = kit::Application::shared();
        app.setDelegate(delegate);
        app.launch();
        if (!delegate->window) {
            error = "start-up made no window";
            return false;
        }
        const double scale = kit::Screen::main().scale();
        if (!writeFrame(bench::record(*delegate->window, scale), "launch", launchFrame)) return false;
        kit::RunLoop::main().runUntilIdle(15, [] {
            return kit::HttpClient::shared().inFlight() > 0 || kit::ImageLoader::shared().loading() > 0;
        });
        if (!writeFrame(bench::record(*delegate->window, scale), "frame", frame)) return false;

        nlohmann::json schema = nlohmann::json::array();
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(DBHelper::databasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%'", -1, &st, nullptr) == SQLITE_OK)
                while (sqlite3_step(st) == SQLITE_ROW)
                    schema.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        workFile = work + "/work.json";
        std::ofstream(workFile) << nlohmann::json{{"exchanges", proxy.exchanges()}, {"schema", schema}}.dump();
        launchWork = work + "/launch-work.json";
        std::ofstream(launchWork) << nlohmann::json{{"schema", schema}}.dump();
        return true;
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

void report(benchmark::State& state, const bench::Pair& pair) {
    state.SetIterationTime(pair.projectMedian(&bench::RunResult::wall));
    state.counters["project_ms"] = pair.projectMedian(&bench::RunResult::wall) * 1000;
    state.counters["floor_ms"] = pair.floorMedian(&bench::RunResult::wall) * 1000;
    state.counters["wall_x"] = pair.projectMedian(&bench::RunResult::wall) / pair.floorMedian(&bench::RunResult::wall);
    state.counters["cpu_x"] = pair.projectMedian(&bench::RunResult::cpu) / pair.floorMedian(&bench::RunResult::cpu);
    state.counters["peak_x"] = pair.projectMedian(&bench::RunResult::peakMiB) / pair.floorMedian(&bench::RunResult::peakMiB);
    bench::addRatios(pair, {{"wall", &bench::RunResult::wall}, {"CPU", &bench::RunResult::cpu},
                            {"peak", &bench::RunResult::peakMiB}});
}

// `vexo --shot` beside the bare program, without a display or with one.
void shot(benchmark::State& state, bool display) {
    Setup& s = setup();
    if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
    if (display && !hasDisplay()) return state.SkipWithError("no display: run under xvfb-run -a");
    const std::vector<std::string> unset = display ? std::vector<std::string>{} : kDisplayVariables;
    const std::string bareOut = s.work + "/bare.png";
    for (auto _ : state) {
        bench::Pair pair;
        pair.name = display ? "shot, with a display" : "shot, without a display";
        std::string error;
        // A fresh home each time: a new user's first start.
        FreshHomes homes;
        const auto project = [&] {
            const std::string home = homes.next();
            return bench::Command{{s.folder + "/vexo", "--service", s.url, "--outside", s.data, "--home", home,
                                   "--shot", home + "/shot.png"},
                                  unset};
        };
        const auto floor = [&] {
            return bench::Command{{s.folder + "/bare_first_frame", s.frame, bareOut, "--work", s.workFile}, unset};
        };
        if (!pair.measure(project, floor, rounds(), error)) return state.SkipWithError(error.c_str());
        report(state, pair);
    }
    state.counters["pixels_off"] = pixelsOff(bareOut, s.appShot);
}

void BM_Shot_WithoutDisplay(benchmark::State& state) { shot(state, false); }
BENCHMARK(BM_Shot_WithoutDisplay)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Shot_WithDisplay(benchmark::State& state) { shot(state, true); }
BENCHMARK(BM_Shot_WithDisplay)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// From the start to a frame shown in the window: `vexo` with `flag`
// beside the bare program drawing `frame` after `work`.
void measureWindowFrame(benchmark::State& state, const char* name, const char* flag, const std::string& frame,
                        const std::string& work) {
    Setup& s = setup();
    if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
    if (!hasDisplay()) return state.SkipWithError("no display: run under xvfb-run -a");
    for (auto _ : state) {
        bench::Pair pair;
        pair.name = name;
        std::string error;
        // A fresh home each time: a new user's first start.
        FreshHomes homes;
        const auto project = [&] {
            return bench::Command{{s.folder + "/vexo", "--service", s.url, "--outside", s.data, "--home", homes.next(),
                                   flag},
                                  {}};
        };
        const auto floor = [&] {
            return bench::Command{{s.folder + "/bare_first_frame", frame, "-", "--work", work, "--window"}, {}};
        };
        if (!pair.measure(project, floor, rounds(), error)) return state.SkipWithError(error.c_str());
        report(state, pair);
    }
}

// From the start to the first frame shown in the window.
void BM_FirstWindowFrame(benchmark::State& state) {
    Setup& s = setup();
    measureWindowFrame(state, "first window frame", "--first-frame", s.launchFrame, s.launchWork);
}
BENCHMARK(BM_FirstWindowFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// From the start to the home page filled from the sandbox, shown in the window.
void BM_FirstFilledWindowFrame(benchmark::State& state) {
    Setup& s = setup();
    measureWindowFrame(state, "first filled window frame", "--filled-frame", s.frame, s.workFile);
}
BENCHMARK(BM_FirstFilledWindowFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::runWithSummary(argc, argv);
}
