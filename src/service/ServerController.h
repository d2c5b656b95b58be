#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "service/HTTP.h"

// Every operation of the platform service. Each builds its parameter text
// (`api`, the operation's keys and the channel id `tgid`, in ascending byte
// order of the keys), signs and enciphers it (jiami) and posts it through
// one transport of HTTP.
//
// Text arguments are optional: none is sent as "(null)". Every other text
// value is percent-encoded (RFC 3986 unreserved characters stay as they
// are) before signing, so a typed "&" or "=" cannot add or override a pair.
// Integers are sent in decimal.
//
// Asynchronous operations return at once; `success` receives the parsed
// answer ({"state", "data", "msg"}, or whatever JSON value the service
// sent), `failure` the transport's error text. Either may be empty. When no
// answer comes or its status is not 200 the transport shows its toast and
// neither runs (see HTTP). The two synchronous operations block until the
// answer or the time-out and return the parsed answer, or none.
class ServerController {
public:
    using Text = std::optional<std::string>;
    using Success = HTTP::Success;
    using Failure = HTTP::Failure;
    using Pairs = std::vector<std::pair<std::string, Text>>;

    // ---- protection ------------------------------------------------------
    // The parameter text: "api=<api>" and the pairs, values percent-encoded
    // (none as "(null)"), in ascending byte order of the keys, joined by "&".
    static std::string paramText(const std::string& api, const Pairs& pairs);
    // text + "&sign=" + md5(text + salt), enciphered (EncDec::encryptUseDES).
    static std::optional<std::string> jiami(const std::string& text);
    // The signing salt: setting "sign_salt".
    static std::string signSalt();
    // The channel id: a signed-in user's non-zero tgid; else the packaged id
    // from the last (in sorted path order) entry under
    // <bundle>/_CodeSignature whose relative path begins with "cid_", with
    // every "cid_" removed; else the setting "channel_id_default" ("7880001").
    static std::string gettgid();

    // ---- sign-in and account ---------------------------------------------
    // login_by_auth, synchronous.
    static std::optional<nlohmann::json> synchronousLogin(const Text& username, const Text& auth,
                                                          const Text& device_id, const Text& client_id);
    // login_by_auth, with the indicator.
    static void testLogin(const Text& username, const Text& auth, const Text& device_id,
                          const Text& client_id, Success success = nullptr, Failure failure = nullptr);
    // get_user_info, synchronous.
    static std::optional<nlohmann::json> synchronousChangeUserInfo(const Text& username, const Text& token);
    // login_by_code; `clientid` is sent as client_id.
    static void loginWithUsername(const Text& username, const Text& code, const Text& device_id,
                                  const Text& clientid, Success success = nullptr, Failure failure = nullptr);
    // register
    static void regWithUsername(const Text& username, const Text& password, const Text& repassword,
                                Success success = nullptr, Failure failure = nullptr);
    // get_user_info
    static void getUserInfo(const Text& username, const Text& token, Success success = nullptr,
                            Failure failure = nullptr);
    // modify_pwd: newpwd and renewpwd both `newpsd`, oldpwd `oldpsd`.
    static void changePassword(const Text& username, const Text& newpsd, const Text& oldpsd,
                               const Text& token, Success success = nullptr, Failure failure = nullptr);
    // get_code_by_name (password recovery SMS code)
    static void getCode(const Text& username, Success success = nullptr, Failure failure = nullptr);
    // get_code (sign-in SMS code)
    static void getCode1(const Text& username, Success success = nullptr, Failure failure = nullptr);
    // get_pwd: newpwd = `psd`.
    static void getBackPassword(const Text& username, const Text& psd, const Text& code,
                                Success success = nullptr, Failure failure = nullptr);

    // ---- catalogue -------------------------------------------------------
    // gamelist, without the indicator. `status` is not sent; limit 0 adds
    // unlimit=1 (limit still sent as 0).
    static void getGameList(const Text& client_type, const Text& status, const Text& gamename,
                            const Text& word, const Text& hot, const Text& lastest, const Text& genre_id,
                            int limit, int page, Success success = nullptr, Failure failure = nullptr);
    // genre_list
    static void getGameGenre(Success success = nullptr, Failure failure = nullptr);
    // get_clients_list, without the indicator; `gameid` first; is_special
    // from the user default "is_special" ("0" when unset).
    static void getPlatGame(const Text& gameid, const Text& gamename, const Text& client_type,
                            const Text& is_hot, const Text& genre_id, const Text& word, int page,
                            const Text& lastest, int limit, const Text& dis_sort,
                            Success success = nullptr, Failure failure = nullptr);
    // get_clients_list with the user, without the indicator.
    static void getPlatGame1(const Text& gameid, const Text& gamename, const Text& client_type,
                             const Text& is_hot, const Text& genre_id, const Text& word, int page,
                             const Text& lastest, const Text& username, const Text& token,
                             Success success = nullptr, Failure failure = nullptr);
    // gameinfo
    static void getGameInfo(const Text& gameid, Success success = nullptr, Failure failure = nullptr);

