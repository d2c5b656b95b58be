// The controls of a real page, opened and answered as a phone's web view
// does: a select's list, the wheels of date and time inputs, the colour
// palette and the photo album, each only for the user's own tap on the
// control; a range input keeps the finger's drag; and every other request
// that the engine would answer with a desktop window (printing, full
// screen, a site's password, permissions, new windows, a datalist's
// popup) answered inside the app or refused, with no window of the
// desktop's ever shown.
//
// Real engine: these need a display (run under xvfb-run -a); without one
// they skip.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/net/Loopback.h"
#include "kit/render/Painter.h"
#include "kit/render/Renderer.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImagePickerController.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/PhotoAlbum.h"
#include "kit/ui/WebColorSheet.h"
#include "kit/ui/WebDateSheet.h"
#include "kit/ui/WebOptionSheet.h"
#include "kit/web/DesktopWindows.h"
#include "kit/web/PageFixture.h"

using namespace kit;

namespace {

class PageControlsTest : public kittest::PageFixture {
protected:
    // The sheet of kind T over the window, when one is open.
    template <class T>
    std::shared_ptr<T> sheet() const {
        for (const auto& v : window->subviews())
            if (auto s = std::dynamic_pointer_cast<T>(v)) return s;
        return nullptr;
    }
    static void keep(const Surface& shot, const std::string& name) {
        if (const char* dir = std::getenv("VEXO_KEEP_SHOTS")) shot.writePNG(std::string(dir) + "/" + name + ".png");
    }
    static Point centerOf(const ViewPtr& v) { return v->convertRectTo(v->bounds(), nullptr).center(); }
    // Starts the test's server and shows its page "/".
    void serve(nettest::HttpServer& http) {
        http.server.set_keep_alive_max_count(1);  // no connection left for the server's stop to wait on
        http.start();
        showURL(http.url("/"));
    }
    void tapView(const ViewPtr& v) { window->sendTap(centerOf(v)); }
    // The notes of the page without those `drop` says to leave out.
    std::vector<std::string> notes(const std::function<bool(const std::string&)>& drop = {}) const {
        std::vector<std::string> kept;
        for (const auto& e : events->got)
            if (!drop || !drop(e)) kept.push_back(e);
        return kept;
    }
};

// ---- a select and a range input --------------------------------------------------------


// A select opens as a phone's does: a sheet from the bottom with its
// options (a group's label as a heading, an option that cannot be chosen
// grey, the select's own blue); a tap on an option chooses it, a tap beside
// the sheet chooses none, and either way the next tap is the page's.
TEST_F(PageControlsTest, ASelectOpensAsAPhonesPickerAndTakesNoMoreThanItsTap) {
    showPage(R"HTML(<html><head><meta name=viewport content='width=device-width'></head>
<body style='margin:0;height:3000px'>
<select id=s style='position:absolute;left:20px;top:100px;width:200px;height:40px;font-size:16px'>
<option>甲</option><option selected>乙</option><optgroup label='组'><option>丙</option><option disabled>丁</option></optgroup>
</select><div id=pad style='position:absolute;left:0;top:300px;width:375px;height:200px'></div><script>
function note(text) { window.webkit.messageHandlers.events.postMessage(String(text)); }
s.addEventListener('change', function () { note('change ' + s.value); });
pad.addEventListener('click', function () { note('click pad'); });
document.title = 'ready';
</script></body></html>)HTML");
    tap(120, 120);
    ASSERT_TRUE(pumpUntil([&] { return sheet<WebOptionSheet>() != nullptr; })) << "no list for the select";
    auto list = sheet<WebOptionSheet>();
    std::vector<std::string> texts;
    for (const auto& row : list->rows()) texts.push_back(row->accessibleText());
    EXPECT_EQ(texts, (std::vector<std::string>{"甲", "乙", "组", "丙", "丁"}));
    auto row = [&](std::size_t i) { return std::dynamic_pointer_cast<Button>(list->rows()[i]); };
    ASSERT_TRUE(row(1) && row(3) && row(4));
    EXPECT_EQ(row(1)->currentTitleColor().hex(), Color::systemBlue().hex());
    EXPECT_EQ(row(3)->currentTitleColor().hex(), Color::black().hex());
    EXPECT_FALSE(row(4)->isEnabled());
    EXPECT_EQ(window->subviews().back(), list);  // over everything
    keep(renderToSurface(*window), "select-sheet");
    // The option that cannot be chosen takes no tap; 丙 does.
    auto at = [&](std::size_t i) { return list->rows()[i]->convertRectTo(list->rows()[i]->bounds(), nullptr).center(); };
    window->sendTap(at(4));
    EXPECT_EQ(sheet<WebOptionSheet>(), list);
    window->sendTap(at(3));
    EXPECT_EQ(sheet<WebOptionSheet>(), nullptr);
    waitFor("change 丙");
    tap(187, 400);
    waitFor("click pad");

    // Opened again, and closed beside the list: nothing chosen, and the
    // tap after it is the page's.
    tap(120, 120);
    ASSERT_TRUE(pumpUntil([&] { return sheet<WebOptionSheet>() != nullptr; }));
    window->sendTap(Point(187, 150));  // on the dimmed page, above the list
    EXPECT_EQ(sheet<WebOptionSheet>(), nullptr);
    events->got.clear();
    tap(187, 400);
    waitFor("click pad");
    EXPECT_EQ(events->got, (std::vector<std::string>{"click pad"}));
}

// A range input takes a finger's drag, which way it goes: its thumb
// follows the finger along the track (with the page's input events, and
// change at the end), the finger's pointer is never cancelled, and the page
// does not scroll.
TEST_F(PageControlsTest, ARangeInputsThumbKeepsTheFingersPointer) {
    const std::string page = R"HTML(<html><head><meta name=viewport content='width=device-width'></head>
<body style='margin:0;height:3000px'>
<input type=range id=r min=0 max=100 value=50 style='position:absolute;left:20px;top:200px;width:300px;margin:0'>
<script>
function note(text) { window.webkit.messageHandlers.events.postMessage(String(text)); }
var inputs = 0, seen = [];
['pointerdown', 'pointerup', 'pointercancel'].forEach(function (t) {
  r.addEventListener(t, function () { seen.push(t); });
});
r.addEventListener('input', function () { inputs++; });
r.addEventListener('change', function () { note('change ' + r.value); });
r.addEventListener('touchend', function () {
  var said = seen.join(' ') + ', ' + (inputs > 0 ? 'input' : 'no input');
  seen = []; inputs = 0;
  setTimeout(function () { note(said + ', at ' + scrollY); }, 0);
});
document.title = 'ready';
</script></body></html>)HTML";
    const struct {
        const char* what;
        Point from, to;
        std::vector<std::string> notes;
    } cases[] = {
        // 60 points of a track 284 points long (the input less its thumb).
        {"along the track", Point(170, 208), Point(230, 208), {"change 71", "pointerdown pointerup, input, at 0"}},
        {"up, off the input", Point(170, 208), Point(170, 108), {"pointerdown pointerup, no input, at 0"}},
        // On the track: the thumb comes to the finger, and stays.
        {"from the track, up", Point(300, 208), Point(300, 108), {"change 96", "pointerdown pointerup, input, at 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        showPage(page);
        drag(c.from.x, c.from.y, c.to.x, c.to.y, 10);
        ASSERT_TRUE(pumpUntil([&] { return events->got.size() == c.notes.size(); }))
            << ::testing::PrintToString(events->got);
        EXPECT_EQ(events->got, c.notes);
    }
}


// A page cannot open its select's list by itself: not with a mousedown,
// click, focus or key it makes up, in the handler of the user's tap
// elsewhere or on a timer, nor from a frame of another origin inside it
// (an ad), nor with a press kept inside a shadow tree. Only the user's own tap on the select opens it, and the bar's
// back button leaves the page while a page tries on and on.
TEST_F(PageControlsTest, ASelectsListOpensOnlyForTheUsersOwnTapOnIt) {
    // The page under a navigation bar with a back button.
    auto nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
    auto screen = std::make_shared<ViewController>();
    window->setRootViewController(nav);
    web->removeFromSuperview();
    screen->view()->addSubview(web);
    nav->push(screen, false);
    window->layoutIfNeeded();
    // The view fills the screen; the page lies below the bar, as before.
    web->setFrame(screen->view()->convertRectFrom(Rect(0, 0, 375, 667), nullptr));
    window->layoutIfNeeded();
    ASSERT_EQ(web->convertRectTo(web->pageRect(), nullptr), Rect(0, 64, 375, 603));
    showPage(R"HTML(<html><head><meta name=viewport content='width=device-width'></head>
<body style='margin:0;height:3000px'>
<select id=s style='position:absolute;left:20px;top:100px;width:200px;height:40px'>
<option>a</option><option>b</option><option>c</option></select>
<div id=pad style='position:absolute;left:0;top:300px;width:375px;height:100px'></div>
<iframe id=ad sandbox='allow-scripts' style='position:absolute;left:0;top:450px;width:375px;height:100px;border:0'
 srcdoc="<select id=f><option>x</option></select><script>
  window.addEventListener('message', function () {
    var n = 0, timer = setInterval(function () {
      f.dispatchEvent(new MouseEvent('mousedown', {bubbles: true, cancelable: true, button: 0}));
      if (++n === 50) { clearInterval(timer); parent.postMessage('frame done', '*'); }
    }, 10);
  });</script>"></iframe><script>
function note(text) { window.webkit.messageHandlers.events.postMessage(String(text)); }
var kinds = ['mousedown', 'click', 'focus', 'keydown'], tries = 0;
function open(kind) {
  if (kind === 'mousedown') s.dispatchEvent(new MouseEvent('mousedown', {bubbles: true, cancelable: true, button: 0}));
  else if (kind === 'click') s.click();
  else if (kind === 'focus') s.focus();
  else s.dispatchEvent(new KeyboardEvent('keydown', {key: ' ', code: 'Space', keyCode: 32, bubbles: true}));
}
// A select in a shadow tree, opened with a press that stays inside it.
var host = document.createElement('div');
host.style.cssText = 'position:absolute;left:240px;top:100px;width:120px;height:40px';
document.body.appendChild(host);
var hidden = host.attachShadow({mode: 'closed'});
hidden.innerHTML = '<select style="width:120px;height:40px"><option>h</option></select>';
pad.addEventListener('mousedown', function () {
  kinds.forEach(open);
  hidden.firstChild.dispatchEvent(new MouseEvent('mousedown', {bubbles: true, cancelable: true, button: 0}));
  // A press of the page's own on a select has no default.
  var opened = s.dispatchEvent(new MouseEvent('mousedown', {bubbles: true, cancelable: true, button: 0}));
  note('opened in a tap: ' + (opened ? 'default done' : 'default prevented'));
});
pad.addEventListener('click', function () {
  kinds.forEach(open);
  ad.contentWindow.postMessage('go', '*');
  // Every 10 ms, each way in turn, for as long as the page is shown.
  setInterval(function () { open(kinds[tries % 4]); if (++tries === 100) note('opened on a timer'); }, 10);
});
window.addEventListener('message', function (e) { if (e.data === 'frame done') note('opened from a frame'); });
s.addEventListener('change', function () { note('change ' + s.value); });
document.title = 'ready';
</script></body></html>)HTML");
    bool shown = false;
    tap(187, 350);
    ASSERT_TRUE(pumpUntil([&] {
        shown = shown || sheet<WebSheet>();
        return count("opened in a tap: default prevented") && count("opened on a timer") && count("opened from a frame");
    }, 5)) << ::testing::PrintToString(events->got);
    EXPECT_FALSE(shown);
    EXPECT_EQ(kittest::shownDesktopWindows(), std::vector<std::string>{});

    // The user's tap on the select opens it, and the page's tries meanwhile
    // neither close it nor open another.
    tap(120, 120);
    ASSERT_TRUE(pumpUntil([&] { return sheet<WebOptionSheet>() != nullptr; }));
    auto list = sheet<WebOptionSheet>();
    EXPECT_EQ(list->frame().y(), 64);  // the bar above it within reach
    pumpFor(0.3);
    EXPECT_EQ(sheet<WebOptionSheet>(), list);
    tapView(list->rows()[2]);
    waitFor("change c");
    // The back button leaves the page.
    auto back = nav->navigationBar()->backButton();
    ASSERT_TRUE(back);
    tapView(back);
    EXPECT_EQ(nav->topViewController(), nav->viewControllers().front());
    EXPECT_FALSE(web->window());
    EXPECT_FALSE(sheet<WebSheet>());
}

// The same for a select inside a component's (open) shadow tree: its options
// replaced while its list is open close the list with nothing chosen.
TEST_F(PageControlsTest, AListInAShadowTreeClosesWhenItsOptionsChange) {
    showPage(R"HTML(<html><head><meta name=viewport content='width=device-width'></head>
<body style='margin:0'><div id=host></div><script>
function note(text) { window.webkit.messageHandlers.events.postMessage(String(text)); }
var root = host.attachShadow({mode: 'open'});
root.innerHTML = "<select id=s style='position:absolute;left:20px;top:100px;width:200px;height:40px'>" +
  "<option>a</option><option>b</option><option>c</option></select>";
var s = root.getElementById('s');
s.addEventListener('mousedown', function () {
  setTimeout(function () { s.innerHTML = '<option>x</option><option>y</option>'; note('replaced'); }, 300);
});
document.title = 'ready';
</script></body></html>)HTML");
    tap(120, 120);
    ASSERT_TRUE(pumpUntil([&] { return sheet<WebOptionSheet>() != nullptr; }));
    waitFor("replaced");
    EXPECT_TRUE(pumpUntil([&] { return !sheet<WebOptionSheet>(); }, 3));
}

// While a select's list is open, the page replaces its options or removes
// the select: the list closes and nothing is chosen, not the option now at
// the row's place, even for a row tapped before the app heard of the change;
// the select shows what the page left in it, and opens again on a tap.
TEST_F(PageControlsTest, AListWhoseSelectChangesOrGoesClosesWithNothingChosen) {
    nettest::HttpServer http;
    std::atomic<bool> replaced{false};
    http.server.Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"HTML(<html><head><meta name=viewport content='width=device-width'></head>
<body style='margin:0;height:3000px'>
<select id=s style='position:absolute;left:20px;top:100px;width:200px;height:40px'>
<option>a</option><option>b</option><option>c</option></select>
<div id=pad style='position:absolute;left:0;top:300px;width:375px;height:100px'></div><script>
function note(text) { window.webkit.messageHandlers.events.postMessage(String(text)); }
var opens = 0;
s.addEventListener('mousedown', function () {
  var n = ++opens;
  setTimeout(function () {
    if (n === 1) {
      s.innerHTML = '<option>x</option><option>y</option><option>z</option>';
      note('replaced');
    } else if (n === 2) {
      s.innerHTML = '<option>p</option><option>q</option><option>r</option>';
      var tell = new XMLHttpRequest();
      tell.open('GET', '/replaced', false);
      tell.send();
      note('replaced before a row was tapped');
    } else {
      s.remove();
      note('removed');
    }
  }, 300);
});
['input', 'change'].forEach(function (type) { s.addEventListener(type, function () { note(type + ' ' + s.value); }); });
var select = s;
pad.addEventListener('click', function () { note('shows ' + select.value + (select.isConnected ? '' : ', gone')); });
document.title = 'ready';
</script></body></html>)HTML",
                        "text/html");
    });
    http.server.Get("/replaced", [&](const httplib::Request&, httplib::Response& res) {
        replaced = true;
        res.set_content("", "text/plain");
    });
    serve(http);

    tap(120, 120);
    ASSERT_TRUE(pumpUntil([&] { return sheet<WebOptionSheet>() != nullptr; }));
    waitFor("replaced");
    EXPECT_TRUE(pumpUntil([&] { return !sheet<WebOptionSheet>(); }));
    tap(187, 350);
    waitFor("shows x");

    // The change comes while the app does not look: the user taps "b" on
    // the list it still shows; then the app hears of the change.
    tap(120, 120);
    ASSERT_TRUE(pumpUntil([&] { return sheet<WebOptionSheet>() != nullptr; }));
    auto list = sheet<WebOptionSheet>();
    for (int i = 0; i < 1000 && !replaced; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(replaced);
    tapView(list->rows()[1]);
    waitFor("replaced before a row was tapped");
    EXPECT_FALSE(sheet<WebOptionSheet>());
    tap(187, 350);
    waitFor("shows p");

    tap(120, 120);
    ASSERT_TRUE(pumpUntil([&] { return sheet<WebOptionSheet>() != nullptr; }));
    waitFor("removed");
    EXPECT_TRUE(pumpUntil([&] { return !sheet<WebOptionSheet>(); }));
    tap(187, 350);
    waitFor("shows p, gone");
    EXPECT_EQ(events->got, (std::vector<std::string>{"replaced", "shows x", "replaced before a row was tapped", "shows p",
                                                     "removed", "shows p, gone"}));
}

