// The floor of start-up: a program that does the work of the app's first
// frame with the libraries and nothing between, in a process of its own,
// as it starts:
//   - the exchanges the app had with the service before the frame (the same
//     requests, over libcurl, all at once) and their answers read as JSON;
//   - the pictures the app downloaded, fetched from the same addresses,
//     kept in files (the app's disk cache of pictures) and decoded;
//   - the app's database made (the same tables, in SQLite);
//   - the frame drawn with Cairo and Pango (fonts set up, bundle pictures
//     read from PNG files, text laid out, shadows blurred), then written to
//     a PNG, or shown once in a window (SDL2) as the app shows its first:
//     into the window's own pixels at full size, else through a texture.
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
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/BareReplay.h"

namespace {

struct Exchange {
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

// Shows `frame` in a window as the app's window shows its first frame.
bool show(cairo_surface_t* frame) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const int w = cairo_image_surface_get_width(frame), h = cairo_image_surface_get_height(frame);
    double scale = 1.0;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        const double fit = std::min(static_cast<double>(usable.w) / w, static_cast<double>(usable.h - 40) / h);
        if (fit > 0 && fit < 1) scale = fit;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          static_cast<int>(std::lround(w * scale)), static_cast<int>(std::lround(h * scale)),
                                          SDL_WINDOW_SHOWN);
    if (!window) return false;
    // No OpenGL for the window's pixels (as the app).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    cairo_surface_flush(frame);
    // At full size the frame goes into the window's own pixels, as the
    // app's does; scaled, through a texture that SDL scales.
    SDL_Surface* pixels = scale == 1.0 ? SDL_GetWindowSurface(window) : nullptr;
    bool ok = false;
    if (pixels && pixels->w == w && pixels->h == h && pixels->format->BytesPerPixel == 4) {
        const auto* from = cairo_image_surface_get_data(frame);
        const int stride = cairo_image_surface_get_stride(frame);
        for (int y = 0; y < h; ++y)
            std::memcpy(static_cast<unsigned char*>(pixels->pixels) + static_cast<std::size_t>(y) * pixels->pitch,
                        from + static_cast<std::size_t>(y) * stride, static_cast<std::size_t>(w) * 4);
        ok = SDL_UpdateWindowSurface(window) == 0;
    } else {
        SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
        ok = renderer != nullptr;
        if (ok) {
            SDL_RenderSetLogicalSize(renderer, w, h);
            SDL_Texture* texture =
                SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
            ok = texture && SDL_UpdateTexture(texture, nullptr, cairo_image_surface_get_data(frame),
                                              cairo_image_surface_get_stride(frame)) == 0;
            SDL_RenderClear(renderer);
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            SDL_RenderPresent(renderer);
            if (texture) SDL_DestroyTexture(texture);
            SDL_DestroyRenderer(renderer);
        }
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

    std::map<std::size_t, std::string> downloaded;
    if (!workPath.empty()) {
        const nlohmann::json work = readJson(workPath);
        if (work.is_discarded()) return 1;
        curl_global_init(CURL_GLOBAL_DEFAULT);
        std::vector<Exchange> all;
        for (const auto& x : work.value("exchanges", nlohmann::json::array()))
            all.push_back({x.value("url", ""), x.value("body", ""), x.value("type", "")});
        const std::size_t answers = all.size();
        std::vector<std::size_t> pictureOf;
        for (std::size_t i = 0; i < list.pictures.size(); ++i)
            if (!list.pictures[i].url.empty()) {
                all.push_back({list.pictures[i].url, "", ""});
                pictureOf.push_back(i);
            }
        if (!exchange(all)) {
            std::fprintf(stderr, "bare_first_frame: an exchange failed\n");
            return 1;
        }
        for (std::size_t i = 0; i < answers; ++i)
            if (nlohmann::json::parse(all[i].answer, nullptr, false).is_discarded()) {
                std::fprintf(stderr, "bare_first_frame: an answer is no JSON\n");
                return 1;
            }
        for (std::size_t k = 0; k < pictureOf.size(); ++k) downloaded[pictureOf[k]] = std::move(all[answers + k].answer);
        if (!keepOnDisk(downloaded)) {
            std::fprintf(stderr, "bare_first_frame: the pictures cannot be kept\n");
            return 1;
        }
        std::vector<std::string> schema;
        for (const auto& sql : work.value("schema", nlohmann::json::array()))
            if (sql.is_string()) schema.push_back(sql);
        if (!makeDatabase(schema)) {
            std::fprintf(stderr, "bare_first_frame: the database cannot be made\n");
            return 1;
        }
    }

    bench::BareReplay replay;
    if (!replay.prepare(list, downloaded)) {
        std::fprintf(stderr, "bare_first_frame: a picture cannot be read\n");
        return 1;
    }
    cairo_surface_t* frame = replay.render(list, false);
    bool ok = true;
    if (out != "-") ok = cairo_surface_write_to_png(frame, out.c_str()) == CAIRO_STATUS_SUCCESS;
    if (ok && window) ok = show(frame);
    cairo_surface_destroy(frame);
    return ok ? 0 : 1;
}
