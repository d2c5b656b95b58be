#pragma once
// A page that does nothing: tests that stand in for the engine derive from
// it and override only what they watch.

#include <string>

#include "kit/ui/WebPage.h"

namespace kittest {

class QuietPage : public kit::WebPage {
public:
    void loadURL(const std::string&) override {}
    void loadHTML(const std::string&, const std::string&) override {}
    void reload() override {}
    void stop() override {}
    void goBack() override {}
    void goForward() override {}
    void addScriptMessageName(const std::string&) override {}
    void removeScriptMessageName(const std::string&) override {}
    void setSize(kit::Size) override {}
    bool paint(kit::Canvas&, const kit::Rect&) override { return true; }
    void click(kit::Point) override {}
    void scroll(kit::Point, double, double) override {}
};

}  // namespace kittest
