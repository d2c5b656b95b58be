/*
 * Serves stored and changing answers for a fixed set of service APIs from JSON data held in
 * memory. loadFile reads a data file and the relative files its "include" list names, merges them,
 * and passes the result to load, which checks it, fills in defaults for games and builds the user
 * table. answer takes the mutex, routes the request through dispatch to the handler for that API,
 * turns any exception into a failure reply, and replaces the "{images}" marker with the image base
 * before serialising. Users, sign-in codes, tokens, orders and points live only in this object and
 * change as requests arrive. pictures describes the images that the marker paths point to.
 */
#include "Sandbox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>

#include "kit/foundation/BoundedJson.h"
#include "service/JsonRead.h"
#include "support/TestService.h"

using nlohmann::json;

namespace {

// A missing value, or one that is not text, reads as the empty string, so callers test for
// emptiness rather than presence.
std::string str(const json& object, const std::string& key) { return JsonRead::text(object, key).value_or(""); }

// An absent parameter reads as empty, the same as a parameter sent empty.
std::string param(const Sandbox::Params& p, const std::string& key) {
    auto it = p.find(key);
    return it == p.end() ? std::string() : it->second;
}

// A whole decimal text; `fallback` for anything else.
long long wholeNumber(const std::string& text, long long fallback) {
    // Texts longer than 12 characters are refused before std::stoll, which keeps the value well
    // inside long long. "" and "-" give the fallback, "-42" gives -42, and "4.2" gives the
    // fallback.
    if (text.empty() || text.size() > 12) return fallback;
    std::size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return fallback;
    for (std::size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return fallback;
    return std::stoll(text);
}

// A plain decimal number ("10", "10.5"); none for anything else.
std::optional<double> decimal(const std::string& text) {
    // Only digits and at most one dot are accepted, so signs, exponents and spaces give none. "."
    // gives none because it has no digit, and "5." gives 5. strtod then reads the whole accepted
    // text.
    if (text.empty() || text.size() > 20) return std::nullopt;
    bool dot = false, digit = false;
    for (char c : text) {
        if (c == '.' && !dot) dot = true;
        else if (c >= '0' && c <= '9') digit = true;
        else return std::nullopt;
    }
    if (!digit) return std::nullopt;
    return std::strtod(text.c_str(), nullptr);
}

// Reads a numeric field that the data stores as text. Anything that is not a plain decimal counts
// as 0, negative numbers included.
double number(const json& object, const std::string& key) {
    return decimal(str(object, key)).value_or(0);
}

// Rounds to cents, with halves going away from zero, so 2.5 cents becomes 3 cents.
double round2(double v) { return std::round(v * 100) / 100; }

// Always gives two decimals, so 80 becomes "80.00".
std::string money(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", round2(v));
    return buf;
}

// Balances as the service writes them: "120", "95.5".
std::string balance(double v) { return JsonRead::shortestNumber(round2(v)); }

// Accepts exactly eleven digits beginning with 1.
bool validPhone(const std::string& s) {
    return s.size() == 11 && s[0] == '1' && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Keeps the first three and the last four characters, so an 11-character phone becomes its first
// three, "****", then its last four. Any other length is returned unchanged.
std::string masked(const std::string& phone) {
    return phone.size() == 11 ? phone.substr(0, 3) + "****" + phone.substr(7) : phone;
}

// Stable across runs, so that a user created by a code sign-in can be signed
// in again by a restarted sandbox.
std::string derivedAuth(const std::string& username) {
    // The result is "sbx-" followed by the first 24 hex characters of the digest, so it depends on
    // the username alone.
    return "sbx-" + TestService::md5Hex("vexo-sandbox:" + username).substr(0, 24);
}

// Searching resumes after the inserted text, so a replacement that itself contains `from` is not
// replaced again.
void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// Returns a copy. A missing key, or a value that is not an array, gives an empty array, so loops
// over the result need no checks.
json arrayOr(const json& data, const char* key) {
    auto it = data.find(key);
    return it != data.end() && it->is_array() ? *it : json::array();
}

// Same as arrayOr, for objects.
json objectOr(const json& data, const char* key) {
    auto it = data.find(key);
    return it != data.end() && it->is_object() ? *it : json::object();
}

}  // namespace

// ---- apis -------------------------------------------------------------------

const std::vector<std::string>& Sandbox::apis() {
    // These are the APIs the dispatcher recognises. load refuses "answers" keys that are not in
    // this list, and dispatch answers any other name with a failure.
    static const std::vector<std::string> names = {
        "login_by_auth", "get_user_info", "login_by_code", "register", "modify_pwd", "get_code_by_name",
        "get_code", "get_pwd", "gamelist", "genre_list", "get_clients_list", "gameinfo", "user_clients_add",
        "user_clients_update", "user_clients_del", "get_user_clients", "get_clients_info", "is_first_pay",
        "get_history_account", "pay_order", "getcard", "order_record_v2", "gold_record", "intergral_record",
        "invite_data", "user_card", "game_trailer", "lastest_online", "user_trailer_add", "user_trailer_cancel",
        "kefu_info", "serverlist_v2", "getAppVersion", "ad_list", "orderinfo", "check_order",
        "del_history_account", "wxpay_notify"};
    return names;
}

// Linear search over the list from apis.
bool Sandbox::knows(const std::string& api) {
    const auto& names = apis();
    return std::find(names.begin(), names.end(), api) != names.end();
}

// ---- loading ------------------------------------------------------------------

namespace {

// Reads the whole file as bytes and parses it with the bounded parser. On failure, `error` names
// the file and the reason. `out` is assigned only after parsing succeeds.
bool readJsonFile(const std::string& path, json& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string why;
    auto parsed = kit::BoundedJson::parse(text, &why);
    if (!parsed) {
        error = path + " is not JSON (" + why + ")";
        return false;
    }
    out = std::move(*parsed);
    if (!out.is_object()) {
        error = path + " is not a JSON object";
        return false;
    }
    return true;
}

// Adds the data of an included file: lists are appended, objects merged key
// by key (the included file's value wins for a key both have), and a user
// the main file already lists gets the included user's keys (lists of
// records appended).
void mergeData(json& into, const json& more) {
    // The "include" and "about" keys of an included file are never merged. Includes therefore do
    // not nest: only the main file's list is followed.
    for (auto it = more.begin(); it != more.end(); ++it) {
        const std::string& key = it.key();
        if (key == "include" || key == "about") continue;
        auto have = into.find(key);
        if (have == into.end()) {
            into[key] = it.value();
        } else if (key == "users" && have->is_array() && it->is_array()) {
            for (const json& user : *it) {
                const std::string name = str(user, "username");
                // A user without a username never matches, so it is appended as its own entry.
                auto same = std::find_if(have->begin(), have->end(),
                                         [&](const json& u) { return !name.empty() && str(u, "username") == name; });
                // Non-object entries, and users the main list does not have, are appended whole.
                if (same == have->end() || !user.is_object() || !same->is_object()) {
                    have->push_back(user);
                    continue;
                }
                // Merging goes field by field. For example, two "orders" lists are joined, and a
                // text field such as "gold" takes the included file's value.
                for (auto f = user.begin(); f != user.end(); ++f) {
                    auto mine = same->find(f.key());
                    if (mine != same->end() && mine->is_array() && f->is_array())
                        mine->insert(mine->end(), f->begin(), f->end());
                    else
                        (*same)[f.key()] = f.value();
                }
            }
        } else if (have->is_array() && it->is_array()) {
            have->insert(have->end(), it->begin(), it->end());
        } else if (have->is_object() && it->is_object()) {
            for (auto f = it->begin(); f != it->end(); ++f) (*have)[f.key()] = f.value();
        } else {
            // When the types differ, for instance a list in one file and an object in the other,
            // the included value replaces the main one.
            into[key] = it.value();
        }
    }
}

// Puts a user's records newest first by their time field (whole Unix
// seconds; a record without one counts as oldest), keeping the order of
// records with the same time: the main data file and the files it includes
// each add their own records, and the lists show the newest at the top.
void newestFirst(json& records, const char* timeKey) {
    if (!records.is_array()) return;
    // Because the fallback is 0, a missing or non-numeric time sorts last. The stable sort keeps
    // records of the main file ahead of included ones when their times are equal, since included
    // records were appended after them.
    std::stable_sort(records.begin(), records.end(), [timeKey](const json& a, const json& b) {
        return wholeNumber(str(a, timeKey), 0) > wholeNumber(str(b, timeKey), 0);
    });
}

}  // namespace

// Sorts each of the four record lists by its own time field: orders by create_time, the others by
// logtime.
void Sandbox::keepRecordsNewestFirst(User& user) {
    newestFirst(user.orders, "create_time");
    newestFirst(user.goldRecords, "logtime");
    newestFirst(user.pointsRecords, "logtime");
    newestFirst(user.cards, "logtime");
}

// Returns false, with `error` set, at the first file that is unreadable, not an object or badly
// named. load runs only after every include has merged, so a failure leaves the loaded tables
// untouched.
bool Sandbox::loadFile(const std::string& path, std::string& error) {
    json data;
    if (!readJsonFile(path, data, error)) return false;
    // "include": more data files, by path relative to this one, read in order.
    if (auto inc = data.find("include"); inc != data.end()) {
        if (!inc->is_array()) {
            error = path + ": \"include\" is not a list of file names";
            return false;
        }
        // The directory part keeps its trailing slash, so "data/main.json" gives "data/" and a
        // bare "main.json" gives "". Included names are then joined to it.
        const std::string::size_type slash = path.rfind('/');
        const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        // The loop runs over a copy, so it does not depend on `data` staying unchanged while
        // mergeData adds to it.
        const json names = *inc;
        for (const json& name : names) {
            if (!name.is_string() || name.get<std::string>().empty() || name.get<std::string>()[0] == '/') {
                error = path + ": \"include\" names a file that is no relative path";
                return false;
            }
            json more;
            if (!readJsonFile(dir + name.get<std::string>(), more, error)) return false;
            mergeData(data, more);
        }
    }
    return load(data, error);
}

bool Sandbox::load(const json& data, std::string& error) {
    // The mutex is held for the whole load, so no request is answered while the tables are being
    // rebuilt.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!data.is_object()) {
        error = "the data is not a JSON object";
        return false;
    }
    // Platforms and genres are looked up by id only during loading. A later entry with the same id
    // replaces an earlier one, and entries without an id are skipped.
    std::map<std::string, json> platforms, genres;
    for (const json& p : arrayOr(data, "platforms"))
        if (p.is_object() && !str(p, "plat_id").empty()) platforms[str(p, "plat_id")] = p;
    genres_ = json::array();
    for (const json& g : arrayOr(data, "genres")) {
        if (!g.is_object() || str(g, "genre_id").empty()) continue;
        genres[str(g, "genre_id")] = g;
        // genres_ keeps only the id and name, in data order, and is what genre_list returns.
        genres_.push_back({{"genre_id", str(g, "genre_id")}, {"genre_name", str(g, "genre_name")}});
    }

    games_ = json::array();
    std::set<std::string> cids;
    for (const json& g : arrayOr(data, "games")) {
        const std::string cid = str(g, "cid");
        if (!g.is_object() || cid.empty() || str(g, "gamename").empty()) {
            // The game is dumped with the replace handler, so invalid UTF-8 in the data cannot
            // throw while the message is being built.
            error = "every game needs a cid and a gamename: " + g.dump(-1, ' ', false, json::error_handler_t::replace);
            return false;
        }
        if (!cids.insert(cid).second) {
            error = "cid " + cid + " is used twice";
            return false;
        }
        json game = g;
        // Platform fields fill only the keys the game does not set itself. A game whose plat_id
        // matches no platform gets none of them.
        if (auto p = platforms.find(str(g, "plat_id")); p != platforms.end())
            for (const char* key : {"plat_name", "plat_color", "plat_currency"})
                if (!game.contains(key)) game[key] = str(p->second, key);
        if (auto k = genres.find(str(g, "genre_id")); k != genres.end() && !game.contains("genre_name"))
            game["genre_name"] = str(k->second, "genre_name");
        // The default image paths carry the "{images}" marker, which withImages resolves in each
        // reply. pictures describes the icon and screenshot images found at these default paths.
        if (!game.contains("gameicon")) game["gameicon"] = "{images}/icon/" + cid + ".png";
        for (int i = 1; i <= 3; ++i) {
            const std::string key = "gameshoot" + std::to_string(i);
            if (!game.contains(key)) game[key] = "{images}/shot/" + cid + "-" + std::to_string(i) + ".png";
        }
        // Games with client_type "3" get a play/ link; all others get a download/ link.
        if (!game.contains("download_url"))
            game["download_url"] = "{images}/" + std::string(str(g, "client_type") == "3" ? "play/" : "download/") + cid;
        // A missing cardlist, or one that is not a list, becomes empty, so claimCard can iterate
        // every game.
        if (!game.contains("cardlist") || !game["cardlist"].is_array()) game["cardlist"] = json::array();
        games_.push_back(std::move(game));
    }
    // Data with zero games is refused.
    if (games_.empty()) {
        error = "the data lists no games";
        return false;
    }

    trailer_ = json::array();
    // Trailer entries without a gameid are dropped. Each remaining entry gets a default icon at
    // "icon/t" followed by its gameid.
    for (const json& group : arrayOr(data, "game_trailer")) {
        json out{{"dc", str(group, "dc")}, {"list", json::array()}};
        for (const json& g : arrayOr(group, "list")) {
            if (!g.is_object() || str(g, "gameid").empty()) continue;
            json game = g;
            if (!game.contains("gameicon")) game["gameicon"] = "{images}/icon/t" + str(g, "gameid") + ".png";
            out["list"].push_back(std::move(game));
        }
        trailer_.push_back(std::move(out));
    }
    shelf_ = arrayOr(data, "lastest_online");
    servers_ = objectOr(data, "serverlist");
    answers_ = objectOr(data, "answers");
    // Every key in "answers" must be a known API. dispatch returns the value verbatim as the data
    // of an ok reply, ahead of any built-in handling.
    for (auto it = answers_.begin(); it != answers_.end(); ++it) {
        if (!knows(it.key())) {
            error = "\"answers\" names an api the service does not have: " + it.key();
            return false;
        }
    }
    banners_ = objectOr(data, "banners");
    inviteInfo_ = objectOr(data, "invite_info");
    newUser_ = objectOr(data, "new_user");
    outside_ = objectOr(data, "outside");
    // points_per_yuan must be a non-negative number; otherwise the current value is kept.
    if (auto ppy = data.find("points_per_yuan"); ppy != data.end() && ppy->is_number() && ppy->get<double>() >= 0)
        pointsPerYuan_ = ppy->get<double>();

    // Users are rebuilt from scratch, so tokens held by earlier users are dropped. codes_ and
    // waitingWeChat_ are left as they are.
    users_.clear();
    for (const json& u : arrayOr(data, "users")) {
        const std::string name = str(u, "username");
        if (!u.is_object() || name.empty()) continue;
        User user;
        user.record = json::object();
        // Every one of these fields is stored as text, and a missing one is stored as "".
        for (const char* key : {"username", "password", "auth", "gold", "intergral", "total_pay", "is_special"})
            user.record[key] = str(u, key);
        // An empty auth is replaced by the derived one, so a user from the data file signs in with
        // the same auth that a code sign-in would produce.
        if (user.record["auth"] == "") user.record["auth"] = derivedAuth(name);
        user.record["tgid"] = JsonRead::integer(u, "tgid").value_or(0);
        // A uid missing from the data takes the next counter value. tgid defaults to 0.
        user.record["uid"] = JsonRead::integer(u, "uid").value_or(nextUid_++);
        // List entries that JsonRead::textValue cannot turn into text are skipped.
        for (const json& cid : arrayOr(u, "my_games"))
            if (auto c = JsonRead::textValue(cid)) user.myGames.push_back(*c);
        for (const json& id : arrayOr(u, "reserved"))
            if (auto g = JsonRead::textValue(id)) user.reserved.insert(*g);
        user.historyAccounts = arrayOr(u, "history_accounts");
        user.orders = arrayOr(u, "orders");
        user.goldRecords = arrayOr(u, "gold_records");
        user.pointsRecords = arrayOr(u, "points_records");
        user.cards = arrayOr(u, "cards");
        user.invites = arrayOr(u, "invites");
        keepRecordsNewestFirst(user);
        // A later entry with the same username replaces the earlier one. Users from different
        // files were already combined by mergeData.
        users_[name] = std::move(user);
    }
    return true;
}

// Describes every generated image by its path under the image base. Each entry holds size,
// gradient colours and texts; drawing is left to the caller.
std::map<std::string, Sandbox::Art> Sandbox::pictures() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::map<std::string, Art> out;
    // Art fields not set here keep their defaults from Art.
    auto sized = [](int width, int height) {
        Art art;
        art.width = width;
        art.height = height;
        return art;
    };
    // Colours are taken from the holder's "art" only when its first two entries are both strings;
    // otherwise the defaults stay. A "text" entry replaces the title.
    auto artOf = [](const json& holder, Art art) {
        json spec = objectOr(holder, "art");
        json colors = arrayOr(spec, "colors");
        if (colors.size() >= 2 && colors[0].is_string() && colors[1].is_string()) {
            art.from = colors[0].get<std::string>();
            art.to = colors[1].get<std::string>();
        }
        if (auto t = JsonRead::text(spec, "text")) art.title = *t;
        return art;
    };
    for (const json& g : games_) {
        const std::string cid = str(g, "cid");
        Art icon = artOf(g, Art{});
        // An icon without art text shows the first three bytes of the game name.
        if (icon.title.empty()) icon.title = str(g, "gamename").substr(0, 3);
        out["icon/" + cid + ".png"] = icon;
        for (int i = 1; i <= 3; ++i) {
            // Screenshots are 360 x 640 and show the name and intro. The name always overrides any
            // art text.
            Art shot = artOf(g, sized(360, 640));
            shot.title = str(g, "gamename");
            shot.subtitle = str(g, "gameintro");
            // Shots 2 and 3 swap the gradient ends, so they differ from shot 1.
            if (i > 1) std::swap(shot.from, shot.to);
            out["shot/" + cid + "-" + std::to_string(i) + ".png"] = shot;
        }
    }
    for (const json& group : trailer_)
        for (const json& g : group["list"]) {
            Art icon = artOf(g, Art{});
            if (icon.title.empty()) icon.title = str(g, "gamename").substr(0, 3);
            out["icon/t" + str(g, "gameid") + ".png"] = icon;
        }
    for (auto it = banners_.begin(); it != banners_.end(); ++it) {
        // A banner is drawn 750 x 340 unless it gives its own size (the
        // second carousel's are wider than high).
        const int w = JsonRead::integer(it.value(), "width").value_or(750);
        const int h = JsonRead::integer(it.value(), "height").value_or(340);
        // A size outside 1 to 2000 on either side resets both sides to 750 x 340. For example,
        // width 3000 with height 300 gives 750 x 340.
        const bool sane = w > 0 && h > 0 && w <= 2000 && h <= 2000;
        // The banner entry is itself the art spec. Wrapping it under "art" lets artOf read its
        // colors and text.
        Art banner = artOf(json{{"art", it.value()}}, sane ? sized(w, h) : sized(750, 340));
        banner.title = str(it.value(), "title");
        banner.subtitle = str(it.value(), "subtitle");
        out["banner/" + it.key() + ".png"] = banner;
    }
    return out;
}

