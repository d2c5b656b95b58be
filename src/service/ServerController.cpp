#include "service/ServerController.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Settings.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/UserDefaults.h"
#include "service/EncDec.h"
#include "service/JsonRead.h"
#include "service/TempData.h"

namespace fs = std::filesystem;

namespace {

using Text = ServerController::Text;
using Pairs = ServerController::Pairs;

enum class Via { Indicator, Plain };
enum class Logged { No, Yes };

const char* const kIos = "ios";

std::string num(int v) { return std::to_string(v); }

std::string isSpecial()
{
    auto v = JsonRead::textValue(kit::UserDefaults::standard().objectForKey("is_special"));
    return v.value_or("0");
}

// Channel id, parameter text, signature and cipher: the first steps of
// every operation. None when the text cannot be enciphered.
std::optional<std::string> protect(const std::string& api, Pairs pairs, Logged logged,
                                   const char* logPrefix = "")
{
    pairs.emplace_back("tgid", ServerController::gettgid());
    const std::string text = ServerController::paramText(api, pairs);
    if (logged == Logged::Yes)
        kit::Log::line(logPrefix + kit::maskSecrets(text));
    auto cipher = ServerController::jiami(text);
    if (!cipher)
        kit::Log::line("request " + api + " could not be enciphered");
    return cipher;
}

void call(Via via, const std::string& api, Pairs pairs, ServerController::Success success,
          ServerController::Failure failure, Logged logged = Logged::No)
{
    auto cipher = protect(api, std::move(pairs), logged);
    if (!cipher) {
        if (failure)
            failure("the request could not be enciphered");
        return;
    }
    HTTP::Params form{{"data", *cipher}};
    if (via == Via::Indicator)
        HTTP::post(form, std::move(success), std::move(failure));
    else
        HTTP::post1(form, std::move(success), std::move(failure));
}

std::optional<nlohmann::json> callSync(const std::string& api, Pairs pairs, Logged logged,
                                       const char* logPrefix = "")
{
    auto cipher = protect(api, std::move(pairs), logged, logPrefix);
    if (!cipher)
        return std::nullopt;
    auto body = HTTP::httpRequest("data=" + *cipher);
    if (!body)
        return std::nullopt;
    return HTTP::parseAnswer(*body);
}

}  // namespace

// ---- protection ------------------------------------------------------------

std::string ServerController::paramText(const std::string& api, const Pairs& pairs)
{
    // Each key once, a later pair replacing an earlier one of the same key
    // (the api's too), in ascending byte order: std::string compares bytes
    // as unsigned char.
    static const std::string apiKey = "api";
    struct Entry {
        const std::string* key;
        const std::string* value;  // null: absent
        std::size_t order;
    };
    std::vector<Entry> entries;
    entries.reserve(pairs.size() + 1);
    entries.push_back({&apiKey, &api, 0});
    std::size_t length = 0;
    for (const auto& [key, value] : pairs) {
        entries.push_back({&key, value ? &*value : nullptr, entries.size()});
        length += key.size() + (value ? value->size() : 6) + 2;
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const int c = a.key->compare(*b.key);
        return c != 0 ? c < 0 : a.order < b.order;
    });
    std::string text;
    text.reserve(length + api.size() + 8);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i + 1 < entries.size() && *entries[i + 1].key == *entries[i].key)
            continue;  // a later pair of this key wins
        if (!text.empty())
            text += '&';
        text += *entries[i].key;
        text += '=';
        if (entries[i].value)
            kit::appendPercentEncoded(text, *entries[i].value);
        else
            text += "(null)";
    }
    return text;
}

std::string ServerController::signSalt() { return kit::Settings::get("sign_salt", "s4Lt8Pq2"); }

std::optional<std::string> ServerController::jiami(const std::string& text)
{
    std::string signedText;
    signedText.reserve(text.size() + 6 + 32);
    signedText += text;
    signedText += "&sign=";
    signedText += EncDec::md5(text, signSalt());
    return EncDec::encryptUseDES(signedText);
}

