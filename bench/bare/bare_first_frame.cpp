// The floor of start-up: a program that does the work of the app's first
// frame with the libraries and nothing between, in a process of its own,
// as it starts:
//   - the exchanges the app had with the service before the frame (the same
//     requests, over libcurl, all at once) and their answers read as JSON;
//   - the pictures of the frame the app downloaded, fetched from the same
//     addresses, kept in files (the app's disk cache of pictures) and
//     decoded;
//   - the app's database made (the same tables, in SQLite);
//   - the frame drawn with Cairo and Pango (fonts set up, bundle pictures
//     read from PNG files, text laid out, shadows blurred), then written to
//     a PNG, or shown once in a window (SDL2) as the app shows its first:
//     into the window's own pixels, scaled by Cairo when the window is
//     smaller.
// As the app does, it goes on with start-up while the network answers: the
// exchanges, the pictures' download, keeping and decoding run on a thread
// of their own, the database, the fonts and the bundle pictures on another,
// while the window is opened; the frame is drawn once all are done.
//
//   bare_first_frame FRAME.json OUT.png [--work WORK.json] [--window]
//
// FRAME.json is a draw list (bench/support/DrawList.h) with its pictures
// as files or addresses; WORK.json holds the exchanges ("exchanges": url,
// body, type) and the database ("schema": statements). startup_bench
// records both from the app. OUT.png "-" writes no PNG.

#include <SDL.h>
#include <cairo.h>
#include <curl/curl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/BareReplay.h"

namespace {

struct Exchange {
    Exchange(std::string u, std::string b, std::string t) : url(std::move(u)), body(std::move(b)), type(std::move(t)) {}
    std::string url, body, type;
    std::string answer;
    long status = 0;
    curl_slist* headers = nullptr;
};

std::size_t keep(char* data, std::size_t size, std::size_t n, void* to) {
    static_cast<std::string*>(to)->append(data, size * n);
    return size * n;
}

// Every exchange at once on one multi handle; false when one got no answer.
bool exchange(std::vector<Exchange>& all) {
    CURLM* multi = curl_multi_init();
    std::vector<CURL*> easies;
    for (Exchange& x : all) {
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, x.url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, keep);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &x.answer);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT, 40L);
        if (!x.type.empty()) {
            x.headers = curl_slist_append(nullptr, ("Content-Type: " + x.type).c_str());
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, x.headers);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, x.body.c_str());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(x.body.size()));
        }
        curl_multi_add_handle(multi, easy);
        easies.push_back(easy);
    }
    int running = 1;
    while (running) {
        curl_multi_perform(multi, &running);
        if (running) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    bool ok = true;
    for (std::size_t i = 0; i < easies.size(); ++i) {
        curl_easy_getinfo(easies[i], CURLINFO_RESPONSE_CODE, &all[i].status);
        ok = ok && all[i].status == 200;
        curl_multi_remove_handle(multi, easies[i]);
        curl_easy_cleanup(easies[i]);
        curl_slist_free_all(all[i].headers);
    }
    curl_multi_cleanup(multi);
    return ok;
}

// Each downloaded picture in a file of a folder of its own, as a disk cache
// keeps them.
bool keepOnDisk(const std::map<std::size_t, std::string>& pictures) {
    char dir[] = "/tmp/bare-first-frame-cache-XXXXXX";
    if (!mkdtemp(dir)) return false;
    bool ok = true;
    for (const auto& [index, bytes] : pictures) {
        std::ofstream out(std::string(dir) + "/" + std::to_string(index), std::ios::binary);
        ok = ok && out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())).good();
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return ok;
}

// The app's tables in a database file of a folder of its own.
bool makeDatabase(const std::vector<std::string>& schema) {
    char dir[] = "/tmp/bare-first-frame-XXXXXX";
    if (!mkdtemp(dir)) return false;
    const std::string file = std::string(dir) + "/ozq.db";
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK;
    for (const std::string& sql : schema) ok = ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return ok;
}

// A window for a frame of `w` x `h` pixels, as the app opens its window:
// scaled down to fit the display, a window pixel moving on a whole number
// of 256ths of a frame pixel (`step`); null when there is none.
SDL_Window* openWindow(int w, int h, double& step) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    double scale = 1.0;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        const double fit = std::min(static_cast<double>(usable.w) / w, static_cast<double>(usable.h - 40) / h);
        if (fit > 0 && fit < 1) scale = fit;
    }
    step = std::max(1.0, std::ceil(256.0 / scale - 1e-9)) / 256.0;
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          std::max(1, static_cast<int>(std::lround(w / step))),
                                          std::max(1, static_cast<int>(std::lround(h / step))), SDL_WINDOW_SHOWN);
    if (!window) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // No OpenGL for the window's pixels (as the app).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return window;
}

