// The local test service itself: what it accepts, what it reports, how it answers.
#include <gtest/gtest.h>

#include <curl/curl.h>
#include <httplib.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/foundation/Settings.h"
#include "support/TestService.h"

namespace {

const char* const kKey = "12345678";
const char* const kSalt = "abcd1234";
const char* const kPlain = "api=gamelist&limit=10&page=1&tgid=7880001";

using Form = TestService::BodyForm;
using Clock = std::chrono::steady_clock;

struct Posted {
    int status = -1;  // -1: no HTTP answer
    std::string body;
};

Posted post(const TestService& service, const std::string& body, const std::string& path = "/index.php/Vexo",
            const std::string& contentType = "application/x-www-form-urlencoded") {
    httplib::Client client("127.0.0.1", service.port());
    client.set_read_timeout(10, 0);
    auto res = client.Post(path.c_str(), body, contentType.c_str());
    Posted p;
    if (res) {
        p.status = res->status;
        p.body = res->body;
    }
    return p;
}

// The way the transports post: libcurl, body as given (so "Expect: 100-continue" for long bodies).
struct CurlPosted {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
};

CurlPosted curlPost(const std::string& url, const std::string& body) {
    CurlPosted p;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* d, size_t n, size_t m, void* out) {
        static_cast<std::string*>(out)->append(d, n * m);
        return n * m;
    });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &p.body);
    p.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &p.status);
    curl_easy_cleanup(curl);
    return p;
}

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

class TestServiceTest : public ::testing::Test {
protected:
    TestService service{kKey, kSalt};

    Posted postAsync(const std::string& paramText) {
        return post(service, TestService::asyncBody(service.encipher(paramText)));
    }
};

// Known answers computed with the OpenSSL command line:
//   printf '%s' TEXT | openssl enc -des-cbc -provider legacy -provider default
//     -K 3132333435363738 -iv 3132333435363738 -nosalt -base64 -A
// (the client then writes each "+" as "%2B").
TEST(TestServiceCipher, MatchesIndependentDesCbcBase64) {
    TestService service(kKey, kSalt);
    struct Case {
        std::string text, openssl;
    } cases[] = {
        {kPlain, "Z+fAy8wawgkfCE5wy0DqD1jORglCNY0ViQ/Rp9cwTSxJYkFHICEHLGSshap3bEpk"},
        {"", "RDHMAmeVSGY="},                            // a whole block of padding
        {"12345678", "PXWVqYv/gJ1e7qlmi0f0pQ=="},        // exact block: padding block added
    };
    for (const auto& c : cases) {
        std::string expected = c.openssl;
        for (std::size_t p; (p = expected.find('+')) != std::string::npos;) expected.replace(p, 1, "%2B");
        EXPECT_EQ(service.encrypt(c.text), expected) << c.text;
        EXPECT_EQ(service.decipher(expected), c.text) << "with %2B";
        EXPECT_EQ(service.decipher(c.openssl), c.text) << "with +";
    }
}

TEST(TestServiceCipher, SignsAndEnciphersLikeTheClient) {
    TestService service(kKey, kSalt);
    // printf '%s' "${TEXT}abcd1234" | openssl dgst -md5, upper-cased
    EXPECT_EQ(service.sign(kPlain), "6501B7C77B4F60472541F6CEEA1CE784");
    EXPECT_EQ(service.encipher(kPlain),
              "Z%2BfAy8wawgkfCE5wy0DqD1jORglCNY0ViQ/Rp9cwTSxJYkFHICEHLITVgGhxW4yuh4OIS0w4tR/"
              "uSpn1bMaCMhKanZE5vPujiwoVmX5yUQs=");
    EXPECT_EQ(service.decipher(service.encipher(kPlain)),
              std::string(kPlain) + "&sign=6501B7C77B4F60472541F6CEEA1CE784");
    EXPECT_EQ(TestService::md5Hex(""), "D41D8CD98F00B204E9800998ECF8427E");
}