namespace {

// The channel marker folder is listed again only when it can have changed.
// inotify watches the bundle (the folder may come and go), the folder and
// every folder below a marker; the run loop waits on its descriptor like
// on any other event, and the first event marks the listing stale, so the
// next request lists the folder afresh. A change is seen by the requests
// made once the loop has turned, as every outside event is; no request
// pays for a look at the disk. Without inotify every request lists the
// folder.
class MarkerWatch : public kit::RunLoop::EventSource {
public:
    MarkerWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~MarkerWatch() override
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool usable() const { return fd_ >= 0; }
    bool stale() const { return stale_ || fd_ < 0; }

    // Forgets what was watched; the listing that follows is fresh until
    // the next event.
    void restart()
    {
        for (int w : watches_)
            inotify_rm_watch(fd_, w);
        watches_.clear();
        stale_ = false;
    }
    // Watches `folder` too; false when it exists and cannot be watched
    // (the listing then stays stale: the folder is listed every time).
    bool add(const std::string& folder)
    {
        const std::uint32_t events = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                     IN_MOVE_SELF | IN_ONLYDIR;
        const int w = inotify_add_watch(fd_, folder.c_str(), events);
        if (w >= 0)
            watches_.push_back(w);
        else if (errno != ENOENT && errno != ENOTDIR)
            stale_ = true;
        return w >= 0;
    }

    double prepare(std::vector<pollfd>& fds) override
    {
        if (fd_ >= 0)
            fds.push_back({fd_, POLLIN, 0});
        return -1;
    }
    bool dispatch(const pollfd* fds, std::size_t count) override
    {
        if (count == 0 || !(fds[0].revents & POLLIN))
            return false;
        alignas(inotify_event) char buffer[4096];
        while (read(fd_, buffer, sizeof buffer) > 0)
            stale_ = true;
        return false;  // nothing shown changed
    }

private:
    int fd_ = -1;
    std::vector<int> watches_;
    bool stale_ = true;
};

struct MarkerListing {
    std::string bundle;            // where it was read
    std::optional<std::string> id; // the packaged id, none without a marker
    std::vector<std::string> folders;  // the folder, the bundle, then the folders below markers
};

// The id of the last marker in sorted path order, and the folders whose
// changes can change it.
MarkerListing readMarkers(const std::string& bundle)
{
    MarkerListing listing;
    listing.bundle = bundle;
    const fs::path dir = fs::path(bundle) / "_CodeSignature";
    listing.folders = {dir.string(), bundle};
    std::vector<std::string> markers;
    std::error_code ec;
    if (fs::is_directory(dir, ec)) {
        for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            std::string rel = it->path().lexically_relative(dir).generic_string();
            if (!kit::startsWith(rel, "cid_"))
                continue;
            std::error_code dirEc;
            if (it->is_directory(dirEc))
                listing.folders.push_back(it->path().string());
            markers.push_back(std::move(rel));
        }
    }
    // A folder listing has no fixed order: the last marker in sorted order
    // wins, so the same package always gives the same id.
    std::sort(markers.begin(), markers.end());
    for (auto it = markers.rbegin(); it != markers.rend(); ++it) {
        std::string id = kit::replaceAll(*it, "cid_", "");
        if (!id.empty()) {
            listing.id = std::move(id);
            break;
        }
    }
    return listing;
}

// The packaged channel id, none without a marker.
const std::optional<std::string>& packagedChannel()
{
    static std::shared_ptr<MarkerWatch> watch = [] {
        auto w = std::make_shared<MarkerWatch>();
        if (w->usable())
            kit::RunLoop::main().addSource(w);
        return w;
    }();
    static MarkerListing cached;
    static bool read = false;
    const std::string bundle = kit::Paths::bundle();
    if (!read || watch->stale() || cached.bundle != bundle) {
        // Watched before it is listed: a change meanwhile marks it stale.
        if (watch->usable()) {
            watch->restart();
            watch->add(bundle);
            watch->add((fs::path(bundle) / "_CodeSignature").string());
        }
        cached = readMarkers(bundle);
        if (watch->usable())
            for (std::size_t i = 2; i < cached.folders.size(); ++i)
                watch->add(cached.folders[i]);
        read = true;
    }
    return cached.id;
}

}  // namespace