// ---- answering ------------------------------------------------------------------

std::string Sandbox::answer(const std::string& api, const Params& params) {
    // The whole request runs under the mutex, image substitution included. Only serialising
    // happens after the mutex is released.
    json reply;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        try {
            // The handlers below are reached only through this call or one another, so they run
            // with the mutex held.
            reply = dispatch(api, params);
        } catch (const std::exception& e) {
            // A fault of the sandbox itself: say so, and keep serving.
            if (print_) print_("sandbox: " + api + " failed: " + e.what());
            reply = fail("服务器繁忙，请稍后再试");
        }
        // Markers are replaced in failure replies and in fixed answers as well.
        reply = withImages(reply);
    }
    // Text that is not valid UTF-8 is replaced rather than thrown on.
    return reply.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Every reply carries the three keys state, data and msg.
Sandbox::Answer Sandbox::ok(json data, const std::string& msg) {
    return {{"state", "ok"}, {"data", std::move(data)}, {"msg", msg}};
}

Sandbox::Answer Sandbox::fail(const std::string& msg, json data) {
    return {{"state", "fail"}, {"data", std::move(data)}, {"msg", msg}};
}

// The data text "no_login" marks an expired sign-in, as distinct from other failures.
Sandbox::Answer Sandbox::noLogin() { return fail("登录已过期，请重新登录", "no_login"); }

