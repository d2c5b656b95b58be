#include "kit/web/GtkWebPage.h"

#include <webkit2/webkit2.h>

#include "WebScripts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/foundation/Log.h"
#include "kit/foundation/Settings.h"
#include "kit/foundation/Text.h"
#include "kit/render/CairoCanvas.h"
#include "kit/render/FrameSignature.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/Screen.h"
#include "kit/ui/WebView.h"

namespace kit {

namespace {

bool damaged = false;

// What the phone's own web view says it is.
constexpr const char* kPhoneUserAgent =
    "Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148";

// Points a smooth-scroll step of 1.0 moves a page of `length` points by:
// the engine's wheel step, which grows with the page (length^(2/3)).
double scrollStep(double length) { return std::pow(std::max(1.0, length), 2.0 / 3.0); }

WebNavigationAction::Type actionType(WebKitNavigationType type) {
    switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return WebNavigationAction::Type::LinkActivated;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return WebNavigationAction::Type::FormSubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return WebNavigationAction::Type::BackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD: return WebNavigationAction::Type::Reload;
    default: return WebNavigationAction::Type::Other;
    }
}

GtkWebPage* pageOf(gpointer data) { return static_cast<GtkWebPage*>(data); }

// Turns the engine's features named `names` (its own identifiers) on or off.
void setFeatures(WebKitSettings* settings, std::initializer_list<const char*> names, bool on) {
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        const char* id = webkit_feature_get_identifier(feature);
        for (const char* name : names)
            if (id && std::string(id) == name) webkit_settings_set_feature_enabled(settings, feature, on);
    }
    webkit_feature_list_unref(features);
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
    return pageOf(data)->decidePolicy(decision, type);
}

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) { pageOf(data)->loadChanged(event); }

gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
    const bool cancelled = g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED);
    return pageOf(data)->loadFailed(uri, error ? error->message : "load failed", cancelled);
}

void onNotify(GObject*, GParamSpec* spec, gpointer data) { pageOf(data)->propertyChanged(g_param_spec_get_name(spec)); }

void onHistoryChanged(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer, gpointer data) {
    pageOf(data)->historyChanged();
}

// Alerts, confirms and prompts of page scripts are answered at once and
// show nothing (a confirm answers no), as a phone's embedded view does
// without a UI delegate.
gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog*, gpointer) { return TRUE; }

// A select's list: the engine's own is a desktop menu under the pointer,
// which would take the next tap; the web view shows it instead.
gboolean onShowOptionMenu(WebKitWebView*, WebKitOptionMenu* menu, GdkEvent* event, GdkRectangle* rect, gpointer data) {
    pageOf(data)->showOptions(menu, event, rect);
    return TRUE;
}

// Every other request of a page that the engine would answer with a window
// of its own (a desktop dialog over the app) is answered here: files by the
// photo album's picker and a colour by the web view's palette (the control
// script takes a colour input's tap itself; this is for a page's
// showPicker()); printing, full screen, a password for a site, a permission
// (location, notifications, camera) and a context menu are refused, as a
// phone's embedded web view refuses what its app does not offer.
gboolean onColorChooser(WebKitWebView*, WebKitColorChooserRequest* request, gpointer data) {
    pageOf(data)->chooseColor(request);
    return TRUE;
}

gboolean onFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer data) {
    pageOf(data)->chooseFiles(request);
    return TRUE;
}

gboolean onPrint(WebKitWebView*, WebKitPrintOperation*, gpointer data) {
    pageOf(data)->refused("printing");
    return TRUE;
}

gboolean onEnterFullscreen(WebKitWebView*, gpointer data) {
    pageOf(data)->refused("full screen");
    return TRUE;
}

// A site that asks for a password gets none: the load goes on without one,
// and the page shows what the site answers to that.
gboolean onAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer data) {
    webkit_authentication_request_authenticate(request, nullptr);
    pageOf(data)->refused("a password for the site");
    return TRUE;
}

gboolean onPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request, gpointer data) {
    webkit_permission_request_deny(request);
    pageOf(data)->refused("a permission");
    return TRUE;
}

gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) { return TRUE; }

gboolean onShowNotification(WebKitWebView*, WebKitNotification*, gpointer data) {
    pageOf(data)->refused("a notification");
    return TRUE;
}

// The key under which the offscreen window's GdkWindow names its page.
const char* const kPageKey = "kit-gtk-web-page";

// Everything the engine draws in a page goes through an invalidation of the
// offscreen window, at once (its backing store is up to date by then): the
// page keeps that as what it drew, and takes the region away, so that GTK
// never paints the offscreen window itself (nothing shows it: the page is
// drawn from the engine's backing store into the kit's frames).
void onInvalidate(GdkWindow* window, cairo_region_t* region) {
    auto* page = static_cast<GtkWebPage*>(g_object_get_data(G_OBJECT(window), kPageKey));
    if (!page || cairo_region_is_empty(region)) return;
    cairo_rectangle_int_t r;
    cairo_region_get_extents(region, &r);
    page->invalidated(Rect(r.x, r.y, r.width, r.height));
    cairo_region_subtract(region, region);
}

void onProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
    Log::line(reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "web view: the page used too much memory and was ended"
                                                                  : "web view: the page's process ended");
}

// Sends a synthesized pointer event to the web view.
void sendEvent(GtkWidget* widget, GdkEvent* event) {
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window) {
        gdk_event_free(event);
        return;
    }
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    switch (event->type) {
    case GDK_BUTTON_PRESS:
    case GDK_BUTTON_RELEASE: event->button.window = GDK_WINDOW(g_object_ref(window)); break;
    case GDK_MOTION_NOTIFY: event->motion.window = GDK_WINDOW(g_object_ref(window)); break;
    case GDK_SCROLL: event->scroll.window = GDK_WINDOW(g_object_ref(window)); break;
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_UPDATE:
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL: event->touch.window = GDK_WINDOW(g_object_ref(window)); break;
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
        event->key.window = GDK_WINDOW(g_object_ref(window));
        pointer = seat ? gdk_seat_get_keyboard(seat) : nullptr;
        break;
    default: break;
    }
    // The display has no touch screen: touches come from the pointer, which
    // the engine takes as it takes a touch screen's.
    if (pointer) {
        gdk_event_set_device(event, pointer);
        gdk_event_set_source_device(event, pointer);
    }
    gtk_widget_event(widget, event);
    gdk_event_free(event);
}

}  // namespace

namespace {

// The script world of the message handlers and the bridge: page scripts
// never run in it.
const char* const kBridgeWorld = "kit-bridge";

// What the bridge and the web view say of a refused message.
const char* const kReasons[] = {"too large", "too deep", "unreadable", "from a frame inside the page"};

// A script of kit/web/scripts (a function expression) called with `args`
// (JavaScript values).
std::string called(const char* script, const std::vector<std::string>& args) {
    std::string source = script;
    source += "\n(";
    for (std::size_t i = 0; i < args.size(); ++i) source += (i ? ", " : "") + args[i];
    source += ");";
    return source;
}

// A handler name becomes a script's text and a signal's detail: a short
// name of letters, digits and "_".
bool usableName(const std::string& name) {
    return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

struct Unref {
    void operator()(JSCValue* v) const { g_object_unref(v); }
};
using Value = std::unique_ptr<JSCValue, Unref>;

// A string value's text, when it has at most `maxUnits` UTF-16 units (its
// length is read first: a longer one is not copied).
bool stringWithin(JSCValue* string, std::size_t maxUnits, std::string& text) {
    Value length(jsc_value_object_get_property(string, "length"));
    if (!length || !jsc_value_is_number(length.get())) return false;
    const double units = jsc_value_to_double(length.get());
    if (!(units >= 0 && units <= static_cast<double>(maxUnits))) return false;
    char* chars = jsc_value_to_string(string);
    text = chars ? chars : "";
    g_free(chars);
    return true;
}

}  // namespace

// A script message name and the page it belongs to, for the signal's data.
struct GtkWebPage::Handler {
    GtkWebPage* page;
    std::string name;
    gulong signal = 0;
};

namespace {
void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* handler = static_cast<GtkWebPage::Handler*>(data);
    handler->page->scriptMessage(handler->name, result);
}
}  // namespace