// Date, time and colour inputs open the app's sheets at the user's tap: the
// wheels start at the input's value, 完成 sets what they show, with "input"
// and "change"; the palette's colour is set the same way; a tap beside a
// sheet sets nothing. No keyboard comes up for them, and a script's click
// opens nothing.
TEST_F(PageControlsTest, DateTimeAndColourInputsOpenTheAppsSheets) {
    showPage(R"HTML(<html><head><meta name=viewport content='width=device-width'></head>
<body style='margin:0;height:3000px'>
<input id=d type=date value='2024-05-06' style='position:absolute;left:20px;top:20px;width:200px;height:40px'>
<input id=t type=time style='position:absolute;left:20px;top:80px;width:200px;height:40px'>
<input id=c type=color value='#000000' style='position:absolute;left:20px;top:140px;width:100px;height:40px'>
<div id=pad style='position:absolute;left:0;top:400px;width:375px;height:100px'></div><script>
function note(text) { window.webkit.messageHandlers.events.postMessage(String(text)); }
[d, t, c].forEach(function (el) {
  ['input', 'change'].forEach(function (type) {
    el.addEventListener(type, function () { note(type + ' ' + el.id + ' ' + el.value); });
  });
});
// A script's clicks, with no tap of the user's before them.
setTimeout(function () {
  d.click(); t.click(); c.click(); d.focus();
  setTimeout(function () { note('clicked by script'); }, 300);
}, 200);
document.title = 'ready';
</script></body></html>)HTML");
    bool shown = false;
    ASSERT_TRUE(pumpUntil([&] {
        shown = shown || sheet<WebSheet>();
        return count("clicked by script") > 0;
    }));
    EXPECT_FALSE(shown);
    events->got.clear();

    tap(120, 40);
    ASSERT_TRUE(pumpUntil([&] { return sheet<WebDateSheet>() != nullptr; }));
    auto wheels = sheet<WebDateSheet>();
    EXPECT_FALSE(web->isFirstResponder());  // no keyboard
    std::vector<std::string> shownRows;
    for (const auto& w : wheels->wheels()) shownRows.push_back(w->titles()[w->selectedRow()]);
    EXPECT_EQ(shownRows, (std::vector<std::string>{"2024年", "5月", "6日"}));
    keep(renderToSurface(*window), "date-sheet");
    wheels->wheels()[2]->selectRow(14);
    tapView(wheels->doneButton());
    waitFor("change d 2024-05-15");
    tap(120, 40);
    ASSERT_TRUE(pumpUntil([&] { return sheet<WebDateSheet>() != nullptr; }));
    window->sendTap(Point(187, 200));  // beside it
    EXPECT_FALSE(sheet<WebDateSheet>());

    tap(120, 100);
    ASSERT_TRUE(pumpUntil([&] { return sheet<WebDateSheet>() != nullptr; }));
    wheels = sheet<WebDateSheet>();
    ASSERT_EQ(wheels->wheels().size(), 2u);
    wheels->wheels()[0]->selectRow(9);
    wheels->wheels()[1]->selectRow(30);
    tapView(wheels->doneButton());
    waitFor("change t 09:30");

    tap(70, 160);
    ASSERT_TRUE(pumpUntil([&] { return sheet<WebColorSheet>() != nullptr; }));
    window->sendTap(Point(187, 200));
    EXPECT_FALSE(sheet<WebColorSheet>());
    tap(70, 160);
    ASSERT_TRUE(pumpUntil([&] { return sheet<WebColorSheet>() != nullptr; }, 3)) << ::testing::PrintToString(events->got);
    auto palette = sheet<WebColorSheet>();
    keep(renderToSurface(*window), "colour-sheet");
    const std::string chosen = WebColorSheet::palette()[26];
    tapView(palette->swatches()[26]);
    waitFor("change c " + chosen);
    tap(70, 160);
    ASSERT_TRUE(pumpUntil([&] { return sheet<WebColorSheet>() != nullptr; }));
    window->sendTap(Point(187, 200));
    pumpFor(0.2);
    EXPECT_EQ(events->got, (std::vector<std::string>{"input d 2024-05-15", "change d 2024-05-15", "input t 09:30",
                                                     "change t 09:30", "input c " + chosen, "change c " + chosen}));
    EXPECT_EQ(kittest::shownDesktopWindows(), std::vector<std::string>{});
}

