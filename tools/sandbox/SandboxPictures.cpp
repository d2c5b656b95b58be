#include "SandboxPictures.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>

#include "SandboxPages.h"
#include "support/LoopbackServer.h"
#include "kit/render/ImageCodec.h"
#include "kit/render/Painter.h"
#include "kit/render/Surface.h"
#include "kit/ui/Label.h"

SandboxPictures::SandboxPictures(std::map<std::string, Sandbox::Art> pictures) : art_(std::move(pictures)) {}

SandboxPictures::~SandboxPictures() {
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
}

bool SandboxPictures::start() {
    auto server = std::make_unique<LoopbackServer>();
    LoopbackServer& loopback = *server;
    server_ = std::move(server);
    server_->set_keep_alive_max_count(1);
    server_->Get(R"(/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        std::vector<std::uint8_t> bytes = png(req.matches[1]);
        if (bytes.empty()) {
            if (auto page = SandboxPages::find(req.matches[1])) {
                res.set_content(page->body, page->contentType);
                return;
            }
            // Pages the sample data links to (game downloads, H5 games,
            // invitations): a plain page says where the user is.
            res.set_content("<html><body><p>Vexo sandbox page</p></body></html>", "text/html; charset=utf-8");
            return;
        }
        res.set_content(std::string(bytes.begin(), bytes.end()), "image/png");
    });
    port_ = loopback.bindToFreePort();
    if (port_ <= 0) return false;
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

std::string SandboxPictures::base() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<std::uint8_t> SandboxPictures::png(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto done = drawn_.find(path); done != drawn_.end()) return done->second;
    auto it = art_.find(path);
    if (it == art_.end()) return {};
    return drawn_[path] = draw(it->second);
}

std::vector<std::uint8_t> SandboxPictures::draw(const Sandbox::Art& art) {
    const int w = std::clamp(art.width, 8, 2000), h = std::clamp(art.height, 8, 2000);
    kit::Surface surface(w, h, 1.0);
    if (!surface) return {};
    const kit::Color from = kit::Color::fromHexString(art.from, kit::Color::fromHex(0xff5151));
    const kit::Color to = kit::Color::fromHexString(art.to, kit::Color::fromHex(0xff9a5a));

    cairo_t* cr = cairo_create(surface.get());
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, w, h);
    cairo_pattern_add_color_stop_rgb(gradient, 0, from.r, from.g, from.b);
    cairo_pattern_add_color_stop_rgb(gradient, 1, to.r, to.g, to.b);
    cairo_set_source(cr, gradient);
    cairo_paint(cr);
    cairo_pattern_destroy(gradient);
    // Two soft rings, so pictures do not look like flat swatches.
    const double d = std::min(w, h);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.12);
    cairo_arc(cr, w * 0.85, h * 0.15, d * 0.45, 0, 2 * 3.14159265358979);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.08);
    cairo_arc(cr, w * 0.1, h * 0.95, d * 0.35, 0, 2 * 3.14159265358979);
    cairo_fill(cr);
    cairo_destroy(cr);
    surface.flush();

    // The texts, drawn by the kit's painter.
    auto root = std::make_shared<kit::View>(kit::Rect(0, 0, w, h));
    const bool square = w == h;
    const double titleSize = square ? h * 0.5 : std::min(h * 0.16, w * 0.09);
    auto title = std::make_shared<kit::Label>(
        kit::Rect(0, square ? 0 : h * 0.5 - titleSize * 1.2, w, square ? h : titleSize * 1.4));
    title->font = kit::Font::bold(titleSize);
    title->textColor = kit::Color::white();
    title->textAlignment = kit::TextAlignment::Center;
    title->adjustsFontSizeToFitWidth = true;
    title->setText(art.title);
    root->addSubview(title);
    if (!square && !art.subtitle.empty()) {
        auto subtitle = std::make_shared<kit::Label>(kit::Rect(w * 0.05, h * 0.5 + titleSize * 0.3, w * 0.9, titleSize));
        subtitle->font = kit::Font::system(titleSize * 0.5);
        subtitle->textColor = kit::Color::white().withAlpha(0.9);
        subtitle->textAlignment = kit::TextAlignment::Center;
        subtitle->numberOfLines = 2;
        subtitle->setText(art.subtitle);
        root->addSubview(subtitle);
    }
    kit::Painter::renderInto(*root, surface, false);
    return kit::ImageCodec::encodePNG(surface);
}