bool GtkWebPage::takeDamage() {
    const bool was = damaged;
    damaged = false;
    return was;
}

void GtkWebPage::invalidated(const Rect& area) {
    damaged = true;
    drawn_ = true;
    damage_ = damage_ ? damage_->united(area) : area;
}

GtkWebPage::GtkWebPage(WebPageClient& client, WebKitWebContext* context) : client_(client) {
    content_ = webkit_user_content_manager_new();
    // A phone shows no scroll bars beside a page.
    WebKitUserStyleSheet* noScrollBars = webkit_user_style_sheet_new(
        "::-webkit-scrollbar { display: none; }", WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content_, noScrollBars);
    webkit_user_style_sheet_unref(noScrollBars);
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                         content_, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    // Software drawing: what the page shows can then be drawn into any
    // Cairo context at once (with acceleration the first draws are blank).
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_smooth_scrolling(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    // Pages are told the user agent of the phone's web view (in requests and
    // in navigator.userAgent).
    webkit_settings_set_user_agent(settings, Settings::get("web_user_agent", kPhoneUserAgent).c_str());
    // What a phone's web view does not offer a page, absent as there (the
    // page finds no such feature and goes without): element full screen,
    // notifications, the camera and microphone (navigator.mediaDevices, as
    // for a phone's page over plain HTTP; the engine's would ask the
    // desktop), a datalist's suggestions (a desktop popup under the field)
    // and week inputs (a text field on the phone).
    webkit_settings_set_enable_fullscreen(settings, FALSE);
    webkit_settings_set_enable_media_stream(settings, FALSE);
    setFeatures(settings, {"Notifications", "DataListElement", "InputTypeWeek"}, false);

    window_ = gtk_offscreen_window_new();
    g_object_ref_sink(window_);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    setSize(Size{1, 1});

    g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(onLoadFailed), this);
    g_signal_connect(view_, "notify::title", G_CALLBACK(onNotify), this);
    g_signal_connect(view_, "notify::estimated-load-progress", G_CALLBACK(onNotify), this);
    g_signal_connect(view_, "notify::is-loading", G_CALLBACK(onNotify), this);
    g_signal_connect(view_, "notify::uri", G_CALLBACK(onNotify), this);
    g_signal_connect(view_, "script-dialog", G_CALLBACK(onScriptDialog), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(onProcessTerminated), this);
    g_signal_connect(view_, "show-option-menu", G_CALLBACK(onShowOptionMenu), this);
    g_signal_connect(view_, "run-color-chooser", G_CALLBACK(onColorChooser), this);
    g_signal_connect(view_, "run-file-chooser", G_CALLBACK(onFileChooser), this);
    g_signal_connect(view_, "print", G_CALLBACK(onPrint), this);
    g_signal_connect(view_, "enter-fullscreen", G_CALLBACK(onEnterFullscreen), this);
    g_signal_connect(view_, "authenticate", G_CALLBACK(onAuthenticate), this);
    g_signal_connect(view_, "permission-request", G_CALLBACK(onPermissionRequest), this);
    g_signal_connect(view_, "context-menu", G_CALLBACK(onContextMenu), this);
    g_signal_connect(view_, "show-notification", G_CALLBACK(onShowNotification), this);
    g_signal_connect(webkit_web_view_get_back_forward_list(view_), "changed", G_CALLBACK(onHistoryChanged), this);
    gtk_widget_show_all(window_);
    if (GdkWindow* shown = gtk_widget_get_window(window_)) {
        g_object_set_data(G_OBJECT(shown), kPageKey, this);
        gdk_window_set_invalidate_handler(shown, onInvalidate);
    }
    setUpInput();
}

GtkWebPage::~GtkWebPage() {
    tearDownInput();
    // Nothing the engine says while the page goes may reach the client.
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_back_forward_list(view_), this);
    g_signal_handlers_disconnect_by_data(window_, this);
    if (GdkWindow* shown = gtk_widget_get_window(window_)) {
        gdk_window_set_invalidate_handler(shown, nullptr);
        g_object_set_data(G_OBJECT(shown), kPageKey, nullptr);
    }
    for (auto& [name, handler] : handlers_) {
        g_signal_handler_disconnect(content_, handler->signal);
        webkit_user_content_manager_unregister_script_message_handler_in_world(content_, name.c_str(), kBridgeWorld);
    }
    handlers_.clear();
    installBridge();
    webkit_web_view_stop_loading(view_);
    // The client may let its page go from inside one of the engine's
    // signals: the engine's objects go on the next turn, outside it. The
    // page stops then: its web process is ended, so that no script of it
    // runs on (a page spinning in a loop would not hear a gentler word).
    // Each view has a process of its own: the engine shares one only between
    // a page and the windows it opens, and no page here opens any (new
    // windows are refused).
    struct Remains {
        GtkWidget* window;
        WebKitWebView* view;
        WebKitUserContentManager* content;
    };
    g_idle_add_full(
        G_PRIORITY_HIGH_IDLE,
        [](gpointer data) -> gboolean {
            auto* remains = static_cast<Remains*>(data);
            webkit_web_view_terminate_web_process(remains->view);
            gtk_widget_destroy(remains->window);
            g_object_unref(remains->window);
            g_object_unref(remains->content);
            delete remains;
            return G_SOURCE_REMOVE;
        },
        new Remains{window_, view_, content_}, nullptr);
}

void GtkWebPage::loadURL(const std::string& url) { webkit_web_view_load_uri(view_, url.c_str()); }

void GtkWebPage::loadHTML(const std::string& html, const std::string& baseURL) {
    webkit_web_view_load_html(view_, html.c_str(), baseURL.empty() ? nullptr : baseURL.c_str());
}

void GtkWebPage::reload() { webkit_web_view_reload(view_); }
void GtkWebPage::stop() { webkit_web_view_stop_loading(view_); }
void GtkWebPage::goBack() { webkit_web_view_go_back(view_); }
void GtkWebPage::goForward() { webkit_web_view_go_forward(view_); }

void GtkWebPage::addScriptMessageName(const std::string& name) {
    if (handlers_.count(name)) return;
    if (!usableName(name)) {
        Log::line("web view: no script messages under the name \"" + name.substr(0, 64) + "\": not a plain name");
        return;
    }
    auto handler = std::make_unique<Handler>(Handler{this, name});
    const std::string signal = "script-message-received::" + name;
    handler->signal = g_signal_connect(content_, signal.c_str(), G_CALLBACK(onScriptMessage), handler.get());
    webkit_user_content_manager_register_script_message_handler_in_world(content_, name.c_str(), kBridgeWorld);
    handlers_[name] = std::move(handler);
    installBridge();
}

void GtkWebPage::removeScriptMessageName(const std::string& name) {
    auto it = handlers_.find(name);
    if (it == handlers_.end()) return;
    webkit_user_content_manager_unregister_script_message_handler_in_world(content_, name.c_str(), kBridgeWorld);
    g_signal_handler_disconnect(content_, it->second->signal);
    handlers_.erase(it);
    installBridge();
}

