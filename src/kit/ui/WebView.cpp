#include "kit/ui/WebView.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "kit/foundation/LocalFiles.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/Application.h"
#include "kit/ui/Canvas.h"
#include "kit/ui/ImagePickerController.h"
#include "kit/ui/KeyboardManager.h"
#include "kit/ui/ScrollPhysics.h"
#include "kit/ui/Touch.h"
#include "kit/ui/WebColorSheet.h"
#include "kit/ui/WebDateSheet.h"
#include "kit/ui/WebOptionSheet.h"

namespace kit {

namespace {
std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The text of the first <title> element, if any.
std::optional<std::string> htmlTitle(const std::string& html) {
    const std::string l = lower(html);
    auto open = l.find("<title");
    if (open == std::string::npos) return std::nullopt;
    auto start = l.find('>', open);
    if (start == std::string::npos) return std::nullopt;
    auto end = l.find("</title", start);
    if (end == std::string::npos) return std::nullopt;
    std::string t = html.substr(start + 1, end - start - 1);
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    t.erase(t.begin(), std::find_if(t.begin(), t.end(), notSpace));
    t.erase(std::find_if(t.rbegin(), t.rend(), notSpace).base(), t.end());
    return t;
}
WebPageFactory& pageFactory() {
    static WebPageFactory factory;
    return factory;
}

// The deepest nesting of arrays and objects in a JSON text (strings skipped).
int jsonDepth(const std::string& text) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// Addresses the engine may write differently from how they were asked for
// ("http://host" becomes "http://host/").
bool sameAddress(const std::string& a, const std::string& b) {
    if (a == b) return true;
    auto bare = [](std::string s) {
        if (!s.empty() && s.back() == '/') s.pop_back();
        return s;
    };
    return bare(a) == bare(b);
}

}  // namespace

void WebView::setPageFactory(WebPageFactory factory) { pageFactory() = std::move(factory); }

bool WebView::hasPageFactory() { return static_cast<bool>(pageFactory()); }

WebView::WebView() = default;

WebView::WebView(const Rect& frame) : View(frame) {}

bool WebView::hasScheme(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        if (!(std::isalnum(c) || c == '+' || c == '-' || c == '.')) return false;
    }
    return true;
}

bool WebView::isWebAddress(const std::string& url) {
    if (!hasScheme(url)) return false;
    auto colon = url.find(':');
    const std::string scheme = lower(url.substr(0, colon));
    return scheme == "http" || scheme == "https" || scheme == "file" || scheme == "about" || scheme == "data";
}

void WebView::loadRequest(const std::string& url) { navigate(url, {}, WebNavigationAction::Type::Other, HistoryOp::Push); }

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    navigate(baseURL.empty() ? std::string("about:blank") : baseURL, html, WebNavigationAction::Type::Other,
             HistoryOp::Push);
}

void WebView::followLink(const std::string& url) {
    navigate(url, {}, WebNavigationAction::Type::LinkActivated, HistoryOp::Push);
}

void WebView::reload() {
    if (index_ < 0) return;
    const Entry e = entries_[static_cast<std::size_t>(index_)];
    navigate(e.url, e.html, WebNavigationAction::Type::Reload, HistoryOp::Stay);
}

void WebView::goBack() {
    if (!canGoBack()) return;
    const Entry e = entries_[static_cast<std::size_t>(index_ - 1)];
    navigate(e.url, e.html, WebNavigationAction::Type::BackForward, HistoryOp::Back);
}

void WebView::goForward() {
    if (!canGoForward()) return;
    const Entry e = entries_[static_cast<std::size_t>(index_ + 1)];
    navigate(e.url, e.html, WebNavigationAction::Type::BackForward, HistoryOp::Forward);
}

void WebView::stopLoading() {
    if (page_) {
        page_->stop();
        return;
    }
    if (!navigation_) return;
    navigation_ = 0;
    setLoading(false);
}

