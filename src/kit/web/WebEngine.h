#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace kit {

// The browser engine behind kit::WebView: WebKitGTK (its GTK3 API) in
// offscreen windows, drawn in software, its GLib main context drained by
// the kit's run loop. Pages run in the engine's own web and network
// processes.
//
// start() brings GTK and the engine up at once on the calling thread (the
// main thread) and installs the page factory, so web views made from then
// on run real pages. It needs a display (an X server such as Xvfb, or a
// broadway server); without one it returns false and web views stay
// recorders that draw a placeholder. GTK can start once per process: later
// calls give the first call's answer (and install the page factory again
// after WebView::setPageFactory(nullptr) took it away).
//
// startWhenNeeded() starts nothing yet: where a display exists it installs
// a page factory, so a program that shows no page (or not yet) never pays
// for the engine (a second of CPU and a hundred MiB). A web view that asks
// for a page before the engine is up gets one at once that keeps what it is
// asked (its size, its script message names, its load), says it is loading
// and draws white; the engine starts off the run loop (below), and its own
// page then takes over with that load (WebPageClient::pageReady). It
// returns whether pages can be expected (a display exists).
//
// The engine's start, and its warm-up: the engine's module and GTK are
// loaded and started on a thread of their own; what must run on the main
// thread (the engine's context, and each page's making and loading) runs in
// steps, each on a turn of its own, each an indivisible piece of the
// engine's own set-up, each only at a calm moment: not while the user
// touches the screen or input waits to be handled, and while anything
// moves on screen (the run loop wants frames) right after a frame was
// drawn. The warm-up then shows a small page of its own offscreen, so that
// what a first page runs once per process (GTK's widgets, the engine's
// context, its network process, a page's set-up and its first drawing) is
// done before a user asks for a page, and lets it go (its web process with
// it) as soon as the engine has drawn it.
//
// `dataDirectory` keeps cookies, storage and the HTTP cache of pages across
// runs; empty keeps nothing on disk (tests).
class WebEngine {
public:
    static bool start(const std::string& dataDirectory = {});
    static bool startWhenNeeded(const std::string& dataDirectory = {});

    // Begins the warm-up now (with the data directory startWhenNeeded()
    // was given). Returns at once; warming() holds until it is done. False,
    // and nothing done, without a display, when the engine cannot start,
    // once a web view has had a page (the engine is warm by then) or once
    // the warm-up has been done (once a process).
    static bool warmUp();
    // The warm-up (or a start a page asked for) is under way: the module
    // and GTK loading, steps to come, or the warming page up.
    static bool warming();
    // The warming page is up (loading or drawn, not gone yet).
    static bool warmingPageShown();
    // Main-thread steps taken so far by the warm-up and by the start of
    // pages asked for before the engine was up, each on a turn of its own.
    static std::uint64_t stepsTaken();

    // Arms the warm-up: it begins once a screen from which a page is one
    // tap away has come into view (PageNear, since startWhenNeeded()), and
    // `ready` says true (the window's first frame is up: the first frame
    // never waits for the engine), at the first calm moment. Without such a
    // screen the engine is never warmed. Null disarms it.
    static void warmUpWhenNear(std::function<bool()> ready);
    // Armed, and no warm-up begun yet.
    static bool waitingToWarmUp();
    // What the steps yield to: `active` says true while the user touches the
    // screen or input waits to be handled (a window's events). Null: nothing.
    static void yieldTo(std::function<bool()> active);

    static bool started();
    // Why start() failed ("" when it did not).
    static const std::string& failure();
    // Pages alive now (one per web view whose engine page has been made).
    static int pages();
};

}  // namespace kit
