// Generator of the bundle's artwork (assets/images/*@2x.png).
//
// Every picture is drawn here from plain shapes and text with Cairo + Pango:
// flat colours, line glyphs on a 24-unit grid, captions in WenQuanYi Micro
// Hei. Output is scale 2 (pixel size = 2 x points).
//
// Build and run (not part of the CMake build):
//   g++ -std=c++20 make_art.cpp $(pkg-config --cflags --libs pangocairo) -o /tmp/make_art
//   /tmp/make_art <output folder>          (default: assets/images)

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kScale = 2.0;
constexpr double kPi = M_PI;

// Palette.
constexpr uint32_t kAccent = 0xff5151;
constexpr uint32_t kBlue = 0x77a7ff;
constexpr uint32_t kOrange = 0xffb23c;
constexpr uint32_t kGreen = 0x4cc46a;
constexpr uint32_t kTeal = 0x3ccfb0;
constexpr uint32_t kPurple = 0x721aa6;
constexpr uint32_t kDark = 0x1b1b1b;
constexpr uint32_t kGrey6 = 0x666666;
constexpr uint32_t kGrey9 = 0x999999;
constexpr uint32_t kGreyC = 0xcccccc;
constexpr uint32_t kGreyE8 = 0xe8e8e8;
constexpr uint32_t kGreyEE = 0xeeeeee;
constexpr uint32_t kWhite = 0xffffff;

std::string gOutDir = "assets/images";
int gCount = 0;

struct Made {
    std::string name;
    double w, h;
};
std::vector<Made> gMade;

class Canvas {
public:
    Canvas(double w, double h) : w_(w), h_(h) {
        surf_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::lround(w * kScale)),
                                           int(std::lround(h * kScale)));
        cr_ = cairo_create(surf_);
        cairo_scale(cr_, kScale, kScale);
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    }
    ~Canvas() {
        cairo_destroy(cr_);
        cairo_surface_destroy(surf_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return cr_; }
    double w() const { return w_; }
    double h() const { return h_; }

    void save(const std::string& name) {
        cairo_surface_flush(surf_);
        std::string path = gOutDir + "/" + name + "@2x.png";
        if (cairo_surface_write_to_png(surf_, path.c_str()) != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            std::exit(1);
        }
        gMade.push_back({name, w_, h_});
        ++gCount;
    }

private:
    double w_, h_;
    cairo_surface_t* surf_;
    cairo_t* cr_;
};

// ---------------------------------------------------------------- helpers

void col(cairo_t* cr, uint32_t hex, double a = 1.0) {
    cairo_set_source_rgba(cr, ((hex >> 16) & 0xff) / 255.0, ((hex >> 8) & 0xff) / 255.0,
                          (hex & 0xff) / 255.0, a);
}

void roundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

void circle(cairo_t* cr, double cx, double cy, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    cairo_close_path(cr);
}

void fillRect(cairo_t* cr, double x, double y, double w, double h, uint32_t c, double a = 1) {
    cairo_rectangle(cr, x, y, w, h);
    col(cr, c, a);
    cairo_fill(cr);
}

void fillRound(cairo_t* cr, double x, double y, double w, double h, double r, uint32_t c,
               double a = 1) {
    roundRect(cr, x, y, w, h, r);
    col(cr, c, a);
    cairo_fill(cr);
}

void fillCircle(cairo_t* cr, double cx, double cy, double r, uint32_t c, double a = 1) {
    circle(cr, cx, cy, r);
    col(cr, c, a);
    cairo_fill(cr);
}

void line(cairo_t* cr, double x1, double y1, double x2, double y2) {
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
}