void WebView::navigate(const std::string& url, const std::string& html, WebNavigationAction::Type type,
                       HistoryOp op) {
    std::weak_ptr<View> weak = weak_from_this();
    if (auto d = navigationDelegate()) {
        if (!d->decidePolicy(*this, WebNavigationAction{url, type})) return;
        if (weak.expired()) return;
    }
    if (!isWebAddress(url)) {
        if (hasScheme(url)) {
            // Not a page: the system hands the address to the app that takes it.
            Application::shared().openURL(url);
            return;
        }
        // No address at all: the load is recorded and fails.
        loads_.push_back(Load{url, html, type});
        if (auto d = navigationDelegate()) d->didFailNavigation(*this, "unsupported URL");
        return;
    }
    loads_.push_back(Load{url, html, type});
    if (loadInPage(url, html, type, op)) return;
    switch (op) {
    case HistoryOp::Push:
        if (index_ + 1 < static_cast<long>(entries_.size())) entries_.resize(static_cast<std::size_t>(index_ + 1));
        entries_.push_back(Entry{url, html, {}});
        index_ = static_cast<long>(entries_.size()) - 1;
        break;
    case HistoryOp::Back:
        --index_;
        break;
    case HistoryOp::Forward:
        ++index_;
        break;
    case HistoryOp::Stay:
        break;
    }
    const std::uint64_t id = nextNavigation_++;
    navigation_ = id;
    setProgress(0.1);
    setLoading(true);
    if (auto d = navigationDelegate()) d->didStartProvisionalNavigation(*this);
    if (weak.expired() || navigation_ != id) return;
    notify(Property::URL);
    setTitle(entries_[static_cast<std::size_t>(index_)].title);
    if (auto d = navigationDelegate()) d->didCommitNavigation(*this);
    if (weak.expired() || navigation_ != id || !autoFinish) return;
    RunLoop::main().post([weak, id] {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (self && self->navigation_ == id) self->finishLoading();
    });
}

void WebView::finishLoading(std::optional<std::string> title) {
    if (!navigation_) return;
    navigation_ = 0;
    auto& entry = entries_[static_cast<std::size_t>(index_)];
    if (!title && !entry.html.empty()) title = htmlTitle(entry.html);
    if (title) entry.title = *title;
    setTitle(entry.title);
    setProgress(1.0);
    setLoading(false);
    if (auto d = navigationDelegate()) d->didFinishNavigation(*this);
}

void WebView::failLoading(const std::string& error) {
    if (!navigation_) return;
    navigation_ = 0;
    setLoading(false);
    if (auto d = navigationDelegate()) d->didFailNavigation(*this, error);
}

std::string WebView::url() const {
    if (page_) return pageURL_;
    if (index_ < 0) return {};
    return entries_[static_cast<std::size_t>(index_)].url;
}

std::vector<std::string> WebView::backForwardList() const {
    std::vector<std::string> out;
    for (const auto& e : entries_) out.push_back(e.url);
    return out;
}

void WebView::addScriptMessageHandler(std::weak_ptr<ScriptMessageHandler> handler, const std::string& name) {
    const bool known = handlers_.count(name) > 0;
    handlers_[name] = std::move(handler);
    if (page_ && !known) page_->addScriptMessageName(name);
}

void WebView::removeScriptMessageHandler(const std::string& name) {
    if (handlers_.erase(name) && page_) page_->removeScriptMessageName(name);
}

bool WebView::hasScriptMessageHandler(const std::string& name) const {
    auto it = handlers_.find(name);
    return it != handlers_.end() && !it->second.expired();
}

bool WebView::deliverScriptMessage(const std::string& name, const nlohmann::json& body) {
    auto it = handlers_.find(name);
    if (it == handlers_.end()) return false;
    auto handler = it->second.lock();
    if (!handler) return false;
    auto keep = weak_from_this().lock();
    handler->didReceiveScriptMessage(*this, ScriptMessage{name, body});
    return true;
}

std::uint64_t WebView::addObserver(Observer observer) {
    const std::uint64_t id = nextObserver_++;
    observers_.emplace_back(id, std::make_shared<Observer>(std::move(observer)));
    return id;
}

void WebView::removeObserver(std::uint64_t id) {
    std::erase_if(observers_, [id](const auto& o) { return o.first == id; });
}

void WebView::notify(Property p) {
    auto observers = observers_;  // an observer may remove itself
    for (auto& [id, obs] : observers) {
        bool live = std::any_of(observers_.begin(), observers_.end(), [id = id](const auto& o) { return o.first == id; });
        if (live && *obs) (*obs)(*this, p);
    }
}

