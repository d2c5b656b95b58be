#pragma once
// The sandbox's pictures (game icons, screenshots, carousel banners) and the
// small loopback web server that hands them out, so that the app's image
// views load real pictures over HTTP as they would from the platform's CDN.
//
// Pictures are drawn on first request (a two-colour gradient with a title)
// and kept. They are drawn on the server's worker thread, serialised by one
// lock, with Cairo and Pango objects of that thread's own: never the kit's
// text system, which belongs to the main thread (in the test processes the
// app runs on it while the server answers).

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sandbox.h"

namespace httplib {
class Server;
}

class SandboxPictures {
public:
    explicit SandboxPictures(std::map<std::string, Sandbox::Art> pictures);
    ~SandboxPictures();
    SandboxPictures(const SandboxPictures&) = delete;
    SandboxPictures& operator=(const SandboxPictures&) = delete;

    // Listens on 127.0.0.1 at a free port; false when it cannot.
    bool start();
    // "http://127.0.0.1:PORT"
    std::string base() const;

    // The PNG bytes of the picture at `path` ("icon/101.png"); empty when
    // there is no such picture.
    std::vector<std::uint8_t> png(const std::string& path);

    // Draws one picture; any thread may call it.
    static std::vector<std::uint8_t> draw(const Sandbox::Art& art);

private:
    std::map<std::string, Sandbox::Art> art_;
    std::map<std::string, std::vector<std::uint8_t>> drawn_;
    std::mutex mutex_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};