std::string ServerController::gettgid()
{
    if (auto user = TempData::getuserdata(); user && user->tgid != 0)
        return std::to_string(user->tgid);
    if (const auto& id = packagedChannel())
        return *id;
    return kit::Settings::get("channel_id_default", "7880001");
}

// ---- sign-in and account ---------------------------------------------------

std::optional<nlohmann::json> ServerController::synchronousLogin(const Text& username, const Text& auth,
                                                                  const Text& device_id,
                                                                  const Text& client_id)
{
    return callSync("login_by_auth",
                    {{"auth", auth}, {"client_id", client_id}, {"device_id", device_id}, {"username", username}},
                    Logged::Yes, "poststr ");
}

void ServerController::testLogin(const Text& username, const Text& auth, const Text& device_id,
                                 const Text& client_id, Success success, Failure failure)
{
    call(Via::Indicator, "login_by_auth",
         {{"auth", auth}, {"client_id", client_id}, {"device_id", device_id}, {"username", username}},
         std::move(success), std::move(failure));
}

std::optional<nlohmann::json> ServerController::synchronousChangeUserInfo(const Text& username,
                                                                          const Text& token)
{
    return callSync("get_user_info", {{"token", token}, {"username", username}}, Logged::No);
}

void ServerController::loginWithUsername(const Text& username, const Text& code, const Text& device_id,
                                         const Text& clientid, Success success, Failure failure)
{
    call(Via::Indicator, "login_by_code",
         {{"client_id", clientid}, {"code", code}, {"device_id", device_id}, {"username", username}},
         std::move(success), std::move(failure), Logged::Yes);
}

void ServerController::regWithUsername(const Text& username, const Text& password, const Text& repassword,
                                       Success success, Failure failure)
{
    call(Via::Indicator, "register",
         {{"password", password}, {"repassword", repassword}, {"username", username}}, std::move(success),
         std::move(failure));
}

void ServerController::getUserInfo(const Text& username, const Text& token, Success success,
                                   Failure failure)
{
    call(Via::Indicator, "get_user_info", {{"token", token}, {"username", username}}, std::move(success),
         std::move(failure));
}

void ServerController::changePassword(const Text& username, const Text& newpsd, const Text& oldpsd,
                                      const Text& token, Success success, Failure failure)
{
    call(Via::Indicator, "modify_pwd",
         {{"newpwd", newpsd}, {"oldpwd", oldpsd}, {"renewpwd", newpsd}, {"token", token}, {"username", username}},
         std::move(success), std::move(failure));
}

void ServerController::getCode(const Text& username, Success success, Failure failure)
{
    call(Via::Indicator, "get_code_by_name", {{"username", username}}, std::move(success), std::move(failure));
}

void ServerController::getCode1(const Text& username, Success success, Failure failure)
{
    call(Via::Indicator, "get_code", {{"username", username}}, std::move(success), std::move(failure));
}

void ServerController::getBackPassword(const Text& username, const Text& psd, const Text& code,
                                       Success success, Failure failure)
{
    call(Via::Indicator, "get_pwd", {{"code", code}, {"newpwd", psd}, {"username", username}},
         std::move(success), std::move(failure));
}

// ---- catalogue -------------------------------------------------------------

void ServerController::getGameList(const Text& client_type, const Text& /*status*/, const Text& gamename,
                                   const Text& word, const Text& hot, const Text& lastest,
                                   const Text& genre_id, int limit, int page, Success success,
                                   Failure failure)
{
    Pairs pairs{{"client_type", client_type}, {"ct", kIos},           {"gamename", gamename},
                {"genre_id", genre_id},       {"hot", hot},           {"lastest", lastest},
                {"limit", num(limit)},        {"page", num(page)},    {"word", word}};
    if (limit == 0)
        pairs.emplace_back("unlimit", "1");
    call(Via::Plain, "gamelist", std::move(pairs), std::move(success), std::move(failure));
}

void ServerController::getGameGenre(Success success, Failure failure)
{
    call(Via::Indicator, "genre_list", {}, std::move(success), std::move(failure));
}