void starPath(cairo_t* cr, double cx, double cy, double R, double r, int n = 5) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < 2 * n; ++i) {
        double a = -kPi / 2 + i * kPi / n;
        double rr = (i % 2 == 0) ? R : r;
        double x = cx + rr * std::cos(a), y = cy + rr * std::sin(a);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

enum class Align { Left, Center, Right };

// Draws text in a box of width w starting at (x, y); returns the height used.
double text(cairo_t* cr, const std::string& s, double x, double y, double w, double size,
            uint32_t c, Align align = Align::Center, bool bold = false, double alpha = 1.0,
            const char* family = "WenQuanYi Micro Hei", double lineSpacing = 0) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), fo);
    pango_layout_context_changed(layout);
    cairo_font_options_destroy(fo);

    PangoFontDescription* fd = pango_font_description_new();
    pango_font_description_set_family(fd, family);
    pango_font_description_set_absolute_size(fd, size * PANGO_SCALE);
    pango_font_description_set_weight(fd, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, fd);
    pango_font_description_free(fd);
    pango_layout_set_width(layout, int(w * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    if (lineSpacing > 0) pango_layout_set_spacing(layout, int(lineSpacing * PANGO_SCALE));
    pango_layout_set_alignment(layout, align == Align::Left     ? PANGO_ALIGN_LEFT
                                       : align == Align::Center ? PANGO_ALIGN_CENTER
                                                                : PANGO_ALIGN_RIGHT);
    pango_layout_set_text(layout, s.c_str(), -1);
    int pw = 0, ph = 0;
    pango_layout_get_pixel_size(layout, &pw, &ph);
    cairo_save(cr);
    col(cr, c, alpha);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
    return ph;
}

// Text vertically centred on cy.
void textMid(cairo_t* cr, const std::string& s, double x, double cy, double w, double size,
             uint32_t c, Align align = Align::Center, bool bold = false, double alpha = 1.0,
             const char* family = "WenQuanYi Micro Hei") {
    // WenQuanYi's line box is about 1.2 x size; centre that box on cy.
    double lh = size * (std::string(family) == "DejaVu Sans" ? 1.17 : 1.2);
    text(cr, s, x, cy - lh / 2, w, size, c, align, bold, alpha, family);
}

// ---------------------------------------------------------------- glyphs
// Every glyph is drawn on a 24 x 24 grid; `glyph` places it in a square box.

enum class G {
    House, Star, StarFill, Bubble, Person, Gamepad, Headset, Gift, Search, Flame, Grid, Dots,
    Check, Cross, ChevronRight, ChevronLeft, ChevronDown, Download, Share, Calendar, Bars,
    Percent, Document, PersonPlus, Shield, Trash, Refresh, Power, Picture, Bell, Group, Link,
    Coin, Wallet, Phone, Question, Exclaim, Plus, Warning, Camera, Sparkle, Rocket, BubbleAsk,
    Crown, Box
};

void strokeIt(cairo_t* cr) { cairo_stroke(cr); }

void drawGlyph(cairo_t* cr, G g) {
    switch (g) {
    case G::House:
        cairo_move_to(cr, 3.5, 11.5);
        cairo_line_to(cr, 12, 4);
        cairo_line_to(cr, 20.5, 11.5);
        cairo_move_to(cr, 6, 9.5);
        cairo_line_to(cr, 6, 20);
        cairo_line_to(cr, 18, 20);
        cairo_line_to(cr, 18, 9.5);
        cairo_move_to(cr, 10, 20);
        cairo_line_to(cr, 10, 15);
        cairo_line_to(cr, 14, 15);
        cairo_line_to(cr, 14, 20);
        strokeIt(cr);
        break;
    case G::Star:
        starPath(cr, 12, 12.8, 9.2, 4.2);
        strokeIt(cr);
        break;
    case G::StarFill:
        starPath(cr, 12, 12.8, 10.5, 4.6);
        cairo_fill(cr);
        break;
    case G::Bubble:
    case G::BubbleAsk: {
        cairo_new_sub_path(cr);
        cairo_arc(cr, 17, 8, 4, -kPi / 2, 0);
        cairo_arc(cr, 17, 13, 4, 0, kPi / 2);
        cairo_line_to(cr, 12.5, 17);
        cairo_line_to(cr, 8, 21);
        cairo_line_to(cr, 8.5, 17);
        cairo_arc(cr, 7, 13, 4, kPi / 2, kPi);
        cairo_arc(cr, 7, 8, 4, kPi, 3 * kPi / 2);
        cairo_close_path(cr);
        strokeIt(cr);
        if (g == G::Bubble) {
            circle(cr, 8, 10.5, 1.15);
            circle(cr, 12, 10.5, 1.15);
            circle(cr, 16, 10.5, 1.15);
            cairo_fill(cr);
        } else {
            cairo_new_sub_path(cr);
            cairo_arc(cr, 12, 8.6, 2.4, kPi, kPi * 2.3);
            cairo_line_to(cr, 12, 12.2);
            strokeIt(cr);
            circle(cr, 12, 14.6, 0.9);
            cairo_fill(cr);
        }
        break;
    }
    case G::Person:
        circle(cr, 12, 8.5, 4);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 12, 21, 7.5, kPi, 2 * kPi);
        strokeIt(cr);
        break;
    case G::Gamepad:
        roundRect(cr, 2.5, 7, 19, 11, 5.5);
        line(cr, 7.5, 10.3, 7.5, 14.7);
        line(cr, 5.3, 12.5, 9.7, 12.5);
        strokeIt(cr);
        circle(cr, 15.5, 11, 1.2);
        circle(cr, 17.8, 13.8, 1.2);
        cairo_fill(cr);
        break;
    case G::Headset:
        cairo_new_sub_path(cr);
        cairo_arc(cr, 12, 13, 8, kPi, 2 * kPi);
        strokeIt(cr);
        roundRect(cr, 3, 12, 4, 7, 1.6);
        roundRect(cr, 17, 12, 4, 7, 1.6);
        strokeIt(cr);
        cairo_move_to(cr, 19, 19);
        cairo_curve_to(cr, 19, 21, 17, 21.5, 14, 21.5);
        strokeIt(cr);
        break;
    case G::Gift:
        cairo_rectangle(cr, 4.5, 11, 15, 9.5);
        cairo_rectangle(cr, 3.5, 7.5, 17, 3.5);
        line(cr, 12, 7.5, 12, 20.5);
        cairo_move_to(cr, 12, 7.5);
        cairo_curve_to(cr, 9.5, 3, 5.5, 4.5, 8, 7.5);
        cairo_move_to(cr, 12, 7.5);
        cairo_curve_to(cr, 14.5, 3, 18.5, 4.5, 16, 7.5);
        strokeIt(cr);
        break;
    case G::Search:
        circle(cr, 10.5, 10.5, 6.5);
        line(cr, 15.3, 15.3, 20.5, 20.5);
        strokeIt(cr);
        break;
    case G::Flame:
        cairo_move_to(cr, 12, 3);
        cairo_curve_to(cr, 13, 8, 19, 10, 18, 15.5);
        cairo_curve_to(cr, 17.5, 19.5, 14.5, 21, 12, 21);
        cairo_curve_to(cr, 9.5, 21, 6.4, 19.5, 6, 15.5);
        cairo_curve_to(cr, 5.7, 12.5, 8, 10.5, 9, 8);
        cairo_curve_to(cr, 9.6, 10, 10.5, 11, 11.6, 11.6);
        cairo_curve_to(cr, 12.6, 9, 12.6, 6, 12, 3);
        cairo_close_path(cr);
        strokeIt(cr);
        break;
    case G::Grid:
        roundRect(cr, 4, 4, 7, 7, 1.6);
        roundRect(cr, 13, 4, 7, 7, 1.6);
        roundRect(cr, 4, 13, 7, 7, 1.6);
        roundRect(cr, 13, 13, 7, 7, 1.6);
        strokeIt(cr);
        break;
    case G::Dots:
        circle(cr, 12, 12, 9);
        strokeIt(cr);
        circle(cr, 8, 12, 1.3);
        circle(cr, 12, 12, 1.3);
        circle(cr, 16, 12, 1.3);
        cairo_fill(cr);
        break;
    case G::Check:
        cairo_move_to(cr, 5.5, 12.5);
        cairo_line_to(cr, 10, 17);
        cairo_line_to(cr, 18.5, 7.5);
        strokeIt(cr);
        break;
    case G::Cross:
        line(cr, 7, 7, 17, 17);
        line(cr, 17, 7, 7, 17);
        strokeIt(cr);
        break;
    case G::ChevronRight:
        cairo_move_to(cr, 8.5, 4.5);
        cairo_line_to(cr, 16, 12);
        cairo_line_to(cr, 8.5, 19.5);
        strokeIt(cr);
        break;
    case G::ChevronLeft:
        cairo_move_to(cr, 15.5, 4.5);
        cairo_line_to(cr, 8, 12);
        cairo_line_to(cr, 15.5, 19.5);
        strokeIt(cr);
        break;
    case G::ChevronDown:
        cairo_move_to(cr, 4.5, 8.5);
        cairo_line_to(cr, 12, 16);
        cairo_line_to(cr, 19.5, 8.5);
        strokeIt(cr);
        break;
    case G::Download:
        line(cr, 12, 3.5, 12, 15);
        cairo_move_to(cr, 7, 10.5);
        cairo_line_to(cr, 12, 15.5);
        cairo_line_to(cr, 17, 10.5);
        cairo_move_to(cr, 4, 15.5);
        cairo_line_to(cr, 4, 20.5);
        cairo_line_to(cr, 20, 20.5);
        cairo_line_to(cr, 20, 15.5);
        strokeIt(cr);
        break;
    case G::Share:
        circle(cr, 17, 5.5, 2.6);
        circle(cr, 6.5, 12, 2.6);
        circle(cr, 17, 18.5, 2.6);
        line(cr, 8.8, 10.6, 14.7, 6.9);
        line(cr, 8.8, 13.4, 14.7, 17.1);
        strokeIt(cr);
        break;
    case G::Calendar:
        roundRect(cr, 3.5, 5.5, 17, 15, 2.2);
        line(cr, 3.5, 10, 20.5, 10);
        line(cr, 8, 3.5, 8, 7.5);
        line(cr, 16, 3.5, 16, 7.5);
        strokeIt(cr);
        circle(cr, 8, 14, 1.1);
        circle(cr, 12, 14, 1.1);
        circle(cr, 16, 14, 1.1);
        circle(cr, 8, 17.3, 1.1);
        circle(cr, 12, 17.3, 1.1);
        cairo_fill(cr);
        break;
    case G::Bars:
        cairo_move_to(cr, 3.5, 20);
        cairo_line_to(cr, 20.5, 20);
        cairo_rectangle(cr, 5, 12, 4, 8);
        cairo_rectangle(cr, 10, 5, 4, 15);
        cairo_rectangle(cr, 15, 9, 4, 11);
        strokeIt(cr);
        break;
    case G::Percent:
        circle(cr, 7.5, 7.5, 2.6);
        circle(cr, 16.5, 16.5, 2.6);
        line(cr, 18, 5.5, 6, 18.5);
        strokeIt(cr);
        break;
    case G::Document:
        roundRect(cr, 5, 3, 14, 18, 2);
        line(cr, 8.5, 8, 15.5, 8);
        line(cr, 8.5, 12, 15.5, 12);
        line(cr, 8.5, 16, 12.5, 16);
        strokeIt(cr);
        break;
    case G::PersonPlus:
        circle(cr, 10, 8.5, 3.6);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 10, 20.5, 6.8, kPi, 2 * kPi);
        line(cr, 19, 6.5, 19, 12.5);
        line(cr, 16, 9.5, 22, 9.5);
        strokeIt(cr);
        break;
    case G::Shield:
        cairo_move_to(cr, 12, 3);
        cairo_line_to(cr, 19.5, 6);
        cairo_line_to(cr, 19.5, 11.5);
        cairo_curve_to(cr, 19.5, 16, 16, 19.5, 12, 21);
        cairo_curve_to(cr, 8, 19.5, 4.5, 16, 4.5, 11.5);
        cairo_line_to(cr, 4.5, 6);
        cairo_close_path(cr);
        cairo_move_to(cr, 8.5, 12);
        cairo_line_to(cr, 11, 14.5);
        cairo_line_to(cr, 15.5, 9.5);
        strokeIt(cr);
        break;
    case G::Trash:
        line(cr, 4, 6.5, 20, 6.5);
        cairo_move_to(cr, 9.5, 6.5);
        cairo_line_to(cr, 9.5, 4);
        cairo_line_to(cr, 14.5, 4);
        cairo_line_to(cr, 14.5, 6.5);
        cairo_move_to(cr, 6, 6.5);
        cairo_line_to(cr, 7, 20.5);
        cairo_line_to(cr, 17, 20.5);
        cairo_line_to(cr, 18, 6.5);
        line(cr, 10, 10, 10, 17);
        line(cr, 14, 10, 14, 17);
        strokeIt(cr);
        break;
    case G::Refresh: {
        // Clockwise arc open at the top, the arrow head at its end.
        double a0 = -kPi / 2 + 0.55, a1 = 3 * kPi / 2 - 0.2;
        cairo_new_sub_path(cr);
        cairo_arc(cr, 12, 12.5, 7.5, a0, a1);
        strokeIt(cr);
        double ex = 12 + 7.5 * std::cos(a1), ey = 12.5 + 7.5 * std::sin(a1);
        double tx = -std::sin(a1), ty = std::cos(a1);  // direction of travel
        for (double s : {0.7, -0.7}) {
            double rx = -(tx * std::cos(s) - ty * std::sin(s));
            double ry = -(tx * std::sin(s) + ty * std::cos(s));
            cairo_move_to(cr, ex, ey);
            cairo_line_to(cr, ex + 4.5 * rx, ey + 4.5 * ry);
        }
        strokeIt(cr);
        break;
    }
    case G::Power:
        cairo_new_sub_path(cr);
        cairo_arc(cr, 12, 13, 7.5, -kPi / 2 + 0.65, 3 * kPi / 2 - 0.65);
        line(cr, 12, 3.5, 12, 11.5);
        strokeIt(cr);
        break;
    case G::Picture:
        roundRect(cr, 3, 5, 18, 14, 2);
        cairo_move_to(cr, 3.5, 17);
        cairo_line_to(cr, 9, 11.5);
        cairo_line_to(cr, 13, 15.5);
        cairo_line_to(cr, 16, 12.5);
        cairo_line_to(cr, 20.5, 17);
        strokeIt(cr);
        circle(cr, 16.3, 8.8, 1.7);
        cairo_fill(cr);
        break;
    case G::Bell:
        cairo_move_to(cr, 12, 4);
        cairo_curve_to(cr, 7.5, 4, 6.5, 8, 6.5, 11);
        cairo_line_to(cr, 6.5, 15);
        cairo_line_to(cr, 4.5, 17.5);
        cairo_line_to(cr, 19.5, 17.5);
        cairo_line_to(cr, 17.5, 15);
        cairo_line_to(cr, 17.5, 11);
        cairo_curve_to(cr, 17.5, 8, 16.5, 4, 12, 4);
        cairo_close_path(cr);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 12, 19, 2, 0, kPi);
        strokeIt(cr);
        break;
    case G::Group:
        circle(cr, 9, 8, 3.3);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 9, 19.5, 6.2, kPi, 2 * kPi);
        strokeIt(cr);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 16.5, 9, 2.7, -kPi * 0.85, kPi * 0.75);
        strokeIt(cr);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 16.5, 19.5, 5.2, -kPi * 0.62, 0);
        strokeIt(cr);
        break;
    case G::Link:
        cairo_save(cr);
        cairo_translate(cr, 12, 12);
        cairo_rotate(cr, -kPi / 4);
        roundRect(cr, -10, -3.4, 11.5, 6.8, 3.4);
        roundRect(cr, -1.5, -3.4, 11.5, 6.8, 3.4);
        cairo_restore(cr);
        strokeIt(cr);
        break;
    case G::Coin:
        circle(cr, 12, 12, 9);
        cairo_move_to(cr, 8.8, 7.5);
        cairo_line_to(cr, 12, 11.5);
        cairo_line_to(cr, 15.2, 7.5);
        line(cr, 12, 11.5, 12, 17);
        line(cr, 9, 12.5, 15, 12.5);
        line(cr, 9, 15, 15, 15);
        strokeIt(cr);
        break;
    case G::Wallet:
        roundRect(cr, 3, 6, 18, 14, 2.5);
        roundRect(cr, 13.5, 10.5, 7.5, 5, 1.5);
        strokeIt(cr);
        circle(cr, 16.3, 13, 1);
        cairo_fill(cr);
        break;
    case G::Phone:
        roundRect(cr, 6.5, 2.5, 11, 19, 2.2);
        line(cr, 10.5, 18.5, 13.5, 18.5);
        strokeIt(cr);
        break;
    case G::Question:
        circle(cr, 12, 12, 9);
        strokeIt(cr);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 12, 9.6, 2.9, kPi, kPi * 2.3);
        cairo_line_to(cr, 12, 13.8);
        strokeIt(cr);
        circle(cr, 12, 17, 1.1);
        cairo_fill(cr);
        break;
    case G::Exclaim:
        circle(cr, 12, 12, 9);
        line(cr, 12, 7, 12, 13.5);
        strokeIt(cr);
        circle(cr, 12, 16.8, 1.15);
        cairo_fill(cr);
        break;
    case G::Plus:
        line(cr, 12, 5.5, 12, 18.5);
        line(cr, 5.5, 12, 18.5, 12);
        strokeIt(cr);
        break;
    case G::Warning:
        cairo_move_to(cr, 12, 3.5);
        cairo_line_to(cr, 21.5, 20);
        cairo_line_to(cr, 2.5, 20);
        cairo_close_path(cr);
        line(cr, 12, 9.5, 12, 14);
        strokeIt(cr);
        circle(cr, 12, 16.9, 1.1);
        cairo_fill(cr);
        break;
    case G::Camera:
        roundRect(cr, 3, 7, 18, 13, 3);
        circle(cr, 12, 13.5, 3.6);
        cairo_move_to(cr, 8.5, 7);
        cairo_line_to(cr, 10, 4.5);
        cairo_line_to(cr, 14, 4.5);
        cairo_line_to(cr, 15.5, 7);
        strokeIt(cr);
        break;
    case G::Sparkle:
        cairo_move_to(cr, 12, 2.5);
        cairo_curve_to(cr, 12.8, 9, 15, 11.2, 21.5, 12);
        cairo_curve_to(cr, 15, 12.8, 12.8, 15, 12, 21.5);
        cairo_curve_to(cr, 11.2, 15, 9, 12.8, 2.5, 12);
        cairo_curve_to(cr, 9, 11.2, 11.2, 9, 12, 2.5);
        cairo_close_path(cr);
        cairo_fill(cr);
        break;
    case G::Rocket:
        cairo_move_to(cr, 12, 2.5);
        cairo_curve_to(cr, 16, 5.5, 16.5, 10, 15.5, 15.5);
        cairo_line_to(cr, 8.5, 15.5);
        cairo_curve_to(cr, 7.5, 10, 8, 5.5, 12, 2.5);
        cairo_close_path(cr);
        cairo_move_to(cr, 8.5, 11.5);
        cairo_line_to(cr, 5.5, 15);
        cairo_line_to(cr, 5.5, 18);
        cairo_line_to(cr, 8.5, 15.5);
        cairo_move_to(cr, 15.5, 11.5);
        cairo_line_to(cr, 18.5, 15);
        cairo_line_to(cr, 18.5, 18);
        cairo_line_to(cr, 15.5, 15.5);
        line(cr, 10.5, 18.5, 10.5, 21);
        line(cr, 13.5, 18.5, 13.5, 21);
        strokeIt(cr);
        circle(cr, 12, 9, 1.6);
        strokeIt(cr);
        break;
    case G::Crown:
        cairo_move_to(cr, 4, 18);
        cairo_line_to(cr, 3, 8);
        cairo_line_to(cr, 8.5, 12);
        cairo_line_to(cr, 12, 5);
        cairo_line_to(cr, 15.5, 12);
        cairo_line_to(cr, 21, 8);
        cairo_line_to(cr, 20, 18);
        cairo_close_path(cr);
        strokeIt(cr);
        break;
    case G::Box:
        cairo_move_to(cr, 3.5, 9);
        cairo_line_to(cr, 12, 5);
        cairo_line_to(cr, 20.5, 9);
        cairo_line_to(cr, 20.5, 17);
        cairo_line_to(cr, 12, 21);
        cairo_line_to(cr, 3.5, 17);
        cairo_close_path(cr);
        cairo_move_to(cr, 3.5, 9);
        cairo_line_to(cr, 12, 13);
        cairo_line_to(cr, 20.5, 9);
        line(cr, 12, 13, 12, 21);
        strokeIt(cr);
        break;
    }
}