// The two scripts, for the names now registered; pages loaded from now on
// get them.
void GtkWebPage::installBridge() {
    for (WebKitUserScript** script : {&pageScript_, &bridgeScript_}) {
        if (!*script) continue;
        webkit_user_content_manager_remove_script(content_, *script);
        webkit_user_script_unref(*script);
        *script = nullptr;
    }
    if (handlers_.empty()) return;
    std::vector<std::string> names;
    for (const auto& [name, handler] : handlers_) names.push_back(name);
    const std::string list = kit::jsonText(names);
    const std::string maxBytes = std::to_string(WebView::maxScriptMessageBytes);
    const std::string maxDepth = std::to_string(WebView::maxScriptMessageDepth);
    pageScript_ = webkit_user_script_new(called(scripts::messagePage, {list, maxBytes, maxDepth}).c_str(),
                                         WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    bridgeScript_ = webkit_user_script_new_for_world(called(scripts::messageBridge, {list, maxBytes}).c_str(),
                                                     WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld,
                                                     nullptr, nullptr);
    webkit_user_content_manager_add_script(content_, pageScript_);
    webkit_user_content_manager_add_script(content_, bridgeScript_);
}

void GtkWebPage::setSize(Size size) {
    const int w = std::max(1, static_cast<int>(std::lround(size.width)));
    const int h = std::max(1, static_cast<int>(std::lround(size.height)));
    gtk_widget_set_size_request(GTK_WIDGET(view_), w, h);
    gtk_window_resize(GTK_WINDOW(window_), w, h);
}

bool GtkWebPage::paint(Canvas& canvas, const Rect& rect) {
    // A window looking at what its next frame shows: where the page is, and
    // what it drew since the window last looked.
    if (FrameSignature::signPage(canvas, this, rect, damage_)) return true;
    auto* cairoCanvas = dynamic_cast<CairoCanvas*>(&canvas);
    if (!cairoCanvas || !cairoCanvas->context()) return false;
    cairo_t* cr = cairoCanvas->context();
    cairo_save(cr);
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_clip(cr);
    cairo_translate(cr, rect.origin.x, rect.origin.y);
    // White under the page: what a page's own background is by default, and
    // what shows until the engine has drawn it (a page just made draws
    // nothing at all for a while after its window was first drawn).
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // A new size is given to the page at GTK's next layout, and GTK draws
    // no widget whose size is still to be given: the offscreen window lays
    // itself out now, at once, so the page is drawn at the size asked for.
    gtk_container_check_resize(GTK_CONTAINER(window_));
    gtk_widget_draw(GTK_WIDGET(view_), cr);
    cairo_restore(cr);
    return true;
}

void GtkWebPage::click(Point p) {
    GtkWidget* widget = GTK_WIDGET(view_);
    GdkEvent* motion = gdk_event_new(GDK_MOTION_NOTIFY);
    motion->motion.x = p.x;
    motion->motion.y = p.y;
    motion->motion.time = GDK_CURRENT_TIME;
    sendEvent(widget, motion);
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* e = gdk_event_new(type);
        e->button.x = p.x;
        e->button.y = p.y;
        e->button.button = 1;
        e->button.time = GDK_CURRENT_TIME;
        if (type == GDK_BUTTON_RELEASE) e->button.state = GDK_BUTTON1_MASK;
        sendEvent(widget, e);
    }
}

void GtkWebPage::scroll(Point p, double dx, double dy) {
    // The engine moves the page by whole pixels, dropping the fraction of
    // each step: whole points are sent (half a point over, so nothing is
    // dropped) and the rest is kept for the next move.
    auto whole = [](double& rest, double d) {
        rest += d;
        const double points = std::trunc(rest);
        rest -= points;
        return points;
    };
    double x = whole(scrollRest_.x, dx), y = whole(scrollRest_.y, dy);
    auto steps = [](double points, double length) {
        return points == 0 ? 0.0 : (points + std::copysign(0.5, points)) / scrollStep(length);
    };
    // The engine's step is a little shorter than the one reckoned here: a
    // long move goes in parts short enough for the half point to cover it.
    constexpr double part = 40;
    while (x != 0 || y != 0) {
        const double px = std::clamp(x, -part, part), py = std::clamp(y, -part, part);
        x -= px;
        y -= py;
        GdkEvent* e = gdk_event_new(GDK_SCROLL);
        e->scroll.x = p.x;
        e->scroll.y = p.y;
        e->scroll.direction = GDK_SCROLL_SMOOTH;
        e->scroll.delta_x = steps(px, gtk_widget_get_allocated_width(GTK_WIDGET(view_)));
        e->scroll.delta_y = steps(py, gtk_widget_get_allocated_height(GTK_WIDGET(view_)));
        e->scroll.time = GDK_CURRENT_TIME;
        sendEvent(GTK_WIDGET(view_), e);
    }
}

// ---- touches and the keyboard ---------------------------------------------

namespace {

// The script world of the kit's own scripts: the page's scripts neither see
// nor change what runs there.
constexpr const char* kInputWorld = "kit-input";
constexpr const char* kTouchAnswers = "kitTouch";
// The control script's messages, and its requests for a value (with a reply).
constexpr const char* kControlWords = "kitControl";
constexpr const char* kPickerRequests = "kitPicker";

// A fingertip's contact as a phone reports it (CSS pixels): a finger's
// pointer is this wide and high where the engine tells no touch radius.
constexpr double kFingerSize = 24;

// The device the user agent names, for navigator.platform ("" when it names
// none that a phone's web view would say).
std::string platformNamed(const char* userAgent) {
    const std::string agent = userAgent ? userAgent : "";
    const auto open = agent.find('(');
    if (open == std::string::npos) return {};
    const std::string device = agent.substr(open + 1, agent.find_first_of(";)", open) - open - 1);
    for (const char* phone : {"iPhone", "iPad", "iPod"})
        if (device == phone) return device;
    return {};
}

// The engine's own touch gestures click and scroll before the page has
// answered; the web view does both itself once it has.
constexpr const char* kEngineGestures[] = {"wk-view-multi-press-gesture", "wk-view-zoom-gesture",
                                           "wk-view-long-press-gesture", "wk-view-drag-gesture",
                                           "wk-view-swipe-gesture"};

// "<x>,<y>" of the touch layer: a point of the page's viewport, or none
// when the text is not two finite numbers within reach of one.
std::optional<Point> pointIn(const std::string& text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos || text.size() > 64) return std::nullopt;
    auto number = [](const std::string& t, double& out) {
        if (t.empty()) return false;
        char* end = nullptr;
        out = std::strtod(t.c_str(), &end);
        return end == t.c_str() + t.size() && std::isfinite(out) && std::abs(out) <= 1e6;
    };
    double x = 0, y = 0;
    if (!number(text.substr(0, comma), x) || !number(text.substr(comma + 1), y)) return std::nullopt;
    return Point(x, y);
}

guint32 eventTime() { return static_cast<guint32>(std::max<gint64>(1, g_get_monotonic_time() / 1000)); }

// The text of a message the kit's scripts posted (none for another value).
std::optional<std::string> textOf(WebKitJavascriptResult* result) {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!value || !jsc_value_is_string(value)) return std::nullopt;
    char* chars = jsc_value_to_string(value);
    std::string text = chars ? chars : "";
    g_free(chars);
    return text;
}

void onControlWord(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    if (auto word = textOf(result)) pageOf(data)->controlSaid(*word);
}

gboolean onPickerRequest(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    pageOf(data)->askForValue(value, reply);
    return TRUE;
}

void onTouchAnswer(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    if (auto answer = textOf(result)) pageOf(data)->touchAnswered(*answer);
}


// ---- the keyboard's fields --------------------------------------------------

// The message a page's field sends when it takes the focus (field-watcher.js).
constexpr const char* kFieldFocus = "kitField";

void onFieldFocus(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data) { pageOf(data)->fieldFocused(); }

