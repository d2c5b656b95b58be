#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/ui/Key.h"
#include "kit/foundation/LogBurst.h"
#include "kit/ui/ScriptMessageHandler.h"
#include "kit/ui/View.h"
#include "kit/ui/WebNavigationAction.h"
#include "kit/ui/WebPage.h"
#include "kit/ui/WebViewNavigationDelegate.h"

namespace kit {

class WebSheet;

// An embedded browser. With a page factory installed (the web engine, see
// kit/web/WebEngine.h) each web view runs its pages in a real engine: the
// page is drawn in the view's bounds and takes touches and the keyboard as
// a phone's web view hands them over (below); loading, title, progress,
// address and history follow the engine, and page scripts post messages to
// the handlers added by name.
//
// Touches: the finger on the view reaches the page as touchstart,
// touchmove and touchend (touchcancel when something else takes the
// touch), in the page's points, each after the pointer event of a finger
// (pointerdown, pointermove, pointerup of type "touch"). A tap is then a
// click as well (mousemove, mousedown, mouseup, click) unless the page
// prevented its touchstart or touchend, or the finger was held down for a
// long press. A finger that moves further than a tap scrolls the page
// (its pointer gets pointercancel; the page sees scroll events, no wheel),
// unless the page prevented its touchstart or any touchmove before the
// scrolling began, or its CSS touch-action where the finger went down does
// not let it pan the way the finger went: then the drag is the page's own.
// touch-action pan-x or pan-y scrolls along that axis only. The scrolling
// starts from where the finger was when it went further than a tap, and
// from then on the page's touchmoves are no longer cancelable. A drag the
// view scrolled goes on after the finger lifts with the speed it had (over
// its last 100 ms, at the finger's own times), slowing at the phone's
// normal rate, a frame at a time (kit/ui/ScrollPhysics.h); the page's ends
// stop it (no bounce). A touch on a gliding page stops it and is no tap. Who has the
// drag is settled in the page, as its handlers answer each move (see
// kit/web/scripts/touch-layer.js); the view follows, so the page's pointer
// is cancelled exactly when the view scrolls. The thumb of a range input
// takes the drag of a finger that went down on it.
//
// The page's controls open as a phone's do, and only for the user's own
// tap on them: a select's list as a sheet from the bottom of the window
// (WebOptionSheet) that the user taps an option in, or beside it for none;
// a date, time, date-and-time or month input as wheels (WebDateSheet); a
// colour input as a palette (WebColorSheet); a file input as the photo
// album's picker (ImagePickerController). A sheet dims the page below the
// bar over it and leaves the bar within reach; it closes when the view
// leaves its window, and when the page takes it back (the control went or
// changed, another page came). Never a desktop menu or dialog that takes
// the next tap. The keyboard goes while a sheet is open.
//
// Keyboard: when a field of the page takes the focus in answer to the user
// (a tap, a key), the web view becomes the first responder: the window's
// text and keys go to the page's field and the keyboard comes up (the
// window shows its panel). While the keyboard would cover the field's
// caret, the page moves up inside the view, under the bars over it, until
// the caret is clear of it; the screen itself stays where it is. A native
// field that becomes the first responder takes the keyboard back and the
// page's field loses its focus; a page's field that loses its focus gives
// the keyboard up. A page that focuses a field by itself, with no user's
// action behind it, does not get the keyboard (its field loses the focus
// again), and the same holds for a move from one of its fields to another:
// the keyboard goes along only within userActionWindow of the user's last
// touch or key (a Tab, a field that moves on after a typed character),
// else it goes and the field loses the focus.
//
// Typing reaches the page as a phone's keyboard sends it: a character that
// has a key of its own (letters, digits, signs) as that key's keydown,
// keypress, input ("insertText") and keyup; text an input method makes
// (Chinese, Japanese, Korean, emoji) as a composition that starts, is
// updated and ends ("insertCompositionText", then "insertFromComposition");
// Backspace as "deleteContentBackward", Return as a line break in a text
// area ("insertLineBreak"), a paragraph in an editable element
// ("insertParagraph") and the form's submission in a one-line field.
//
// Without an engine (no factory, or no display to run one) the web view runs
// no page: it keeps what it was asked to load, its back-forward history,
// its loading state and title, tells its navigation delegate and observers
// as a browser would, and draws a plain placeholder.
//
// A navigation (load, reload, back, forward, a followed link) first asks
// the delegate's decidePolicy. An address whose scheme is not a web scheme
// (http, https, file, about, data) is no page: it goes to the application's
// URL opening (which hands it to the app that takes it), as the system does;
// a text without any scheme fails to load (didFailNavigation).
// A page starts loading at once (didStartProvisionalNavigation,
// didCommitNavigation) and, with autoFinish, finishes on the next turn of
// the run loop; a test may finish or fail it itself first. Script messages
// come in through deliverScriptMessage, as a page's script would post them.
//
// With an engine the same rules hold for the loads the app asks for; the
// navigations a page starts itself (links, forms, scripts, redirects) are
// put to the delegate's decidePolicy as well. A page may hand an address of
// another app to the application only through a link the user tapped (a
// link-click navigation that the user's own click started); scripts,
// forms and redirects never do, tap or not, nor a click a script makes. Pages that the engine cannot show
// (downloads) are not fetched, and a page that cannot be loaded leaves the
// view as it was. A page's script messages are taken from its main frame
// only; the page's own process refuses one that is too large, too deep or
// has no JSON form before it is posted, and the web view checks again.
// Refused messages are logged once per burst. When the web view goes, its
// page stops.
class WebView : public View, private WebPageClient {
public:
    enum class Property { Loading, Title, EstimatedProgress, URL };
    using Observer = std::function<void(WebView&, Property)>;