void WebView::setLoading(bool on) {
    if (loading_ == on) return;
    loading_ = on;
    notify(Property::Loading);
}

void WebView::setTitle(const std::string& title) {
    if (title_ == title) return;
    title_ = title;
    notify(Property::Title);
}

void WebView::setProgress(double p) {
    if (progress_ == p) return;
    progress_ = p;
    notify(Property::EstimatedProgress);
}

// ---- the engine ---------------------------------------------------------------

bool WebView::ensurePage() {
    if (page_) return true;
    auto& factory = pageFactory();
    if (!factory) return false;
    page_ = factory(*this);
    if (!page_) return false;
    page_->setSize(pageRect().size);
    for (const auto& [name, handler] : handlers_) page_->addScriptMessageName(name);
    return true;
}

// The engine is up: its page takes over from the one that kept the view's
// requests while it started (that one goes as this returns).
void WebView::pageReady(std::unique_ptr<WebPage> page) {
    if (page) page_ = std::move(page);
}

bool WebView::loadInPage(const std::string& url, const std::string& html, WebNavigationAction::Type type,
                         HistoryOp op) {
    if (!ensurePage()) return false;
    // The delegate has decided this one: when the page reports it, it is
    // not put to the delegate again.
    if (expected_.size() >= 8) expected_.erase(expected_.begin());
    expected_.push_back(Expected{url, type});
    // The address is the one being loaded at once, as without an engine;
    // the engine's own word follows (the last page again when it fails).
    pageURLChanged(url);
    switch (op) {
    case HistoryOp::Push:
        if (html.empty()) page_->loadURL(url);
        else page_->loadHTML(html, url == "about:blank" ? std::string() : url);
        break;
    case HistoryOp::Back: page_->goBack(); break;
    case HistoryOp::Forward: page_->goForward(); break;
    case HistoryOp::Stay: page_->reload(); break;
    }
    return true;
}

bool WebView::pageWillNavigate(const WebNavigationAction& action, bool userActivated) {
    auto keep = weak_from_this().lock();
    for (auto it = expected_.begin(); it != expected_.end(); ++it) {
        if (it->type == action.type && sameAddress(it->url, action.url)) {
            expected_.erase(expected_.begin(), it + 1);
            return true;
        }
    }
    if (auto d = navigationDelegate()) {
        if (!d->decidePolicy(*this, action)) return false;
    }
    if (!isWebAddress(action.url)) {
        // Only a link the user tapped may hand an address to another app.
        // A script, a form or a redirect may not, even one that a tap set
        // off (a tap handler on any element that sets the location).
        const bool tappedLink = userActivated && action.type == WebNavigationAction::Type::LinkActivated;
        if (hasScheme(action.url) && tappedLink) Application::shared().openURL(action.url);
        else if (hasScheme(action.url))
            refusals_.note("web view: the page's move to another app refused: no tapped link");
        return false;
    }
    loads_.push_back(Load{action.url, {}, action.type});
    return true;
}

void WebView::pageDidStart() {
    auto keep = weak_from_this().lock();
    if (auto d = navigationDelegate()) d->didStartProvisionalNavigation(*this);
}

void WebView::pageDidCommit() {
    auto keep = weak_from_this().lock();
    stopGlide();  // another page
    if (auto d = navigationDelegate()) d->didCommitNavigation(*this);
}

void WebView::pageDidFinish() {
    auto keep = weak_from_this().lock();
    if (auto d = navigationDelegate()) d->didFinishNavigation(*this);
}

void WebView::pageDidFail(const std::string& error) {
    auto keep = weak_from_this().lock();
    if (auto d = navigationDelegate()) d->didFailNavigation(*this, error);
}

void WebView::pageLoadingChanged(bool loading) {
    auto keep = weak_from_this().lock();
    setLoading(loading);
}

void WebView::pageTitleChanged(const std::string& title) {
    auto keep = weak_from_this().lock();
    setTitle(title);
}

void WebView::pageProgressChanged(double progress) {
    auto keep = weak_from_this().lock();
    setProgress(progress);
}

void WebView::pageURLChanged(const std::string& url) {
    auto keep = weak_from_this().lock();
    if (pageURL_ == url) return;
    pageURL_ = url;
    notify(Property::URL);
}

