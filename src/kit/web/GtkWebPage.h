#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/foundation/LogBurst.h"
#include "kit/ui/WebPage.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitInputMethodContext WebKitInputMethodContext;
typedef struct _WebKitUserScript WebKitUserScript;
typedef struct _WebKitOptionMenu WebKitOptionMenu;

namespace kit {

// One WebKitGTK web view in an offscreen GTK window of the page's size: the
// engine's side of a kit::WebView. Made by WebEngine's page factory.
//
// Script messages: the handlers are registered in a script world of their
// own, where page scripts never run, so no page script can reach them. A
// script in the page's world gives each frame window.webkit.messageHandlers
// .<name>.postMessage, which turns the value into JSON text in the page's
// process, refusing one too large, too deep or without a JSON form as it
// goes, and hands the text to the bridge in the handlers' world through a
// DOM event. The bridge takes texts from the top frame only, refuses one
// over the size cap without reading it, and posts it. A page can skip the
// first script (dispatch the event itself, tamper with the builtins it
// uses), never the bridge: what reaches this process from a frame is the
// top frame's text, within the cap; the web view checks depth and form
// again. (A frame of the page's own origin can reach the top frame's
// document, as any same-origin script can: it counts as the top frame.)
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

    // Touches reach the page as touch events of the engine; keys as key
    // events, text as an input method's. A move goes to the engine only once
    // the page has taken the move before it: meanwhile the finger's moves
    // are held as one (see touch()). A layer of our own in a script
    // world of its own (scripts/touch-layer.js) gives the page a finger's
    // pointer events and keeps the engine's mouse and wheel events from it,
    // and tells, once the page's handlers have run, whether the page
    // prevented a touch's default (and the touch-action where it began).
    void touch(TouchStage stage, Point p, double time, std::function<void(const TouchAnswer&)> answered) override;
    void insertText(const std::string& text) override;
    void pressKey(Key key) override;
    void endEditing() override;
    // A select's list goes to the client, never a desktop menu; the answer
    // activates an option or closes the list.
    void chooseOption(std::optional<std::size_t> index) override;

    // How long the page may take to answer a touch (seconds of the run
    // loop's clock) before its default happens. As on the phone, the click
    // and the scroll wait for the page's handlers; only a page this late
    // (hung, or with no document to answer) has them without its answer. A
    // busy machine answers late, not wrongly: a short wait would click
    // through a prevented touch.
    static constexpr double kAnswerWait = 5;

    // Set when any page drew something new since the last call.
    static bool takeDamage();
    // The engine has drawn this page at least once.
    bool hasDrawn() const { return drawn_; }
    // The engine drew `area` of the page (its points) anew.
    void invalidated(const Rect& area);

    // The engine's signals (C callbacks call these). The client may let the
    // page go in any call it gets: nothing of the page is touched after one.
    struct Handler;
    bool decidePolicy(void* decision, int type);
    void loadChanged(int event);
    bool loadFailed(const char* uri, const char* message, bool cancelled);
    void propertyChanged(const char* name);
    void historyChanged();
    void scriptMessage(const std::string& name, void* jsResult);
    void touchAnswered(const std::string& answer);
    // Answers the touches the page left unanswered for too long.
    void answerLateTouches();
    void inputFocusChanged(bool focused);
    // A text field of the page took the focus (the first, or another).
    void fieldFocused();
    void inputCaretChanged(int x, int y, int width, int height);
    // The engine opens a select's list (a WebKitOptionMenu) for the button
    // press `event` (a GdkEvent, null for none) on the select at `rect` (a
    // GdkRectangle), or closes it.
    void showOptions(void* menu, const void* event, const void* rect);
    void optionsClosed();
    // What the page's controls ask for beside a select's list: a colour (a
    // WebKitColorChooserRequest), files (a WebKitFileChooserRequest), a
    // date or time (the control script's message, a JSCValue, with its
    // WebKitScriptMessageReply).
    void chooseColor(void* request);
    void chooseFiles(void* request);
    void askForValue(void* value, void* reply);
    // The control script's word: "options changed" (of the open list).
    void controlSaid(const std::string& word);
    // What the page asked for and was refused (a desktop window the engine
    // would open), for the log.
    void refused(const std::string& what);
    // The text an input method is composing (the input method asks).
    const std::string& preedit() const { return preedit_; }

private:
    void installBridge();
    WebPageClient& client_;
    GtkWidget* window_ = nullptr;  // the offscreen window (owns view_)
    WebKitWebView* view_ = nullptr;
    WebKitUserContentManager* content_ = nullptr;
    std::map<std::string, std::unique_ptr<Handler>> handlers_;
    WebKitUserScript* pageScript_ = nullptr;    // postMessage in the page's world
    WebKitUserScript* bridgeScript_ = nullptr;  // the bridge in the handlers' world
    bool failed_ = false;  // the load under way failed (no finish then)
    Point scrollRest_;     // what a scroll left under a whole point
    bool drawn_ = false;   // the engine has drawn the page at least once
    std::optional<Rect> damage_;  // what it drew since a window last looked

    // Touches and the keyboard.
    void setUpInput();
    void tearDownInput();
    void focusView();
    void sendTouch(int type, Point p, double time);
    struct PendingTouch {
        TouchStage stage;
        std::function<void(const TouchAnswer&)> answered;
        double sent;  // the run loop's clock
        bool taken;   // a move the page has begun to dispatch
    };
    using Answers = std::vector<std::pair<std::function<void(const TouchAnswer&)>, TouchAnswer>>;
    void give(Answers answers);
    void giveAndSendHeld(Answers answers);
    void enqueueTouch(TouchStage stage, std::function<void(const TouchAnswer&)> answered);
    // At most one move of the finger waits in the engine: the moves made
    // until the page has taken it (begun to dispatch it) are held, as one,
    // and go when it has (or before the finger's end).
    struct HeldMove {
        Point at;
        double time;  // the finger's, at `at`
        std::vector<std::function<void(const TouchAnswer&)>> answered;
    };
    std::optional<HeldMove> held_;
    bool moveInEngine() const;
    void sendHeldMove(bool evenBehindAnother);
    void dropHeldMove();
    std::deque<PendingTouch> pendingTouches_;
    // The run loop's timer for the oldest touch's answer (0 when none is
    // set): it goes with the page, and its call reaches no page that went.
    std::uint64_t lateTimer_ = 0;
    void scheduleLateAnswers();
    unsigned touchSequence_ = 0;
    bool touching_ = false;
    Point touchAt_;
    bool lastMovePrevented_ = false;
    bool viewFocused_ = false;
    unsigned long touchAnswerSignal_ = 0;
    WebKitInputMethodContext* input_ = nullptr;
    void sendKey(unsigned keyval);
    void compose(const std::string& text);
    std::string preedit_;  // what compose has marked in the field
    unsigned long fieldSignal_ = 0;
    WebKitOptionMenu* menu_ = nullptr;  // the select's list that is open
    unsigned long menuClosed_ = 0;
    void closeOptions(std::optional<std::size_t> index);
    unsigned long controlSignal_ = 0, pickerSignal_ = 0;
    // What the page has open for the user to answer (a select's list, a
    // picker): at most one, with a number of its own; an answer for another
    // is not heard. `withdraw_` answers the engine "nothing" for it.
    std::uint64_t open_ = 0, lastOpen_ = 0;
    std::function<void()> withdraw_;
    std::uint64_t beginRequest(std::function<void()> withdraw);
    bool endRequest(std::uint64_t request);
    void withdrawRequest(bool tellClient);
    LogBurst refusals_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kit