void glyph(cairo_t* cr, G g, double x, double y, double size, uint32_t c, double lw = 1.8,
           double alpha = 1.0) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, size / 24.0, size / 24.0);
    cairo_set_line_width(cr, lw);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    col(cr, c, alpha);
    cairo_new_path(cr);
    drawGlyph(cr, g);
    cairo_restore(cr);
}

// ---------------------------------------------------------------- kinds of pictures

// A bare line glyph filling the image.
void lineIcon(const std::string& name, double size, G g, uint32_t c, double lw = 1.8,
              double inset = 0) {
    Canvas cv(size, size);
    glyph(cv.cr(), g, inset, inset, size - 2 * inset, c, lw);
    cv.save(name);
}

// A coloured disc (or rounded square) with a white glyph.
void discIcon(const std::string& name, double size, uint32_t bg, G g, double glyphScale = 0.56,
              double lw = 2.0, double corner = -1) {
    Canvas cv(size, size);
    cairo_t* cr = cv.cr();
    if (corner < 0)
        fillCircle(cr, size / 2, size / 2, size / 2, bg);
    else
        fillRound(cr, 0, 0, size, size, corner, bg);
    double gs = size * glyphScale;
    glyph(cr, g, (size - gs) / 2, (size - gs) / 2, gs, kWhite, lw);
    cv.save(name);
}

// Small solid triangle pointing down, filling the box.
void downTriangle(const std::string& name, double w, double h, uint32_t c) {
    Canvas cv(w, h);
    cairo_t* cr = cv.cr();
    cairo_move_to(cr, w * 0.05, h * 0.05);
    cairo_line_to(cr, w * 0.95, h * 0.05);
    cairo_line_to(cr, w / 2, h * 0.95);
    cairo_close_path(cr);
    col(cr, c);
    cairo_fill(cr);
    cv.save(name);
}

// Chevron filling a narrow box (width : height = 1 : 2 or so).
void chevron(const std::string& name, double w, double h, uint32_t c, double lw, bool left) {
    Canvas cv(w, h);
    cairo_t* cr = cv.cr();
    double m = lw / 2 + 0.3;
    cairo_set_line_width(cr, lw);
    col(cr, c);
    if (left) {
        cairo_move_to(cr, w - m, m + h * 0.08);
        cairo_line_to(cr, m + w * 0.08, h / 2);
        cairo_line_to(cr, w - m, h - m - h * 0.08);
    } else {
        cairo_move_to(cr, m, m + h * 0.08);
        cairo_line_to(cr, w - m - w * 0.08, h / 2);
        cairo_line_to(cr, m, h - m - h * 0.08);
    }
    cairo_stroke(cr);
    cv.save(name);
}

// Light grey placeholder with a soft glyph in the middle.
void placeholder(const std::string& name, double w, double h, G g, double glyphSize) {
    Canvas cv(w, h);
    cairo_t* cr = cv.cr();
    fillRect(cr, 0, 0, w, h, 0xf0f0f0);
    glyph(cr, g, (w - glyphSize) / 2, (h - glyphSize) / 2, glyphSize, 0xd2d2d2, 1.5);
    cv.save(name);
}