// Shows `frame` once in `window`, then closes it, as the app shows its
// first frame: into the window's own pixels, at full size a copy, scaled
// filtered by Cairo as the app's window filters it.
bool show(SDL_Window* window, double step, cairo_surface_t* frame) {
    const int w = cairo_image_surface_get_width(frame), h = cairo_image_surface_get_height(frame);
    cairo_surface_flush(frame);
    SDL_Surface* pixels = SDL_GetWindowSurface(window);
    bool ok = false;
    if (pixels && pixels->format->BytesPerPixel == 4 && pixels->pitch % 4 == 0) {
        if (pixels->w == w && pixels->h == h) {
            const auto* from = cairo_image_surface_get_data(frame);
            const int stride = cairo_image_surface_get_stride(frame);
            for (int y = 0; y < h; ++y)
                std::memcpy(static_cast<unsigned char*>(pixels->pixels) + static_cast<std::size_t>(y) * pixels->pitch,
                            from + static_cast<std::size_t>(y) * stride, static_cast<std::size_t>(w) * 4);
        } else {
            cairo_surface_t* into = cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels->pixels),
                                                                        CAIRO_FORMAT_ARGB32, pixels->w, pixels->h,
                                                                        pixels->pitch);
            cairo_t* cr = cairo_create(into);
            cairo_set_source_surface(cr, frame, 0, 0);
            cairo_matrix_t toFrame;
            cairo_matrix_init_scale(&toFrame, step, step);
            cairo_pattern_set_matrix(cairo_get_source(cr), &toFrame);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
            cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_paint(cr);
            cairo_destroy(cr);
            cairo_surface_destroy(into);
        }
        ok = SDL_UpdateWindowSurface(window) == 0;
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return ok;
}

nlohmann::json readJson(const std::string& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in, nullptr, false);
}

}  // namespace

int main(int argc, char** argv) {
    std::string framePath, out, workPath;
    bool window = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--window") window = true;
        else if (arg == "--work" && i + 1 < argc) workPath = argv[++i];
        else if (framePath.empty()) framePath = arg;
        else if (out.empty()) out = arg;
    }
    if (framePath.empty() || out.empty()) {
        std::fprintf(stderr, "usage: bare_first_frame FRAME.json OUT.png [--work WORK.json] [--window]\n");
        return 2;
    }
    const nlohmann::json j = readJson(framePath);
    if (j.is_discarded()) {
        std::fprintf(stderr, "bare_first_frame: cannot read %s\n", framePath.c_str());
        return 1;
    }
    const bench::DrawList list = bench::fromJson(j);

    // The network's part, on a thread of its own: the exchanges and their
    // answers read, the frame's pictures downloaded, kept and decoded.
    struct Network {
        std::vector<Exchange> all;
        std::size_t answers = 0;
        std::vector<std::size_t> pictureOf;  // the list's picture of each download
        std::map<std::size_t, cairo_surface_t*> decoded;
        const char* failure = nullptr;
    } net;
    std::vector<std::string> schema;
    std::thread fetching;
    if (!workPath.empty()) {
        const nlohmann::json work = readJson(workPath);
        if (work.is_discarded()) return 1;
        curl_global_init(CURL_GLOBAL_DEFAULT);
        for (const auto& x : work.value("exchanges", nlohmann::json::array()))
            net.all.emplace_back(x.value("url", ""), x.value("body", ""), x.value("type", ""));
        net.answers = net.all.size();
        for (std::size_t i = 0; i < list.pictures.size(); ++i)
            if (!list.pictures[i].url.empty()) {
                net.all.emplace_back(list.pictures[i].url, "", "");
                net.pictureOf.push_back(i);
            }
        for (const auto& sql : work.value("schema", nlohmann::json::array()))
            if (sql.is_string()) schema.push_back(sql);
        fetching = std::thread([&net] {
            if (!exchange(net.all)) {
                net.failure = "an exchange failed";
                return;
            }
            for (std::size_t i = 0; i < net.answers; ++i)
                if (nlohmann::json::parse(net.all[i].answer, nullptr, false).is_discarded()) {
                    net.failure = "an answer is no JSON";
                    return;
                }
            std::map<std::size_t, std::string> downloaded;
            for (std::size_t k = 0; k < net.pictureOf.size(); ++k)
                downloaded[net.pictureOf[k]] = std::move(net.all[net.answers + k].answer);
            if (!keepOnDisk(downloaded)) {
                net.failure = "the pictures cannot be kept";
                return;
            }
            for (const auto& [index, bytes] : downloaded) {
                cairo_surface_t* picture = bench::BareReplay::decodePNG(bytes);
                if (!picture) {
                    net.failure = "a picture cannot be read";
                    return;
                }
                net.decoded[index] = picture;
            }
        });
    }

    // Meanwhile the rest of start-up: the database, the fonts and the
    // bundle pictures on another thread, the window (which SDL wants on
    // this one) here.
    std::unique_ptr<bench::BareReplay> made;
    bool ok = true;
    std::thread local([&] {
        ok = workPath.empty() || makeDatabase(schema);
        made = std::make_unique<bench::BareReplay>();
        const std::set<std::size_t> fetched(net.pictureOf.begin(), net.pictureOf.end());
        ok = made->prepareAllBut(list, fetched) && ok;
    });
    SDL_Window* shown = nullptr;
    double step = 1.0;
    if (window) shown = openWindow(static_cast<int>(std::ceil(list.width * list.scale)),
                                   static_cast<int>(std::ceil(list.height * list.scale)), step);
    local.join();
    if (fetching.joinable()) fetching.join();
    bench::BareReplay& replay = *made;
    for (const auto& [index, picture] : net.decoded) replay.adopt(index, picture);
    if (net.failure || !ok || (window && !shown)) {
        std::fprintf(stderr, "bare_first_frame: %s\n",
                     net.failure ? net.failure : !ok ? "the database or a bundle picture failed" : "no window");
        if (shown) SDL_DestroyWindow(shown);
        return 1;
    }
    cairo_surface_t* frame = replay.render(list, false);
    if (out != "-") ok = cairo_surface_write_to_png(frame, out.c_str()) == CAIRO_STATUS_SUCCESS;
    if (ok && shown) ok = show(shown, step, frame);
    cairo_surface_destroy(frame);
    return ok ? 0 : 1;
}