// The page's input method: text comes committed from the window's text
// input; what the engine tells it of the page's fields goes to the page.
struct KitInputMethod {
    WebKitInputMethodContext parent;
    GtkWebPage* page;
};
struct KitInputMethodClass {
    WebKitInputMethodContextClass parent;
};

G_DEFINE_TYPE(KitInputMethod, kit_input_method, WEBKIT_TYPE_INPUT_METHOD_CONTEXT)

GtkWebPage* inputPage(WebKitInputMethodContext* context) {
    return reinterpret_cast<KitInputMethod*>(context)->page;
}

void kit_input_method_class_init(KitInputMethodClass* klass) {
    auto* c = WEBKIT_INPUT_METHOD_CONTEXT_CLASS(klass);
    c->set_enable_preedit = [](WebKitInputMethodContext*, gboolean) {};
    // The text being composed, marked in the field with the caret after it.
    c->get_preedit = [](WebKitInputMethodContext* context, gchar** text, GList** underlines, guint* cursor) {
        GtkWebPage* page = inputPage(context);
        const std::string marked = page ? page->preedit() : std::string();
        if (text) *text = g_strdup(marked.c_str());
        if (underlines)
            *underlines = marked.empty() ? nullptr
                                         : g_list_prepend(nullptr, webkit_input_method_underline_new(
                                                                       0, g_utf8_strlen(marked.c_str(), -1)));
        if (cursor) *cursor = static_cast<guint>(g_utf8_strlen(marked.c_str(), -1));
    };
    // Keys reach the page as they are.
    c->filter_key_event = [](WebKitInputMethodContext*, GdkEventKey*) -> gboolean { return FALSE; };
    c->notify_focus_in = [](WebKitInputMethodContext* context) {
        if (GtkWebPage* page = inputPage(context)) page->inputFocusChanged(true);
    };
    c->notify_focus_out = [](WebKitInputMethodContext* context) {
        if (GtkWebPage* page = inputPage(context)) page->inputFocusChanged(false);
    };
    c->notify_cursor_area = [](WebKitInputMethodContext* context, int x, int y, int width, int height) {
        if (GtkWebPage* page = inputPage(context)) page->inputCaretChanged(x, y, width, height);
    };
    c->notify_surrounding = [](WebKitInputMethodContext*, const gchar*, guint, guint, guint) {};
    c->reset = [](WebKitInputMethodContext*) {};
}

void kit_input_method_init(KitInputMethod* self) { self->page = nullptr; }

guint keyval(Key key) {
    switch (key) {
    case Key::Backspace: return GDK_KEY_BackSpace;
    case Key::Return: return GDK_KEY_Return;
    case Key::Tab: return GDK_KEY_Tab;
    case Key::Left: return GDK_KEY_Left;
    case Key::Right: return GDK_KEY_Right;
    case Key::Up: return GDK_KEY_Up;
    case Key::Down: return GDK_KEY_Down;
    case Key::Delete: return GDK_KEY_Delete;
    case Key::Home: return GDK_KEY_Home;
    case Key::End: return GDK_KEY_End;
    }
    return GDK_KEY_VoidSymbol;
}

// A mark, joiner or selector: part of the character before it.
bool joins(gunichar c) { return g_unichar_ismark(c) || c == 0x200d || (c >= 0xfe00 && c <= 0xfe0f); }

// What a phone's keyboard types with a key of its own: one character of an
// alphabet, a digit, a sign. What an input method composes (the wide
// characters of Chinese, Japanese and Korean, the wide signs, emoji) and a
// character with a mark, joiner or selector after it come as a composition.
bool typedByKey(gunichar c, gunichar next) {
    return !g_unichar_iswide(c) && g_unichar_isprint(c) && !joins(c) && !(next && joins(next));
}

// Typed text in the order it is typed: a key (its keyval) for each
// character that a phone's keyboard types with one, the text of a
// composition for each run that an input method makes.
struct Typed {
    guint keyval = 0;  // 0: `text` is composed
    std::string text;
};

std::vector<Typed> typedParts(const std::string& text) {
    std::vector<Typed> parts;
    for (const char* at = text.c_str(); *at;) {
        const gunichar c = g_utf8_get_char(at);
        const char* after = g_utf8_next_char(at);
        const gunichar next = *after ? g_utf8_get_char(after) : 0;
        const guint key = c == '\n' ? GDK_KEY_Return : typedByKey(c, next) ? gdk_unicode_to_keyval(c) : 0;
        if (key) {
            parts.push_back(Typed{key, {}});
        } else if (g_unichar_iscntrl(c)) {
            // No key types it.
        } else if (!parts.empty() && !parts.back().keyval) {
            parts.back().text.append(at, after);
        } else {
            parts.push_back(Typed{0, std::string(at, after)});
        }
        at = after;
    }
    return parts;
}

// Hears the messages named `name` that the kit's scripts post in its input
// world; stopListening undoes it.
gulong listenInInputWorld(WebKitUserContentManager* content, const char* name, GCallback callback, gpointer data) {
    const std::string signal = std::string("script-message-received::") + name;
    const gulong id = g_signal_connect(content, signal.c_str(), callback, data);
    webkit_user_content_manager_register_script_message_handler_in_world(content, name, kInputWorld);
    return id;
}

void stopListening(WebKitUserContentManager* content, const char* name, gulong id) {
    g_signal_handler_disconnect(content, id);
    webkit_user_content_manager_unregister_script_message_handler_in_world(content, name, kInputWorld);
}

}  // namespace

void GtkWebPage::setUpInput() {
    for (const char* key : kEngineGestures) {
        if (gpointer gesture = g_object_get_data(G_OBJECT(view_), key))
            gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(gesture), GTK_PHASE_NONE);
    }
    const nlohmann::json touchOptions = {
        {"slop", WebView::touchSlop}, {"tapSeconds", WebView::longPressDuration}, {"finger", kFingerSize}};
    const std::string platform = platformNamed(webkit_settings_get_user_agent(webkit_web_view_get_settings(view_)));
    const Rect screen = Screen::main().bounds();
    const nlohmann::json screenSize = {{"width", screen.width()}, {"height", screen.height()}};
    const nlohmann::json controlNames = {{"control", kControlWords}, {"picker", kPickerRequests}};
    struct {
        std::string source;
        const char* world;
    } injected[] = {
        // Before the touch layer: it hears the mouse events the layer keeps
        // from the page.
        {called(scripts::webControls, {kit::jsonText(controlNames)}), kInputWorld},
        {called(scripts::touchLayer, {kit::jsonText(touchOptions)}), kInputWorld},
        {called(scripts::pointerCapture, {}), nullptr},
        {called(scripts::phoneFeatures, {platform.empty() ? "null" : kit::jsonText(platform), kit::jsonText(screenSize)}),
         nullptr},
        {called(scripts::fieldWatcher, {kit::jsonText(kFieldFocus)}), kInputWorld},
    };
    for (const auto& script : injected) {
        const std::string& source = script.source;
        WebKitUserScript* user =
            script.world ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, script.world,
                                                            nullptr, nullptr)
                         : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content_, user);
        webkit_user_script_unref(user);
    }
    touchAnswerSignal_ = listenInInputWorld(content_, kTouchAnswers, G_CALLBACK(onTouchAnswer), this);
    fieldSignal_ = listenInInputWorld(content_, kFieldFocus, G_CALLBACK(onFieldFocus), this);
    controlSignal_ = listenInInputWorld(content_, kControlWords, G_CALLBACK(onControlWord), this);
    pickerSignal_ = g_signal_connect(content_, (std::string("script-message-with-reply-received::") + kPickerRequests).c_str(),
                                     G_CALLBACK(onPickerRequest), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content_, kPickerRequests, kInputWorld);

    auto* input = static_cast<KitInputMethod*>(g_object_new(kit_input_method_get_type(), nullptr));
    input->page = this;
    input_ = WEBKIT_INPUT_METHOD_CONTEXT(input);
    webkit_web_view_set_input_method_context(view_, input_);
}