// Empty state: soft illustration and a caption on a transparent ground.
void emptyState(const std::string& name, double w, double h, G g, const std::string& caption,
                const std::string& sub) {
    Canvas cv(w, h);
    cairo_t* cr = cv.cr();
    double d = std::min(w, h) * 0.42;
    double cx = w / 2, cy = h * 0.40;
    fillCircle(cr, cx, cy, d / 2, 0xf2f2f2);
    fillCircle(cr, cx + d * 0.42, cy - d * 0.36, d * 0.06, 0xffd9d9);
    fillCircle(cr, cx - d * 0.48, cy + d * 0.22, d * 0.045, 0xd6e4ff);
    fillCircle(cr, cx - d * 0.36, cy - d * 0.42, d * 0.03, 0xffe3b5);
    double gs = d * 0.56;
    glyph(cr, g, cx - gs / 2, cy - gs / 2, gs, 0xc4c4c4, 1.6);
    double fs = std::max(11.0, std::min(15.0, w / 25));
    double ty = cy + d / 2 + h * 0.06;
    text(cr, caption, 0, ty, w, fs, kGrey9);
    if (!sub.empty()) text(cr, sub, 0, ty + fs * 1.6, w, fs * 0.8, 0xbbbbbb);
    cv.save(name);
}

// Tab item icons: line glyph, grey normal and accent selected.
void tabIcon(const std::string& base, G g) {
    lineIcon(base, 25, g, kGrey9, 1.7, 1);
    lineIcon(base + "_color", 25, g, kAccent, 1.7, 1);
}

// ---------------------------------------------------------------- shell

void shellArt() {
    tabIcon("qv_home", G::House);
    tabIcon("qv_new", G::Star);
    tabIcon("qv_msg", G::Bubble);
    tabIcon("qv_mine", G::Person);

    {  // raised centre button
        Canvas cv(40, 40);
        cairo_t* cr = cv.cr();
        fillCircle(cr, 20, 20, 19.5, kAccent);
        fillCircle(cr, 20, 20, 16.5, 0xff6b6b);
        glyph(cr, G::Gamepad, 8, 8, 24, kWhite, 2.0);
        cv.save("qv_tab_myGame");
    }

    chevron("qv_back", 10, 20, kGrey6, 2.0, true);
    chevron("qv_back_white", 10, 20, kWhite, 2.0, true);
}

// Guide page: full-screen illustration with caption and page dots.
void guidePage(int i) {
    const double W = 375, H = 667;
    Canvas cv(W, H);
    cairo_t* cr = cv.cr();
    const uint32_t bgs[4] = {kAccent, kBlue, kOrange, kAccent};
    const uint32_t bg = bgs[i - 1];
    fillRect(cr, 0, 0, W, H, bg);
    fillCircle(cr, W + 20, 90, 150, kWhite, 0.10);
    fillCircle(cr, -40, H - 130, 170, kWhite, 0.08);
    fillCircle(cr, 60, 120, 18, kWhite, 0.18);
    fillCircle(cr, W - 50, H - 250, 10, kWhite, 0.25);

    const double cx = W / 2, cy = 270;
    fillCircle(cr, cx, cy, 125, kWhite, 0.16);
    switch (i) {
    case 1: {  // a phone with a discount tag
        fillRound(cr, cx - 70, cy - 120, 140, 240, 20, kWhite);
        fillRound(cr, cx - 60, cy - 100, 120, 190, 6, 0xfff0f0);
        fillRound(cr, cx - 15, cy + 98, 30, 6, 3, 0xffd0d0);
        fillCircle(cr, cx, cy - 25, 42, bg);
        text(cr, "8折", cx - 42, cy - 47, 84, 30, kWhite, Align::Center, true);
        fillRound(cr, cx - 45, cy + 35, 90, 12, 6, 0xffd0d0);
        fillRound(cr, cx - 32, cy + 57, 64, 12, 6, 0xffe2e2);
        glyph(cr, G::Sparkle, cx + 62, cy - 118, 34, kWhite);
        glyph(cr, G::Sparkle, cx - 100, cy + 30, 22, kWhite, 1.8, 0.8);
        break;
    }
    case 2: {  // a grid of game tiles
        const G gs[9] = {G::Gamepad, G::Star,  G::Rocket, G::Crown, G::Gamepad,
                         G::Flame,   G::Gift,  G::Sparkle, G::Gamepad};
        const uint32_t tint[3] = {kAccent, kBlue, kOrange};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                double x = cx - 105 + c * 75, y = cy - 105 + r * 75;
                fillRound(cr, x, y, 60, 60, 14, kWhite);
                glyph(cr, gs[r * 3 + c], x + 14, y + 14, 32, tint[(r + c) % 3], 2.2);
            }
        break;
    }
    case 3: {  // a gift with coins
        fillRound(cr, cx - 80, cy - 30, 160, 110, 10, kWhite);
        fillRound(cr, cx - 92, cy - 62, 184, 40, 8, kWhite);
        fillRect(cr, cx - 14, cy - 62, 28, 142, 0xffe2b0);
        cairo_set_line_width(cr, 10);
        col(cr, kWhite);
        cairo_move_to(cr, cx, cy - 64);
        cairo_curve_to(cr, cx - 20, cy - 120, cx - 70, cy - 100, cx - 35, cy - 66);
        cairo_move_to(cr, cx, cy - 64);
        cairo_curve_to(cr, cx + 20, cy - 120, cx + 70, cy - 100, cx + 35, cy - 66);
        cairo_stroke(cr);
        for (int k = 0; k < 3; ++k) {
            double x = cx + 112 + (k == 1 ? -16 : 0), y = cy + 70 - k * 26;
            fillCircle(cr, x, y, 20, 0xffe08a);
            fillCircle(cr, x, y, 15, 0xffc94a);
            glyph(cr, G::Coin, x - 11, y - 11, 22, kWhite, 2.2);
        }
        glyph(cr, G::Sparkle, cx - 120, cy - 90, 30, kWhite);
        break;
    }
    case 4: {  // the app's mark
        fillCircle(cr, cx, cy, 78, kWhite);
        cairo_set_line_width(cr, 16);
        col(cr, bg);
        cairo_move_to(cr, cx - 32, cy - 30);
        cairo_line_to(cr, cx, cy + 32);
        cairo_line_to(cr, cx + 32, cy - 30);
        cairo_stroke(cr);
        glyph(cr, G::Sparkle, cx + 70, cy - 105, 36, kWhite);
        glyph(cr, G::Sparkle, cx - 115, cy + 60, 24, kWhite, 1.8, 0.8);
        break;
    }
    }

    const char* titles[4] = {"手游充值 自动打折", "海量手游 任你挑选", "专属礼包 天天领取",
                             "折扣充值 省心省钱"};
    const char* subs[4] = {"每一笔充值，都有折扣", "5000余款热门手游，一站齐全",
                           "积分兑换游戏礼包，福利不停", "现在就开始吧"};
    text(cr, titles[i - 1], 0, 438, W, 30, kWhite, Align::Center, true);
    text(cr, subs[i - 1], 0, 486, W, 16, kWhite, Align::Center, false, 0.88);

    if (i < 4) {
        double dy = H / 14 * 13 + 10;
        for (int k = 0; k < 4; ++k) {
            double x = cx - 33 + k * 22;
            if (k == i - 1)
                fillRound(cr, x - 7, dy - 3.5, 14 + 10, 7, 3.5, kWhite);
            else
                fillCircle(cr, x + (k > i - 1 ? 10 : 0), dy, 3.5, kWhite, 0.45);
        }
    } else {  // the lower half is the start button
        fillRound(cr, cx - 90, 560, 180, 48, 24, kWhite);
        textMid(cr, "立即体验", cx - 90, 584, 180, 18, bg, Align::Center, true);
    }
    cv.save("qv_yd_" + std::to_string(i));
}

// ---------------------------------------------------------------- sign-in