// Fixed answers from the data come first, then the APIs that need no sign-in, then the rest for
// the signed-in user. An API listed in answers_ never reaches its built-in handler.
Sandbox::Answer Sandbox::dispatch(const std::string& api, const Params& p) {
    // Fixed answers of the data file.
    if (auto it = answers_.find(api); it != answers_.end()) return ok(*it);

    if (api == "login_by_code") return loginByCode(p);
    if (api == "login_by_auth") return loginByAuth(p);
    if (api == "register") return registerUser(p);
    // get_code sends a code to any valid phone, because a code sign-in can create the user.
    // get_code_by_name sends only to registered phones.
    if (api == "get_code" || api == "get_code_by_name") {
        const std::string phone = param(p, "username");
        if (!validPhone(phone)) return fail("请输入正确的手机号");
        if (api == "get_code_by_name" && !findUser(phone)) return fail("该手机号还没有注册");
        sendCode(phone);
        // The code is never returned to the caller. It is kept in codes_ and printed through
        // print_ when that is set.
        return ok(nullptr, "短信已发送");
    }
    if (api == "get_pwd") {
        // The user and the password length are checked before the code. The code is used up only
        // when both of those checks pass.
        User* u = findUser(param(p, "username"));
        if (!u) return fail("该手机号还没有注册");
        if (param(p, "newpwd").size() < 6) return fail("密码至少6位");
        if (!takeCode(param(p, "username"), param(p, "code"))) return fail("验证码错误或已失效");
        u->record["password"] = param(p, "newpwd");
        return ok(nullptr, "密码已重置");
    }
    // wxpay_notify needs no sign-in, because the stored order carries its own user.
    if (api == "wxpay_notify") return bookWeChatOrder(param(p, "out_trade_no"));
    if (api == "gamelist") return ok(gameList(p, true));
    if (api == "get_clients_list") {
        // Anonymous callers may list games. A username with a bad token is refused rather than
        // treated as anonymous.
        if (!param(p, "username").empty() && !signedIn(p)) return noLogin();
        return ok(gameList(p, false));
    }
    if (api == "genre_list") return ok(genres_);
    if (api == "gameinfo") {
        for (const json& g : games_)
            if (str(g, "gameid") == param(p, "gameid")) return ok(gameData(g));
        return fail("游戏不存在");
    }
    if (api == "get_clients_info") {
        const json* g = findGame(param(p, "cid"));
        return g ? ok(gameData(*g)) : fail("游戏不存在");
    }
    if (api == "is_first_pay") {
        if (!findGame(param(p, "cid"))) return fail("游戏不存在");
        // Scans every user's orders. A paid order (status "1") for this cid and game account, from
        // any user, makes the answer "0".
        bool first = true;
        for (const auto& [name, u] : users_)
            for (const json& o : u.orders)
                if (str(o, "cid") == param(p, "cid") && str(o, "plat_username") == param(p, "plat_username") &&
                    str(o, "status") == "1")
                    first = false;
        return ok({{"is_first_pay", first ? "1" : "0"}});
    }
    if (api == "serverlist_v2") return serverList(p);
    if (api == "game_trailer") return trailer(p);
    if (api == "lastest_online") {
        json groups = json::array();
        for (const json& group : shelf_) {
            json list = json::array();
            // Shelf cids that name no game are skipped, and the remaining entries keep data order.
            for (const json& cid : arrayOr(group, "cids"))
                if (const json* g = findGame(JsonRead::textValue(cid).value_or(""))) list.push_back(gameData(*g));
            groups.push_back({{"dc", str(group, "dc")}, {"list", list}});
        }
        // No groups gives JSON null.
        return ok(groups.empty() ? json(nullptr) : groups);
    }
    // Unknown APIs fail here, before the sign-in check. After this point, kefu_info, getAppVersion
    // and ad_list answer ok with the default data of ok when the data file gives nothing for them.
    if (!knows(api)) return fail("未知的接口");
    // Fixed answers that the data file left out.
    if (api == "kefu_info" || api == "getAppVersion" || api == "ad_list") return ok();

    // Everything below belongs to a signed-in user.
    User* u = signedIn(p);
    if (!u) return noLogin();

    // uid and tgid keep their numeric JSON type, while the balances are text.
    if (api == "get_user_info")
        return ok({{"gold", u->str("gold")}, {"intergral", u->str("intergral")}, {"tgid", u->record["tgid"]},
                   {"uid", u->record["uid"]}, {"total_pay", u->str("total_pay")}});
    // The old password must match exactly. A user created by a code sign-in has the password "",
    // so an empty oldpwd passes for them.
    if (api == "modify_pwd") {
        if (param(p, "oldpwd") != u->str("password")) return fail("原密码错误");
        if (param(p, "newpwd").size() < 6) return fail("新密码至少6位");
        if (param(p, "newpwd") != param(p, "renewpwd")) return fail("两次输入的新密码不一致");
        u->record["password"] = param(p, "newpwd");
        return ok(nullptr, "密码修改成功");
    }
    if (api == "get_user_clients") {
        json list = json::array();
        for (const std::string& cid : u->myGames)
            if (const json* g = findGame(cid)) list.push_back(gameData(*g, u));
        // No games at all: JSON null, as the service answers.
        return ok(list.empty() ? json(nullptr) : list);
    }
    if (api == "user_clients_add" || api == "user_clients_update" || api == "user_clients_del") {
        const std::string cid = param(p, "cid");
        if (!findGame(cid)) return fail("游戏不存在");
        auto& mine = u->myGames;
        // Removing first makes add and update move an existing entry to the front instead of
        // duplicating it. del of a cid the user never added still succeeds.
        mine.erase(std::remove(mine.begin(), mine.end(), cid), mine.end());
        if (api == "user_clients_del") return ok(nullptr, "已从我的游戏中移除");
        mine.insert(mine.begin(), cid);  // most recent first
        return ok(nullptr, api == "user_clients_add" ? "已添加到我的游戏" : "");
    }
    if (api == "get_history_account") {
        json list = json::array();
        // An empty plat_id lists every account. The last_failed flag is not sent.
        for (const json& a : u->historyAccounts)
            if (param(p, "plat_id").empty() || str(a, "plat_id") == param(p, "plat_id"))
                list.push_back({{"plat_id", str(a, "plat_id")}, {"plat_username", str(a, "plat_username")}});
        return ok(list.empty() ? json(nullptr) : list);
    }
    if (api == "del_history_account") {
        auto& list = u->historyAccounts;
        // Every matching entry is removed; if none matches, the answer is still ok.
        for (auto it = list.begin(); it != list.end();) {
            if (str(*it, "plat_id") == param(p, "plat_id") && str(*it, "plat_username") == param(p, "plat_username"))
                it = list.erase(it);
            else
                ++it;
        }
        return ok(nullptr, "已删除");
    }
    if (api == "check_order") {
        const json* g = findGame(param(p, "cid"));
        if (!g) return fail("游戏不存在");
        const std::string account = param(p, "plat_username");
        if (account.empty()) return fail("请输入游戏账号");
        // The warning comes as state "warn", neither ok nor fail, when an account on this game's
        // platform is marked last_failed.
        for (const json& a : u->historyAccounts)
            if (str(a, "plat_id") == str(*g, "plat_id") && str(a, "plat_username") == account &&
                a.value("last_failed", false) == true)
                return {{"state", "warn"}, {"data", nullptr}, {"msg", "该账号上次充值失败，请确认账号无误后再充值"}};
        return ok();
    }
    if (api == "pay_order") return payOrder(p);
    // orderinfo answers with the order's points, under the key "total".
    if (api == "orderinfo") {
        for (const json& o : u->orders)
            if (str(o, "orderid") == param(p, "orderid")) return ok({{"total", str(o, "points")}});
        return fail("订单不存在");
    }
    if (api == "getcard") return claimCard(p);
    // Every record list is paged 10 at a time, newest first, because load and the booking code
    // keep the lists in that order.
    if (api == "order_record_v2") return ok(page(u->orders, p, 10));
    if (api == "gold_record") return ok(page(u->goldRecords, p, 10));
    if (api == "intergral_record") return ok(page(u->pointsRecords, p, 10));
    if (api == "user_card") return ok(page(u->cards, p, 10));
    if (api == "invite_data") {
        // Page 0 is the invitation page's own question (totals and share
        // texts, always there); pages from 1 are the rewards list, JSON null
        // once they run out (or when nobody was invited).
        const json list = page(u->invites, p, 10);
        // The totals on page 0 always cover all invites. For example, invites of 5 and 2.5 give
        // the sum "7.5" and the count "2".
        if (wholeNumber(param(p, "page"), 0) >= 1 && list.is_null()) return ok();
        double sum = 0;
        for (const json& i : u->invites) sum += number(i, "invite_total");
        json info = inviteInfo_;
        // The username is appended to the invite url as it stands.
        if (info.contains("url") && info["url"].is_string()) info["url"] = info["url"].get<std::string>() + u->str("username");
        return ok({{"sum", balance(sum)}, {"count", std::to_string(u->invites.size())}, {"list", list},
                   {"invite_info", info}});
    }
    if (api == "user_trailer_add" || api == "user_trailer_cancel") {
        const std::string gameid = param(p, "gameid");
        // Only gameids found in the trailer groups can be reserved. Cancelling an id that was
        // never reserved still succeeds.
        bool known = false;
        for (const json& group : trailer_)
            for (const json& g : group["list"]) known = known || str(g, "gameid") == gameid;
        if (!known) return fail("游戏不存在");
        if (api == "user_trailer_add") u->reserved.insert(gameid);
        else u->reserved.erase(gameid);
        return ok();
    }
    return fail("未知的接口");
}

