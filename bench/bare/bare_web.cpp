// The floor of a web view: a program that shows a page with GTK3 and
// WebKitGTK 4.1 and nothing between, with the settings the kit's engine
// uses (pages at the screen's scale, a web context that keeps nothing on
// disk, the document-browser cache model, software drawing, no scroll
// bars, an offscreen window of the view's size). It does what web_bench's
// project probe does and prints the same figures as one JSON line:
//
//   first_ms   from main() to the first page drawn (the engine starts); the
//              line "first" is printed then (web_bench times it from the
//              process's start, its libraries' loading included)
//   second_ms  a second view: from its creation to its page drawn
//   pss_mib    PSS of the process and its children (the engine's) with both
//   frame_ms   one frame of 750 x 1334 pixels with the page on it
//   tree_cpu_ms
//              CPU of the process and its children (the engine's web and
//              network processes, those ended included) at the end
//
//   bare_web PAGE.html
//
// A page counts as drawn once it has finished loading and a frame shows
// its top left pixel in a colour other than white.
//
//   bare_web --first-paint URL [--warm]
//
// The floor of the first page of a run (web_bench's first-page benchmark):
// the engine started (GTK, the web context), a second of rest, then a view
// made and the page at URL loaded, timed to its first painted content (a
// frame with any pixel of the page not white); that view let go (as the kit
// lets a page go), a second of rest, and a later view the same. Prints
// {"first_ms": .., "later_ms": ..}. A frame is drawn when the page drew (as
// a window draws one): drawn while the view's web process is starting, a
// frame waits for it (up to half a second each time) and holds it up.
// With --warm the engine is warmed up first as the app warms it: the app's
// warming page (kit/web/WarmingPageHTML.h) loaded in a view, drawn once
// when the engine has drawn it, and let go with its web process.
//
//   bare_web --soak CYCLES URL
//
// The engine's part of soak_bench: a web view made (as the kit makes one),
// the page at URL loaded and drawn, the view let go as the kit lets its
// pages go (its web process ended, its window destroyed), over and over; the
// process's heap in use after each cycle, and its growth per cycle after a
// warm-up of 8 (least squares), as soak_bench prints them.
//
//   bare_web --window URL
//
// The floor of the H5 player (player_bench): a plain GTK window of the
// phone's screen, 375 x 667 points at scale 2, a bar of 64 points where the
// player has its navigation bar and the page at URL below it, with the
// same engine settings, shown until the program is ended (SIGTERM).

#include <glib-unix.h>
#include <webkit2/webkit2.h>

#include <csignal>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/HeapGrowth.h"
#include "support/TreeMemory.h"
#include "kit/web/WarmingPageHTML.h"

namespace {

using Steady = std::chrono::steady_clock;

constexpr int kWidth = 375, kHeight = 667, kScale = 2, kBarHeight = 64;

struct Page {
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    bool finished = false;
};

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_FINISHED) static_cast<Page*>(data)->finished = true;
}

Page* newPage(WebKitWebContext* context, bool offscreen = true) {
    auto* page = new Page;
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new("::-webkit-scrollbar { display: none; }",
                                                              WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                              WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content, sheet);
    webkit_user_style_sheet_unref(sheet);
    page->view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    g_object_unref(content);
    WebKitSettings* settings = webkit_web_view_get_settings(page->view);
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_smooth_scrolling(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    g_signal_connect(page->view, "load-changed", G_CALLBACK(onLoadChanged), page);
    if (offscreen) {
        page->window = gtk_offscreen_window_new();
        gtk_container_add(GTK_CONTAINER(page->window), GTK_WIDGET(page->view));
        gtk_widget_set_size_request(GTK_WIDGET(page->view), kWidth, kHeight);
        gtk_window_resize(GTK_WINDOW(page->window), kWidth, kHeight);
    } else {
        // The player's screen: a bar where its navigation bar is, the page below.
        page->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(page->window), "bare_web");
        gtk_window_set_resizable(GTK_WINDOW(page->window), FALSE);
        GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        GtkWidget* bar = gtk_label_new("H5");
        gtk_widget_set_size_request(bar, kWidth, kBarHeight);
        gtk_box_pack_start(GTK_BOX(column), bar, FALSE, FALSE, 0);
        gtk_widget_set_size_request(GTK_WIDGET(page->view), kWidth, kHeight - kBarHeight);
        gtk_box_pack_start(GTK_BOX(column), GTK_WIDGET(page->view), TRUE, TRUE, 0);
        gtk_container_add(GTK_CONTAINER(page->window), column);
        gtk_window_set_default_size(GTK_WINDOW(page->window), kWidth, kHeight);
    }
    gtk_widget_show_all(page->window);
    return page;
}

