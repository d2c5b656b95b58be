#pragma once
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
// `dataDirectory` keeps cookies, storage and the HTTP cache of pages across
// runs; empty keeps nothing on disk (tests).
class WebEngine {
public:
    static bool start(const std::string& dataDirectory = {});
    static bool startWhenNeeded(const std::string& dataDirectory = {});
    static bool started();
    // Why start() failed ("" when it did not).
    static const std::string& failure();
    // Pages alive now (one per web view that has loaded something).
    static int pages();
};

}  // namespace kit