void signInArt() {
    {  // header of the sign-in screen: W x W * 504 / 750
        const double W = 375, H = 252;
        Canvas cv(W, H);
        cairo_t* cr = cv.cr();
        fillRect(cr, 0, 0, W, H, 0xfff3f3);
        fillCircle(cr, W - 30, 40, 90, 0xffe4e4);
        fillCircle(cr, 20, H - 10, 70, 0xffe9e9);
        fillCircle(cr, 70, 70, 8, 0xffd0d0);
        fillCircle(cr, W - 80, H - 50, 5, 0xd6e4ff);
        fillCircle(cr, 110, H - 70, 4, 0xffe1b0);
        const double cx = W / 2, cy = 112;
        fillCircle(cr, cx, cy, 40, kAccent);
        cairo_set_line_width(cr, 8);
        col(cr, kWhite);
        cairo_move_to(cr, cx - 16, cy - 14);
        cairo_line_to(cr, cx, cy + 16);
        cairo_line_to(cr, cx + 16, cy - 14);
        cairo_stroke(cr);
        text(cr, "Vexo手游", 0, 162, W, 20, kAccent, Align::Center, true);
        text(cr, "手机号快捷登录", 0, 192, W, 13, kGrey9);
        cv.save("qv_home_login_bg");
    }
    {  // picture of the "no code received" popup: 280 x 175
        const double W = 280, H = 175;
        Canvas cv(W, H);
        cairo_t* cr = cv.cr();
        fillRound(cr, 0, 0, W, H, 8, 0xf7f7f7);
        // phone
        fillRound(cr, 28, 22, 74, 132, 12, kWhite);
        roundRect(cr, 28, 22, 74, 132, 12);
        cairo_set_line_width(cr, 2);
        col(cr, 0xd8d8d8);
        cairo_stroke(cr);
        fillRound(cr, 55, 142, 20, 4, 2, 0xd8d8d8);
        fillRound(cr, 38, 40, 54, 30, 8, kOrange);
        text(cr, "? ? ?", 38, 45, 54, 15, kWhite, Align::Center, true, 1.0, "DejaVu Sans");
        fillRound(cr, 38, 80, 40, 7, 3.5, 0xeeeeee);
        fillRound(cr, 38, 94, 48, 7, 3.5, 0xeeeeee);
        fillRound(cr, 38, 108, 30, 7, 3.5, 0xeeeeee);
        // tips
        const char* tips[3] = {"检查手机信号", "确认号码无误", "加群联系客服"};
        for (int k = 0; k < 3; ++k) {
            double y = 40 + k * 36;
            fillCircle(cr, 130, y + 9, 9, k == 2 ? kAccent : kBlue);
            text(cr, std::to_string(k + 1), 121, y + 1.5, 18, 12, kWhite, Align::Center, true,
                 1.0, "DejaVu Sans");
            text(cr, tips[k], 146, y + 1, 130, 13, kGrey6, Align::Left);
        }
        cv.save("qv_mine_code");
    }
    {  // light strip above the popups' card: 200 x 20
        Canvas cv(200, 20);
        cairo_t* cr = cv.cr();
        for (int k = 1; k <= 5; ++k) {
            double a = 0.9 - k * 0.15;
            fillCircle(cr, 100 - k * 16, 12, 2.2 - k * 0.25, 0xffe08a, a);
            fillCircle(cr, 100 + k * 16, 12, 2.2 - k * 0.25, 0xffe08a, a);
        }
        glyph(cr, G::Sparkle, 88, 0, 24, 0xffd25e);
        glyph(cr, G::Sparkle, 66, 4, 12, kWhite, 1.8, 0.9);
        glyph(cr, G::Sparkle, 122, 4, 12, kWhite, 1.8, 0.9);
        cv.save("qv_light");
    }
    {  // close icon above the popups' card: 20 x 20, on the dark mask
        Canvas cv(20, 20);
        cairo_t* cr = cv.cr();
        circle(cr, 10, 10, 9);
        cairo_set_line_width(cr, 1.4);
        col(cr, kWhite);
        cairo_stroke(cr);
        glyph(cr, G::Cross, 3.5, 3.5, 13, kWhite, 2.2);
        cv.save("qv_close");
    }
}

// ---------------------------------------------------------------- game detail

void gameDetailArt() {
    {  // title bar: W x 70
        const double W = 375, H = 70;
        Canvas cv(W, H);
        cairo_t* cr = cv.cr();
        fillRect(cr, 0, 0, W, H, kAccent);
        fillCircle(cr, W - 40, -10, 60, kWhite, 0.07);
        fillCircle(cr, 70, 85, 45, kWhite, 0.06);
        fillCircle(cr, W - 120, 62, 14, kWhite, 0.06);
        cv.save("qv_game_nav");
    }
    {  // round back and share buttons on the title bar and on header pictures
        Canvas cv(30, 30);
        fillCircle(cv.cr(), 15, 15, 15, 0x000000, 0.18);
        glyph(cv.cr(), G::ChevronLeft, 5, 5, 20, kWhite, 2.4);
        cv.save("qv_game_back");
    }
    {
        Canvas cv(30, 30);
        fillCircle(cv.cr(), 15, 15, 15, 0x000000, 0.18);
        glyph(cv.cr(), G::Share, 6.5, 6.5, 17, kWhite, 2.0);
        cv.save("qv_game_share");
    }
    placeholder("qv_place_head", 60, 60, G::Gamepad, 30);
    lineIcon("qv_game_down_game", 15, G::Download, kWhite, 2.6);
    {  // discount strip: (W - 20) x (W - 20) * 130 / 710
        const double W = 355, H = 65;
        Canvas cv(W, H);
        cairo_t* cr = cv.cr();
        fillRound(cr, 0, 0, W, H, 6, 0xfff7ea);
        roundRect(cr, 0.5, 0.5, W - 1, H - 1, 6);
        cairo_set_line_width(cr, 1);
        col(cr, 0xffd9a0);
        cairo_stroke(cr);
        double sx = W * 3 / 5;
        cairo_set_line_width(cr, 1);
        double dash[2] = {3, 2};
        cairo_set_dash(cr, dash, 2, 0);
        line(cr, sx, 10, sx, H - 10);
        col(cr, 0xffc878);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        double zx = sx, zw = W - sx;
        glyph(cr, G::Question, zx + 14, H / 2 - 9, 18, kAccent, 2.0);
        text(cr, "折扣说明", zx + 36, H / 2 - 17, zw - 40, 13, kAccent, Align::Left, true);
        text(cr, "点击查看", zx + 36, H / 2 + 1, zw - 40, 11, kGrey9, Align::Left);
        cv.save("qv_game_desbg");
    }
    chevron("qv_game_right", 5, 9, kAccent, 1.4, false);
    {  // divider: 4 x 50
        Canvas cv(4, 50);
        cairo_t* cr = cv.cr();
        fillRound(cr, 1.5, 0, 1, 50, 0.5, kGreyE8);
        cv.save("qv_game_line");
    }
    lineIcon("qv_game_link", 20, G::Headset, kGrey6, 1.7);
    lineIcon("qv_game_msg", 20, G::Bubble, kGrey6, 1.7);
}

// ---------------------------------------------------------------- recharge form and popups

void rechargeArt() {
    downTriangle("qv_game_down", 10, 5, kGrey9);
    downTriangle("qv_game_down_blue", 10, 5, kBlue);
    lineIcon("qv_game_help", 16, G::Question, kBlue, 1.9);
    {  // account row icon: 20 x 20
        Canvas cv(20, 20);
        fillCircle(cv.cr(), 10, 10, 10, 0xe8f0ff);
        glyph(cv.cr(), G::Person, 3.5, 3, 13, kBlue, 2.2);
        cv.save("qv_game_sb");
    }
    {  // pick mark at the end of an account row: 20 x 20
        Canvas cv(20, 20);
        cairo_t* cr = cv.cr();
        circle(cr, 10, 10, 8.5);
        cairo_set_line_width(cr, 1.2);
        col(cr, kGreyC);
        cairo_stroke(cr);
        glyph(cr, G::Check, 4.5, 4.5, 11, kBlue, 2.6);
        cv.save("qv_check");
    }
    {  // payment result icons: 30 x 30
        Canvas cv(30, 30);
        fillCircle(cv.cr(), 15, 15, 15, kOrange);
        glyph(cv.cr(), G::Check, 6, 6, 18, kWhite, 2.8);
        cv.save("qv_home_pay_succ");
    }
    {
        Canvas cv(30, 30);
        fillCircle(cv.cr(), 15, 15, 15, 0xbbbbbb);
        glyph(cv.cr(), G::Cross, 7, 7, 16, kWhite, 2.8);
        cv.save("qv_home_pay_fail");
    }
    {  // gift list
        Canvas cv(20, 20);
        glyph(cv.cr(), G::Gift, 0.5, 0, 19, kAccent, 1.8);
        cv.save("qv_game_gift");
    }
    emptyState("qv_none_gift2", 375, 225, G::Gift, "暂无礼包", "礼包上线后会第一时间放在这里");
    emptyState("qv_none_gift3", 375, 225, G::Box, "该平台暂无礼包", "去看看其他平台的游戏吧");
    {  // claimed: 30 x 30
        Canvas cv(30, 30);
        fillCircle(cv.cr(), 15, 15, 15, kOrange);
        glyph(cv.cr(), G::Gift, 6.5, 6, 17, kWhite, 2.0);
        cv.save("qv_success");
    }
    placeholder("qv_place_vertical", 112, 200, G::Picture, 40);
    {  // questions panel header: 355 x 40
        const double W = 355, H = 40;
        Canvas cv(W, H);
        cairo_t* cr = cv.cr();
        fillRect(cr, 0, 0, W, H, 0xf4f8ff);
        fillRect(cr, 0, H - 0.5, W, 0.5, kGreyE8);
        fillCircle(cr, W - 30, 12, 16, 0xe6efff);
        fillCircle(cr, W - 62, 30, 7, 0xe6efff);
        glyph(cr, G::BubbleAsk, W - 42, 1, 24, kBlue, 1.6, 0.55);
        cv.save("qv_game_czxz_bg");
    }
    {
        Canvas cv(20, 20);
        fillCircle(cv.cr(), 10, 10, 10, kBlue);
        cairo_t* cr = cv.cr();
        cairo_set_line_width(cr, 2.4);
        col(cr, kWhite);
        line(cr, 10, 4.8, 10, 11.6);
        cairo_stroke(cr);
        fillCircle(cr, 10, 15, 1.4, kWhite);
        cv.save("qv_game_gth");
    }
    chevron("qv_right", 8, 16, 0xbbbbbb, 1.6, false);
    {  // discount popup header: 250 x 34
        const double W = 250, H = 34;
        Canvas cv(W, H);
        cairo_t* cr = cv.cr();
        text(cr, "充值自动打折", 0, 5, W, 19, kAccent, Align::Center, true);
        for (int s = -1; s <= 1; s += 2) {
            double x0 = W / 2 + s * 68, x1 = W / 2 + s * 112;
            fillRect(cr, std::min(x0, x1), 16.5, std::fabs(x1 - x0), 1, 0xffb0b0);
            cairo_save(cr);
            cairo_translate(cr, x0 + s * 2, 17);
            cairo_rotate(cr, kPi / 4);
            fillRect(cr, -3, -3, 6, 6, kAccent);
            cairo_restore(cr);
        }
        cv.save("qv_discount");
    }
    {  // payment channels
        Canvas cv(60, 20);
        cairo_t* cr = cv.cr();
        fillCircle(cr, 9, 10, 9, 0x3d8bff);
        glyph(cr, G::Wallet, 3, 4, 12, kWhite, 2.2);
        textMid(cr, "支付宝", 20, 10, 40, 12.5, kDark, Align::Left, true);
        cv.save("qv_pay_zfb");
    }
    {
        Canvas cv(60, 20);
        cairo_t* cr = cv.cr();
        fillCircle(cr, 9, 10, 9, kGreen);
        glyph(cr, G::Coin, 2.8, 3.8, 12.4, kWhite, 2.2);
        textMid(cr, "微信支付", 20, 10, 40, 10, kDark, Align::Left, true);
        cv.save("qv_pay_wx");
    }
    {
        Canvas cv(70, 12);
        cairo_t* cr = cv.cr();
        fillCircle(cr, 13, 6, 5.5, kOrange);
        fillCircle(cr, 13, 6, 3.2, 0xffd37a);
        textMid(cr, "金币支付", 21, 6, 49, 9.5, kDark, Align::Left, true);
        cv.save("qv_pay_ye");
    }
    {
        Canvas cv(20, 20);
        glyph(cv.cr(), G::Warning, 0, 0, 20, kAccent, 2.0);
        cv.save("qv_game_tip1");
    }
}