// One frame of the screen with the page on it.
void drawFrame(Page* page, cairo_surface_t* surface) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, kScale, kScale);
    gtk_widget_draw(GTK_WIDGET(page->view), cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
}

bool drawn(Page* page, cairo_surface_t* surface) {
    if (!page->finished) return false;
    drawFrame(page, surface);
    const auto* px = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface));
    return (px[10 * kScale * cairo_image_surface_get_stride(surface) / 4 + 10 * kScale] & 0xffffff) != 0xffffff;
}

// Runs GLib's loop until `page` is drawn (at most a minute).
bool waitDrawn(Page* page, cairo_surface_t* surface) {
    const auto end = Steady::now() + std::chrono::seconds(60);
    while (Steady::now() < end) {
        if (drawn(page, surface)) return true;
        g_main_context_iteration(nullptr, TRUE);
    }
    return false;
}

// Any pixel of the page painted (one every 8 points), in the frame drawn now.
bool painted(Page* page, cairo_surface_t* surface) {
    drawFrame(page, surface);
    const auto* px = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface));
    const int stride = cairo_image_surface_get_stride(surface) / 4;
    for (int y = 4; y < kHeight; y += 8)
        for (int x = 4; x < kWidth; x += 8)
            if ((px[y * kScale * stride + x * kScale] & 0xffffff) != 0xffffff) return true;
    return false;
}

// Runs GLib's loop for `seconds`.
void settle(double seconds) {
    bool done = false;
    g_timeout_add(static_cast<guint>(seconds * 1000), [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
    }, &done);
    while (!done) g_main_context_iteration(nullptr, TRUE);
}

double ms(Steady::time_point a, Steady::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

}  // namespace

// Lets `page` go as the kit does: its web process ended, its window (and
// with it the view) destroyed, its content manager released.
void release(Page* page) {
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(page->view);
    g_object_ref(content);
    webkit_web_view_terminate_web_process(page->view);
    gtk_widget_destroy(page->window);
    g_object_unref(content);
    delete page;
}

int soak(WebKitWebContext* context, int cycles, const std::string& url) {
    constexpr int kWarmup = 8;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth * kScale, kHeight * kScale);
    std::vector<double> heap;
    // Which of the views let go the engine has finalized.
    std::vector<gpointer*> views;
    for (int i = 1; i <= cycles; ++i) {
        Page* page = newPage(context);
        webkit_web_view_load_uri(page->view, url.c_str());
        if (!waitDrawn(page, surface)) return 1;
        views.push_back(new gpointer(page->view));
        g_object_add_weak_pointer(G_OBJECT(page->view), views.back());
        release(page);
        settle(0.3);  // what goes on the next turns goes
        bench::recordCycle(heap);
    }
    bench::printGrowth(heap, kWarmup);
    int alive = 0;
    for (gpointer* v : views) alive += *v != nullptr;
    std::printf("web views let go and not finalized: %d of %zu\n", alive, views.size());
    cairo_surface_destroy(surface);
    return 0;
}

// The page drew something since the flag was last cleared.
bool pageDrew = false;
void onInvalidate(GdkWindow*, cairo_region_t*) { pageDrew = true; }

// The app's warm-up: its page made and loaded, drawn once when the engine
// has drawn it, let go with its web process.
bool warmUp(WebKitWebContext* context, cairo_surface_t* surface) {
    Page* page = newPage(context);
    pageDrew = false;
    gdk_window_set_invalidate_handler(gtk_widget_get_window(page->window), onInvalidate);
    webkit_web_view_load_html(page->view, kit::kWarmingPageHTML, nullptr);
    const auto end = Steady::now() + std::chrono::seconds(60);
    while (!(page->finished && pageDrew)) {
        if (Steady::now() > end) return false;
        g_main_context_iteration(nullptr, TRUE);
    }
    drawFrame(page, surface);
    release(page);
    return true;
}