TEST(TestServiceCipher, RejectsWhatIsNoCipherText) {
    TestService service(kKey, kSalt);
    const std::string good = "RDHMAmeVSGY=";
    for (const std::string& bad : {std::string(""), std::string("RDHMAmeVSGY"), std::string("RDHMAme VSGY="),
                                  std::string("RDHMAmeVSGZ="),  // non-zero leftover bits
                                  std::string("AAAA"),          // 3 bytes: not whole blocks
                                  std::string("AAAAAAAAAAA=")}) // 8 bytes, padding wrong after deciphering
        EXPECT_FALSE(service.decipher(bad).has_value()) << bad;
    EXPECT_TRUE(service.decipher(good).has_value());
    TestService other("87654321", kSalt);
    EXPECT_NE(other.decipher(service.encrypt("api=x&tgid=1")), std::optional<std::string>("api=x&tgid=1"));
}

TEST(TestServiceSettings, KeyAndSaltDefaultToTheAppSettings) {
    const std::string key = kit::Settings::get("des_key"), salt = kit::Settings::get("sign_salt");
    kit::Settings::set("des_key", "abcdefgh");
    kit::Settings::set("sign_salt", "s4lt5alt");
    {
        TestService service;
        EXPECT_EQ(service.desKey(), "abcdefgh");
        EXPECT_EQ(service.signSalt(), "s4lt5alt");
        EXPECT_EQ(service.sign("api=x"), TestService::md5Hex("api=xs4lt5alt"));
    }
    kit::Settings::set("des_key", key);
    kit::Settings::set("sign_salt", salt);
}

TEST_F(TestServiceTest, UrlIsTheLoopbackEndpoint) {
    EXPECT_GT(service.port(), 0);
    EXPECT_EQ(service.url(), "http://127.0.0.1:" + std::to_string(service.port()) + "/index.php/Vexo");
}

TEST_F(TestServiceTest, BothBodyFormsDecodeToTheSameRequest) {
    std::string cipher = service.encipher(kPlain);
    // The forms differ only where the cipher text has "+" or "=".
    ASSERT_NE(cipher.find("%2B"), std::string::npos);
    ASSERT_NE(cipher.find('='), std::string::npos);
    std::string asyncBody = TestService::asyncBody(cipher);
    std::string syncBody = TestService::syncBody(cipher);
    EXPECT_NE(asyncBody.find("%252B"), std::string::npos);
    EXPECT_NE(asyncBody.find("%3D"), std::string::npos);

    EXPECT_EQ(post(service, asyncBody).status, 200);
    EXPECT_EQ(post(service, syncBody).status, 200);

    auto recs = service.requests("gamelist");
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].form, Form::Escaped);
    EXPECT_EQ(recs[1].form, Form::Plain);
    EXPECT_NE(recs[0].data.find("%2B"), std::string::npos);  // one form decoding: "%2B" stands for "+"
    EXPECT_EQ(recs[1].data.find('%'), std::string::npos);    // plain Base64
    for (const auto& r : recs) {
        EXPECT_EQ(r.plainText, std::string(kPlain) + "&sign=6501B7C77B4F60472541F6CEEA1CE784");
        EXPECT_EQ(r.paramText, kPlain);
        EXPECT_EQ(r.keys, (std::vector<std::string>{"api", "limit", "page", "tgid"}));
        EXPECT_EQ(r.param("limit"), "10");
        EXPECT_EQ(r.param("tgid"), "7880001");
        EXPECT_TRUE(r.errors.empty()) << joined(r.errors);
    }
    EXPECT_TRUE(service.protocolErrors().empty()) << joined(service.protocolErrors());
}

