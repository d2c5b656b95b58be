// Frame time of the painter on a busy screen: 375 × 667 points at scale 2
// with about 200 views (navigation bar, banner, icon grid, cards with
// images, labels and buttons, tab bar), beside its floor: the same frame's
// draw list replayed with Cairo and Pango and nothing between (a frame
// after frame, and a first frame of new texts and shadows). The ratios
// print at the end; pixels_off counts the pixels where the replay differs
// from the painter's frame by more than a shade.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "support/BareReplay.h"
#include "support/Baselines.h"
#include "support/DrawListRecorder.h"
#include "kit/render/Painter.h"
#include "kit/render/Renderer.h"
#include "kit/render/ShadowMaskCache.h"
#include "kit/render/TextLayoutCache.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/ScrollView.h"

using namespace kit;

namespace {

ImagePtr gradientImage(int w, int h, std::uint32_t from, std::uint32_t to) {
    Bitmap b;
    b.width = w;
    b.height = h;
    b.argb.resize(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double t = static_cast<double>(x + y) / (w + h);
            auto mix = [t](std::uint32_t a, std::uint32_t c, int shift) {
                const double v = ((a >> shift) & 0xff) * (1 - t) + ((c >> shift) & 0xff) * t;
                return static_cast<std::uint32_t>(std::lround(v)) << shift;
            };
            b.argb[static_cast<std::size_t>(y) * w + x] = 0xff000000u | mix(from, to, 16) | mix(from, to, 8) | mix(from, to, 0);
        }
    return Image::fromBitmap(std::move(b), 2);
}

std::shared_ptr<Label> label(const Rect& frame, const std::string& text, double size, std::uint32_t color,
                             int lines = 1) {
    auto l = make<Label>(frame);
    l->setText(text);
    l->font = Font::system(size);
    l->textColor = Color::fromHex(color);
    l->numberOfLines = lines;
    return l;
}

int countViews(const View& v) {
    int n = 1;
    for (const auto& s : v.subviews()) n += countViews(*s);
    return n;
}

// Views whose frame meets the screen (a scroll view's clipped content
// outside it does not count).
int countOnScreen(const View& v, const Rect& screen) {
    const Rect box = v.convertRectTo(v.bounds(), nullptr);
    if (!box.intersects(screen)) return 0;
    int n = 1;
    for (const auto& s : v.subviews()) n += countOnScreen(*s, screen);
    return n;
}

ViewPtr buildScreen() {
    auto root = make<View>(Rect(0, 0, 375, 667));
    root->backgroundColor = Color::fromHex(0xf5f5f5);
    const ImagePtr icon = gradientImage(120, 120, 0xff7a45, 0xffc53d);
    const ImagePtr banner = gradientImage(750, 300, 0x1890ff, 0x722ed1);
    const ImagePtr small = gradientImage(56, 56, 0x13c2c2, 0x52c41a);
    const ImagePtr arrow = gradientImage(24, 24, 0x999999, 0xcccccc);

    auto nav = make<View>(Rect(0, 0, 375, 64));
    nav->backgroundColor = Color::white();
    auto back = make<Button>(Rect(0, 20, 44, 44));
    back->setImage(arrow);
    nav->addSubview(back);
    auto title = label(Rect(80, 20, 215, 44), "游戏充值", 18, 0x333333);
    title->textAlignment = TextAlignment::Center;
    nav->addSubview(title);
    root->addSubview(nav);

    auto scroll = make<ScrollView>(Rect(0, 64, 375, 554));
    scroll->setContentSize({375, 2000});
    scroll->masksToBounds = true;
    auto bannerView = make<ImageView>(Rect(0, 0, 375, 150));
    bannerView->setImage(banner);
    bannerView->contentMode = ContentMode::ScaleAspectFill;
    bannerView->masksToBounds = true;
    scroll->addSubview(bannerView);

    const char* names[] = {"热门", "新游", "礼包", "排行", "开服", "活动", "资讯", "客服"};
    for (int i = 0; i < 8; ++i) {
        auto b = make<Button>(Rect(8 + (i % 4) * 90, 158 + (i / 4) * 80, 80, 72));
        b->setImage(small);
        b->setTitle(names[i]);
        b->setTitleColor(Color::fromHex(0x666666));
        scroll->addSubview(b);
    }

    const char* sections[] = {"热门推荐", "最新上架", "限时折扣", "猜你喜欢"};
    for (int i = 0; i < 18; ++i) {
        const double y = 322 + (i / 2) * 84 + (i / 4) * 30;
        if (i % 4 == 0) {
            auto header = make<View>(Rect(0, y - 30, 375, 30));
            header->addSubview(label(Rect(10, 5, 200, 20), sections[(i / 4) % 4], 15, 0x333333));
            auto more = make<Button>(Rect(305, 0, 60, 30));
            more->setTitle("更多");
            more->setTitleColor(Color::fromHex(0x999999));
            header->addSubview(more);
            scroll->addSubview(header);
        }
        auto card = make<View>(Rect(8 + (i % 2) * 182, y, 177, 78));
        card->backgroundColor = Color::white();
        card->cornerRadius = 8;
        card->shadowOpacity = 0.15;
        card->shadowOffset = {0, 2};
        card->shadowRadius = 4;
        auto image = make<ImageView>(Rect(6, 6, 44, 44));
        image->setImage(icon);
        image->cornerRadius = 10;
        image->masksToBounds = true;
        card->addSubview(image);
        card->addSubview(label(Rect(56, 6, 115, 18), "王者传说 " + std::to_string(i + 1) + "区", 14, 0x333333));
        card->addSubview(label(Rect(56, 26, 115, 28),
                               "首充六折，限时赠送礼包，充值秒到账，全天客服在线", 10, 0x999999, 2));
        auto price = make<Label>(Rect(6, 56, 110, 18));
        AttributedString text("¥" + std::to_string(60 + i) + ".00 原价¥98");
        text.addColor(0, 6, Color::fromHex(0xff4d4f));
        text.addFont(0, 6, Font::bold(13));
        text.addStrikethrough(7, 5);
        price->setAttributedText(text);
        price->font = Font::system(10);
        price->textColor = Color::fromHex(0x999999);
        card->addSubview(price);
        auto buy = make<Button>(Rect(121, 54, 50, 20));
        buy->setTitle("充值");
        buy->titleLabel()->font = Font::system(12);
        buy->backgroundColor = Color::fromHex(0xff7a45);
        buy->cornerRadius = 10;
        buy->setTitleColor(Color::white());
        card->addSubview(buy);
        scroll->addSubview(card);
    }
    root->addSubview(scroll);

    auto tabBar = make<View>(Rect(0, 618, 375, 49));
    tabBar->backgroundColor = Color::white();
    auto line = make<View>(Rect(0, 0, 375, 0.5));
    line->backgroundColor = Color::fromHex(0xdddddd);
    tabBar->addSubview(line);
    const char* tabs[] = {"首页", "游戏厅", "排行榜", "消息", "我的"};
    for (int i = 0; i < 5; ++i) {
        auto item = make<ImageView>(Rect(i * 75 + 25, 4, 25, 25));
        item->setImage(icon);
        tabBar->addSubview(item);
        auto t = label(Rect(i * 75, 31, 75, 14), tabs[i], 10, i == 0 ? 0xff7a45 : 0x999999);
        t->textAlignment = TextAlignment::Center;
        tabBar->addSubview(t);
    }
    root->addSubview(tabBar);
    root->layoutIfNeeded();
    return root;
}

void BM_RenderScreen(benchmark::State& state) {
    installRenderer();
    ViewPtr root = buildScreen();
    Surface surface(750, 1334, 2);
    Painter::renderInto(*root, surface);  // warm the caches
    if (const char* png = std::getenv("VEXO_BENCH_PNG")) surface.writePNG(png);
    for (auto _ : state) {
        Painter::renderInto(*root, surface);
        benchmark::DoNotOptimize(surface.data());
    }
    state.counters["views"] = countViews(*root);
    state.counters["onscreen"] = countOnScreen(*root, root->bounds());
}
BENCHMARK(BM_RenderScreen)->Unit(benchmark::kMillisecond);

// The first frame after a change of every text: no cached layouts or shadows.
void BM_RenderScreenCold(benchmark::State& state) {
    installRenderer();
    ViewPtr root = buildScreen();
    Surface surface(750, 1334, 2);
    for (auto _ : state) {
        TextLayoutCache::shared().clear();
        ShadowMaskCache::shared().clear();
        Painter::renderInto(*root, surface);
        benchmark::DoNotOptimize(surface.data());
    }
    state.counters["views"] = countViews(*root);
}
BENCHMARK(BM_RenderScreenCold)->Unit(benchmark::kMillisecond);

// A scroll: the content offset changes every frame.
void BM_RenderScreenScrolling(benchmark::State& state) {
    installRenderer();
    ViewPtr root = buildScreen();
    auto scroll = std::dynamic_pointer_cast<ScrollView>(root->subviews()[1]);
    Surface surface(750, 1334, 2);
    double y = 0;
    for (auto _ : state) {
        y = std::fmod(y + 7.5, 800);
        scroll->setContentOffset({0, y});
        Painter::renderInto(*root, surface);
        benchmark::DoNotOptimize(surface.data());
    }
}
BENCHMARK(BM_RenderScreenScrolling)->Unit(benchmark::kMillisecond);

void bareReplay(benchmark::State& state, bool warm) {
    installRenderer();
    ViewPtr root = buildScreen();
    Surface painted;
    const bench::DrawList list = bench::record(*root, 2, &painted);
    bench::BareReplay replay;
    if (!replay.prepare(list)) {
        state.SkipWithError("pictures");
        return;
    }
    cairo_surface_t* target = replay.render(list, warm);  // warm: keeps layouts and masks
    state.counters["pixels_off"] = bench::pixelsOff(target, painted.get());
    cairo_t* cr = cairo_create(target);
    for (auto _ : state) {
        replay.draw(list, cr, warm);  // the opaque root covers the last frame, as in the painter's

        cairo_surface_flush(target);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    state.counters["ops"] = static_cast<double>(list.ops.size());
}

void BM_BareReplay(benchmark::State& state) { bareReplay(state, true); }
BENCHMARK(BM_BareReplay)->Unit(benchmark::kMillisecond);

void BM_BareReplayCold(benchmark::State& state) { bareReplay(state, false); }
BENCHMARK(BM_BareReplayCold)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::runWithBaselines(argc, argv,
                                   {{"BM_RenderScreen", "BM_BareReplay"}, {"BM_RenderScreenCold", "BM_BareReplayCold"}});
}