void GtkWebPage::tearDownInput() {
    *alive_ = false;
    withdrawRequest(false);
    stopListening(content_, kFieldFocus, fieldSignal_);
    stopListening(content_, kControlWords, controlSignal_);
    stopListening(content_, kPickerRequests, pickerSignal_);
    if (lateTimer_) RunLoop::main().cancel(lateTimer_);
    lateTimer_ = 0;
    stopListening(content_, kTouchAnswers, touchAnswerSignal_);
    reinterpret_cast<KitInputMethod*>(input_)->page = nullptr;
    g_object_unref(input_);
    input_ = nullptr;
}

void GtkWebPage::focusView() {
    if (viewFocused_) return;
    GtkWidget* widget = GTK_WIDGET(view_);
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window) return;
    // The offscreen window is never the desktop's active window: the view
    // is told itself that it has the focus, as a phone's shown page has.
    viewFocused_ = true;
    gtk_widget_grab_focus(widget);
    GdkEvent* e = gdk_event_new(GDK_FOCUS_CHANGE);
    e->focus_change.window = GDK_WINDOW(g_object_ref(window));
    e->focus_change.send_event = TRUE;
    e->focus_change.in = TRUE;
    if (GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget)))
        gdk_event_set_device(e, gdk_seat_get_keyboard(seat));
    gtk_widget_send_focus_change(widget, e);
    gdk_event_free(e);
}

void GtkWebPage::sendTouch(int type, Point p, double time) {
    // The engine stamps a page's touch event with the time it dispatches it:
    // the page is told the finger's time first (the top document's world).
    const char* name = type == GDK_TOUCH_BEGIN ? "touchstart"
                       : type == GDK_TOUCH_END ? "touchend"
                       : type == GDK_TOUCH_CANCEL ? "touchcancel"
                                                  : "touchmove";
    char detail[160];
    std::snprintf(detail, sizeof detail, "%s %.3f %.3f %.3f %.3f", name, p.x, p.y, time * 1000,
                  RunLoop::main().now() * 1000);
    const std::string stamp = called(scripts::touchTime, {kit::jsonText(std::string(detail))});
    webkit_web_view_evaluate_javascript(view_, stamp.c_str(), -1, kInputWorld, nullptr, nullptr, nullptr, nullptr);
    GdkEvent* e = gdk_event_new(static_cast<GdkEventType>(type));
    e->touch.x = e->touch.x_root = p.x;
    e->touch.y = e->touch.y_root = p.y;
    e->touch.sequence = reinterpret_cast<GdkEventSequence*>(GUINT_TO_POINTER(touchSequence_));
    e->touch.emulating_pointer = FALSE;
    e->touch.time = eventTime();
    if (type != GDK_TOUCH_BEGIN) e->touch.state = GDK_BUTTON1_MASK;
    sendEvent(GTK_WIDGET(view_), e);
}

void GtkWebPage::touch(TouchStage stage, Point p, double time, std::function<void(const TouchAnswer&)> answered) {
    if (!gtk_widget_get_window(GTK_WIDGET(view_))) return answered(TouchAnswer{});
    GdkEventType type = GDK_TOUCH_UPDATE;
    switch (stage) {
    case TouchStage::Began:
        if (touching_) {
            // A finger the view lost track of ends before the next.
            std::weak_ptr<bool> alive = alive_;
            dropHeldMove();
            if (alive.expired() || !*alive.lock()) return;
            enqueueTouch(TouchStage::Cancelled, [](const TouchAnswer&) {});
            sendTouch(GDK_TOUCH_CANCEL, touchAt_, time);
        }
        if (++touchSequence_ == 0) ++touchSequence_;
        touching_ = true;
        type = GDK_TOUCH_BEGIN;
        focusView();
        break;
    case TouchStage::Moved: type = GDK_TOUCH_UPDATE; break;
    case TouchStage::Ended: type = GDK_TOUCH_END; break;
    case TouchStage::Cancelled: type = GDK_TOUCH_CANCEL; break;
    }
    if (stage != TouchStage::Began && !touching_) return answered(TouchAnswer{});
    touchAt_ = p;
    if (stage == TouchStage::Moved && moveInEngine()) {
        // The page has not taken the move before this yet (it is busy, with
        // a frame of its own): this one waits, and moves that come meanwhile
        // go with it as one, where the finger is then, as a phone's web view
        // hands a busy page its moves, never a burst of stale ones.
        if (!held_) held_.emplace(HeldMove{p, time, {}});
        held_->at = p;
        held_->time = time;
        held_->answered.push_back(std::move(answered));
        return;
    }
    if (stage == TouchStage::Ended) sendHeldMove(true);
    if (stage == TouchStage::Cancelled) {
        // The held moves' answers may end the page: nothing of it is
        // touched after that.
        std::weak_ptr<bool> alive = alive_;
        dropHeldMove();
        if (alive.expired() || !*alive.lock()) return;
    }
    if (stage == TouchStage::Ended || stage == TouchStage::Cancelled) touching_ = false;
    enqueueTouch(stage, std::move(answered));
    sendTouch(type, p, time);
}

void GtkWebPage::enqueueTouch(TouchStage stage, std::function<void(const TouchAnswer&)> answered) {
    pendingTouches_.push_back(PendingTouch{stage, std::move(answered), RunLoop::main().now(), false});
    scheduleLateAnswers();
}

// One timer on the run loop, for the oldest touch waiting: it is cancelled
// when the page goes, and its call holds no more than a weak word of the
// page, so that no late call reaches a page that went.
void GtkWebPage::scheduleLateAnswers() {
    if (lateTimer_ || pendingTouches_.empty()) return;
    const double due = pendingTouches_.front().sent + kAnswerWait - RunLoop::main().now();
    std::weak_ptr<bool> alive = alive_;
    lateTimer_ = RunLoop::main().schedule(std::max(0.0, due), [this, alive] {
        if (alive.expired() || !*alive.lock()) return;
        lateTimer_ = 0;
        answerLateTouches();
    });
}

bool GtkWebPage::moveInEngine() const {
    return std::any_of(pendingTouches_.begin(), pendingTouches_.end(),
                       [](const PendingTouch& t) { return t.stage == TouchStage::Moved && !t.taken; });
}

void GtkWebPage::sendHeldMove(bool evenBehindAnother) {
    if (!held_ || (!evenBehindAnother && moveInEngine())) return;
    HeldMove held = std::move(*held_);
    held_.reset();
    enqueueTouch(TouchStage::Moved, [answered = std::move(held.answered)](const TouchAnswer& answer) {
        for (const auto& each : answered) each(answer);
    });
    sendTouch(GDK_TOUCH_UPDATE, held.at, held.time);
}

void GtkWebPage::dropHeldMove() {
    if (!held_) return;
    HeldMove held = std::move(*held_);
    held_.reset();
    Answers answers;
    for (auto& each : held.answered) answers.emplace_back(std::move(each), TouchAnswer{});
    give(std::move(answers));
}

void GtkWebPage::give(Answers answers) {
    // An answer may end the page (a click that navigates, a screen that
    // goes): nothing of it is touched after that.
    std::weak_ptr<bool> alive = alive_;
    for (auto& [answered, answer] : answers) {
        if (alive.expired() || !*alive.lock()) return;
        if (answered) answered(answer);
    }
}