// ---- users ----------------------------------------------------------------------------

std::string Sandbox::User::str(const char* key) const { return ::str(record, key); }

// Returns a pointer into users_. std::map keeps it valid until that entry is replaced or load
// clears the table.
Sandbox::User* Sandbox::findUser(const std::string& username) {
    auto it = users_.find(username);
    return it == users_.end() ? nullptr : &it->second;
}

// Needs a non-empty token that matches. Users loaded from data have no token until they sign in
// during this run, so they fail here until then.
Sandbox::User* Sandbox::signedIn(const Params& p) {
    User* u = findUser(param(p, "username"));
    if (!u || u->token.empty() || u->token != param(p, "token")) return nullptr;
    return u;
}

// Starts from the newUser_ defaults: gold and intergral are "0" when unset, the password is empty,
// auth is derived and there is no token. An existing entry for the name would be replaced, which
// is why every caller checks findUser first.
Sandbox::User& Sandbox::createUser(const std::string& username) {
    User user;
    user.record = {{"username", username},
                   {"password", ""},
                   {"auth", derivedAuth(username)},
                   {"gold", str(newUser_, "gold").empty() ? "0" : str(newUser_, "gold")},
                   {"intergral", str(newUser_, "intergral").empty() ? "0" : str(newUser_, "intergral")},
                   {"total_pay", "0"},
                   {"is_special", str(newUser_, "is_special")},
                   {"tgid", JsonRead::integer(newUser_, "tgid").value_or(0)},
                   {"uid", nextUid_++}};
    if (print_) print_("New user " + username);
    return users_[username] = std::move(user);
}