void WebView::pageHistoryChanged(std::vector<HistoryEntry> entries, long current) {
    entries_.clear();
    for (auto& e : entries) entries_.push_back(Entry{std::move(e.url), {}, std::move(e.title)});
    index_ = entries_.empty() ? -1 : std::clamp(current, 0L, static_cast<long>(entries_.size()) - 1);
}

void WebView::pageScriptMessage(const std::string& name, const std::string& json) {
    auto keep = weak_from_this().lock();
    // The page's process checked these already; a page cannot get past that
    // check, but the text is checked again before it becomes a value.
    if (json.size() > maxScriptMessageBytes) return dropScriptMessages(name, 1, "too large");
    if (jsonDepth(json) > maxScriptMessageDepth) return dropScriptMessages(name, 1, "too deep");
    nlohmann::json body = nlohmann::json::parse(json, nullptr, false);
    if (body.is_discarded()) return dropScriptMessages(name, 1, "unreadable");
    deliverScriptMessage(name, body);
}

void WebView::pageDroppedScriptMessages(const std::string& name, std::size_t count, const std::string& why) {
    dropScriptMessages(name, count, why);
}

// ---- the page's controls --------------------------------------------------------

bool WebView::showSheet(const std::function<std::shared_ptr<WebSheet>(const Rect& window, double pageTop)>& make) {
    dropSheet();
    auto shownIn = window();
    if (!shownIn) return false;
    // The picker takes the keyboard's place.
    shownIn->endEditing(true);
    const double pageTop = convertPointTo(contentRect().origin, nullptr).y;
    sheet_ = make(shownIn->bounds(), pageTop);
    shownIn->addSubview(sheet_);
    return true;
}

void WebView::dropSheet() {
    if (auto sheet = std::exchange(sheet_, nullptr)) sheet->removeFromSuperview();
}

void WebView::pageShowsOptions(std::vector<Option> options) {
    auto keep = weak_from_this().lock();
    if (!keep || !page_) return;
    std::weak_ptr<View> weak = weak_from_this();
    auto chosen = [weak](std::optional<std::size_t> index) {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self) return;
        self->dropSheet();
        if (self->page_) self->page_->chooseOption(index);
    };
    if (options.empty() || !showSheet([&](const Rect& window, double pageTop) {
            return std::make_shared<WebOptionSheet>(window, pageTop, options, chosen);
        }))
        page_->chooseOption(std::nullopt);
}

void WebView::pageAsksForValue(const ValueRequest& request, ValueAnswer answer) {
    auto keep = weak_from_this().lock();
    if (!keep || !page_) return;
    std::weak_ptr<View> weak = weak_from_this();
    auto answered = [weak, answer](std::optional<std::string> value) {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self) return;
        self->dropSheet();
        answer(std::move(value));
    };
    const bool shown = showSheet([&](const Rect& window, double pageTop) -> std::shared_ptr<WebSheet> {
        if (request.kind == ValueRequest::Kind::Color)
            return std::make_shared<WebColorSheet>(window, pageTop, request.value, answered);
        return std::make_shared<WebDateSheet>(window, pageTop, request, answered);
    });
    if (!shown) answer(std::nullopt);
}

// A file input: the photo album's picker, presented over the screen that
// holds the view, as a phone offers a page its photos. The chosen picture
// goes to the page as its file: the album's own file, or a copy of its
// bytes in the caches when it has none.
class WebView::FilePicking : public ImagePickerControllerDelegate {
public:
    explicit FilePicking(FilesAnswer answer) : answer_(std::move(answer)) {}
    void imagePickerController(ImagePickerController& picker, const PickedMedia& info) override {
        std::vector<std::string> paths;
        if (auto path = fileOf(info.editedImage ? info.editedImage : info.originalImage)) paths.push_back(*path);
        finish(picker, std::move(paths));
    }
    void imagePickerControllerDidCancel(ImagePickerController& picker) override { finish(picker, {}); }
    void shown(const std::shared_ptr<ImagePickerController>& picker) { picker_ = picker; }
    // The answer none, once, when the picker goes some other way.
    void drop() {
        if (auto answer = std::exchange(answer_, nullptr)) answer({});
    }
    // The page took its request back, or the view went: the picker goes
    // too, answering none.
    void close() {
        if (auto picker = picker_.lock(); picker && answer_ && picker->presentingViewController()) picker->dismiss(true);
        drop();
    }

private:
    void finish(ImagePickerController& picker, std::vector<std::string> paths) {
        auto keep = picker.shared_from_this();
        picker.dismiss(true);
        if (auto answer = std::exchange(answer_, nullptr)) answer(std::move(paths));
    }
    static std::optional<std::string> fileOf(const ImagePtr& image) {
        if (!image) return std::nullopt;
        if (!image->path().empty()) return image->path();
        const std::string& bytes = image->encoded();
        if (bytes.empty()) {
            Log::line("web view: the picked picture has no file to hand the page");
            return std::nullopt;
        }
        const bool png = Image::isPNG(bytes);
        const std::string folder = Paths::caches() + "/WebUploads";
        const std::string path = folder + "/IMG_" + std::to_string(image->serial()) + (png ? ".png" : ".jpg");
        if (!LocalFiles::makeFolder(folder) || !LocalFiles::writeFile(path, bytes)) {
            Log::line("web view: the picked picture could not be written for the page");
            return std::nullopt;
        }
        return path;
    }
    FilesAnswer answer_;
    std::weak_ptr<ImagePickerController> picker_;
};

