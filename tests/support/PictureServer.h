#pragma once
// Pictures on the loopback interface, for the screens' image views:
//   /icon/<name>.png    a real 120 × 120 PNG (the bundle's star), any name
//   /broken/<name>.png  the PNG signature and then nothing a decoder can use
// It counts the requests for each path.
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "kit/foundation/Paths.h"
#include "support/LoopbackServer.h"

class PictureServer {
public:
    PictureServer()
    {
        std::ifstream in(kit::Paths::imagePath("qv_home_star_color"), std::ios::binary);
        png_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        server_.Get(R"(/icon/[\w-]+\.png)", [this](const httplib::Request& req, httplib::Response& res) {
            count(req.path);
            res.set_content(png_, "image/png");
        });
        server_.Get(R"(/broken/[\w-]+\.png)", [this](const httplib::Request& req, httplib::Response& res) {
            count(req.path);
            res.set_content(std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, 'x'), "image/png");
        });
        port_ = server_.bindToFreePort();
        if (port_ <= 0)
            return;
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() does nothing before the accept loop runs, so wait for it.
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ~PictureServer()
    {
        server_.stop();
        if (thread_.joinable())
            thread_.join();
    }
    PictureServer(const PictureServer&) = delete;
    PictureServer& operator=(const PictureServer&) = delete;

    bool ready() const { return port_ > 0 && !png_.empty(); }
    // "http://127.0.0.1:PORT/icon/<name>.png"
    std::string icon(const std::string& name) const { return url("/icon/" + name + ".png"); }
    std::string broken(const std::string& name) const { return url("/broken/" + name + ".png"); }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    // Requests for the path of `url` so far.
    int hits(const std::string& url) const
    {
        const std::string prefix = this->url("");
        const std::string path = url.rfind(prefix, 0) == 0 ? url.substr(prefix.size()) : url;
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = hits_.find(path);
        return it == hits_.end() ? 0 : it->second;
    }

private:
    void count(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++hits_[path];
    }

    LoopbackServer server_;
    std::thread thread_;
    int port_ = -1;
    std::string png_;
    mutable std::mutex mutex_;
    std::map<std::string, int> hits_;
};