    // ---- my games --------------------------------------------------------
    static void addMyGame(const Text& username, const Text& token, const Text& cid,
                          Success success = nullptr, Failure failure = nullptr);     // user_clients_add
    static void updateMyGame(const Text& username, const Text& token, const Text& cid,
                             Success success = nullptr, Failure failure = nullptr);  // user_clients_update
    static void deleteMyGame(const Text& username, const Text& token, const Text& cid,
                             Success success = nullptr, Failure failure = nullptr);  // user_clients_del
    static void getMyGame(const Text& username, const Text& token, Success success = nullptr,
                          Failure failure = nullptr);                                // get_user_clients

    // ---- game detail and recharge ----------------------------------------
    // get_clients_info
    static void getGameDetail(const Text& cid, Success success = nullptr, Failure failure = nullptr);
    // is_first_pay
    static void judgeAccount(const Text& cid, const Text& plat_username, Success success = nullptr,
                             Failure failure = nullptr);
    // get_history_account
    static void getHistoryAcc(const Text& username, const Text& token, const Text& cid,
                              const Text& plat_id, const Text& gameid, const Text& client_type,
                              Success success = nullptr, Failure failure = nullptr);
    // pay_order (its text begins with "amount=")
    static void pay(const Text& username, const Text& token, const Text& cid, const Text& plat_username,
                    const Text& paytype, const Text& amount, Success success = nullptr,
                    Failure failure = nullptr);
    // getcard
    static void getGift(const Text& username, const Text& token, const Text& cardid,
                        Success success = nullptr, Failure failure = nullptr);
    // orderinfo
    static void getOrderInfo(const Text& username, const Text& token, const Text& orderid,
                             Success success = nullptr, Failure failure = nullptr);
    // check_order
    static void checkOrder(const Text& username, const Text& token, const Text& cid,
                           const Text& plat_username, Success success = nullptr, Failure failure = nullptr);
    // del_history_account
    static void deleteHistoryAcc(const Text& username, const Text& token, const Text& plat_id,
                                 const Text& plat_username, Success success = nullptr,
                                 Failure failure = nullptr);

    // ---- records ---------------------------------------------------------
    static void orderRecord(const Text& username, const Text& token, int page, Success success = nullptr,
                            Failure failure = nullptr);  // order_record_v2
    static void goldRecord(const Text& username, const Text& token, int page, Success success = nullptr,
                           Failure failure = nullptr);   // gold_record
    static void pointRecord(const Text& username, const Text& token, int page, Success success = nullptr,
                            Failure failure = nullptr);  // intergral_record
    static void getInviteRecord(const Text& username, const Text& token, int page,
                                Success success = nullptr, Failure failure = nullptr);  // invite_data
    static void getMyGift(const Text& username, const Text& token, int page, Success success = nullptr,
                          Failure failure = nullptr);    // user_card

    // ---- new games, service, home ----------------------------------------
    static void getNewGameAdvance(const Text& username, const Text& token, Success success = nullptr,
                                  Failure failure = nullptr);  // game_trailer
    static void getNewGamePutaway(Success success = nullptr, Failure failure = nullptr);  // lastest_online
    static void orderNewGame(const Text& username, const Text& token, const Text& gameid,
                             Success success = nullptr, Failure failure = nullptr);  // user_trailer_add
    static void cancelOrderNewGame(const Text& username, const Text& token, const Text& gameid,
                                   Success success = nullptr, Failure failure = nullptr);  // user_trailer_cancel
    static void getService(Success success = nullptr, Failure failure = nullptr);  // kefu_info
    // serverlist_v2; `dt` is "today" or "tomorrow".
    static void getKFB(const Text& dt, Success success = nullptr, Failure failure = nullptr);
    static void getVersion(Success success = nullptr, Failure failure = nullptr);  // getAppVersion
    static void getImage(Success success = nullptr, Failure failure = nullptr);    // ad_list
};