    // One started load.
    struct Load {
        std::string url;   // the address, or the base address of an HTML text
        std::string html;  // the HTML text, for loadHTMLString
        WebNavigationAction::Type type = WebNavigationAction::Type::Other;
    };

    WebView();
    explicit WebView(const Rect& frame);
    ~WebView() override;
    std::string className() const override { return "WebView"; }

    void loadRequest(const std::string& url);
    void loadHTMLString(const std::string& html, const std::string& baseURL = {});
    void reload();
    void stopLoading();
    bool canGoBack() const { return index_ > 0; }
    bool canGoForward() const { return index_ + 1 < static_cast<long>(entries_.size()); }
    void goBack();
    void goForward();

    // The page shown (or being loaded).
    std::string url() const;
    const std::string& title() const { return title_; }
    bool isLoading() const { return loading_; }
    // The page goes on moving after a flick, at this speed (points a
    // second; 0 when it does not).
    bool isGliding() const { return glide_ != nullptr; }
    double glideSpeed() const;
    double estimatedProgress() const { return progress_; }

    // Every load started, in order (reloads included).
    const std::vector<Load>& loads() const { return loads_; }
    // The back-forward list's addresses and the current position in it.
    std::vector<std::string> backForwardList() const;
    long currentIndex() const { return index_; }