// The long explanation page: 375 x 1118 (720 : 2147).
void guideLongPage() {
    const double W = 375, H = 1118;
    Canvas cv(W, H);
    cairo_t* cr = cv.cr();
    const uint32_t lilac = 0xf4ecfa;
    fillRect(cr, 0, 0, W, H, lilac);
    // header
    fillRect(cr, 0, 0, W, 250, kPurple);
    fillCircle(cr, W - 10, 30, 110, kWhite, 0.07);
    fillCircle(cr, 30, 230, 70, kWhite, 0.06);
    glyph(cr, G::Sparkle, 40, 40, 26, kWhite, 1.8, 0.7);
    glyph(cr, G::Sparkle, W - 70, 170, 20, kWhite, 1.8, 0.6);
    text(cr, "充值自动打折", 0, 78, W, 34, kWhite, Align::Center, true);
    text(cr, "四步省下每一笔充值", 0, 128, W, 16, kWhite, Align::Center, false, 0.85);
    fillRound(cr, W / 2 - 70, 172, 140, 34, 17, kOrange);
    textMid(cr, "任意金额都打折", W / 2 - 70, 189, 140, 14, kWhite, Align::Center, true);

    struct Step {
        const char* title;
        const char* body;
        G g;
        uint32_t c;
    };
    const Step steps[4] = {
        {"下载游戏", "在Vexo手游下载游戏，在游戏登录界面注册一个新的游戏账号。", G::Download,
         kAccent},
        {"填写订单", "在游戏详情页填写游戏账号和购买数量，折扣价自动算好。", G::Document, kBlue},
        {"折扣支付", "确认订单，选择支付宝、微信或金币完成支付。", G::Wallet, kOrange},
        {"游戏内充值", "回到游戏点“充值”，选择平台币支付，立即到账。", G::Gamepad, kTeal},
    };
    double y = 272;
    for (int k = 0; k < 4; ++k) {
        const Step& s = steps[k];
        fillRound(cr, 20, y, W - 40, 128, 14, kWhite);
        fillCircle(cr, 76, y + 66, 36, s.c, 0.14);
        glyph(cr, s.g, 57, y + 47, 38, s.c, 2.0);
        fillCircle(cr, 42, y + 24, 13, kPurple);
        text(cr, std::to_string(k + 1), 29, y + 14.5, 26, 14, kWhite, Align::Center, true, 1.0,
             "DejaVu Sans");
        text(cr, s.title, 132, y + 26, W - 172, 19, kDark, Align::Left, true);
        text(cr, s.body, 132, y + 58, W - 172, 14, kGrey6, Align::Left, false, 1.0,
             "WenQuanYi Micro Hei", 4);
        if (k < 3) {
            cairo_set_line_width(cr, 2);
            double dash[2] = {4, 4};
            cairo_set_dash(cr, dash, 2, 0);
            line(cr, 42, y + 130, 42, y + 148);
            col(cr, kPurple, 0.4);
            cairo_stroke(cr);
            cairo_set_dash(cr, nullptr, 0, 0);
        }
        y += 150;
    }
    // features
    y += 12;  // 884
    text(cr, "— Vexo手游特色 —", 0, y, W, 16, kPurple, Align::Center, true);
    const char* feats[3] = {"任意金额", "自动打折", "热门手游"};
    const G fg[3] = {G::Coin, G::Percent, G::Flame};
    for (int k = 0; k < 3; ++k) {
        double cx = W / 6 + k * W / 3;
        fillCircle(cr, cx, y + 52, 22, kWhite);
        glyph(cr, fg[k], cx - 12, y + 40, 24, kPurple, 2.0);
        text(cr, feats[k], cx - 50, y + 80, 100, 13, kGrey6);
    }
    // bottom 100 points: the way back
    fillRect(cr, 0, H - 100, W, 100, kPurple);
    fillRound(cr, W / 2 - 90, H - 72, 180, 44, 22, kWhite);
    textMid(cr, "我知道了，返回", W / 2 - 90, H - 50, 180, 16, kPurple, Align::Center, true);
    cv.save("qv_gl");
}

// ---------------------------------------------------------------- home tab

// First-run overlay of the home tab: dimmed screen with one lit spot.
void homeOverlay(int i) {
    const double W = 375, H = 667;
    Canvas cv(W, H);
    cairo_t* cr = cv.cr();
    fillRect(cr, 0, 0, W, H, 0x000000, 0.72);
    auto hole = [&](double x, double y, double w, double h, double r) {
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        roundRect(cr, x, y, w, h, r);
        cairo_fill(cr);
        cairo_restore(cr);
        cairo_set_line_width(cr, 1.5);
        double dash[2] = {5, 4};
        cairo_set_dash(cr, dash, 2, 0);
        roundRect(cr, x - 4, y - 4, w + 8, h + 8, r + 4);
        col(cr, kWhite, 0.9);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
    };
    auto arrow = [&](double x1, double y1, double x2, double y2) {
        cairo_set_line_width(cr, 2);
        col(cr, kWhite);
        cairo_move_to(cr, x1, y1);
        cairo_curve_to(cr, x1 + (x2 - x1) * 0.1, y1 + (y2 - y1) * 0.6, x2 - (x2 - x1) * 0.5,
                       y2 - (y2 - y1) * 0.1, x2, y2);
        cairo_stroke(cr);
        double a = std::atan2(y2 - (y2 - (y2 - y1) * 0.1), x2 - (x2 - (x2 - x1) * 0.5));
        cairo_move_to(cr, x2 + 9 * std::cos(a + kPi * 0.8), y2 + 9 * std::sin(a + kPi * 0.8));
        cairo_line_to(cr, x2, y2);
        cairo_line_to(cr, x2 + 9 * std::cos(a - kPi * 0.8), y2 + 9 * std::sin(a - kPi * 0.8));
        cairo_stroke(cr);
    };
    auto caption = [&](double y, const char* t, const char* s) {
        text(cr, t, 0, y, W, 22, kWhite, Align::Center, true);
        text(cr, s, 0, y + 36, W, 14, kWhite, Align::Center, false, 0.8);
    };
    auto hint = [&](const char* t, double y) {
        roundRect(cr, W / 2 - 60, y, 120, 34, 17);
        cairo_set_line_width(cr, 1.2);
        col(cr, kWhite, 0.9);
        cairo_stroke(cr);
        textMid(cr, t, W / 2 - 60, y + 17, 120, 14, kWhite);
    };
    switch (i) {
    case 1:
        hole(50, 26, W - 120, 30, 15);
        arrow(W / 2 + 30, 170, W / 2, 70);
        caption(190, "搜索你想玩的手游", "输入游戏名称，快速找到折扣游戏");
        hint("下一步", H - 150);
        break;
    case 2: {
        double top = 64 + W * 340 / 750 + 10;
        hole(8, top - 4, W - 16, 68, 10);
        arrow(W / 2 + 40, top + 170, W / 2, top + 80);
        caption(top + 185, "常用功能 一键直达", "折扣说明、排行榜、开服表、联系客服");
        hint("下一步", H - 150);
        break;
    }
    case 3: {
        double cy = H - 49 + 49 * 0.3;
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        circle(cr, W / 2, cy, 26);
        cairo_fill(cr);
        cairo_restore(cr);
        cairo_set_line_width(cr, 1.5);
        double dash[2] = {5, 4};
        cairo_set_dash(cr, dash, 2, 0);
        circle(cr, W / 2, cy, 30);
        col(cr, kWhite, 0.9);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        arrow(W / 2 - 40, cy - 150, W / 2 - 8, cy - 40);
        caption(cy - 260, "我的游戏在这里", "常玩的游戏集中管理，一键充值");
        hint("下一步", cy - 340);
        break;
    }
    case 4: {
        double top = 64 + W * 340 / 750 + 10;
        double bw = (W - 75) / 4;
        hole(15 - 4, top - 4, bw + 8, 68, 10);
        arrow(130, top + 170, 15 + bw / 2 + 10, top + 76);
        caption(top + 185, "充值自动打折", "每笔充值都有折扣，先看看怎么用吧");
        hint("查看折扣说明", H - 150);
        break;
    }
    }
    cv.save("qv_home_yd" + std::to_string(i));
}