void GtkWebPage::touchAnswered(const std::string& answer) {
    static const std::pair<const char*, TouchStage> types[] = {{"touchstart", TouchStage::Began},
                                                               {"touchmove", TouchStage::Moved},
                                                               {"touchend", TouchStage::Ended},
                                                               {"touchcancel", TouchStage::Cancelled}};
    static const std::pair<const char*, Pan> pans[] = {
        {"pan:auto", Pan::Both}, {"pan:x", Pan::X}, {"pan:y", Pan::Y}, {"pan:none", Pan::None}};
    if (answer == "taken") {
        // The page took the first move it had not taken yet: the next may go.
        for (auto& t : pendingTouches_)
            if (t.stage == TouchStage::Moved && !t.taken) {
                t.taken = true;
                break;
            }
        return sendHeldMove(false);
    }
    // "<type>[ prevented][ pan:<ways>][ scroll:<x>,<y>]"
    std::vector<std::string> words;
    for (std::size_t at = 0; at <= answer.size() && words.size() < 4;) {
        const std::size_t space = std::min(answer.find(' ', at), answer.size());
        words.push_back(answer.substr(at, space - at));
        at = space + 1;
    }
    auto named = [](const auto& list, const std::string& word) {
        return std::find_if(std::begin(list), std::end(list), [&](const auto& e) { return word == e.first; });
    };
    const auto known = named(types, words[0]);
    if (known == std::end(types)) return;
    TouchAnswer said;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const bool last = i + 1 == words.size();
        const auto pan = named(pans, words[i]);
        if (words[i] == "prevented" && i == 1) said.prevented = true;
        else if (pan != std::end(pans) && last) said.pan = pan->second;
        else if (words[i].rfind("scroll:", 0) == 0 && last && (said.scrollFrom = pointIn(words[i].substr(7)))) continue;
        else return;
    }
    const TouchStage stage = known->second;
    const auto it = std::find_if(pendingTouches_.begin(), pendingTouches_.end(),
                                 [stage](const PendingTouch& t) { return t.stage == stage; });
    if (it == pendingTouches_.end()) return;
    // Touches before it whose answer did not come (a move the engine folded
    // into the next) take the last answer of their kind.
    Answers answers;
    while (pendingTouches_.begin() != it) {
        auto& skipped = pendingTouches_.front();
        TouchAnswer same;
        same.prevented = skipped.stage == TouchStage::Moved && lastMovePrevented_;
        answers.emplace_back(std::move(skipped.answered), same);
        pendingTouches_.pop_front();
    }
    if (stage == TouchStage::Began) lastMovePrevented_ = false;
    if (stage == TouchStage::Moved) lastMovePrevented_ = said.prevented;
    answers.emplace_back(std::move(pendingTouches_.front().answered), said);
    pendingTouches_.pop_front();
    if (pendingTouches_.empty() && lateTimer_) {
        RunLoop::main().cancel(lateTimer_);
        lateTimer_ = 0;
    }
    giveAndSendHeld(std::move(answers));
}

void GtkWebPage::giveAndSendHeld(Answers answers) {
    std::weak_ptr<bool> alive = alive_;
    give(std::move(answers));
    if (!alive.expired() && *alive.lock()) sendHeldMove(false);
}

void GtkWebPage::answerLateTouches() {
    const double now = RunLoop::main().now();
    Answers answers;
    while (!pendingTouches_.empty() && now - pendingTouches_.front().sent >= kAnswerWait) {
        answers.emplace_back(std::move(pendingTouches_.front().answered), TouchAnswer{});
        pendingTouches_.pop_front();
    }
    // The page may be gone after giving the answers: nothing of it is read
    // after them. A held move sent then set the timer for itself.
    std::weak_ptr<bool> alive = alive_;
    giveAndSendHeld(std::move(answers));
    if (!alive.expired() && *alive.lock()) scheduleLateAnswers();
}

void GtkWebPage::insertText(const std::string& text) {
    if (text.empty() || !input_) return;
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    // As a phone's keyboard types it: a key for each character that has one,
    // a composition for each run that an input method makes.
    for (const Typed& part : typedParts(valid)) {
        if (part.keyval) sendKey(part.keyval);
        else compose(part.text);
    }
    g_free(valid);
}

void GtkWebPage::compose(const std::string& text) {
    // The composition starts with the text marked in the field and ends
    // with it committed, as an input method's choice of a candidate does.
    preedit_ = text;
    g_signal_emit_by_name(input_, "preedit-started");
    g_signal_emit_by_name(input_, "preedit-changed");
    preedit_.clear();
    g_signal_emit_by_name(input_, "committed", text.c_str());
    g_signal_emit_by_name(input_, "preedit-finished");
}

void GtkWebPage::sendKey(unsigned value) {
    GtkWidget* widget = GTK_WIDGET(view_);
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gtk_widget_get_display(widget)), value, &keys,
                                      &count);
    // A capital letter or a sign on the shifted level is typed with Shift.
    const guint state = count > 0 && keys[0].level == 1 ? GDK_SHIFT_MASK : 0;
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* e = gdk_event_new(type);
        e->key.keyval = value;
        e->key.state = state;
        e->key.hardware_keycode = count > 0 ? static_cast<guint16>(keys[0].keycode) : 0;
        e->key.group = count > 0 ? static_cast<guint8>(keys[0].group) : 0;
        e->key.time = eventTime();
        e->key.string = g_strdup("");
        e->key.length = 0;
        sendEvent(widget, e);
    }
    g_free(keys);
}

void GtkWebPage::pressKey(Key key) { sendKey(keyval(key)); }

void GtkWebPage::endEditing() {
    static const std::string blur = called(scripts::blur, {"document"});
    webkit_web_view_evaluate_javascript(view_, blur.c_str(), -1, kInputWorld, nullptr, nullptr, nullptr, nullptr);
}

// ---- the page's controls ----------------------------------------------------------

namespace {

// What a page's list may hold: the first options, each label cut to a line.
constexpr guint kMaxOptions = 500;
constexpr std::size_t kMaxOptionLabel = 200;  // bytes of UTF-8, cut at a character
// The longest value, min or max of a date or time input taken (UTF-16 units).
constexpr std::size_t kMaxPickerText = 64;

void onOptionMenuClosed(WebKitOptionMenu*, gpointer data) { pageOf(data)->optionsClosed(); }

// A colour as a colour input writes it.
std::string hexColor(const GdkRGBA& c) {
    auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(c.red), byte(c.green), byte(c.blue));
    return text;
}

std::optional<GdkRGBA> colorOf(const std::string& text) {
    GdkRGBA c;
    if (text.size() != 7 || text[0] != '#' || !gdk_rgba_parse(&c, text.c_str())) return std::nullopt;
    return c;
}

}  // namespace

std::uint64_t GtkWebPage::beginRequest(std::function<void()> withdraw) {
    withdrawRequest(true);  // one open at a time: the one before is answered "nothing"
    open_ = ++lastOpen_;
    withdraw_ = std::move(withdraw);
    return open_;
}

// Whether `request` is the one open; it is not any more after this.
bool GtkWebPage::endRequest(std::uint64_t request) {
    if (!request || request != open_) return false;
    open_ = 0;
    withdraw_ = nullptr;
    return true;
}

void GtkWebPage::withdrawRequest(bool tellClient) {
    if (!open_) return;
    open_ = 0;
    if (auto withdraw = std::exchange(withdraw_, nullptr)) withdraw();
    if (tellClient) client_.pageClosedPicker();
}

void GtkWebPage::refused(const std::string& what) {
    refusals_.note("web view: the page asked for " + what + ": refused");
}