TEST_F(TestServiceTest, AcceptsLongBodiesPostedWithLibcurl) {
    // The longest parameter text the cipher takes (985 bytes), in both forms.
    std::string text = "api=search&tgid=7880001&word=";
    text += std::string(985 - text.size(), 'w');
    service.on("search", Reply::ok(R"({"n":1})"));
    std::string cipher = service.encipher(text);
    for (const std::string& body : {TestService::asyncBody(cipher), TestService::syncBody(cipher)}) {
        ASSERT_GT(body.size(), 1024u);
        CurlPosted p = curlPost(service.url(), body);
        EXPECT_EQ(p.code, CURLE_OK);
        EXPECT_EQ(p.status, 200);
        EXPECT_EQ(p.body, R"({"state":"ok","data":{"n":1},"msg":""})");
    }
    auto recs = service.requests("search");
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].form, Form::Escaped);
    EXPECT_EQ(recs[1].form, Form::Plain);
    EXPECT_EQ(recs[0].paramText, text);
    EXPECT_EQ(recs[1].paramText, text);
    EXPECT_TRUE(service.protocolErrors().empty()) << joined(service.protocolErrors());
}

TEST_F(TestServiceTest, CipherTextWithoutPlusOrPaddingArrivesInEitherForm) {
    // Find a request whose cipher text has neither "+" nor "=": both bodies are then the same bytes.
    // The api name varies inside the first block; the signed text takes 64 to 71 bytes, which
    // encipher to 72 bytes, so the Base64 text has no padding.
    std::string text, api;
    for (int i = 0; i < 1000 && text.empty(); ++i) {
        std::string name = "t" + std::to_string(i);
        std::string candidate = "api=" + name + "&tgid=7880001&x=abcdefgh";
        std::string cipher = service.encipher(candidate);
        if (cipher.find('%') == std::string::npos && cipher.find('=') == std::string::npos) {
            text = candidate;
            api = name;
        }
    }
    ASSERT_FALSE(text.empty());
    std::string cipher = service.encipher(text);
    EXPECT_EQ(TestService::asyncBody(cipher), TestService::syncBody(cipher));
    EXPECT_EQ(post(service, TestService::syncBody(cipher)).status, 200);
    auto r = service.lastRequest(api);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->form, Form::Either);
    EXPECT_EQ(r->paramText, text);
    EXPECT_TRUE(service.protocolErrors().empty()) << joined(service.protocolErrors());
}

TEST_F(TestServiceTest, ValuesArePercentDecodedAndNullStays) {
    const std::string text =
        "api=get_clients_list&gamename=&tgid=7880001&username=(null)&word=%E7%8E%8B%20a%26b%3Dc%2B1~._-";
    EXPECT_EQ(postAsync(text).status, 200);
    auto r = service.lastRequest("get_clients_list");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->paramText, text);
    EXPECT_EQ(r->param("word"), "王 a&b=c+1~._-");
    EXPECT_EQ(r->rawParams.at("word"), "%E7%8E%8B%20a%26b%3Dc%2B1~._-");
    EXPECT_EQ(r->param("username"), "(null)");
    EXPECT_TRUE(r->has("gamename"));
    EXPECT_EQ(r->param("gamename"), "");
    EXPECT_FALSE(r->has("token"));
    EXPECT_TRUE(service.protocolErrors().empty()) << joined(service.protocolErrors());
}