void homeArt() {
    {  // avatars: 60 x 60 (shown at 30 on the home header)
        Canvas cv(60, 60);
        cairo_t* cr = cv.cr();
        fillRect(cr, 0, 0, 60, 60, 0xdddddd);
        fillCircle(cr, 30, 23, 11, kWhite);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 30, 58, 21, kPi, 2 * kPi);
        cairo_fill(cr);
        cv.save("qv_head");
    }
    {
        Canvas cv(60, 60);
        cairo_t* cr = cv.cr();
        fillRect(cr, 0, 0, 60, 60, kOrange);
        fillCircle(cr, 30, 23, 11, kWhite);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 30, 58, 21, kPi, 2 * kPi);
        cairo_fill(cr);
        cv.save("qv_head_color");
    }
    {  // search box: stretched to (W - 120) x 30
        Canvas cv(255, 30);
        cairo_t* cr = cv.cr();
        fillRound(cr, 0, 0, 255, 30, 15, 0xf2f2f2);
        cv.save("qv_home_searchbg");
    }
    lineIcon("qv_home_search", 20, G::Search, 0xbbbbbb, 2.0, 1);
    lineIcon("ozq_home_search", 18, G::Search, kGrey9, 2.0, 1);

    discIcon("qv_home_cz", 45, kOrange, G::Percent, 0.5, 2.2);
    discIcon("qv_home_phb", 45, kAccent, G::Bars, 0.5, 2.0);
    discIcon("qv_home_kfb", 45, kBlue, G::Calendar, 0.5, 2.0);
    discIcon("qv_home_kf", 45, kTeal, G::Headset, 0.5, 2.0);
    // The wide buttons: "qv_home_friend" stands beside "游戏大厅" and "qv_home_game"
    // beside "邀请好友", so each picture shows what its button opens.
    discIcon("qv_home_friend", 45, kBlue, G::Gamepad, 0.58, 2.0, 12);
    discIcon("qv_home_game", 45, kAccent, G::PersonPlus, 0.56, 2.0, 12);
    {
        Canvas cv(16, 16);
        glyph(cv.cr(), G::ChevronRight, 1, 1, 14, kGreyC, 2.4);
        cv.save("qv_home_right");
    }

    lineIcon("qv_home_new", 20, G::Star, kGrey9, 1.8);
    lineIcon("qv_home_new_color", 20, G::Star, kAccent, 1.8);
    lineIcon("qv_home_hot", 20, G::Flame, kGrey9, 1.8);
    lineIcon("qv_home_hot_color", 20, G::Flame, kAccent, 1.8);
    lineIcon("qv_home_all", 20, G::Grid, kGrey9, 1.8);
    lineIcon("qv_home_more", 30, G::Dots, kGreyC, 1.4, 3);
    {
        Canvas cv(20, 20);
        cairo_t* cr = cv.cr();
        fillRound(cr, 0, 0, 20, 20, 5, kBlue);
        textMid(cr, "H5", 0, 10, 20, 10, kWhite, Align::Center, true, 1.0, "DejaVu Sans");
        cv.save("qv_home_h5");
    }
    {  // discount badges of the game rows: 60 x 30
        Canvas cv(60, 30);
        fillRound(cv.cr(), 1, 1, 58, 28, 5, kAccent);
        cv.save("qv_home_btn");
    }
    {
        Canvas cv(60, 30);
        fillRound(cv.cr(), 1, 1, 58, 28, 5, kBlue);
        cv.save("qv_home_btn_blue");
    }
    placeholder("qv_place_horizon", 375, 170, G::Picture, 56);
    for (int i = 1; i <= 4; ++i) homeOverlay(i);
}

// ---------------------------------------------------------------- new games, ranking

void newGamesArt() {
    {
        Canvas cv(16, 16);
        cairo_t* cr = cv.cr();
        fillCircle(cr, 8, 8, 7, kAccent, 0.2);
        fillCircle(cr, 8, 8, 4, kAccent);
        cv.save("qv_game_point");
    }
    {
        Canvas cv(15, 15);
        glyph(cv.cr(), G::StarFill, 0, 0, 15, kOrange);
        cv.save("qv_home_star_color");
    }
    {  // ranking header background: W x 200
        const double W = 375, H = 200;
        Canvas cv(W, H);
        cairo_t* cr = cv.cr();
        fillRect(cr, 0, 0, W, H, 0xfff6ee);
        fillCircle(cr, 30, 20, 50, 0xffeede);
        fillCircle(cr, W - 20, 60, 70, 0xffeede);
        glyph(cr, G::Sparkle, 60, 70, 14, kOrange, 1.8, 0.5);
        glyph(cr, G::Sparkle, W - 70, 25, 18, kAccent, 1.8, 0.35);
        glyph(cr, G::Sparkle, W - 40, 120, 10, kBlue, 1.8, 0.5);
        cv.save("qv_home_rank_bg");
    }
    {  // first place's raised column: (W / 3) x 175
        const double W = 125, H = 175;
        Canvas cv(W, H);
        cairo_t* cr = cv.cr();
        for (int k = 4; k >= 1; --k) fillRound(cr, 4 - k, 4 - k, W - 8 + 2 * k, H - 4 + k, 10 + k, 0x000000, 0.025);
        fillRound(cr, 4, 4, W - 8, H - 4, 10, kWhite);
        fillRound(cr, 4, 4, W - 8, 6, 3, kOrange);
        cv.save("qv_home_shadow");
    }
    const char* places[3] = {"qv_home_one", "qv_home_two", "qv_home_three"};
    const uint32_t pc[3] = {kOrange, kAccent, kBlue};
    for (int k = 0; k < 3; ++k) {
        Canvas cv(32, 20);
        cairo_t* cr = cv.cr();
        fillRound(cr, 0, 2, 32, 16, 8, pc[k]);
        textMid(cr, "NO." + std::to_string(k + 1), 0, 10, 32, 9, kWhite, Align::Center, true,
                1.0, "DejaVu Sans");
        cv.save(places[k]);
    }
    downTriangle("qv_home_arrow_down", 8, 3, kGrey9);
}

// ---------------------------------------------------------------- my games

void myGamesArt() {
    {
        Canvas cv(20, 20);
        cairo_t* cr = cv.cr();
        circle(cr, 10, 10, 8.5);
        cairo_set_line_width(cr, 1.3);
        col(cr, kGreyC);
        cairo_stroke(cr);
        cv.save("qv_myGame_choose");
    }
    {
        Canvas cv(20, 20);
        fillCircle(cv.cr(), 10, 10, 9.2, kAccent);
        glyph(cv.cr(), G::Check, 4, 4, 12, kWhite, 2.8);
        cv.save("qv_myGame_choosed");
    }
    {
        Canvas cv(16, 16);
        fillCircle(cv.cr(), 8, 8, 8, kBlue);
        glyph(cv.cr(), G::Plus, 2.5, 2.5, 11, kWhite, 2.8);
        cv.save("qv_myGame_add1");
    }
    {
        Canvas cv(15, 15);
        fillCircle(cv.cr(), 7.5, 7.5, 7.5, kAccent);
        glyph(cv.cr(), G::ChevronRight, 2.5, 2.5, 10, kWhite, 3.2);
        cv.save("qv_myGame_more");
    }
    {  // add tile: 60 x 60 (shown at 40 in the grid)
        Canvas cv(60, 60);
        cairo_t* cr = cv.cr();
        fillRound(cr, 1, 1, 58, 58, 12, 0xfafafa);
        roundRect(cr, 1.5, 1.5, 57, 57, 12);
        cairo_set_line_width(cr, 1.5);
        double dash[2] = {4, 3};
        cairo_set_dash(cr, dash, 2, 0);
        col(cr, kGreyC);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        glyph(cr, G::Plus, 15, 15, 30, kGreyC, 2.2);
        cv.save("qv_myGame_add");
    }
}