void GtkWebPage::showOptions(void* menuPointer, const void* eventPointer, const void* rectPointer) {
    auto* menu = static_cast<WebKitOptionMenu*>(menuPointer);
    const auto* event = static_cast<const GdkEvent*>(eventPointer);
    const auto* rect = static_cast<const GdkRectangle*>(rectPointer);
    // Only the user's own tap on this select opens its list: the engine
    // names the button press that opened it (ours, sent for a tap), and
    // none for a press a script made up (in the page or in a frame of it).
    const bool tapped = event && event->type == GDK_BUTTON_PRESS && rect &&
                        event->button.x >= rect->x - 1 && event->button.x <= rect->x + rect->width + 1 &&
                        event->button.y >= rect->y - 1 && event->button.y <= rect->y + rect->height + 1;
    if (!tapped) {
        // Closed once the engine is done opening it: closed within its call,
        // the engine would go on taking it for open (the control script
        // keeps a page's own presses from opening a list at all).
        g_idle_add_full(
            G_PRIORITY_HIGH_IDLE,
            [](gpointer data) -> gboolean {
                webkit_option_menu_close(WEBKIT_OPTION_MENU(data));
                return G_SOURCE_REMOVE;
            },
            g_object_ref(menu), g_object_unref);
        return refused("a select's list without the user's tap");
    }
    std::vector<WebPageClient::Option> options;
    const guint count = std::min(webkit_option_menu_get_n_items(menu), kMaxOptions);
    for (guint i = 0; i < count; ++i) {
        WebKitOptionMenuItem* item = webkit_option_menu_get_item(menu, i);
        if (!item) break;
        const char* label = webkit_option_menu_item_get_label(item);
        std::string text = label ? label : "";
        if (text.size() > kMaxOptionLabel) {
            const char* end = text.c_str() + kMaxOptionLabel;
            text.resize(static_cast<std::size_t>(g_utf8_find_prev_char(text.c_str(), end + 1) - text.c_str()));
        }
        for (char& c : text)
            if (c == '\n' || c == '\r' || c == '\t') c = ' ';
        options.push_back(WebPageClient::Option{std::move(text), webkit_option_menu_item_is_group_label(item) != 0,
                                                webkit_option_menu_item_is_group_child(item) != 0,
                                                webkit_option_menu_item_is_enabled(item) != 0,
                                                webkit_option_menu_item_is_selected(item) != 0});
    }
    beginRequest([this] { closeOptions(std::nullopt); });
    menu_ = WEBKIT_OPTION_MENU(g_object_ref(menu));
    menuClosed_ = g_signal_connect(menu_, "close", G_CALLBACK(onOptionMenuClosed), this);
    client_.pageShowsOptions(std::move(options));
}

void GtkWebPage::chooseOption(std::optional<std::size_t> index) {
    if (!menu_ || !endRequest(open_)) return;
    closeOptions(index);
}

void GtkWebPage::closeOptions(std::optional<std::size_t> index) {
    if (!menu_) return;
    WebKitOptionMenu* menu = std::exchange(menu_, nullptr);
    g_signal_handler_disconnect(menu, menuClosed_);
    if (index && *index < webkit_option_menu_get_n_items(menu))
        webkit_option_menu_activate_item(menu, static_cast<guint>(*index));
    else webkit_option_menu_close(menu);
    g_object_unref(menu);
}

void GtkWebPage::optionsClosed() {
    // The engine took its list back (the page went on).
    if (!menu_) return;
    WebKitOptionMenu* menu = std::exchange(menu_, nullptr);
    g_signal_handler_disconnect(menu, menuClosed_);
    g_object_unref(menu);
    endRequest(open_);
    client_.pageClosedPicker();
}

void GtkWebPage::controlSaid(const std::string& word) {
    // The open list's select changed or went: its rows are not the page's
    // options any more.
    if (word == "options changed" && menu_) withdrawRequest(true);
}

void GtkWebPage::chooseColor(void* requestPointer) {
    auto* request = WEBKIT_COLOR_CHOOSER_REQUEST(g_object_ref(requestPointer));
    GdkRGBA rgba{};
    webkit_color_chooser_request_get_rgba(request, &rgba);
    // The request, held until it is answered, withdrawn, or ended by the
    // engine itself (the input or the page went).
    struct Held {
        GtkWebPage* page;
        WebKitColorChooserRequest* request;
        gulong finished = 0;
        WebKitColorChooserRequest* take() {
            WebKitColorChooserRequest* r = std::exchange(request, nullptr);
            if (r) g_signal_handler_disconnect(r, finished);
            return r;
        }
    };
    auto held = std::make_shared<Held>(Held{this, request});
    const std::uint64_t id = beginRequest([held] {
        if (WebKitColorChooserRequest* r = held->take()) {
            webkit_color_chooser_request_cancel(r);
            g_object_unref(r);
        }
    });
    held->finished = g_signal_connect(request, "finished", G_CALLBACK(+[](WebKitColorChooserRequest*, gpointer data) {
                                          auto* h = static_cast<Held*>(data);
                                          g_object_unref(h->take());
                                          h->page->withdrawRequest(true);
                                      }),
                                      held.get());
    std::weak_ptr<bool> alive = alive_;
    client_.pageAsksForValue({WebPageClient::ValueRequest::Kind::Color, hexColor(rgba), {}, {}},
                             [this, alive, id, held](std::optional<std::string> value) {
                                 if (alive.expired() || !*alive.lock() || !endRequest(id)) return;
                                 WebKitColorChooserRequest* r = held->take();
                                 if (!r) return;
                                 if (auto color = value ? colorOf(*value) : std::nullopt) {
                                     webkit_color_chooser_request_set_rgba(r, &*color);
                                     webkit_color_chooser_request_finish(r);
                                 } else {
                                     webkit_color_chooser_request_cancel(r);
                                 }
                                 g_object_unref(r);
                             });
}

void GtkWebPage::chooseFiles(void* requestPointer) {
    auto* request = WEBKIT_FILE_CHOOSER_REQUEST(g_object_ref(requestPointer));
    WebPageClient::FileRequest asked;
    asked.multiple = webkit_file_chooser_request_get_select_multiple(request) != 0;
    if (const gchar* const* types = webkit_file_chooser_request_get_mime_types(request))
        for (std::size_t i = 0; types[i] && i < 32; ++i) asked.mimeTypes.emplace_back(types[i]);
    auto held = std::make_shared<WebKitFileChooserRequest*>(request);
    const std::uint64_t id = beginRequest([held] {
        if (!*held) return;
        webkit_file_chooser_request_cancel(*held);
        g_object_unref(std::exchange(*held, nullptr));
    });
    std::weak_ptr<bool> alive = alive_;
    client_.pageAsksForFiles(asked, [this, alive, id, held](std::vector<std::string> paths) {
        if (alive.expired() || !*alive.lock() || !*held || !endRequest(id)) return;
        WebKitFileChooserRequest* r = std::exchange(*held, nullptr);
        if (paths.empty()) {
            webkit_file_chooser_request_cancel(r);
        } else {
            std::vector<const gchar*> list;
            for (const auto& path : paths) list.push_back(path.c_str());
            list.push_back(nullptr);
            webkit_file_chooser_request_select_files(r, list.data());
        }
        g_object_unref(r);
    });
}