WebView::~WebView() {
    // The page goes first: nothing it says while going reaches this view.
    page_.reset();
    stopGlide();
    dropSheet();
    if (filePicking_) filePicking_->close();
}

void WebView::pageAsksForFiles(const FileRequest&, FilesAnswer answer) {
    auto keep = weak_from_this().lock();
    if (!keep || !page_) return;
    if (filePicking_) filePicking_->drop();
    // The screen that shows the view presents the picker (over whatever it
    // presents already).
    std::shared_ptr<ViewController> presenter;
    for (View* v = this; v && !presenter; v = v->superviewPointer()) presenter = v->owningViewController();
    while (presenter && presenter->presentedViewController()) presenter = presenter->presentedViewController();
    if (!presenter || !window()) return answer({});
    endEditing(true);
    filePicking_ = std::make_shared<FilePicking>(std::move(answer));
    auto picker = std::make_shared<ImagePickerController>();
    picker->sourceType = ImagePickerController::SourceType::SavedPhotosAlbum;
    picker->setDelegate(filePicking_);
    filePicking_->shown(picker);
    presenter->present(picker, true);
    if (presenter->presentedViewController() != picker) filePicking_->drop();
}

void WebView::pageClosedPicker() {
    auto keep = weak_from_this().lock();
    dropSheet();
    if (auto picking = std::exchange(filePicking_, nullptr)) picking->close();
}

void WebView::didMoveToWindow() {
    if (window()) return;
    stopGlide();
    // A sheet left open by a view that leaves its window answers nothing.
    if (sheet_) sheet_->dismiss();
}

void WebView::dropScriptMessages(const std::string& name, std::size_t count, const std::string& why) {
    refusals_.note("web view: script message to " + name + " dropped: " + why, count);
}

void WebView::boundsSizeDidChange(Size oldSize) {
    if (page_) page_->setSize(pageRect().size);
}

void WebView::setSystemInset(const EdgeInsets& inset) {
    if (systemInset_ == inset) return;
    systemInset_ = inset;
    if (page_) page_->setSize(pageRect().size);
}

Rect WebView::contentRect() const {
    const Rect b = bounds();
    const double top = std::clamp(systemInset_.top, 0.0, b.size.height);
    const double bottom = std::clamp(systemInset_.bottom, 0.0, b.size.height - top);
    return Rect(b.origin.x, b.origin.y + top, b.size.width, b.size.height - top - bottom);
}

Rect WebView::pageRect() const {
    const Rect r = contentRect();
    return Rect(r.x(), r.y() - lift_, r.width(), r.height());
}

void WebView::draw(Canvas& canvas, const Rect& dirty) {
    const Rect r = bounds();
    if (r.size.width <= 0 || r.size.height <= 0) return;
    if (page_) {
        // The strips under the bars, and what the page left when it moved
        // up from the keyboard, white as a page.
        const Rect area = contentRect(), p = pageRect();
        if (area.y() > r.y()) canvas.fillRect(Rect(r.x(), r.y(), r.width(), area.y() - r.y()), Color::white());
        if (p.maxY() < r.maxY()) canvas.fillRect(Rect(r.x(), p.maxY(), r.width(), r.maxY() - p.maxY()), Color::white());
        canvas.save();
        canvas.clipRect(area);
        const bool painted = page_->paint(canvas, p);
        canvas.restore();
        if (painted) return;
    }
    // No engine: a plain sheet where the page would be.
    canvas.fillRect(r, Color::fromHex(0xf4f4f4));
}