// The reply copy drops the password and carries the current token.
json Sandbox::userData(const User& u) const {
    json data = u.record;
    data.erase("password");
    data["token"] = u.token;
    return data;
}

// The token is "tk" followed by 24 hex digits taken from random_.
std::string Sandbox::newToken() {
    static const char* hex = "0123456789abcdef";
    std::string t = "tk";
    for (int i = 0; i < 24; ++i) t += hex[random_() % 16];
    return t;
}

// The code has six digits. A new code for the same username replaces the previous one, so only the
// latest works.
std::string Sandbox::sendCode(const std::string& username) {
    std::string code;
    for (int i = 0; i < 6; ++i) code += static_cast<char>('0' + random_() % 10);
    codes_[username] = code;
    if (print_) print_("SMS code for " + username + ": " + code);
    return code;
}

// A code works once: a match erases it, while a mismatch keeps it. An empty code never matches.
bool Sandbox::takeCode(const std::string& username, const std::string& code) {
    auto it = codes_.find(username);
    if (it == codes_.end() || code.empty() || it->second != code) return false;
    codes_.erase(it);
    return true;
}

// The code is used up before the user is looked up, and an unknown phone gets a new user. Every
// sign-in issues a new token, which ends the previous sign-in.
Sandbox::Answer Sandbox::loginByCode(const Params& p) {
    const std::string phone = param(p, "username");
    if (!validPhone(phone)) return fail("请输入正确的手机号");
    if (!takeCode(phone, param(p, "code"))) return fail("验证码错误或已失效");
    User* u = findUser(phone);
    if (!u) u = &createUser(phone);
    u->token = newToken();
    return ok(userData(*u), "登录成功");
}