void GtkWebPage::askForValue(void* valuePointer, void* replyPointer) {
    auto* value = static_cast<JSCValue*>(valuePointer);
    auto* reply = webkit_script_message_reply_ref(static_cast<WebKitScriptMessageReply*>(replyPointer));
    // The reply is a value of the message's own context: a string, or null.
    struct Held {
        WebKitScriptMessageReply* reply;
        JSCContext* context;
    };
    auto held = std::make_shared<Held>(Held{reply, JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))});
    auto give = [](Held& h, const std::optional<std::string>& text) {
        if (!h.reply) return;
        JSCValue* answer = text ? jsc_value_new_string(h.context, text->c_str()) : jsc_value_new_null(h.context);
        webkit_script_message_reply_return_value(h.reply, answer);
        g_object_unref(answer);
        webkit_script_message_reply_unref(std::exchange(h.reply, nullptr));
        g_object_unref(h.context);
    };
    // {kind, value, min, max}, each a short string, from the control script.
    auto text = [&](const char* key, std::string& out) {
        Value v(value && jsc_value_is_object(value) && jsc_value_object_has_property(value, key)
                    ? jsc_value_object_get_property(value, key)
                    : nullptr);
        return v && jsc_value_is_string(v.get()) && stringWithin(v.get(), kMaxPickerText, out);
    };
    static const std::pair<const char*, WebPageClient::ValueRequest::Kind> kinds[] = {{"date", WebPageClient::ValueRequest::Kind::Date},
                                                                        {"time", WebPageClient::ValueRequest::Kind::Time},
                                                                        {"datetime-local", WebPageClient::ValueRequest::Kind::DateTimeLocal},
                                                                        {"month", WebPageClient::ValueRequest::Kind::Month},
                                                                        {"color", WebPageClient::ValueRequest::Kind::Color}};
    WebPageClient::ValueRequest asked;
    std::string kind;
    const auto known = text("kind", kind) ? std::find_if(std::begin(kinds), std::end(kinds),
                                                         [&](const auto& k) { return kind == k.first; })
                                          : std::end(kinds);
    if (known == std::end(kinds) || !text("value", asked.value) || !text("min", asked.min) || !text("max", asked.max))
        return give(*held, std::nullopt);
    asked.kind = known->second;
    const std::uint64_t id = beginRequest([held, give] { give(*held, std::nullopt); });
    std::weak_ptr<bool> alive = alive_;
    client_.pageAsksForValue(asked, [this, alive, id, held, give](std::optional<std::string> chosen) {
        if (alive.expired() || !*alive.lock() || !endRequest(id)) return;
        give(*held, chosen);
    });
}

void GtkWebPage::inputFocusChanged(bool focused) { client_.pageInputFocusChanged(focused); }

void GtkWebPage::fieldFocused() { client_.pageInputFieldFocused(); }

void GtkWebPage::inputCaretChanged(int x, int y, int width, int height) {
    client_.pageInputCaretChanged(Rect(x, y, width, height));
}

bool GtkWebPage::decidePolicy(void* decisionPointer, int type) {
    auto* decision = static_cast<WebKitPolicyDecision*>(decisionPointer);
    switch (static_cast<WebKitPolicyDecisionType>(type)) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
        WebNavigationAction kitAction{uri ? uri : "", webkit_navigation_action_is_redirect(action)
                                                          ? WebNavigationAction::Type::Other
                                                          : actionType(webkit_navigation_action_get_navigation_type(action))};
        // The user's own click: the engine names the mouse button only for a
        // click the user made, not for one a script made (element.click(),
        // a dispatched event), even in a handler of the user's tap.
        const bool user = webkit_navigation_action_is_user_gesture(action) &&
                          webkit_navigation_action_get_mouse_button(action) != 0;
        if (client_.pageWillNavigate(kitAction, user)) webkit_policy_decision_use(decision);
        else webkit_policy_decision_ignore(decision);
        return true;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        // No new windows: the embedded view has nowhere to show them.
        webkit_policy_decision_ignore(decision);
        return true;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
        // What the engine cannot show is not downloaded.
        if (webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision)))
            webkit_policy_decision_use(decision);
        else webkit_policy_decision_ignore(decision);
        return true;
    }
    return false;
}

void GtkWebPage::loadChanged(int event) {
    switch (static_cast<WebKitLoadEvent>(event)) {
    case WEBKIT_LOAD_STARTED:
        failed_ = false;
        client_.pageDidStart();
        break;
    case WEBKIT_LOAD_COMMITTED:
        // What the page before had open is gone with it.
        withdrawRequest(true);
        // Going back or forward moves the current entry without changing
        // the list: the history is read again at every commit.
        historyChanged();
        client_.pageDidCommit();
        break;
    case WEBKIT_LOAD_FINISHED: {
        const bool failed = failed_;
        failed_ = false;
        if (!failed) client_.pageDidFinish();
        break;
    }
    default: break;
    }
}

bool GtkWebPage::loadFailed(const char* uri, const char* message, bool cancelled) {
    failed_ = true;
    client_.pageDidFail(cancelled ? "cancelled" : message);
    // No error page: the view keeps what it showed.
    return true;
}

void GtkWebPage::propertyChanged(const char* name) {
    const std::string property = name ? name : "";
    if (property == "title") {
        const char* title = webkit_web_view_get_title(view_);
        client_.pageTitleChanged(title ? title : "");
    } else if (property == "estimated-load-progress") {
        client_.pageProgressChanged(webkit_web_view_get_estimated_load_progress(view_));
    } else if (property == "is-loading") {
        client_.pageLoadingChanged(webkit_web_view_is_loading(view_));
    } else if (property == "uri") {
        const char* uri = webkit_web_view_get_uri(view_);
        if (!webkit_web_view_is_loading(view_)) historyChanged();  // a move within the page
        client_.pageURLChanged(uri ? uri : "");
    }
}

void GtkWebPage::historyChanged() {
    WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(view_);
    std::vector<WebPageClient::HistoryEntry> entries;
    auto entry = [](WebKitBackForwardListItem* item) {
        const char* uri = webkit_back_forward_list_item_get_uri(item);
        const char* title = webkit_back_forward_list_item_get_title(item);
        return WebPageClient::HistoryEntry{uri ? uri : "", title ? title : ""};
    };
    int back = 0;
    while (webkit_back_forward_list_get_nth_item(list, -(back + 1))) ++back;
    for (int i = -back; i < 0; ++i) entries.push_back(entry(webkit_back_forward_list_get_nth_item(list, i)));
    long current = -1;
    if (WebKitBackForwardListItem* item = webkit_back_forward_list_get_current_item(list)) {
        current = static_cast<long>(entries.size());
        entries.push_back(entry(item));
        for (int i = 1; WebKitBackForwardListItem* next = webkit_back_forward_list_get_nth_item(list, i); ++i)
            entries.push_back(entry(next));
    }
    client_.pageHistoryChanged(std::move(entries), current);
}

void GtkWebPage::scriptMessage(const std::string& name, void* jsResult) {
    JSCValue* value = webkit_javascript_result_get_js_value(static_cast<WebKitJavascriptResult*>(jsResult));
    // Only the bridge posts here: {t: the message's JSON text} or {dropped:
    // count, why: reason}. Its size is read before its text is copied.
    auto property = [&](const char* key) {
        return Value(value && jsc_value_is_object(value) && jsc_value_object_has_property(value, key)
                         ? jsc_value_object_get_property(value, key)
                         : nullptr);
    };
    if (Value text = property("t"); text && jsc_value_is_string(text.get())) {
        // A UTF-16 unit is one to three bytes of UTF-8: more units than the
        // cap allows bytes is too large for sure.
        std::string json;
        if (!stringWithin(text.get(), WebView::maxScriptMessageBytes, json))
            return client_.pageDroppedScriptMessages(name, 1, "too large");
        return client_.pageScriptMessage(name, json);
    }
    Value dropped = property("dropped"), why = property("why");
    const double count = dropped && jsc_value_is_number(dropped.get()) ? jsc_value_to_double(dropped.get()) : 0;
    if (!(count >= 1)) return client_.pageDroppedScriptMessages(name, 1, "unreadable");
    std::string said, reason = "unreadable";
    if (why && jsc_value_is_string(why.get()) && stringWithin(why.get(), 64, said))
        for (const char* known : kReasons)
            if (said == known) reason = known;
    client_.pageDroppedScriptMessages(name, static_cast<std::size_t>(std::min(count, 1e9)), reason);
}

}  // namespace kit
