#pragma once
#include <cstdint>
#include <functional>

namespace kit {

// A screen from which a web page is one tap away (a row, a link or a
// button that opens one) says so when it comes into view, so that the web
// engine can get ready before the tap: a browser engine's start costs a
// second of work that a page asked for would otherwise wait for. Screens
// that lead to no page say nothing, and a run that never meets such a
// screen never pays for the engine (see WebEngine::warmUpWhenNear).
class PageNear {
public:
    // Called by the screen (any number of times; only the first one after
    // the engine's warm-up is armed matters to it).
    static void tell();
    // How many times a screen told so in this process.
    static std::uint64_t told();
    // Who hears it (the web engine); null: nobody.
    static void setListener(std::function<void()> listener);
};

}  // namespace kit