void ServerController::getPlatGame(const Text& gameid, const Text& gamename, const Text& client_type,
                                   const Text& is_hot, const Text& genre_id, const Text& word, int page,
                                   const Text& lastest, int limit, const Text& dis_sort, Success success,
                                   Failure failure)
{
    call(Via::Plain, "get_clients_list",
         {{"client_type", client_type}, {"ct", kIos}, {"dis_sort", dis_sort}, {"gameid", gameid},
          {"gamename", gamename}, {"genre_id", genre_id}, {"is_hot", is_hot}, {"is_special", isSpecial()},
          {"lastest", lastest}, {"limit", num(limit)}, {"page", num(page)}, {"word", word}},
         std::move(success), std::move(failure), Logged::Yes);
}

void ServerController::getPlatGame1(const Text& gameid, const Text& gamename, const Text& client_type,
                                    const Text& is_hot, const Text& genre_id, const Text& word, int page,
                                    const Text& lastest, const Text& username, const Text& token,
                                    Success success, Failure failure)
{
    call(Via::Plain, "get_clients_list",
         {{"client_type", client_type}, {"ct", kIos}, {"gameid", gameid}, {"gamename", gamename},
          {"genre_id", genre_id}, {"is_hot", is_hot}, {"is_special", isSpecial()}, {"lastest", lastest},
          {"page", num(page)}, {"token", token}, {"username", username}, {"word", word}},
         std::move(success), std::move(failure));
}

void ServerController::getGameInfo(const Text& gameid, Success success, Failure failure)
{
    call(Via::Indicator, "gameinfo", {{"gameid", gameid}}, std::move(success), std::move(failure));
}

// ---- my games --------------------------------------------------------------

void ServerController::addMyGame(const Text& username, const Text& token, const Text& cid, Success success,
                                 Failure failure)
{
    call(Via::Indicator, "user_clients_add", {{"cid", cid}, {"token", token}, {"username", username}},
         std::move(success), std::move(failure));
}

void ServerController::updateMyGame(const Text& username, const Text& token, const Text& cid,
                                    Success success, Failure failure)
{
    call(Via::Indicator, "user_clients_update", {{"cid", cid}, {"token", token}, {"username", username}},
         std::move(success), std::move(failure));
}

void ServerController::deleteMyGame(const Text& username, const Text& token, const Text& cid,
                                    Success success, Failure failure)
{
    call(Via::Indicator, "user_clients_del", {{"cid", cid}, {"token", token}, {"username", username}},
         std::move(success), std::move(failure));
}

void ServerController::getMyGame(const Text& username, const Text& token, Success success, Failure failure)
{
    call(Via::Indicator, "get_user_clients", {{"token", token}, {"username", username}}, std::move(success),
         std::move(failure));
}

// ---- game detail and recharge ----------------------------------------------

void ServerController::getGameDetail(const Text& cid, Success success, Failure failure)
{
    call(Via::Indicator, "get_clients_info", {{"cid", cid}}, std::move(success), std::move(failure));
}

void ServerController::judgeAccount(const Text& cid, const Text& plat_username, Success success,
                                    Failure failure)
{
    call(Via::Indicator, "is_first_pay", {{"cid", cid}, {"plat_username", plat_username}},
         std::move(success), std::move(failure));
}

void ServerController::getHistoryAcc(const Text& username, const Text& token, const Text& cid,
                                     const Text& plat_id, const Text& gameid, const Text& client_type,
                                     Success success, Failure failure)
{
    call(Via::Indicator, "get_history_account",
         {{"cid", cid}, {"client_type", client_type}, {"gameid", gameid}, {"plat_id", plat_id},
          {"token", token}, {"username", username}},
         std::move(success), std::move(failure));
}

void ServerController::pay(const Text& username, const Text& token, const Text& cid, const Text& plat_username,
                           const Text& paytype, const Text& amount, Success success, Failure failure)
{
    call(Via::Indicator, "pay_order",
         {{"amount", amount}, {"cid", cid}, {"paytype", paytype}, {"plat_username", plat_username},
          {"token", token}, {"username", username}},
         std::move(success), std::move(failure));
}

void ServerController::getGift(const Text& username, const Text& token, const Text& cardid, Success success,
                               Failure failure)
{
    call(Via::Indicator, "getcard", {{"cardid", cardid}, {"token", token}, {"username", username}},
         std::move(success), std::move(failure));
}