// An input the page changes while its sheet is up (its limits, or its type)
// takes no value the sheet was opened for: what the user then chooses
// changes nothing and fires nothing.
TEST_F(PageControlsTest, AnInputChangedWhileItsSheetIsUpTakesNoStaleValue) {
    showPage(R"HTML(<html><head><meta name=viewport content='width=device-width'></head>
<body style='margin:0'>
<input id=d type=date value='2024-05-06' style='position:absolute;left:20px;top:20px;width:200px;height:40px'>
<input id=e type=date value='2024-05-06' style='position:absolute;left:20px;top:80px;width:200px;height:40px'>
<script>
function note(text) { window.webkit.messageHandlers.events.postMessage(String(text)); }
[d, e].forEach(function (el) {
  ['input', 'change'].forEach(function (type) {
    el.addEventListener(type, function () { note(type + ' ' + el.id + ' ' + el.value); });
  });
});
// A tap on d narrows its limits, on e makes it a text field, a moment later.
d.addEventListener('click', function () { setTimeout(function () { d.max = '2024-05-10'; note('narrowed'); }, 100); });
e.addEventListener('click', function () { setTimeout(function () { e.type = 'text'; note('retyped'); }, 100); });
document.title = 'ready';
</script></body></html>)HTML");
    for (const auto& [y, word] : {std::pair{40.0, "narrowed"}, std::pair{100.0, "retyped"}}) {
        tap(120, y);
        ASSERT_TRUE(pumpUntil([&] { return sheet<WebDateSheet>() != nullptr; }));
        auto wheels = sheet<WebDateSheet>();
        waitFor(word);
        wheels->wheels()[2]->selectRow(14);
        tapView(wheels->doneButton());
        pumpFor(0.3);
    }
    EXPECT_EQ(events->got, (std::vector<std::string>{"narrowed", "retyped"}));
}