// The first page and a later one, each from its view's making to its first
// painted content.
int firstPaint(WebKitWebContext* context, const std::string& url, bool warm) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth * kScale, kHeight * kScale);
    if (warm && !warmUp(context, surface)) return 1;
    double figures[2] = {0, 0};
    for (double& figure : figures) {
        settle(1.0);
        const auto tap = Steady::now();
        Page* page = newPage(context);
        pageDrew = false;
        gdk_window_set_invalidate_handler(gtk_widget_get_window(page->window), onInvalidate);
        webkit_web_view_load_uri(page->view, url.c_str());
        const auto end = tap + std::chrono::seconds(60);
        while (!(std::exchange(pageDrew, false) && painted(page, surface))) {
            if (Steady::now() > end) return 1;
            g_main_context_iteration(nullptr, TRUE);
        }
        figure = ms(tap, Steady::now());
        release(page);
    }
    std::printf("{\"first_ms\": %.3f, \"later_ms\": %.3f}\n", figures[0], figures[1]);
    std::fflush(stdout);
    cairo_surface_destroy(surface);
    return 0;
}

int main(int argc, char** argv) {
    const auto start = Steady::now();
    const bool window = argc == 3 && std::string(argv[1]) == "--window";
    const bool firstPainted = (argc == 3 || (argc == 4 && std::string(argv[3]) == "--warm")) &&
                              std::string(argv[1]) == "--first-paint";
    const bool soaking = argc == 4 && std::string(argv[1]) == "--soak";
    if (argc != 2 && !window && !firstPainted && !soaking) {
        std::fprintf(stderr, "usage: bare_web PAGE.html | bare_web --window URL | bare_web --first-paint URL [--warm] | "
                             "bare_web --soak CYCLES URL\n");
        return 2;
    }
    std::string html;
    if (!window && !firstPainted && !soaking) {
        std::ifstream in(argv[1]);
        std::stringstream text;
        text << in.rdbuf();
        html = text.str();
    }

    setenv("GDK_SCALE", "2", 0);
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "bare_web: no display\n");
        return 1;
    }
    if (GtkSettings* settings = gtk_settings_get_default()) {
        gint dpi = 0;
        g_object_get(settings, "gtk-xft-dpi", &dpi, nullptr);
        if (dpi <= 0) g_object_set(settings, "gtk-xft-dpi", 96 * 1024, nullptr);
    }
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);

    if (soaking) return soak(context, std::max(2, std::atoi(argv[2])), argv[3]);
    if (firstPainted) return firstPaint(context, argv[2], argc == 4);
    if (window) {
        Page* shown = newPage(context, false);
        webkit_web_view_load_uri(shown->view, argv[2]);
        g_signal_connect(shown->window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
        g_unix_signal_add(SIGTERM, [](gpointer) -> gboolean {
            gtk_main_quit();
            return G_SOURCE_REMOVE;
        }, nullptr);
        gtk_main();
        return 0;
    }

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth * kScale, kHeight * kScale);
    Page* first = newPage(context);
    webkit_web_view_load_html(first->view, html.c_str(), "http://127.0.0.1/");
    if (!waitDrawn(first, surface)) return 1;
    const auto firstDrawn = Steady::now();
    std::printf("first\n");
    std::fflush(stdout);

    Page* second = newPage(context);
    webkit_web_view_load_html(second->view, html.c_str(), "http://127.0.0.1/");
    if (!waitDrawn(second, surface)) return 1;
    const auto secondDrawn = Steady::now();

    settle(1.0);  // the engine's processes settle before their memory is read
    const double pss = bench::treePssMiB();

    constexpr int kFrames = 60;
    const auto f0 = Steady::now();
    for (int i = 0; i < kFrames; ++i) drawFrame(second, surface);
    const double frame = ms(f0, Steady::now()) / kFrames;

    std::printf("{\"first_ms\": %.3f, \"second_ms\": %.3f, \"pss_mib\": %.3f, \"frame_ms\": %.4f, \"tree_cpu_ms\": %.1f}\n",
                ms(start, firstDrawn), ms(firstDrawn, secondDrawn), pss, frame, bench::treeCpuSeconds() * 1000);
    std::fflush(stdout);
    cairo_surface_destroy(surface);
    return 0;
}