    void setNavigationDelegate(std::weak_ptr<WebViewNavigationDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<WebViewNavigationDelegate> navigationDelegate() const { return delegate_.lock(); }

    // Script message handlers by name (held weakly).
    void addScriptMessageHandler(std::weak_ptr<ScriptMessageHandler> handler, const std::string& name);
    void removeScriptMessageHandler(const std::string& name);
    bool hasScriptMessageHandler(const std::string& name) const;
    // A page's script posts `body` under `name`; false when no live handler
    // takes that name.
    bool deliverScriptMessage(const std::string& name, const nlohmann::json& body);

    // Observers of loading, title, progress and address (key-value style).
    std::uint64_t addObserver(Observer observer);
    void removeObserver(std::uint64_t id);

    // ---- the engine ------------------------------------------------------
    // Makes the pages of web views from now on (null: no engine). Views
    // that already have a page keep it.
    static void setPageFactory(WebPageFactory factory);
    static bool hasPageFactory();
    // The engine's page behind this view; null while no page was made
    // (before the first load) or when there is no engine.
    WebPage* page() const { return page_.get(); }
    // The largest script message taken from a page, as JSON text (UTF-8
    // bytes), and its deepest nesting; a bigger or deeper message is dropped.
    static constexpr std::size_t maxScriptMessageBytes = 64 * 1024;
    static constexpr int maxScriptMessageDepth = 32;

    // The user's last tap on the page: when (the run loop's clock) and its
    // number (taps are counted from 1; 0: none yet). What a page's script
    // asks for the user may be granted only just after a tap, once per tap.
    struct UserTap {
        double time = 0;
        std::uint64_t number = 0;
    };
    UserTap lastUserTap() const { return lastTap_; }

    // The bars that lie over the view (set by a navigation controller, as
    // for a scroll view): the page is laid out and drawn between them.
    void setSystemInset(const EdgeInsets& inset);
    EdgeInsets systemInset() const { return systemInset_; }
    // Where the page lies, in the view's bounds coordinates: between the
    // bars, moved up while the keyboard would cover its field's caret.
    Rect pageRect() const;
    // How far the page is moved up for the keyboard (0 when it is not).
    double keyboardLift() const { return lift_; }

    // A mouse wheel over the view at `p` (bounds coordinates): the page
    // under it scrolls by (dx, dy) points, positive towards its end.
    // Nothing without a page.
    void wheel(Point p, double dx, double dy);

    void draw(Canvas& canvas, const Rect& dirty) override;
    void touchesBegan(const Touch& t) override;
    void touchesMoved(const Touch& t) override;
    void touchesEnded(const Touch& t) override;
    void touchesCancelled(const Touch& t) override;

    // ---- the keyboard -----------------------------------------------------
    // The web view is the first responder while a field of its page has the
    // keyboard (see above).
    bool canBecomeFirstResponder() const override { return page_ != nullptr; }
    bool resignFirstResponder() override;
    // Typed text (an input method's too) into the page's focused field;
    // false when the page has no field with the keyboard.
    bool insertText(const std::string& text);
    // A key in the page's focused field; false as for insertText.
    bool pressKey(Key key);
    // The caret of the page's focused field, in bounds coordinates (empty
    // while no field has the keyboard or the page has not told where).
    Rect inputCaretRect() const;
    // A finger held this long (seconds) before it lifts is a long press,
    // which the page gets as touches only.
    static constexpr double longPressDuration = 0.5;
    // A finger that moves this far (points) from where it went down drags
    // instead of tapping, and only then may the view scroll with it: the
    // slop of a phone's web view, far enough for the gesture code of pages,
    // which commonly waits for 5 to 15 points of travel before it takes a
    // drag or lets it go, to decide first.
    static constexpr double touchSlop = 15;
    // How long after the user's last touch or key (seconds) a field the page
    // focuses still counts as focused by the user.
    static constexpr double userActionWindow = 1.0;

    // ---- the page's side (without an engine) ------------------------------
    // Finishes the load under way; `title` is the page's title (for an HTML
    // text, its <title> unless given).
    void finishLoading(std::optional<std::string> title = std::nullopt);
    void failLoading(const std::string& error);
    // The user follows a link in the page (with an engine: the page goes
    // there as if a link was tapped).
    void followLink(const std::string& url);
    bool autoFinish = true;

    // True for http, https, file, about and data addresses.
    static bool isWebAddress(const std::string& url);
    // True when the text starts with a scheme ("letters:").
    static bool hasScheme(const std::string& url);

private:
    struct Entry {
        std::string url;
        std::string html;
        std::string title;
    };
    enum class HistoryOp { Push, Back, Forward, Stay };
    void navigate(const std::string& url, const std::string& html, WebNavigationAction::Type type, HistoryOp op);
    // Hands the load to the engine's page; false when there is no page.
    bool loadInPage(const std::string& url, const std::string& html, WebNavigationAction::Type type, HistoryOp op);
    bool ensurePage();
    Point toPage(Point p) const;  // from bounds coordinates

    // WebPageClient
    bool pageWillNavigate(const WebNavigationAction& action, bool userActivated) override;
    void pageDidStart() override;
    void pageDidCommit() override;
    void pageDidFinish() override;
    void pageDidFail(const std::string& error) override;
    void pageLoadingChanged(bool loading) override;
    void pageTitleChanged(const std::string& title) override;
    void pageProgressChanged(double progress) override;
    void pageURLChanged(const std::string& url) override;
    void pageHistoryChanged(std::vector<HistoryEntry> entries, long current) override;
    void pageScriptMessage(const std::string& name, const std::string& json) override;
    void pageInputFocusChanged(bool focused) override;
    void pageInputFieldFocused() override;
    void pageInputCaretChanged(const Rect& caret) override;
    void pageDroppedScriptMessages(const std::string& name, std::size_t count, const std::string& why) override;
    void pageShowsOptions(std::vector<Option> options) override;
    void pageAsksForValue(const ValueRequest& request, ValueAnswer answer) override;
    void pageAsksForFiles(const FileRequest& request, FilesAnswer answer) override;
    void pageClosedPicker() override;
    void pageReady(std::unique_ptr<WebPage> page) override;
    void dropScriptMessages(const std::string& name, std::size_t count, const std::string& why);
    void noteUserTap();
    void boundsSizeDidChange(Size oldSize) override;
    void setLoading(bool on);
    void setTitle(const std::string& title);
    void setProgress(double p);
    void notify(Property p);

    std::vector<Entry> entries_;
    long index_ = -1;
    std::vector<Load> loads_;
    std::string title_;
    bool loading_ = false;
    double progress_ = 0;
    std::uint64_t navigation_ = 0;   // the load under way, 0 when none
    std::uint64_t nextNavigation_ = 1;
    std::weak_ptr<WebViewNavigationDelegate> delegate_;
    std::map<std::string, std::weak_ptr<ScriptMessageHandler>> handlers_;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<Observer>>> observers_;
    std::uint64_t nextObserver_ = 1;

    std::unique_ptr<WebPage> page_;
    EdgeInsets systemInset_;
    std::string pageURL_;  // the engine's address of the page shown or loading
    // Loads this view handed to the page whose navigation the page has not
    // reported yet: the delegate already decided them.
    struct Expected {
        std::string url;
        WebNavigationAction::Type type;
    };
    std::vector<Expected> expected_;
    // The finger on the page, kept by the page's answers until they came.
    struct Finger;
    std::shared_ptr<Finger> finger_;
    void fingerMoveAnswered(const std::shared_ptr<Finger>& finger, const WebPage::TouchAnswer& answer);
    void followFinger(const std::shared_ptr<Finger>& finger);
    // The page gliding on after a flick (null when it is not).
    struct Glide;
    std::shared_ptr<Glide> glide_;
    void startGlide(const std::shared_ptr<Finger>& finger);
    bool stopGlide();  // true when it was gliding
    // When the user last touched the page or typed into it (run-loop clock).
    double lastUserAction_ = -1e9;
    // The page's field has the keyboard; where its caret is (page points).
    bool editing_ = false;
    bool fieldFocused_ = false;  // the page told of a field with the focus
    std::optional<Rect> caret_;
    void userActed();
    bool userActedLately() const;
    void keepCaretVisible();
    Rect contentRect() const;  // between the bars
    double lift_ = 0;          // how far the page is moved up for the keyboard
    UserTap lastTap_;
    LogBurst refusals_;  // what the page asked for and was refused, for the log
    // The sheet a control of the page opened, over the window (null when
    // none is open).
    std::shared_ptr<WebSheet> sheet_;
    // The photo album's picker for a file input, while it is up.
    class FilePicking;
    std::shared_ptr<FilePicking> filePicking_;
    bool showSheet(const std::function<std::shared_ptr<WebSheet>(const Rect& window, double pageTop)>& make);
    void dropSheet();
    void didMoveToWindow() override;
};

}  // namespace kit