// Faults of the signed text: each is reported, and the request is still answered.
TEST_F(TestServiceTest, ReportsFaultsOfTheSignedText) {
    struct Case {
        const char* what;
        std::string plain;   // the whole text before enciphering
        std::string expect;  // part of the reported fault
    } cases[] = {
        {"bad signature", "api=x&tgid=1&sign=" + std::string(32, '0'), "bad signature"},
        {"lower-case signature", "api=x&tgid=1&sign=" + lower(service.sign("api=x&tgid=1")), "bad signature"},
        {"no signature", "api=x&tgid=1", "no &sign="},
        {"keys out of order", "tgid=1&api=x", "key api after tgid"},
        {"amount after api", "api=pay_order&amount=1&tgid=1", "key amount after api"},
        {"repeated key", "api=x&tgid=1&tgid=2", "key tgid repeated"},
        {"no tgid", "api=x", "no tgid key"},
        {"value not encoded", "api=x&tgid=1&word=a b", "value of word is not percent-encoded"},
        {"raw UTF-8 value", "api=x&tgid=1&word=王", "value of word is not percent-encoded"},
        {"broken escape", "api=x&tgid=1&word=%E7%8", "value of word is not percent-encoded"},
        {"pair without =", "api=x&tgid=1&word", "malformed pair"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        service.clear();
        std::string plain = c.plain;
        // Sign properly unless the case is about the signature itself.
        if (plain.find("&sign=") == std::string::npos && std::string(c.what) != "no signature")
            plain += "&sign=" + service.sign(plain);
        EXPECT_EQ(post(service, TestService::asyncBody(service.encrypt(plain))).status, 200);
        auto errors = service.protocolErrors();
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(joined(errors).find(c.expect), std::string::npos) << joined(errors);
        ASSERT_EQ(service.count(), 1u);
        EXPECT_FALSE(service.requests()[0].errors.empty());
    }
}

// Faults of the HTTP body: reported; what cannot be deciphered gets status 400.
TEST_F(TestServiceTest, ReportsFaultsOfTheBody) {
    const std::string cipher = service.encipher(kPlain);
    struct Case {
        const char* what;
        std::string body, path, contentType;
        int status;
        std::string expect;
    } cases[] = {
        {"no data field", "other=1", "/index.php/Vexo", "application/x-www-form-urlencoded", 400, "no data field"},
        {"extra field", TestService::syncBody(cipher) + "&x=1", "/index.php/Vexo",
         "application/x-www-form-urlencoded", 200, "unexpected form field"},
        {"wrong key", TestService::syncBody(TestService("87654321", kSalt).encipher(kPlain)), "/index.php/Vexo",
         "application/x-www-form-urlencoded", 400, "cannot be deciphered"},
        {"garbage", "data=hello", "/index.php/Vexo", "application/x-www-form-urlencoded", 400, "cannot be deciphered"},
        {"raw plus", "data=" + [&] {
             std::string s = cipher;
             for (std::size_t p; (p = s.find("%2B")) != std::string::npos;) s.replace(p, 3, "+");
             return s;
         }(),
         "/index.php/Vexo", "application/x-www-form-urlencoded", 400, "raw \"+\""},
        {"content type", TestService::syncBody(cipher), "/index.php/Vexo", "application/json", 200, "content type"},
        {"query", TestService::syncBody(cipher), "/index.php/Vexo?a=1", "application/x-www-form-urlencoded", 200,
         "unexpected query"},
        {"other path", TestService::syncBody(cipher), "/index.php/Other", "application/x-www-form-urlencoded", 404,
         "unexpected POST /index.php/Other"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        service.clear();
        EXPECT_EQ(post(service, c.body, c.path, c.contentType).status, c.status);
        EXPECT_NE(joined(service.protocolErrors()).find(c.expect), std::string::npos)
            << joined(service.protocolErrors());
    }
}

TEST_F(TestServiceTest, AnswersAsScripted) {
    service.on("get_clients_info", Reply::json(R"({"state":"ok","data":{"cid":"9"},"msg":""})"));
    service.on("check_order", Reply::statusCode(500, "oops"));
    service.on("kefu_info", Reply::raw("<html>not json</html>"));
    service.on("orderinfo", Reply::answer("fail", "订单\"不存在\""));

    struct Case {
        std::string api;
        int status;
        std::string body;
    } cases[] = {
        {"get_clients_info", 200, R"({"state":"ok","data":{"cid":"9"},"msg":""})"},
        {"check_order", 500, "oops"},
        {"kefu_info", 200, "<html>not json</html>"},
        {"orderinfo", 200, R"({"state":"fail","data":null,"msg":"订单\"不存在\""})"},
        {"unscripted", 200, R"({"state":"ok","data":null,"msg":""})"},
    };
    for (const auto& c : cases) {
        Posted p = postAsync("api=" + c.api + "&tgid=7880001");
        EXPECT_EQ(p.status, c.status) << c.api;
        EXPECT_EQ(p.body, c.body) << c.api;
        EXPECT_EQ(service.count(c.api), 1u) << c.api;
    }
    EXPECT_TRUE(service.protocolErrors().empty()) << joined(service.protocolErrors());
}

TEST_F(TestServiceTest, QueuedRepliesAreUsedInOrderAndTheLastSticks) {
    service.on("getcard", {Reply::ok(R"({"card":"A1"})"), Reply::answer("fail", "已领取")});
    std::vector<std::string> bodies;
    for (int i = 0; i < 3; ++i) bodies.push_back(postAsync("api=getcard&tgid=1").body);
    EXPECT_EQ(bodies[0], R"({"state":"ok","data":{"card":"A1"},"msg":""})");
    EXPECT_EQ(bodies[1], R"({"state":"fail","data":null,"msg":"已领取"})");
    EXPECT_EQ(bodies[2], bodies[1]);
    // A new script replaces the queue.
    service.on("getcard", Reply::ok());
    EXPECT_EQ(postAsync("api=getcard&tgid=1").body, R"({"state":"ok","data":null,"msg":""})");
}

TEST_F(TestServiceTest, HandlerSeesTheDecodedRequest) {
    service.on("is_first_pay", [](const RecordedRequest& r) {
        return Reply::ok(R"({"is_first_pay":")" + std::string(r.param("plat_username") == "a b" ? "1" : "0") +
                         "\"}");
    });
    EXPECT_EQ(postAsync("api=is_first_pay&cid=3&plat_username=a%20b&tgid=1").body,
              R"({"state":"ok","data":{"is_first_pay":"1"},"msg":""})");
    EXPECT_EQ(postAsync("api=is_first_pay&cid=3&plat_username=c&tgid=1").body,
              R"({"state":"ok","data":{"is_first_pay":"0"},"msg":""})");
}