Point WebView::toPage(Point p) const {
    const Rect r = pageRect();
    return Point(p.x - r.origin.x, p.y - r.origin.y);
}

void WebView::wheel(Point p, double dx, double dy) {
    if (page_) page_->scroll(toPage(p), dx, dy);
}

// ---- touches -------------------------------------------------------------------

struct WebView::Finger {
    Point start;         // where it went down (page points)
    Point at;            // where it is
    Point scrolledTo;    // where the page's scrolling has followed it to
    double startTime = 0;
    bool moved = false;  // further than a tap
    bool ended = false;
    bool endAnswered = false;  // the page has handled the finger's end
    bool startPrevented = false;
    WebPage::Pan pan = WebPage::Pan::Both;  // the page's touch-action where it went down
    // The view scrolls with it: the page's side (touch-layer.js), which
    // settles who has the drag, handed it over at one of its moves. Until
    // then (and for good when the page kept the drag) the drag is the
    // page's.
    bool scrolls = false;
    // Its touch stopped the page's glide: no tap, whatever it does.
    bool stoppedGlide = false;
    // Where it went lately, at its own times: its speed as it lifts.
    scroll::VelocityTracker velocity;
    // What of a move scrolls: only the axis touch-action lets pan.
    Point scrollable(Point d) const {
        return Point(pan == WebPage::Pan::Y ? 0 : d.x, pan == WebPage::Pan::X ? 0 : d.y);
    }
};

// The page going on after a flick, as a phone's page does: from where the
// finger lifted, at the speed it had (only along the axes it scrolled), and
// slowing at the phone's normal rate; the engine keeps it within the page.
struct WebView::Glide {
    Point at;      // what scrolls: what lay under the finger (page points)
    double start;  // the run loop's clock
    scroll::AxisMotion x, y;
    Point gone;    // how far it has moved the page so far
    RunLoop::FrameId frame = 0;
};

void WebView::startGlide(const std::shared_ptr<Finger>& finger) {
    stopGlide();
    const Point fingerSpeed = finger->velocity.velocity();
    // The content moves against the finger: a finger going up shows what
    // lies below.
    const Point speed = finger->scrollable(Point(-fingerSpeed.x, -fingerSpeed.y));
    if (std::hypot(speed.x, speed.y) < scroll::kMinGlideSpeed || !page_) return;
    auto glide = std::make_shared<Glide>();
    glide->at = finger->start;
    glide->start = RunLoop::main().now();
    constexpr double far = 1e9;  // the page's own ends stop it
    glide->x = scroll::AxisMotion::release(0, speed.x, -far, far, false);
    glide->y = scroll::AxisMotion::release(0, speed.y, -far, far, false);
    std::weak_ptr<View> weak = weak_from_this();
    glide->frame = RunLoop::main().addFrameCallback([weak, glide](double now) {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self || self->glide_ != glide || !self->page_) return false;
        const double t = now - glide->start;
        const Point to(glide->x.position(t), glide->y.position(t));
        const Point d(to.x - glide->gone.x, to.y - glide->gone.y);
        glide->gone = to;
        if (d.x != 0 || d.y != 0) self->page_->scroll(glide->at, d.x, d.y);
        if (!glide->x.finished(t) || !glide->y.finished(t)) return true;
        self->glide_.reset();
        return false;
    });
    glide_ = glide;
}

double WebView::glideSpeed() const {
    if (!glide_) return 0;
    const double t = RunLoop::main().now() - glide_->start;
    return std::hypot(glide_->x.velocity(t), glide_->y.velocity(t));
}

bool WebView::stopGlide() {
    auto glide = std::exchange(glide_, nullptr);
    if (!glide) return false;
    RunLoop::main().removeFrameCallback(glide->frame);
    return true;
}