// An unknown phone gets a user only when auth equals its derived value, as after a restart that
// lost a user created by a code sign-in. Otherwise auth must be non-empty and equal the stored
// one.
Sandbox::Answer Sandbox::loginByAuth(const Params& p) {
    const std::string phone = param(p, "username");
    const std::string auth = param(p, "auth");
    User* u = findUser(phone);
    if (!u && validPhone(phone) && auth == derivedAuth(phone)) u = &createUser(phone);
    if (!u || auth.empty() || u->str("auth") != auth) return fail("登录信息已失效，请重新登录");
    u->token = newToken();
    return ok(userData(*u));
}

// Checks run in this order: valid phone, not yet registered, password length, matching repeat. The
// user is created only when all pass, and is signed in at once.
Sandbox::Answer Sandbox::registerUser(const Params& p) {
    const std::string phone = param(p, "username");
    if (!validPhone(phone)) return fail("请输入正确的手机号");
    if (findUser(phone)) return fail("该手机号已注册");
    if (param(p, "password").size() < 6) return fail("密码至少6位");
    if (param(p, "password") != param(p, "repassword")) return fail("两次输入的密码不一致");
    User& u = createUser(phone);
    u.record["password"] = param(p, "password");
    u.token = newToken();
    return ok(userData(u), "注册成功");
}

// ---- games ------------------------------------------------------------------------------

const json* Sandbox::findGame(const std::string& cid) const {
    // Linear scan. load makes cids unique, so the first match is the only one.
    if (cid.empty()) return nullptr;
    for (const json& g : games_)
        if (str(g, "cid") == cid) return &g;
    return nullptr;
}

// Removes the "art" spec, which only pictures uses. Given a user, "selected" is "1" when the cid
// is among their games.
json Sandbox::gameData(const json& game, const User* u) const {
    json out = game;
    out.erase("art");
    if (u) out["selected"] = std::find(u->myGames.begin(), u->myGames.end(), str(game, "cid")) != u->myGames.end() ? "1" : "0";
    return out;
}

json Sandbox::gameList(const Params& p, bool byGame) {
    // Only get_clients_list marks games as selected, and only for a caller who is signed in.
    const User* u = byGame ? nullptr : signedIn(p);
    const std::string kind = param(p, "client_type");
    // The hot filter is named "hot" for gamelist and "is_hot" for get_clients_list.
    const bool hot = param(p, byGame ? "hot" : "is_hot") == "1";
    const std::string genre = param(p, "genre_id");
    std::string word = param(p, "word");
    // word is upper-cased and then compared exactly, so a game's "word" must be stored in upper
    // case to match.
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string name = param(p, "gamename");
    const std::string gameid = param(p, "gameid");

    std::vector<const json*> found;
    for (const json& g : games_) {
        if (!kind.empty() && str(g, "client_type") != kind) continue;
        if (hot && str(g, "is_hot") != "1") continue;
        // genre "0" means all genres.
        if (!genre.empty() && genre != "0" && str(g, "genre_id") != genre) continue;
        if (!word.empty() && str(g, "word") != word) continue;
        // gamename is matched as a byte substring of the stored name.
        if (!name.empty() && str(g, "gamename").find(name) == std::string::npos) continue;
        if (!gameid.empty() && str(g, "gameid") != gameid) continue;
        found.push_back(&g);
    }
    if (byGame) {
        // One entry per game: the platform with the lowest discount.
        std::vector<const json*> one;
        // Keeps the first game for each gameid unless a later one has a strictly lower
        // i_min_discount. For example, discounts 8, 6, 6 keep the first game with 6.
        for (const json* g : found) {
            auto same = std::find_if(one.begin(), one.end(), [&](const json* o) { return str(*o, "gameid") == str(*g, "gameid"); });
            if (same == one.end()) one.push_back(g);
            else if (number(*g, "i_min_discount") < number(**same, "i_min_discount")) *same = g;
        }
        found = one;
    }
    // lastest sorts by online_time, newest first. A dis_sort then sorts again, stably, so with
    // both set the discount order wins and online_time breaks ties.
    if (param(p, "lastest") == "1")
        std::stable_sort(found.begin(), found.end(), [](const json* a, const json* b) {
            return number(*a, "online_time") > number(*b, "online_time");
        });
    const std::string sort = param(p, "dis_sort");
    if (sort == "1" || sort == "2")
        std::stable_sort(found.begin(), found.end(), [&](const json* a, const json* b) {
            double x = number(*a, "i_min_discount"), y = number(*b, "i_min_discount");
            // dis_sort "2" puts the lowest i_min_discount first; "1" puts the highest first.
            return sort == "2" ? x < y : x > y;
        });

    json list = json::array();
    for (const json* g : found) list.push_back(gameData(*g, u));
    const long long limit = wholeNumber(param(p, "limit"), 0);
    int pageSize = 0;  // all
    // With unlimit=1 every game is returned. Otherwise a positive limit is capped at 1000; without
    // one, gamelist returns all and get_clients_list pages by 10.
    if (param(p, "unlimit") != "1") pageSize = limit > 0 ? static_cast<int>(std::min(limit, 1000LL)) : (byGame ? 0 : 10);
    return page(list, p, pageSize);
}