TEST_F(TestServiceTest, RecordsPerApi) {
    postAsync("api=a&tgid=1&x=1");
    postAsync("api=b&tgid=1");
    postAsync("api=a&tgid=1&x=2");
    EXPECT_EQ(service.count(), 3u);
    EXPECT_EQ(service.count("a"), 2u);
    EXPECT_EQ(service.count("c"), 0u);
    EXPECT_EQ(service.requests("a").size(), 2u);
    EXPECT_EQ(service.lastRequest("a")->param("x"), "2");
    EXPECT_FALSE(service.lastRequest("c").has_value());
    auto all = service.requests();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].api, "b");
    EXPECT_FALSE(all[0].body.empty());
    service.clear();
    EXPECT_EQ(service.count(), 0u);
}

TEST_F(TestServiceTest, ConcurrentRequestsAreAllRecorded) {
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([this, i] { postAsync("api=t&n=" + std::to_string(i) + "&tgid=1"); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(service.count("t"), 16u);
}

TEST_F(TestServiceTest, DelayedReplyArrivesLate) {
    service.on("pay_order", Reply::ok().withDelay(0.1));
    auto start = Clock::now();
    Posted p = postAsync("amount=10&api=pay_order&tgid=1");
    double waited = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(p.status, 200);
    EXPECT_GE(waited, 0.1);
    EXPECT_LT(waited, 5.0);
}

// Held replies answer in the order the test releases their apis, however
// long it takes; a release lasts until the api is scripted again.
TEST_F(TestServiceTest, HeldRepliesAnswerWhenTheirApiIsReleased) {
    service.on("first", Reply::ok(R"("one")").held());
    service.on("second", Reply::answer("fail", "no").held());
    std::vector<std::string> answered;
    std::mutex m;
    auto ask = [&](const std::string& api) {
        return std::thread([&, api] {
            Posted p = postAsync("api=" + api + "&tgid=1");
            std::lock_guard<std::mutex> lock(m);
            answered.push_back(api + " " + std::to_string(p.status) + " " + p.body);
        });
    };
    auto waitFor = [](const std::function<bool()>& done) {
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (!done() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done();
    };
    std::thread a = ask("first"), b = ask("second");
    ASSERT_TRUE(waitFor([&] { return service.heldCount("first") == 1 && service.heldCount("second") == 1; }));
    service.release("second");
    b.join();
    service.release("first");
    a.join();
    EXPECT_EQ(answered, (std::vector<std::string>{R"(second 200 {"state":"fail","data":null,"msg":"no"})",
                                                  R"(first 200 {"state":"ok","data":"one","msg":""})"}));
    EXPECT_EQ(service.heldCount("first"), 0u);

    // Released: later requests answer at once, until scripted again.
    EXPECT_EQ(postAsync("api=first&tgid=1").status, 200);
    service.on("first", Reply::ok().held());
    std::thread c = ask("first");
    ASSERT_TRUE(waitFor([&] { return service.heldCount("first") == 1; }));
    service.release("first");
    c.join();
    EXPECT_EQ(answered.size(), 3u);
}

TEST_F(TestServiceTest, DroppedConnectionGivesNoAnswer) {
    service.on("gamelist", Reply::dropped());
    service.on("genre_list", Reply::dropped().withDelay(0.05));
    EXPECT_EQ(postAsync("api=gamelist&tgid=1").status, -1);
    EXPECT_EQ(postAsync("api=genre_list&tgid=1").status, -1);
    EXPECT_EQ(curlPost(service.url(), TestService::syncBody(service.encipher("api=gamelist&tgid=1"))).code,
              CURLE_GOT_NOTHING);
    EXPECT_EQ(service.count("gamelist"), 2u);  // recorded all the same
    // The server still serves afterwards.
    EXPECT_EQ(postAsync("api=other&tgid=1").status, 200);
}

TEST(TestServiceLifetime, StopsPromptlyWithADelayedReplyPending) {
    auto service = std::make_unique<TestService>(kKey, kSalt);
    service->on("slow", Reply::ok().withDelay(60));
    std::string body = TestService::asyncBody(service->encipher("api=slow&tgid=1"));
    std::atomic<int> status{0};
    std::thread client([&, port = service->port()] {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(30, 0);
        auto res = c.Post("/index.php/Vexo", body, "application/x-www-form-urlencoded");
        status = res ? res->status : -1;
    });
    auto deadline = Clock::now() + std::chrono::seconds(5);
    while (service->count("slow") == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(service->count("slow"), 1u);
    auto start = Clock::now();
    service.reset();
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 3.0);
    client.join();
    EXPECT_EQ(status, -1);
}

}  // namespace

// The test binaries' main() makes SQLite's default file system one without
// disk syncs; what is written still reads back after the file is closed,
// through a journal and a rolled-back transaction.
TEST(NoSyncDatabase, IsTheDefaultAndKeepsWhatIsWritten) {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    ASSERT_NE(vfs, nullptr);
    EXPECT_STREQ(vfs->zName, "vexo-test-nosync");

    std::string dir = (std::filesystem::temp_directory_path() / "vexo-nosync-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string path = dir + "/t.db";
    auto exec = [](sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); };
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(exec(db, "CREATE TABLE t (v INTEGER); BEGIN; INSERT INTO t VALUES (1), (2); COMMIT;"), SQLITE_OK);
    EXPECT_EQ(exec(db, "BEGIN; INSERT INTO t VALUES (3); ROLLBACK;"), SQLITE_OK);
    sqlite3_close(db);
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT sum(v) FROM t", -1, &count, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), 3);
    sqlite3_finalize(count);
    sqlite3_close(db);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