// ---------------------------------------------------------------- personal centre

void mineArt() {
    {  // header: W x 250
        const double W = 375, H = 250;
        Canvas cv(W, H);
        cairo_t* cr = cv.cr();
        fillRect(cr, 0, 0, W, H, kAccent);
        fillCircle(cr, W - 20, 30, 120, kWhite, 0.07);
        fillCircle(cr, 40, 210, 90, kWhite, 0.06);
        fillCircle(cr, W - 130, 150, 20, kWhite, 0.06);
        glyph(cr, G::Sparkle, 40, 50, 16, kWhite, 1.8, 0.35);
        cv.save("qv_mine_bg");
    }
    lineIcon("qv_mine_myGame", 30, G::Gamepad, kWhite, 1.6, 1);
    lineIcon("qv_mine_order", 30, G::Document, kWhite, 1.6, 1);
    lineIcon("qv_mine_invite", 30, G::PersonPlus, kWhite, 1.6, 1);
    lineIcon("qv_mine_gift", 20, G::Gift, kAccent, 1.8);
    lineIcon("qv_mine_way", 20, G::Shield, kBlue, 1.8);
    lineIcon("qv_mine_service", 20, G::Headset, kOrange, 1.8);
    lineIcon("qv_mine_clean", 20, G::Trash, kTeal, 1.8);
    lineIcon("qv_mine_update", 20, G::Refresh, kBlue, 1.9);
    lineIcon("qv_mine_exit", 20, G::Power, kAccent, 1.9);
    lineIcon("qv_mine_help", 20, G::Question, kWhite, 1.6, 1);
    {  // pointer of the explanation box: 16 x 16, white, pointing up
        Canvas cv(16, 16);
        cairo_t* cr = cv.cr();
        cairo_move_to(cr, 8, 4);
        cairo_line_to(cr, 15, 13);
        cairo_line_to(cr, 15, 16);
        cairo_line_to(cr, 1, 16);
        cairo_line_to(cr, 1, 13);
        cairo_close_path(cr);
        col(cr, kWhite);
        cairo_fill(cr);
        cv.save("qv_mine_trangle");
    }
    {  // signed-out words beside the avatar: 120 x 37
        Canvas cv(120, 37);
        cairo_t* cr = cv.cr();
        text(cr, "您还未登录", 0, 0, 120, 15, kWhite, Align::Left, true);
        text(cr, "登录享受更多充值折扣", 0, 21, 120, 11, kWhite, Align::Left, false, 0.8);
        cv.save("qv_mine_unlogin");
    }
    {
        Canvas cv(20, 20);
        fillRound(cv.cr(), 1, 1, 18, 18, 4, kAccent);
        glyph(cv.cr(), G::Check, 3.5, 3.5, 13, kWhite, 2.8);
        cv.save("qv_mine_check");
    }
    {
        Canvas cv(20, 20);
        cairo_t* cr = cv.cr();
        roundRect(cr, 1.5, 1.5, 17, 17, 4);
        cairo_set_line_width(cr, 1.3);
        col(cr, kGreyC);
        cairo_stroke(cr);
        cv.save("qv_mine_uncheck");
    }
}

// ---------------------------------------------------------------- invitations

void inviteArt() {
    {  // invitation header: W x W * 569 / 720
        const double W = 375, H = 296;
        Canvas cv(W, H);
        cairo_t* cr = cv.cr();
        fillRect(cr, 0, 0, W, H, kBlue);
        fillCircle(cr, W - 10, 40, 100, kWhite, 0.10);
        fillCircle(cr, 20, H - 20, 80, kWhite, 0.08);
        text(cr, "邀请好友 赚金币", 0, 82, W, 32, kWhite, Align::Center, true);
        text(cr, "好友充值，你拿金币奖励", 0, 132, W, 15, kWhite, Align::Center, false, 0.9);
        const double cx = W / 2;
        fillRound(cr, cx - 55, 180, 110, 80, 10, kWhite);
        fillRound(cr, cx - 62, 166, 124, 22, 6, kWhite);
        fillRect(cr, cx - 9, 166, 18, 94, 0xffd37a);
        for (int k = 0; k < 2; ++k) {
            double x = k == 0 ? cx - 110 : cx + 110, y = 225;
            fillCircle(cr, x, y, 22, 0xffe08a);
            fillCircle(cr, x, y, 17, kOrange);
            glyph(cr, G::Coin, x - 12, y - 12, 24, kWhite, 2.2);
        }
        glyph(cr, G::Sparkle, cx + 70, 150, 22, kWhite);
        cv.save("qv_home_invite");
    }
    {  // "奖励规则" title: 100 x 22.8
        Canvas cv(100, 23);
        cairo_t* cr = cv.cr();
        fillRound(cr, 0, 0, 100, 23, 11.5, kAccent);
        textMid(cr, "奖励规则", 0, 11.5, 100, 13, kWhite, Align::Center, true);
        cv.save("qv_home_jlgz");
    }
    discIcon("qv_home_invite1", 55, kGreen, G::Camera, 0.5, 2.0);
    discIcon("qv_home_invite2", 55, kGreen, G::Bubble, 0.5, 2.0);
    discIcon("qv_home_invite3", 55, kBlue, G::Person, 0.5, 2.0);
    discIcon("qv_home_invite4", 55, kOrange, G::Star, 0.52, 2.0);
    discIcon("qv_home_invite5", 55, 0xb4b4b4, G::Link, 0.5, 2.0);
    {  // logo in the middle of the QR card: 100 x 100 pixels
        Canvas cv(50, 50);
        cairo_t* cr = cv.cr();
        fillRound(cr, 0, 0, 50, 50, 10, kWhite);
        fillRound(cr, 4, 4, 42, 42, 8, kAccent);
        cairo_set_line_width(cr, 5);
        col(cr, kWhite);
        cairo_move_to(cr, 15, 16);
        cairo_line_to(cr, 25, 34);
        cairo_line_to(cr, 35, 16);
        cairo_stroke(cr);
        cv.save("qv_logo");
    }
    {  // rewards header: W x 200, under white texts
        const double W = 375, H = 200;
        Canvas cv(W, H);
        cairo_t* cr = cv.cr();
        fillRect(cr, 0, 0, W, H, kAccent);
        fillCircle(cr, W - 20, 10, 80, kWhite, 0.07);
        fillCircle(cr, 10, H + 10, 70, kWhite, 0.06);
        fillCircle(cr, W - 60, H - 20, 26, kWhite, 0.05);
        cv.save("qv_home_invite_bg");
    }
    emptyState("jqd_f_none", 175, 175, G::Group, "还没有邀请到好友", "");
}

// ---------------------------------------------------------------- records, gifts, messages, service

void userCentreArt() {
    emptyState("qv_none_record", 375, 225, G::Document, "暂无记录", "");
    downTriangle("qv_down", 10, 5, kGrey9);
    emptyState("qv_none_gift1", 375, 225, G::Gift, "暂无礼包", "去游戏详情页领取礼包吧");
    emptyState("qv_none_msg", 375, 225, G::Bell, "暂无消息", "");
    emptyState("jqd_msg_none", 150, 150, G::Bubble, "消息已清空", "");
    discIcon("qv_message", 50, kAccent, G::Bell, 0.5, 2.0);
    {
        Canvas cv(20, 12);
        cairo_t* cr = cv.cr();
        fillRound(cr, 0, 0, 20, 12, 6, kAccent);
        textMid(cr, "new", 0, 6, 20, 7.5, kWhite, Align::Center, true, 1.0, "DejaVu Sans");
        cv.save("qv_msg_new");
    }
    {  // customer service header: W x W * 675 / 1125
        const double W = 375, H = 225;
        Canvas cv(W, H);
        cairo_t* cr = cv.cr();
        fillRect(cr, 0, 0, W, H, kBlue);
        fillCircle(cr, W - 10, 30, 90, kWhite, 0.10);
        fillCircle(cr, 30, H, 70, kWhite, 0.08);
        fillCircle(cr, W / 2, 95, 42, kWhite);
        glyph(cr, G::Headset, W / 2 - 24, 71, 48, kBlue, 2.0);
        text(cr, "客服中心", 0, 148, W, 22, kWhite, Align::Center, true);
        text(cr, "有问题，随时找我们", 0, 182, W, 13, kWhite, Align::Center, false, 0.9);
        cv.save("qv_home_service_bg");
    }
    lineIcon("qv_home_xsqun", 20, G::BubbleAsk, kBlue, 1.8);
    lineIcon("qv_home_qq", 20, G::Crown, kOrange, 1.8);
    lineIcon("qv_home_qun", 20, G::Group, kBlue, 1.8);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) gOutDir = argv[1];
    std::filesystem::create_directories(gOutDir);

    shellArt();
    for (int i = 1; i <= 4; ++i) guidePage(i);
    signInArt();
    gameDetailArt();
    rechargeArt();
    guideLongPage();
    homeArt();
    newGamesArt();
    myGamesArt();
    mineArt();
    inviteArt();
    userCentreArt();

    for (const Made& m : gMade) std::printf("%-22s %g x %g\n", m.name.c_str(), m.w, m.h);
    std::printf("%d images written to %s\n", gCount, gOutDir.c_str());
    return 0;
}
