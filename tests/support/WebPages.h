#pragma once
// Real pages for a screen test: web views made while a WebPages lives run
// their pages in the web engine; at its end web views go back to recording.
// The engine needs a display, so a test without one skips:
//
//   WebPages pages;
//   if (!pages.start()) GTEST_SKIP() << pages.whyNot();

#include <string>

#include "kit/ui/WebView.h"
#include "kit/web/WebEngine.h"

class WebPages {
public:
    WebPages() = default;
    ~WebPages() { kit::WebView::setPageFactory(nullptr); }
    WebPages(const WebPages&) = delete;
    WebPages& operator=(const WebPages&) = delete;

    bool start() { return kit::WebEngine::start(); }
    std::string whyNot() const {
        return "no web engine here (" + kit::WebEngine::failure() + "); run the tests under xvfb-run -a";
    }
};