void ServerController::getOrderInfo(const Text& username, const Text& token, const Text& orderid,
                                    Success success, Failure failure)
{
    call(Via::Indicator, "orderinfo", {{"orderid", orderid}, {"token", token}, {"username", username}},
         std::move(success), std::move(failure));
}

void ServerController::checkOrder(const Text& username, const Text& token, const Text& cid,
                                  const Text& plat_username, Success success, Failure failure)
{
    call(Via::Indicator, "check_order",
         {{"cid", cid}, {"plat_username", plat_username}, {"token", token}, {"username", username}},
         std::move(success), std::move(failure));
}

void ServerController::deleteHistoryAcc(const Text& username, const Text& token, const Text& plat_id,
                                        const Text& plat_username, Success success, Failure failure)
{
    call(Via::Indicator, "del_history_account",
         {{"plat_id", plat_id}, {"plat_username", plat_username}, {"token", token}, {"username", username}},
         std::move(success), std::move(failure));
}

// ---- records ---------------------------------------------------------------

namespace {
void pagedRecord(const char* api, const Text& username, const Text& token, int page,
                 ServerController::Success success, ServerController::Failure failure)
{
    call(Via::Indicator, api, {{"page", num(page)}, {"token", token}, {"username", username}},
         std::move(success), std::move(failure));
}
}  // namespace

void ServerController::orderRecord(const Text& username, const Text& token, int page, Success success,
                                   Failure failure)
{
    pagedRecord("order_record_v2", username, token, page, std::move(success), std::move(failure));
}

void ServerController::goldRecord(const Text& username, const Text& token, int page, Success success,
                                  Failure failure)
{
    pagedRecord("gold_record", username, token, page, std::move(success), std::move(failure));
}

void ServerController::pointRecord(const Text& username, const Text& token, int page, Success success,
                                   Failure failure)
{
    pagedRecord("intergral_record", username, token, page, std::move(success), std::move(failure));
}

void ServerController::getInviteRecord(const Text& username, const Text& token, int page, Success success,
                                       Failure failure)
{
    pagedRecord("invite_data", username, token, page, std::move(success), std::move(failure));
}

void ServerController::getMyGift(const Text& username, const Text& token, int page, Success success,
                                 Failure failure)
{
    pagedRecord("user_card", username, token, page, std::move(success), std::move(failure));
}

// ---- new games, service, home ----------------------------------------------

void ServerController::getNewGameAdvance(const Text& username, const Text& token, Success success,
                                         Failure failure)
{
    call(Via::Indicator, "game_trailer", {{"ct", kIos}, {"token", token}, {"username", username}},
         std::move(success), std::move(failure));
}

void ServerController::getNewGamePutaway(Success success, Failure failure)
{
    call(Via::Indicator, "lastest_online", {{"ct", kIos}}, std::move(success), std::move(failure));
}

void ServerController::orderNewGame(const Text& username, const Text& token, const Text& gameid,
                                    Success success, Failure failure)
{
    call(Via::Indicator, "user_trailer_add", {{"gameid", gameid}, {"token", token}, {"username", username}},
         std::move(success), std::move(failure));
}

void ServerController::cancelOrderNewGame(const Text& username, const Text& token, const Text& gameid,
                                          Success success, Failure failure)
{
    call(Via::Indicator, "user_trailer_cancel",
         {{"gameid", gameid}, {"token", token}, {"username", username}}, std::move(success),
         std::move(failure));
}

void ServerController::getService(Success success, Failure failure)
{
    call(Via::Indicator, "kefu_info", {}, std::move(success), std::move(failure));
}

void ServerController::getKFB(const Text& dt, Success success, Failure failure)
{
    call(Via::Indicator, "serverlist_v2", {{"ct", kIos}, {"dt", dt}}, std::move(success), std::move(failure));
}

void ServerController::getVersion(Success success, Failure failure)
{
    call(Via::Indicator, "getAppVersion", {{"ct", kIos}}, std::move(success), std::move(failure));
}

void ServerController::getImage(Success success, Failure failure)
{
    call(Via::Indicator, "ad_list", {{"ct", kIos}}, std::move(success), std::move(failure));
}