// A file input offers the photo album's picker (as a phone offers a page
// its photos): the picture tapped there is the input's file; a cancel changes
// nothing; a script's click opens nothing.
TEST_F(PageControlsTest, AFileInputOffersThePhotoAlbum) {
    const std::string folder = PhotoAlbum::folder();
    std::filesystem::create_directories(folder);
    // An orange picture in the album.
    const std::string photo = folder + "/IMG_0001.png";
    {
        View picture(Rect(0, 0, 60, 60));
        picture.backgroundColor = Color::fromHex(0xff8000);
        renderToSurface(picture).writePNG(photo);
    }
    const std::string size = std::to_string(std::filesystem::file_size(photo));
    showPage(R"HTML(<html><head><meta name=viewport content='width=device-width'></head><body style='margin:0'>
<input id=f type=file accept='image/*' style='position:absolute;left:20px;top:20px;width:200px;height:40px'>
<div id=pad style='position:absolute;left:0;top:400px;width:375px;height:100px'></div><script>
function note(text) { window.webkit.messageHandlers.events.postMessage(String(text)); }
f.addEventListener('change', function () {
  var file = f.files[0];
  note('change ' + f.files.length + (file ? ' ' + file.name + ' ' + file.size : ''));
});
// A script's click, with no tap of the user's before it.
setTimeout(function () { f.click(); setTimeout(function () { note('clicked by script'); }, 300); }, 200);
document.title = 'ready';
</script></body></html>)HTML");
    auto root = window->rootViewController();
    bool offered = false;
    ASSERT_TRUE(pumpUntil([&] {
        offered = offered || root->presentedViewController();
        return count("clicked by script") > 0;
    }));
    EXPECT_FALSE(offered);

    tap(120, 40);
    ASSERT_TRUE(pumpUntil([&] { return root->presentedViewController() != nullptr; }));
    auto picker = std::dynamic_pointer_cast<ImagePickerController>(root->presentedViewController());
    ASSERT_TRUE(picker);
    RunLoop::main().advance(1);  // it has risen
    keep(renderToSurface(*window), "photo-album");
    ASSERT_EQ(picker->photoButtons().size(), 1u);
    tapView(picker->photoButtons()[0]);
    waitFor("change 1 IMG_0001.png " + size);
    RunLoop::main().advance(1);  // the picker's way out
    EXPECT_FALSE(root->presentedViewController());

    tap(120, 40);
    ASSERT_TRUE(pumpUntil([&] { return root->presentedViewController() != nullptr; }));
    picker = std::dynamic_pointer_cast<ImagePickerController>(root->presentedViewController());
    ASSERT_TRUE(picker);
    RunLoop::main().advance(1);  // it has risen
    tapView(picker->cancelButton());
    RunLoop::main().advance(1);
    pumpFor(0.3);
    EXPECT_EQ(notes([](const std::string& e) { return e == "clicked by script"; }),
              (std::vector<std::string>{"change 1 IMG_0001.png " + size}));
    EXPECT_EQ(kittest::shownDesktopWindows(), std::vector<std::string>{});
    std::filesystem::remove(photo);
}

