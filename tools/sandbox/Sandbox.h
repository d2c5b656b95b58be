#pragma once
// The sandbox service: answers every api of the platform service from a
// JSON data file (sample users, games, genres, records, ...), with the state
// a user would notice kept in memory while it runs: SMS codes, sign-in
// tokens, the user's own games, history accounts, reservations, gold and
// points, orders and claimed gift codes.
//
// answer() is called from the HTTP server's threads; one lock guards the
// state. Nothing a request carries can make it throw: bad values get a
// "fail" answer with a message, as the real service would give.

#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class Sandbox {
public:
    using Params = std::map<std::string, std::string>;
    // Where the sandbox says what it "sent" (SMS codes) and, when verbose,
    // each request: one line each.
    using Printer = std::function<void(const std::string& line)>;

    // Reads the data. False (with `error` set) when the data is unusable.
    bool load(const nlohmann::json& data, std::string& error);
    bool loadFile(const std::string& path, std::string& error);

    // The text that "{images}" in the data stands for (no trailing slash).
    void setImageBase(const std::string& base) { imageBase_ = base; }
    void setPrinter(Printer printer) { print_ = std::move(printer); }

    // The JSON answer text for one request.
    std::string answer(const std::string& api, const Params& params);

    // The api names the sandbox answers.
    static const std::vector<std::string>& apis();
    static bool knows(const std::string& api);

    // Drawing instructions of the sandbox's pictures, by path below the
    // picture address ("icon/101.png"): size, two colours, a title and a
    // second line.
    struct Art {
        int width = 120;
        int height = 120;
        std::string from = "#ff5151";
        std::string to = "#ff9a5a";
        std::string title;
        std::string subtitle;
    };
    std::map<std::string, Art> pictures() const;

    // What the app's stand-ins of the outside world get in a sandbox run.
    const nlohmann::json& outside() const { return outside_; }

private:
    struct User {
        nlohmann::json record;  // username, password, auth, gold, intergral, tgid, uid, total_pay, is_special
        std::string token;
        std::vector<std::string> myGames;  // cids, most recent first
        std::set<std::string> reserved;    // gameids of coming games
        nlohmann::json historyAccounts = nlohmann::json::array();
        nlohmann::json orders = nlohmann::json::array();
        nlohmann::json goldRecords = nlohmann::json::array();
        nlohmann::json pointsRecords = nlohmann::json::array();
        nlohmann::json cards = nlohmann::json::array();
        nlohmann::json invites = nlohmann::json::array();
        std::string str(const char* key) const;
    };
    using Answer = nlohmann::json;

    Answer dispatch(const std::string& api, const Params& p);

    // Answers.
    static Answer ok(nlohmann::json data = nullptr, const std::string& msg = "");
    static Answer fail(const std::string& msg, nlohmann::json data = nullptr);
    static Answer noLogin();

    // Lookup and shaping.
    User* findUser(const std::string& username);
    // The signed-in user named by `username` and `token`, or none.
    User* signedIn(const Params& p);
    User& createUser(const std::string& username);
    nlohmann::json userData(const User& u) const;
    // Orders, gold and points movements and claimed codes, newest first.
    static void keepRecordsNewestFirst(User& user);
    const nlohmann::json* findGame(const std::string& cid) const;
    nlohmann::json gameData(const nlohmann::json& game, const User* u = nullptr) const;
    nlohmann::json gameList(const Params& p, bool byGame);
    nlohmann::json page(const nlohmann::json& items, const Params& p, int pageSize) const;
    nlohmann::json withImages(const nlohmann::json& value) const;
    std::string sendCode(const std::string& username);
    bool takeCode(const std::string& username, const std::string& code);
    std::string newToken();
    std::string now() const;

    // Operations with state.
    Answer loginByCode(const Params& p);
    Answer loginByAuth(const Params& p);
    Answer registerUser(const Params& p);
    Answer payOrder(const Params& p);
    // The payment notice of a WeChat order (wxpay_notify): the order waiting
    // for it is booked as paid.
    Answer bookWeChatOrder(const std::string& orderid);
    Answer claimCard(const Params& p);
    Answer serverList(const Params& p);
    Answer trailer(const Params& p);

    mutable std::mutex mutex_;
    std::mt19937_64 random_{std::random_device{}()};
    std::string imageBase_;
    Printer print_;

    nlohmann::json games_ = nlohmann::json::array();   // completed game records
    nlohmann::json genres_ = nlohmann::json::array();
    nlohmann::json trailer_ = nlohmann::json::array();
    nlohmann::json shelf_ = nlohmann::json::array();
    nlohmann::json servers_ = nlohmann::json::object();
    nlohmann::json answers_ = nlohmann::json::object();
    nlohmann::json banners_ = nlohmann::json::object();
    nlohmann::json inviteInfo_ = nlohmann::json::object();
    nlohmann::json newUser_ = nlohmann::json::object();
    nlohmann::json outside_ = nlohmann::json::object();
    double pointsPerYuan_ = 1;
    std::map<std::string, User> users_;
    std::map<std::string, std::string> codes_;  // phone -> last code sent
    int nextOrder_ = 1;
    // WeChat orders not yet paid, by number, with their pay_order request;
    // the one being booked.
    std::map<std::string, Params> waitingWeChat_;
    std::string bookingWeChat_;
    int nextUid_ = 20001;
};
