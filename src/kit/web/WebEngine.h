#pragma once
#include <functional>
#include <string>

namespace kit {

// The browser engine behind kit::WebView: WebKitGTK (its GTK3 API) in
// offscreen windows, drawn in software, its GLib main context drained by
// the kit's run loop. Pages run in the engine's own web and network
// processes.
//
// start() brings GTK and the engine up on the calling thread (the main
// thread) and installs the page factory, so web views made from then on
// run real pages. It needs a display (an X server such as Xvfb, or a
// broadway server); without one it returns false and web views stay
// recorders that draw a placeholder. GTK can start once per process: later
// calls give the first call's answer (and install the page factory again
// after WebView::setPageFactory(nullptr) took it away).
//
// startWhenNeeded() starts nothing yet: where a display exists it installs
// a page factory that starts the engine when the first web view needs a
// page, so a program that shows no page (or not yet) never pays for the
// engine (a second of CPU and a hundred MiB). It returns whether pages can
// be expected (a display exists); whether the engine then starts shows
// with the first page.
//
// warmUp() gets the engine ready for the first page, as a browser does once
// its window is up: it starts the engine (start()'s work) and shows a small
// page of its own offscreen, so that what a first page runs once per
// process (GTK, the engine's code, its network process, a page's set-up
// and its first drawing) is done before a user asks for a page; then lets
// that page (and its web process) go. warmUpWhenIdle() calls it once the
// program has been idle a moment: a program calls that once its first frame
// is up, so neither that frame nor a program that shows no window pays for
// the engine.
//
// `dataDirectory` keeps cookies, storage and the HTTP cache of pages across
// runs; empty keeps nothing on disk (tests).
class WebEngine {
public:
    static bool start(const std::string& dataDirectory = {});
    static bool startWhenNeeded(const std::string& dataDirectory = {});
    // Starts the engine (with the data directory startWhenNeeded() was
    // given; the page factory it installed stays) and shows the warming
    // page, in steps that each take a turn of the run loop of their own (the
    // engine's module loaded on a thread of its own, then GTK, the engine's
    // context, the page), so that a tap meanwhile waits for one step at
    // most. Returns at once; warming() holds until the page has gone. A web
    // view that asks for a page meanwhile gets it at once (the engine's
    // start done then) and the warming ends. False, and nothing done,
    // without a display, when the engine cannot start, once a web view has
    // had a page (the engine is warm by then) or once the warming page has
    // gone (it is shown once a process).
    static bool warmUp();
    static bool warming();
    // The warming page is up (loading or drawn, not gone yet).
    static bool warmingPageShown();
    // Calls warmUp() once, after the run loop has had `idleSeconds` with no
    // work (a task, a timer, an event; this check's own timer aside) while
    // `busy` said false (start-up's exchanges, no frame shown yet): it
    // looks every `idleSeconds`, one wake-up each, until then. A web view
    // that asks for a page first starts the engine itself and ends the
    // watch; so does a later call, which replaces it.
    static void warmUpWhenIdle(double idleSeconds, std::function<bool()> busy = {});
    static bool waitingToWarmUp();
    static bool started();
    // Why start() failed ("" when it did not).
    static const std::string& failure();
    // Pages alive now (one per web view that has loaded something).
    static int pages();
};

}  // namespace kit