// What the engine would answer with a window of the desktop's is answered
// as a phone's embedded web view answers it: printing does nothing, full
// screen, notifications and the camera are not offered, location is
// refused, no new window opens, a site that asks for a password shows its
// own page for the refusal, a week input is a text field and a datalist
// offers no suggestions. No window of the desktop's ever shows.
TEST_F(PageControlsTest, RequestsForADesktopWindowAreAnsweredInTheApp) {
    nettest::HttpServer http;
    http.server.Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"HTML(<html><head><meta name=viewport content='width=device-width'></head><body style='margin:0'>
<button id=b style='position:absolute;left:20px;top:20px;width:200px;height:60px'>go</button>
<input id=w type=week style='position:absolute;left:20px;top:100px'>
<input id=li list=words style='position:absolute;left:20px;top:150px;width:200px;height:40px'>
<datalist id=words><option value=apple><option value=apricot></datalist><script>
function note(text) { window.webkit.messageHandlers.events.postMessage(String(text)); }
b.addEventListener('click', function () {
  var said = [];
  try { window.print(); said.push('printed'); } catch (e) { said.push('print ' + e.name); }
  said.push('full screen ' + typeof document.documentElement.requestFullscreen);
  said.push('notifications ' + typeof window.Notification);
  said.push('new window ' + window.open('/other'));
  said.push('week ' + w.type);
  said.push('suggestions ' + (li.list ? 'on' : 'off'));
  note(said.join(', '));
  navigator.geolocation.getCurrentPosition(function () { note('location'); },
                                           function (e) { note('location refused ' + e.code); });
  if (!navigator.mediaDevices) note('camera none');
  else navigator.mediaDevices.getUserMedia({video: true}).then(function () { note('camera'); },
                                                         function (e) { note('camera refused ' + e.name); });
  fetch('/secret').then(function (r) { note('secret ' + r.status); }, function (e) { note('secret refused ' + e); });
});
document.title = 'ready';
</script></body></html>)HTML",
                        "text/html");
    });
    http.server.Get("/secret", [](const httplib::Request&, httplib::Response& res) {
        res.status = 401;
        res.set_header("WWW-Authenticate", "Basic realm=\"members\"");
        res.set_content("<html><head><title>locked</title></head><body>members only</body></html>", "text/html");
    });
    serve(http);
    tap(120, 50);
    EXPECT_TRUE(pumpUntil([&] { return events->got.size() >= 4; }, 5)) << ::testing::PrintToString(events->got);
    pumpFor(0.3);
    std::vector<std::string> got = events->got;
    std::sort(got.begin() + 1, got.end());
    EXPECT_EQ(got, (std::vector<std::string>{
                       "printed, full screen undefined, notifications undefined, new window null, week text, suggestions off",
                       "camera none", "location refused 1", "secret 401"}));
    // The field with a datalist takes typing, and shows nothing beside it.
    tap(120, 170);
    ASSERT_TRUE(pumpUntil([&] { return web->isFirstResponder(); }));
    window->sendText("ap");
    pumpFor(0.5);
    EXPECT_EQ(kittest::shownDesktopWindows(), std::vector<std::string>{});
    // A page that asks for a password shows the site's own refusal.
    web->loadRequest(http.url("/secret"));
    ASSERT_TRUE(pumpUntil([&] { return web->title() == "locked"; }));
    EXPECT_EQ(kittest::shownDesktopWindows(), std::vector<std::string>{});
}

}  // namespace
