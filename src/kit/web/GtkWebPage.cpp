#include "kit/web/GtkWebPage.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kit/foundation/Log.h"
#include "kit/render/CairoCanvas.h"

namespace kit {

namespace {

bool damaged = false;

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

gboolean onDamage(GtkWidget*, GdkEvent*, gpointer data) {
    damaged = true;
    pageOf(data)->markDrawn();
    return FALSE;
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
    default: break;
    }
    if (pointer) gdk_event_set_device(event, pointer);
    gtk_widget_event(widget, event);
    gdk_event_free(event);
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
    g_signal_connect(webkit_web_view_get_back_forward_list(view_), "changed", G_CALLBACK(onHistoryChanged), this);
    g_signal_connect(window_, "damage-event", G_CALLBACK(onDamage), this);
    gtk_widget_show_all(window_);
}

GtkWebPage::~GtkWebPage() {
    // Nothing the engine says while the page goes may reach the client.
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_back_forward_list(view_), this);
    g_signal_handlers_disconnect_by_data(window_, this);
    for (auto& [name, handler] : handlers_) {
        g_signal_handler_disconnect(content_, handler->signal);
        webkit_user_content_manager_unregister_script_message_handler(content_, name.c_str());
    }
    webkit_web_view_stop_loading(view_);
    // The client may let its page go from inside one of the engine's
    // signals: the engine's objects go on the next turn, outside it.
    struct Remains {
        GtkWidget* window;
        WebKitUserContentManager* content;
    };
    g_idle_add(
        [](gpointer data) -> gboolean {
            auto* remains = static_cast<Remains*>(data);
            gtk_widget_destroy(remains->window);
            g_object_unref(remains->window);
            g_object_unref(remains->content);
            delete remains;
            return G_SOURCE_REMOVE;
        },
        new Remains{window_, content_});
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
    auto handler = std::make_unique<Handler>(Handler{this, name});
    const std::string signal = "script-message-received::" + name;
    handler->signal = g_signal_connect(content_, signal.c_str(), G_CALLBACK(onScriptMessage), handler.get());
    webkit_user_content_manager_register_script_message_handler(content_, name.c_str());
    handlers_[name] = std::move(handler);
}

void GtkWebPage::removeScriptMessageName(const std::string& name) {
    auto it = handlers_.find(name);
    if (it == handlers_.end()) return;
    webkit_user_content_manager_unregister_script_message_handler(content_, name.c_str());
    g_signal_handler_disconnect(content_, it->second->signal);
    handlers_.erase(it);
}

void GtkWebPage::setSize(Size size) {
    const int w = std::max(1, static_cast<int>(std::lround(size.width)));
    const int h = std::max(1, static_cast<int>(std::lround(size.height)));
    gtk_widget_set_size_request(GTK_WIDGET(view_), w, h);
    gtk_window_resize(GTK_WINDOW(window_), w, h);
}

bool GtkWebPage::paint(Canvas& canvas, const Rect& rect) {
    auto* cairoCanvas = dynamic_cast<CairoCanvas*>(&canvas);
    if (!cairoCanvas || !cairoCanvas->context()) return false;
    cairo_t* cr = cairoCanvas->context();
    cairo_save(cr);
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_clip(cr);
    cairo_translate(cr, rect.origin.x, rect.origin.y);
    // White until the engine has drawn the page once.
    if (!drawn_) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
    }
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
    const double x = whole(scrollRest_.x, dx), y = whole(scrollRest_.y, dy);
    if (x == 0 && y == 0) return;
    auto steps = [](double points, double length) {
        return points == 0 ? 0.0 : (points + std::copysign(0.5, points)) / scrollStep(length);
    };
    GdkEvent* e = gdk_event_new(GDK_SCROLL);
    e->scroll.x = p.x;
    e->scroll.y = p.y;
    e->scroll.direction = GDK_SCROLL_SMOOTH;
    e->scroll.delta_x = steps(x, gtk_widget_get_allocated_width(GTK_WIDGET(view_)));
    e->scroll.delta_y = steps(y, gtk_widget_get_allocated_height(GTK_WIDGET(view_)));
    e->scroll.time = GDK_CURRENT_TIME;
    sendEvent(GTK_WIDGET(view_), e);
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
        const bool user = webkit_navigation_action_is_user_gesture(action);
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
    char* json = value ? jsc_value_to_json(value, 0) : nullptr;
    const std::string text = json ? json : "";
    g_free(json);
    client_.pageScriptMessage(name, text);
}

}  // namespace kit