void WebView::touchesBegan(const Touch& t) {
    if (!page_) return View::touchesBegan(t);
    if (finger_ && !finger_->ended) page_->touch(WebPage::TouchStage::Cancelled, finger_->at, t.timestamp, [](const auto&) {});
    auto finger = std::make_shared<Finger>();
    finger->start = finger->at = finger->scrolledTo = toPage(t.locationIn(this));
    finger->startTime = t.timestamp;
    finger->velocity.add(t.timestamp, finger->start);
    // A touch on a gliding page stops it, and is no tap.
    finger->stoppedGlide = stopGlide();
    finger_ = finger;
    userActed();
    page_->touch(WebPage::TouchStage::Began, finger->start, t.timestamp, [finger](const WebPage::TouchAnswer& answer) {
        finger->pan = answer.pan;
        finger->startPrevented = answer.prevented;
    });
}

// The page's answer to one of the finger's moves: the move at which the
// page's side handed the drag over starts the view's scrolling from where
// the finger was then, so that what the finger went over the page before
// it stays gone over (no jump), and what it moved since (the answer comes
// after the move) scrolls at once.
void WebView::fingerMoveAnswered(const std::shared_ptr<Finger>& finger, const WebPage::TouchAnswer& answer) {
    if (finger->scrolls || !answer.scrollFrom) return;
    finger->scrolls = true;
    finger->scrolledTo = *answer.scrollFrom;
    followFinger(finger);
    // A flick faster than the page's answers: the page goes on from here.
    if (finger->ended && finger == finger_) startGlide(finger);
}

// The content follows the finger: a finger moving up shows what lies below.
void WebView::followFinger(const std::shared_ptr<Finger>& finger) {
    const Point d = finger->scrollable(Point(finger->scrolledTo.x - finger->at.x, finger->scrolledTo.y - finger->at.y));
    finger->scrolledTo = finger->at;
    if (page_ && (d.x != 0 || d.y != 0)) page_->scroll(finger->start, d.x, d.y);
}

void WebView::touchesMoved(const Touch& t) {
    if (!page_ || !finger_ || finger_->ended) return View::touchesMoved(t);
    auto finger = finger_;
    const Point p = toPage(t.locationIn(this));
    finger->at = p;
    finger->velocity.add(t.timestamp, p);
    if (std::hypot(p.x - finger->start.x, p.y - finger->start.y) >= touchSlop) finger->moved = true;
    std::weak_ptr<View> weak = weak_from_this();
    page_->touch(WebPage::TouchStage::Moved, p, t.timestamp, [weak, finger](const WebPage::TouchAnswer& answer) {
        if (auto self = std::static_pointer_cast<WebView>(weak.lock())) self->fingerMoveAnswered(finger, answer);
    });
    if (finger->scrolls) followFinger(finger);
}

void WebView::touchesEnded(const Touch& t) {
    if (!page_ || !finger_ || finger_->ended) {
        if (!page_) noteUserTap();  // the stand-in's page is tapped all the same
        return View::touchesEnded(t);
    }
    auto finger = finger_;
    finger->ended = true;
    const Point p = toPage(t.locationIn(this));
    finger->at = p;
    finger->velocity.add(t.timestamp, p);
    userActed();
    const bool tap = !finger->moved && !finger->stoppedGlide && t.timestamp - finger->startTime < longPressDuration;
    if (tap) noteUserTap();
    const std::uint64_t tapNumber = lastTap_.number;
    std::weak_ptr<View> weak = weak_from_this();
    page_->touch(WebPage::TouchStage::Ended, p, t.timestamp, [weak, finger, tap, tapNumber, p](const WebPage::TouchAnswer& answer) {
        const bool prevented = answer.prevented;
        finger->endAnswered = true;
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self) return;
        // The user's touch reaches the page only now (a busy page answers
        // late): what the page does in answer to it is still the user's.
        self->userActed();
        if (!tap || prevented || finger->startPrevented) return;
        // The tap's time is when the page gets its click: a message the
        // page posts in answer comes after that.
        if (self->lastTap_.number == tapNumber) self->lastTap_.time = RunLoop::main().now();
        if (self->page_) self->page_->click(p);
    });
    // A drag the view scrolled goes on as a flick (one the page's answers
    // hand over later goes on then).
    if (!weak.expired() && finger == finger_ && finger->scrolls) startGlide(finger);
}

void WebView::noteUserTap() { lastTap_ = UserTap{RunLoop::main().now(), lastTap_.number + 1}; }

