#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/Geometry.h"
#include "kit/ui/Key.h"
#include "kit/ui/WebNavigationAction.h"

namespace kit {

class Canvas;
class WebPage;

// What a page running in a browser engine tells the web view that shows it.
// Everything arrives on the main thread, from the run loop.
class WebPageClient {
public:
    virtual ~WebPageClient() = default;

    // The page's main frame is about to navigate: a load the view asked
    // for, or one the page starts itself (a link the user followed, a form,
    // a script, a redirect). False stops it. `userActivated` is true when the
    // user's own click caused it (not a click that a script made, even in a
    // handler of the user's tap).
    virtual bool pageWillNavigate(const WebNavigationAction& action, bool userActivated) = 0;
    virtual void pageDidStart() = 0;
    virtual void pageDidCommit() = 0;
    virtual void pageDidFinish() = 0;
    virtual void pageDidFail(const std::string& error) = 0;
    virtual void pageLoadingChanged(bool loading) = 0;
    virtual void pageTitleChanged(const std::string& title) = 0;
    virtual void pageProgressChanged(double progress) = 0;
    virtual void pageURLChanged(const std::string& url) = 0;
    // The back-forward list changed: every entry's address and title, and
    // the index of the current one (-1 when the list is empty).
    struct HistoryEntry {
        std::string url;
        std::string title;
    };
    virtual void pageHistoryChanged(std::vector<HistoryEntry> entries, long current) = 0;
    // A script of the page's main frame posted a value to the handler
    // `name`; `json` is the value as JSON text. The page's process refused
    // it already when it was too large (checked by the web view again).
    virtual void pageScriptMessage(const std::string& name, const std::string& json) = 0;

    // ---- the page's fields and the keyboard ---------------------------------
    // A field of the page took the keyboard focus (true) or lost it, as the
    // engine's input method hears it: not when the focus moves from one
    // field to another.
    virtual void pageInputFocusChanged(bool focused) {}
    // A field of the page took the focus: the first one (before or after
    // pageInputFocusChanged tells of it), or another one after it.
    virtual void pageInputFieldFocused() {}
    // Where the caret of the page's focused field lies, in the page's points.
    virtual void pageInputCaretChanged(const Rect& caret) {}
    // ---- a control's picker -------------------------------------------------
    // The page has at most one of these open at a time; each comes only
    // for the user's own tap on the control.
    //
    // A select of the page opens its list of options: the view shows them
    // as a phone's picker does and answers with WebPage::chooseOption. One
    // option, a group's label, or an option in a group; the one the select
    // has now is `selected`.
    struct Option {
        std::string label;
        bool groupLabel = false;
        bool inGroup = false;
        bool enabled = true;
        bool selected = false;
    };
    virtual void pageShowsOptions(std::vector<Option> options) {}
    // A date, time, month or colour input asks for a value, as a phone's
    // picker gives one: `value`, `min` and `max` are the input's, in their
    // HTML form ("2024-05-06", "09:30", "2024-05-06T09:30", "2024-05", a
    // colour "#rrggbb"; "" for none). The answer is the chosen value in the
    // same form, or none (nothing chosen); it may come later, at most once.
    struct ValueRequest {
        enum class Kind { Date, Time, DateTimeLocal, Month, Color };
        Kind kind = Kind::Date;
        std::string value, min, max;
    };
    using ValueAnswer = std::function<void(std::optional<std::string> value)>;
    virtual void pageAsksForValue(const ValueRequest& request, ValueAnswer answer) { answer(std::nullopt); }
    // A file input asks for files: the answer is the chosen files' paths
    // (none: nothing chosen).
    struct FileRequest {
        bool multiple = false;
        std::vector<std::string> mimeTypes;  // what the input accepts ("image/*"); empty for anything
    };
    using FilesAnswer = std::function<void(std::vector<std::string> paths)>;
    virtual void pageAsksForFiles(const FileRequest& request, FilesAnswer answer) { answer({}); }
    // The page took back what it had open (the control went or changed,
    // or the page): an answer given after this is not heard.
    virtual void pageClosedPicker() {}

    // The page's process refused `count` messages to `name` before they
    // were posted; `why` says why ("too large", "too deep", "unreadable",
    // "from a frame inside the page"). Only for the log.
    virtual void pageDroppedScriptMessages(const std::string& name, std::size_t count, const std::string& why) = 0;

