#pragma once
// A local stand-in for the platform service, for tests.
//
// A real HTTP server on 127.0.0.1 (free port, own thread) that accepts what
// the transports post to "/index.php/Vexo": one form field `data` holding the
// signed, DES-enciphered, Base64 request text, in either body form:
//   - asynchronous transports: the cipher text form-escaped once more, so one
//     form decoding yields Base64 with "%2B" standing for each "+";
//   - synchronous transport: "data=" + cipher text as is, so one form decoding
//     yields plain Base64 ("%2B" has become "+").
// It deciphers the text, checks the signature and the key order, records the
// request and answers as the test scripted it.
//
//   TestService service;                       // key and salt from kit::Settings
//   service.on("get_clients_info",
//              Reply::json(R"({"state":"ok","data":{"cid":"9"},"msg":""})"));
//   service.on("check_order", Reply::statusCode(500));
//   service.on("pay_order", Reply::json(...).withDelay(2));
//   service.on("getcard", Reply::ok(...).held());   // under way until release("getcard")
//   service.on("gamelist", Reply::dropped());
//   service.on("getcard", {Reply::ok(), Reply::answer("fail", "已领取")});
//   service.on("is_first_pay", [](const RecordedRequest& r) {
//       return Reply::ok(r.param("plat_username") == "a" ? R"({"is_first_pay":"1"})" : "null");
//   });
//   ... run the client against service.url() ...
//   EXPECT_EQ(service.lastRequest("get_clients_info")->param("cid"), "9");
//   EXPECT_TRUE(service.protocolErrors().empty());
//
// Protocol faults (bad body, undecipherable text, wrong signature, keys out of
// order or repeated, a value that is not percent-encoded, a missing `api` or
// `tgid`) are recorded in the request's `errors` and in protocolErrors().
// A request that cannot be deciphered is answered with status 400; one that
// can is answered as scripted even when it has faults, so that the test can
// go on and report them.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Settings.h"

class TestService {
public:
    // How the `data` field arrived.
    enum class BodyForm {
        Escaped,  // form-escaped once more (asynchronous transports)
        Plain,    // "data=" + cipher text unescaped (synchronous transport)
        Either,   // the cipher text had neither "+" nor "=": both forms are the same bytes
        Invalid,  // no usable `data` field, or a mix of both forms
    };

    // One request as the service received it.
    struct Request {
        std::string api;                              // value of `api` ("" when undecipherable)
        std::vector<std::string> keys;                // keys in the order sent, `sign` excluded
        std::map<std::string, std::string> params;    // percent-decoded values ("(null)" stays "(null)")
        std::map<std::string, std::string> rawParams; // values as they stood in the pair text
        std::string paramText;                        // pair text before "&sign="
        std::string signature;                        // value after "&sign="
        std::string plainText;                        // the whole deciphered text
        std::string data;                             // `data` after one form decoding
        std::string body;                             // the raw HTTP body
        std::string contentType;                      // the request's Content-Type header
        BodyForm form = BodyForm::Invalid;
        std::vector<std::string> errors;              // protocol faults of this request

        bool has(const std::string& key) const;
        // The decoded value, or "" when the key is absent.
        std::string param(const std::string& key) const;
    };

    // What to answer.
    struct Reply {
        int status = 200;
        std::string body = R"({"state":"ok","data":null,"msg":""})";
        std::string contentType = "application/json";
        double delay = 0;   // seconds before answering (or dropping)
        bool drop = false;  // close the connection without answering
        bool hold = false;  // answer (or drop) only once release() lets the api go

        // Status 200, the given JSON text as body.
        static Reply json(std::string body);
        // {"state":"ok","data":<dataJson>,"msg":""}
        static Reply ok(const std::string& dataJson = "null");
        // {"state":<state>,"data":<dataJson>,"msg":<msg>} with state and msg as JSON strings.
        static Reply answer(const std::string& state, const std::string& msg,
                            const std::string& dataJson = "null");
        // Status 200 with an arbitrary (e.g. non-JSON) body.
        static Reply raw(std::string body, std::string contentType = "text/html");
        // The given HTTP status, with an optional body.
        static Reply statusCode(int status, std::string body = "");
        // Close the connection without a byte of answer.
        static Reply dropped();

        Reply withStatus(int status) const;
        Reply withDelay(double seconds) const;
        // Kept under way, however long the test takes, until the test calls
        // release() for the api: a request "still in flight" without a
        // wait on a clock, and answers in the order the test releases them.
        Reply held() const;
        Reply withContentType(std::string contentType) const;
    };

    using Handler = std::function<Reply(const Request&)>;

    // Starts listening at once; key and salt default to the app settings.
    explicit TestService(std::string desKey = kit::Settings::get("des_key"),
                         std::string signSalt = kit::Settings::get("sign_salt"));
    // Stops the server; pending delayed and held replies are cut short
    // (connection dropped).
    ~TestService();
    TestService(const TestService&) = delete;
    TestService& operator=(const TestService&) = delete;

    // "http://127.0.0.1:PORT/index.php/Vexo"
    std::string url() const;
    int port() const;
    const std::string& desKey() const;
    const std::string& signSalt() const;

    // Scripting; a later call for the same api replaces the earlier script.
    // Unscripted apis get {"state":"ok","data":null,"msg":""}.
    void on(const std::string& api, Reply reply);
    // Replies used in order; the last one keeps answering.
    void on(const std::string& api, std::vector<Reply> replies);
    // Called on the server thread for each request of the api.
    void on(const std::string& api, Handler handler);

    // Lets the held requests of `api` answer, and those that come later
    // answer at once, until on() scripts the api again.
    void release(const std::string& api);
    // Requests of `api` the service is holding now.
    std::size_t heldCount(const std::string& api) const;

    // Records (thread-safe; the server records from its own threads).
    std::vector<Request> requests() const;
    std::vector<Request> requests(const std::string& api) const;
    std::optional<Request> lastRequest(const std::string& api) const;
    std::size_t count(const std::string& api) const;
    std::size_t count() const;
    // Every protocol fault so far, each prefixed with the api (or "?").
    std::vector<std::string> protocolErrors() const;
    // Forget all records and faults (scripts stay).
    void clear();

    // The client's protection, for posting without the service layer.
    // MD5 of paramText + salt, 32 upper-case hex digits.
    std::string sign(const std::string& paramText) const;
    // paramText + "&sign=" + sign(paramText), enciphered: the client's cipher text.
    std::string encipher(const std::string& paramText) const;
    // Any text, enciphered without signing: DES-CBC (key = IV), PKCS#7,
    // Base64, each "+" written as "%2B".
    std::string encrypt(const std::string& text) const;
    // The reverse of encrypt(): accepts "+" or "%2B"; none when the text is
    // not valid Base64 of a correctly padded cipher text.
    std::optional<std::string> decipher(const std::string& cipherText) const;
    // Bodies as the two transports send them.
    static std::string asyncBody(const std::string& cipherText);
    static std::string syncBody(const std::string& cipherText);

    static std::string md5Hex(const std::string& text);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

using Reply = TestService::Reply;
using RecordedRequest = TestService::Request;
