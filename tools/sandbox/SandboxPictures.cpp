#include "SandboxPictures.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>

#include <pango/pangocairo.h>

#include "SandboxPages.h"
#include "support/LoopbackServer.h"
#include "kit/render/FontSystem.h"
#include "kit/render/ImageCodec.h"
#include "kit/render/Surface.h"
#include "kit/ui/Color.h"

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

namespace {

struct Box {
    double x, y, w, h;
};

// Draws `text` centred in `box` in the source colour of `cr`: one line
// shrunk to fit the width, or up to `lines` lines wrapped. A layout with a
// Pango context of its own, on the calling thread's own font map (Pango
// keeps one per thread), so any thread may draw.
void drawText(cairo_t* cr, const std::string& text, const Box& box, double size, bool bold, int lines) {
    if (text.empty() || box.w <= 0 || size <= 0) return;
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, kit::FontSystem::kSystemFamily);
    pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_text(layout, text.c_str(), -1);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    if (lines == 1) {
        // One line, shrunk until it fits the width (at least to a third).
        for (double s = size; s >= size / 3; s *= 0.92) {
            pango_font_description_set_absolute_size(font, s * PANGO_SCALE);
            pango_layout_set_font_description(layout, font);
            PangoRectangle ink, logical;
            pango_layout_get_pixel_extents(layout, &ink, &logical);
            if (logical.width <= box.w) break;
        }
        pango_layout_set_width(layout, static_cast<int>(box.w * PANGO_SCALE));
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    } else {
        pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
        pango_layout_set_font_description(layout, font);
        pango_layout_set_width(layout, static_cast<int>(box.w * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_height(layout, -lines);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    // Centred in the box, as a label centres its text.
    cairo_move_to(cr, box.x, box.y + (box.h - logical.height) / 2);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
}

}  // namespace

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

    // The texts: drawn with Pango objects of this thread's own (the HTTP
    // worker's), never the kit's text system, which is the main thread's.
    const bool square = w == h;
    const double titleSize = square ? h * 0.5 : std::min(h * 0.16, w * 0.09);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    drawText(cr, art.title, {0, square ? 0 : h * 0.5 - titleSize * 1.2, double(w), square ? double(h) : titleSize * 1.4},
             titleSize, true, 1);
    if (!square && !art.subtitle.empty()) {
        cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
        drawText(cr, art.subtitle, {w * 0.05, h * 0.5 + titleSize * 0.3, w * 0.9, titleSize}, titleSize * 0.5, false, 2);
    }
    cairo_destroy(cr);
    surface.flush();
    return kit::ImageCodec::encodePNG(surface);
}