// Page `page` (1 for 0 or less) of `pageSize` items; all items for size 0;
// JSON null when the page is empty.
json Sandbox::page(const json& items, const Params& p, int pageSize) const {
    if (!items.is_array() || items.empty()) return nullptr;
    if (pageSize <= 0) return items;
    // Example: with 25 items and size 10, page 2 gives items 10 to 19 and page 3 gives items 20 to
    // 24. On page 4 the start clamps to 25, nothing is taken, and the result is null.
    // wholeNumber's 12-character limit keeps (n - 1) * pageSize within long long for the sizes
    // used here.
    const long long n = std::max(1LL, wholeNumber(param(p, "page"), 1));
    const std::size_t first = static_cast<std::size_t>(std::min<long long>((n - 1) * pageSize, items.size()));
    json out = json::array();
    for (std::size_t i = first; i < items.size() && out.size() < static_cast<std::size_t>(pageSize); ++i)
        out.push_back(items[i]);
    return out.empty() ? json(nullptr) : out;
}

// Rebuilds arrays and objects recursively. Only strings that contain the marker change, and every
// occurrence in them is replaced.
json Sandbox::withImages(const json& value) const {
    if (value.is_string()) {
        std::string s = value.get<std::string>();
        if (s.find("{images}") == std::string::npos) return value;
        replaceAll(s, "{images}", imageBase_);
        return s;
    }
    if (value.is_array() || value.is_object()) {
        json out = value;
        for (auto& v : out) v = withImages(v);
        return out;
    }
    return value;
}

// Whole Unix seconds as text, the format every record's time field uses.
std::string Sandbox::now() const { return std::to_string(static_cast<long long>(std::time(nullptr))); }

// Only "today" and "tomorrow" are accepted for dt, and they select the matching list in servers_.
Sandbox::Answer Sandbox::serverList(const Params& p) {
    const std::string dt = param(p, "dt");
    if (dt != "today" && dt != "tomorrow") return fail("参数错误");
    std::time_t t = std::time(nullptr);
    std::tm day{};
    localtime_r(&t, &day);
    day.tm_hour = day.tm_min = day.tm_sec = 0;
    // mktime normalises a tm_mday past the end of the month, so the last day plus one becomes the
    // 1st of the next month. tm_isdst = -1 lets mktime decide daylight saving itself.
    if (dt == "tomorrow") day.tm_mday += 1;
    day.tm_isdst = -1;
    const long long midnight = static_cast<long long>(std::mktime(&day));
    json list = json::array();
    // Entries whose cid names no game are skipped.
    for (const json& entry : arrayOr(servers_, dt.c_str())) {
        const json* g = findGame(str(entry, "cid"));
        if (!g) continue;
        const std::string at = str(entry, "at");
        int hh = 10, mm = 0;
        // "at" is a local "HH:MM". Anything unparsable or out of range means 10:00. For example,
        // "18:30" gives midnight + 66600.
        if (std::sscanf(at.c_str(), "%d:%d", &hh, &mm) != 2 || hh < 0 || hh > 23 || mm < 0 || mm > 59) hh = 10, mm = 0;
        json game = gameData(*g);
        game["servername"] = str(entry, "servername");
        game["begintime"] = std::to_string(midnight + hh * 3600 + mm * 60);
        list.push_back(std::move(game));
    }
    return ok(list);
}

Sandbox::Answer Sandbox::trailer(const Params& p) {
    // Anonymous callers see "0" for every appointment.
    const User* u = signedIn(p);
    json groups = trailer_;
    for (json& group : groups)
        for (json& g : group["list"]) {
            g["appointment"] = u && u->reserved.count(str(g, "gameid")) ? "1" : "0";
            g.erase("art");
        }
    return ok(groups.empty() ? json(nullptr) : groups);
}

// ---- paying and claiming ------------------------------------------------------------------