void WebView::touchesCancelled(const Touch& t) {
    if (!page_ || !finger_ || finger_->ended) return View::touchesCancelled(t);
    finger_->ended = true;
    finger_->endAnswered = true;  // nothing of it is the user's to the page
    page_->touch(WebPage::TouchStage::Cancelled, finger_->at, t.timestamp, [](const auto&) {});
}

// ---- the keyboard ----------------------------------------------------------------

void WebView::userActed() { lastUserAction_ = RunLoop::main().now(); }

bool WebView::userActedLately() const {
    // A finger on the page, or one whose end the page has not handled yet.
    if (finger_ && (!finger_->ended || !finger_->endAnswered)) return true;
    return RunLoop::main().now() - lastUserAction_ <= userActionWindow;
}

bool WebView::resignFirstResponder() {
    const bool was = isFirstResponder();
    View::resignFirstResponder();
    if (editing_) {
        editing_ = false;
        caret_.reset();
        if (page_) page_->endEditing();
    }
    lift_ = 0;
    if (was) KeyboardManager::shared().update();
    return true;
}

bool WebView::insertText(const std::string& text) {
    if (!page_ || !editing_ || !isFirstResponder()) return false;
    userActed();
    page_->insertText(text);
    return true;
}

bool WebView::pressKey(Key key) {
    if (!page_ || !editing_ || !isFirstResponder()) return false;
    userActed();
    page_->pressKey(key);
    return true;
}

Rect WebView::inputCaretRect() const {
    if (!editing_ || !caret_) return {};
    const Rect page = pageRect();
    return Rect(caret_->x() + page.x(), caret_->y() + page.y(), caret_->width(), caret_->height());
}

void WebView::pageInputFocusChanged(bool focused) {
    auto keep = weak_from_this().lock();
    if (!keep || !page_) return;
    if (!focused) {
        // The page's field has already let go: nothing to tell the page.
        fieldFocused_ = false;
        editing_ = false;
        caret_.reset();
        if (isFirstResponder()) resignFirstResponder();
        return;
    }
    if (editing_ && isFirstResponder()) return;
    // Only the user's own action brings the keyboard up for a page's field,
    // and only a view in a window can hold it.
    if (!userActedLately() || !window() || !View::becomeFirstResponder()) {
        editing_ = false;
        page_->endEditing();
        return;
    }
    editing_ = true;
    KeyboardManager::shared().update();
    keepCaretVisible();
}

void WebView::pageInputFieldFocused() {
    auto keep = weak_from_this().lock();
    if (!keep || !page_) return;
    // The first word of a field with the focus only says again what the
    // input method says (or is about to).
    if (!std::exchange(fieldFocused_, true)) return;
    // From one field of the page to another: the keyboard goes along only
    // in answer to the user, as it came; a page that moves the focus by
    // itself loses the keyboard (and its field the focus).
    if (editing_ && isFirstResponder() && !userActedLately()) resignFirstResponder();
}

void WebView::pageInputCaretChanged(const Rect& caret) {
    auto keep = weak_from_this().lock();
    if (!keep) return;
    const bool moved = !caret_ || caret_->y() != caret.y() || caret_->height() != caret.height();
    caret_ = caret;
    // Sideways, as typing moves it, the caret stays clear of the keyboard.
    if (moved) keepCaretVisible();
}

void WebView::keepCaretVisible() {
    if (!editing_ || !caret_ || !isFirstResponder()) return;
    // As a phone's web view does, the page (not the screen) moves up until
    // the caret is clear of the keyboard, under bars that stay where they
    // are: no further than its bottom to the keyboard's top, nor so far
    // that the caret passes under the bar above it. The caret sits inside
    // its field's box: half a line more below it keeps the box's lower
    // edge in sight too.
    const Rect area = contentRect();
    const Rect keyboard = convertRectFrom(KeyboardManager::shared().keyboardFrame(), nullptr);
    const double caretTop = area.y() + caret_->y(), caretBottom = caretTop + caret_->height();
    const double needed = caretBottom + caret_->height() / 2 + KeyboardManager::kGap - keyboard.y();
    const double most = std::min(area.maxY() - keyboard.y(), caretTop - area.y());
    lift_ = std::clamp(needed, 0.0, std::max(0.0, most));
}

}  // namespace kit
