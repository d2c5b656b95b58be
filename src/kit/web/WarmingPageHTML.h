#pragma once

namespace kit {

// The page the web engine's warm-up shows offscreen and lets go (see
// WebEngine.h): a screen's worth of what the app's pages hold (text of both
// scripts, a styled box, a script that runs). The benchmarks' bare engine
// warms up with the same page.
inline constexpr const char* kWarmingPageHTML =
    "<!DOCTYPE html><html><head><meta charset=utf-8>"
    "<meta name=viewport content='width=device-width,initial-scale=1'>"
    "<style>body{margin:0;font:15px sans-serif;color:#333}h1{font-size:18px;margin:12px}"
    "p{margin:12px;line-height:1.5}.b{margin:12px;padding:10px;border-radius:6px;background:#f60;color:#fff}</style>"
    "</head><body><h1>\u5e2e\u52a9 Help</h1><p>\u5145\u503c\u3001\u793c\u5305 0123456789</p>"
    "<div class=b>\u786e\u5b9a</div>"
    "<script>document.body.setAttribute('data-ready', [1, 2, 3].map(function (n) { return n * 2; }).join());"
    "</script></body></html>";

}  // namespace kit