Sandbox::Answer Sandbox::payOrder(const Params& p) {
    User* u = signedIn(p);
    if (!u) return noLogin();
    const json* game = findGame(param(p, "cid"));
    if (!game) return fail("游戏不存在");
    const std::string account = param(p, "plat_username");
    if (account.empty()) return fail("请输入游戏账号");
    const auto quantity = decimal(param(p, "amount"));
    if (!quantity || *quantity < 1 || *quantity > 100000) return fail("一次性只能购买1 - 100000");
    const std::string paytype = param(p, "paytype");
    static const std::map<std::string, std::string> channels = {{"2", "支付宝"}, {"4", "微信"}, {"6", "金币"}};
    auto channel = channels.find(paytype);
    if (channel == channels.end()) return fail("请选择支付方式");
    // The order id is "SB", then the current Unix seconds, then a four-digit counter taken modulo
    // 10000. It fits the 32-byte buffer.
    const auto newOrderId = [this] {
        char id[32];
        std::snprintf(id, sizeof id, "SB%s%04d", now().c_str(), nextOrder_++ % 10000);
        return std::string(id);
    };
    // A WeChat order is paid in the companion app: it waits for the payment
    // notice (wxpay_notify) and is booked then, under the same number.
    if (paytype == "4" && bookingWeChat_.empty()) {
        const std::string orderid = newOrderId();
        // The full parameters, token included, are kept for the replay. Game, account, quantity
        // and channel have already passed their checks.
        waitingWeChat_[orderid] = p;
        return ok({{"out_trade_no", orderid}, {"pay_str", ""}, {"wx_url", "{images}/wxpay/" + orderid}});
    }

    // The first-order test counts only this user's paid orders, unlike is_first_pay, which scans
    // every user.
    bool first = true;
    for (const json& o : u->orders)
        if (str(o, "cid") == str(*game, "cid") && str(o, "plat_username") == account && str(o, "status") == "1")
            first = false;
    // f_pay_discount applies to a first order, n_pay_discount from 30 units up, and de_discount
    // below that. For example, 100 units at an n_pay_discount of 8 cost round2(100 * 8 / 10) = 80.
    const char* discountKey = first ? "f_pay_discount" : (*quantity >= 30 ? "n_pay_discount" : "de_discount");
    double discount = number(*game, discountKey);
    // A missing, zero, negative or above-10 discount counts as 10, which means full price.
    if (discount <= 0 || discount > 10) discount = 10;
    const double price = round2(*quantity * discount / 10);

    if (paytype == "6") {
        const double gold = number(u->record, "gold");
        // The small margin lets a balance equal to the price pass despite floating-point rounding.
        if (gold + 1e-9 < price) return fail("金币余额不足");
        // The new balance is written first, so the gold record, inserted at the front, shows it.
        u->record["gold"] = balance(gold - price);
        u->goldRecords.insert(u->goldRecords.begin(),
                              json{{"logtime", now()}, {"amount", "-" + balance(price)}, {"balance", u->str("gold")},
                                   {"type_name", "充值消费"},
                                   {"remark", str(*game, "gamename") + " " + JsonRead::shortestNumber(*quantity) +
                                                  str(*game, "plat_currency")}});
    }
    // Gold and Alipay orders count as paid at once (the Alipay stand-in
    // reports success).
    const long long points = static_cast<long long>(std::floor(price * pointsPerYuan_));
    // Points are the price times pointsPerYuan_, rounded down; for example, 80 at 1.5 gives 120.
    // An intergral that is not a whole number counts as 0 before the points are added.
    const long long before = wholeNumber(u->str("intergral"), 0);
    u->record["intergral"] = std::to_string(before + points);
    if (points > 0)
        u->pointsRecords.insert(u->pointsRecords.begin(),
                                json{{"logtime", now()}, {"amount", std::to_string(points)},
                                     {"balance", u->str("intergral")}, {"type_name", "充值奖励"}, {"remark", ""}});
    // total_pay grows by the price of every booked order, whatever the channel.
    u->record["total_pay"] = balance(number(u->record, "total_pay") + price);

    // A replayed order keeps the id it was given when it was placed.
    const std::string orderid = bookingWeChat_.empty() ? newOrderId() : bookingWeChat_;
    // The points record was inserted at index 0 just above, so index 0 names it.
    if (points > 0) u->pointsRecords[0]["remark"] = "订单 " + orderid;
    const std::string amountText = JsonRead::shortestNumber(*quantity);
    u->orders.insert(u->orders.begin(),
                     json{{"orderid", orderid}, {"cid", str(*game, "cid")}, {"plat_username", account},
                          {"create_time", now()}, {"paytype_name", channel->second}, {"total", money(price)},
                          {"status", "1"}, {"status_type", "充值成功"}, {"points", std::to_string(points)},
                          {"remark", str(*game, "gamename") + " " + amountText + str(*game, "plat_currency") + "，" +
                                         JsonRead::shortestNumber(discount) + "折"}});
    // Every matching account has last_failed cleared. An account seen for the first time is
    // appended at the end.
    bool known = false;
    for (json& a : u->historyAccounts)
        if (str(a, "plat_id") == str(*game, "plat_id") && str(a, "plat_username") == account) {
            known = true;
            a["last_failed"] = false;
        }
    if (!known) u->historyAccounts.push_back({{"plat_id", str(*game, "plat_id")}, {"plat_username", account}});
    if (print_)
        print_("Order " + orderid + ": " + masked(u->str("username")) + " paid " + money(price) + " by " +
               channel->second + " for " + amountText + " " + str(*game, "plat_currency") + " to " + account);

    json data{{"out_trade_no", orderid}, {"pay_str", ""}, {"wx_url", ""}};
    // For paytype "2", pay_str carries the order id and fee. For paytype "4", wx_url points at the
    // order.
    if (paytype == "2")
        data["pay_str"] = "partner=\"vexo-sandbox\"&out_trade_no=\"" + orderid + "\"&total_fee=\"" + money(price) + "\"";
    if (paytype == "4") data["wx_url"] = "{images}/wxpay/" + orderid;
    return ok(data, paytype == "6" ? "支付成功" : "");
}

// A notice works once. The waiting entry is removed before the replay, so a repeated notice
// answers with a failure.
Sandbox::Answer Sandbox::bookWeChatOrder(const std::string& orderid) {
    auto waiting = waitingWeChat_.find(orderid);
    if (orderid.empty() || waiting == waitingWeChat_.end()) return fail("订单不存在");
    Params order = waiting->second;
    waitingWeChat_.erase(waiting);
    // Booked for the user who ordered, whatever sign-in they hold now.
    if (User* u = findUser(param(order, "username"))) order["token"] = u->token;
    // bookingWeChat_ makes payOrder book the order instead of waiting, and reuse this id. It is
    // cleared straight after the replay.
    bookingWeChat_ = orderid;
    Answer booked = payOrder(order);
    bookingWeChat_.clear();
    // A failed replay is passed on unchanged, and the order is no longer waiting.
    if (booked.value("state", "") != "ok") return booked;
    return ok(nullptr, "支付成功");
}

// Searches every game's cardlist for the card id. Checks run in this order: already claimed by
// this user, out of stock, not enough points.
Sandbox::Answer Sandbox::claimCard(const Params& p) {
    User* u = signedIn(p);
    if (!u) return noLogin();
    const std::string id = param(p, "cardid");
    for (json& game : games_) {
        for (json& card : game["cardlist"]) {
            if (id.empty() || str(card, "id") != id) continue;
            for (const json& mine : u->cards)
                if (str(mine, "id") == id) return fail("您已领取过该礼包");
            const long long all = wholeNumber(str(card, "cardcountall"), 0);
            const long long got = wholeNumber(str(card, "cardcountget"), 0);
            // Counts that do not parse are taken as 0, so a card without cardcountall is always
            // out of stock.
            if (got >= all) return fail("礼包已领完");
            const long long price = wholeNumber(str(card, "price"), 0);
            const long long points = wholeNumber(u->str("intergral"), 0);
            if (price > points) return fail("积分不足");
            static const char* letters = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
            std::string code = "VX";
            // The code is "VX" followed by ten characters drawn from the 32-character set by
            // random_.
            for (int i = 0; i < 10; ++i) code += letters[random_() % 32];
            // The claimed count is stored on the card in games_, so later game answers show the
            // new count.
            card["cardcountget"] = std::to_string(got + 1);
            u->record["intergral"] = std::to_string(points - price);
            // A free card (price 0) still changes the points text but adds no points record.
            if (price > 0)
                u->pointsRecords.insert(u->pointsRecords.begin(),
                                        json{{"logtime", now()}, {"amount", "-" + std::to_string(price)},
                                             {"balance", u->str("intergral")}, {"type_name", "礼包兑换"},
                                             {"remark", str(game, "gamename") + " " + str(card, "plat_cardname")}});
            u->cards.insert(u->cards.begin(),
                            json{{"id", id}, {"cardname", str(game, "gamename") + " " + str(card, "plat_cardname")},
                                 {"card", code}, {"logtime", now()}, {"gamename", str(game, "gamename")},
                                 {"gameicon", str(game, "gameicon")}});
            return ok({{"card", code}}, "领取成功");
        }
    }
    // Reached for an empty card id, or one that no game lists.
    return fail("礼包不存在");
}
