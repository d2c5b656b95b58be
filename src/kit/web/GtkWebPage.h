#pragma once
#include <map>
#include <memory>
#include <string>

#include "kit/ui/WebPage.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace kit {

// One WebKitGTK web view in an offscreen GTK window of the page's size: the
// engine's side of a kit::WebView. Made by WebEngine's page factory.
class GtkWebPage : public WebPage {
public:
    GtkWebPage(WebPageClient& client, WebKitWebContext* context);
    ~GtkWebPage() override;
    GtkWebPage(const GtkWebPage&) = delete;
    GtkWebPage& operator=(const GtkWebPage&) = delete;

    void loadURL(const std::string& url) override;
    void loadHTML(const std::string& html, const std::string& baseURL) override;
    void reload() override;
    void stop() override;
    void goBack() override;
    void goForward() override;
    void addScriptMessageName(const std::string& name) override;
    void removeScriptMessageName(const std::string& name) override;
    void setSize(Size size) override;
    bool paint(Canvas& canvas, const Rect& rect) override;
    void click(Point p) override;
    void scroll(Point p, double dx, double dy) override;

    // Set when any page drew something new since the last call.
    static bool takeDamage();
    void markDrawn() { drawn_ = true; }

    // The engine's signals (C callbacks call these). The client may let the
    // page go in any call it gets: nothing of the page is touched after one.
    struct Handler;
    bool decidePolicy(void* decision, int type);
    void loadChanged(int event);
    bool loadFailed(const char* uri, const char* message, bool cancelled);
    void propertyChanged(const char* name);
    void historyChanged();
    void scriptMessage(const std::string& name, void* jsResult);

private:
    WebPageClient& client_;
    GtkWidget* window_ = nullptr;  // the offscreen window (owns view_)
    WebKitWebView* view_ = nullptr;
    WebKitUserContentManager* content_ = nullptr;
    std::map<std::string, std::unique_ptr<Handler>> handlers_;
    bool failed_ = false;  // the load under way failed (no finish then)
    Point scrollRest_;     // what a scroll left under a whole point
    bool drawn_ = false;   // the engine has drawn the page at least once
};

}  // namespace kit