    // ---- the engine's start ----------------------------------------------------
    // The client was given a page while the engine was still starting: one
    // that keeps what it is asked (the size, the script message names, the
    // load) and draws white. Once the engine is up it hands over `page`,
    // the engine's own, which has been given all of that: the client keeps
    // it in place of the first one, which is let go by this call.
    virtual void pageReady(std::unique_ptr<WebPage> page);
};

// One page of a real browser engine behind a kit::WebView. The web view
// owns it and stays its client for the page's whole life; when the web view
// lets it go, the page stops at once (no script of it runs on).
class WebPage {
public:
    virtual ~WebPage() = default;

    virtual void loadURL(const std::string& url) = 0;
    virtual void loadHTML(const std::string& html, const std::string& baseURL) = 0;
    virtual void reload() = 0;
    virtual void stop() = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;

    // Scripts of the page's main frame may post to `name`
    // (window.webkit.messageHandlers.<name>), from the next page loaded on.
    virtual void addScriptMessageName(const std::string& name) = 0;
    virtual void removeScriptMessageName(const std::string& name) = 0;

    // The page's viewport, in points.
    virtual void setSize(Size size) = 0;
    // Draws the page into `rect` (the web view's bounds) of `canvas`; false
    // when it cannot draw on that canvas.
    virtual bool paint(Canvas& canvas, const Rect& rect) = 0;

    // The mouse events of a tap at `p` (the page's points): a move, a press
    // and a release there, as a phone's web view sends them after a tap's
    // touches.
    virtual void click(Point p) = 0;
    // Scrolls what lies under `p` by (dx, dy) points (positive dy shows
    // what lies further down), as a finger does: the page sees it scroll,
    // with no wheel or mouse events, and a finger's pointer still down on
    // it is cancelled.
    virtual void scroll(Point p, double dx, double dy) = 0;

    // ---- touches and the keyboard ---------------------------------------
    // What a phone's web view hands its page. The defaults are a page that
    // takes neither touches nor keys.
    enum class TouchStage { Began, Moved, Ended, Cancelled };
    // Which ways a finger may pan the page where it went down (the page's
    // CSS touch-action there): both, only sideways, only up and down, none.
    enum class Pan { Both, X, Y, None };
    struct TouchAnswer {
        bool prevented = false;  // the page's handlers prevented the event's default
        Pan pan = Pan::Both;     // for a touch's start
        // For the move at which the page's side handed the drag to the view
        // for scrolling: where the finger was then (the page's points), from
        // where the view's scrolling starts.
        std::optional<Point> scrollFrom;
    };
    // The finger at `p` (the page's points) at `time` (the run loop's
    // clock: when the finger was there, which may be a little before the
    // touch is handed on): touchstart, touchmove, touchend or touchcancel in
    // the page, stamped with that time, with the pointer events of a finger
    // before each. `answered` learns whether the page's handlers prevented that
    // event's default (a phone's web view then neither scrolls nor clicks
    // for it), for the start the ways the finger may pan, and for a move
    // whether the drag became the view's to scroll there; it may come
    // later, on the run loop, and comes in the order of the touches. A page
    // that does not answer in time (hung) has its default: nothing
    // prevented, and no scrolling.
    virtual void touch(TouchStage stage, Point p, double time, std::function<void(const TouchAnswer&)> answered) {
        answered(TouchAnswer{});
    }
    // Text typed into the page's focused field (an input method's text
    // included), inserted at its caret.
    virtual void insertText(const std::string& text) {}
    // A key pressed in the page's focused field (Backspace, Return, Tab, the
    // arrows).
    virtual void pressKey(Key key) {}
    // The page's focused field gives up the keyboard: it loses its focus.
    virtual void endEditing() {}
    // The answer to the select's open list (pageShowsOptions): the option
    // at `index` is chosen, or none (the list closes, the select keeps what
    // it had).
    virtual void chooseOption(std::optional<std::size_t> index) {}
};

inline void WebPageClient::pageReady(std::unique_ptr<WebPage>) {}

// Makes the page of a web view; may return null (no engine).
using WebPageFactory = std::function<std::unique_ptr<WebPage>(WebPageClient& client)>;

}  // namespace kit
