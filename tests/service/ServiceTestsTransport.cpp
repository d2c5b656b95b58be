// The transports: body forms, answers and failures, the indicator, the toast
// and the synchronous transport's alert.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ServiceTestsCommon.h"
#include "kit/foundation/Text.h"
#include "service/ServerController.h"

using namespace servicetests;
using SC = ServerController;
using nlohmann::json;

namespace {

// A loopback port on which nothing listens.
int closedPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

const std::string kTransportToast = "获取网络数据失败，请检查您的网络";

// What the callbacks of one asynchronous request saw.
struct Outcome {
    int successes = 0;
    int failures = 0;
    json answer;
    std::string error;
    std::size_t toastsAtFailure = 0;

    SC::Success success()
    {
        return [this](const json& a) {
            ++successes;
            answer = a;
        };
    }
    SC::Failure failure()
    {
        return [this](const std::string& e) {
            ++failures;
            error = e;
            toastsAtFailure = toastCount();
        };
    }
    bool called() const { return successes + failures > 0; }
};

class Transport : public WithService {
protected:
    // An indicator request (get_clients_info) and its outcome.
    void detail(Outcome& o, const std::string& cid = "9") { SC::getGameDetail(cid, o.success(), o.failure()); }
    // A plain request (gamelist).
    void list(Outcome& o) { SC::getGameList("2", "", "", "", "", "", "", 10, 1, o.success(), o.failure()); }
};

struct AnswerCase {
    const char* what;
    Reply reply;
    json expected;
};

TEST_F(Transport, Status200JsonOfAnyContentTypeReachesSuccess)
{
    const json object = {{"state", "ok"}, {"data", {{"cid", "9"}}}, {"msg", ""}};
    const AnswerCase cases[] = {
        {"application/json", Reply::json(object.dump()), object},
        {"text/html", Reply::json(object.dump()).withContentType("text/html"), object},
        {"no content type", Reply::json(object.dump()).withContentType(""), object},
        {"bare string", Reply::raw("\"no_login\"", "text/plain"), json("no_login")},
        {"bare number", Reply::raw("12", "text/html"), json(12)},
        {"array", Reply::json("[1,2]"), json::array({1, 2})},
    };
    for (const auto& c : cases) {
        service().on("get_clients_info", c.reply);
        Outcome o;
        detail(o);
        ASSERT_TRUE(pumpUntil([&] { return o.called(); })) << c.what;
        EXPECT_EQ(o.successes, 1) << c.what;
        EXPECT_EQ(o.failures, 0) << c.what;
        EXPECT_EQ(o.answer, c.expected) << c.what;
    }
    EXPECT_EQ(toastCount(), 0u);
}

struct FailureCase {
    const char* what;
    Reply reply;
    double timeout = 0.5;  // seconds; the answers of the other cases come well within it
};

TEST_F(Transport, NoAnswerOrBadStatusShowsTheToastAndCallsNothing)
{
    const FailureCase cases[] = {
        {"status 500", Reply::statusCode(500, R"({"state":"ok"})")},
        {"status 404", Reply::statusCode(404)},
        {"dropped connection", Reply::dropped()},
        {"time-out", Reply::ok().held(), 0.25},
    };
    for (const auto& c : cases) {
        HTTP::setTimeout(c.timeout);
        for (bool plain : {false, true}) {
            service().on("get_clients_info", c.reply);
            service().on("gamelist", c.reply);
            clearScreen();
            Outcome o;
            plain ? list(o) : detail(o);
            // Well within the 40 s a request takes without its time-out.
            ASSERT_TRUE(pumpUntil([&] { return toastCount() > 0; }, 20)) << c.what;
            EXPECT_EQ(lastToast(), kTransportToast) << c.what;
            EXPECT_EQ(toastCount(), 1u) << c.what;
            EXPECT_FALSE(indicatorVisible()) << c.what;
            pumpUntil([] { return false; }, 0.05);
            EXPECT_FALSE(o.called()) << c.what;
        }
    }
}

TEST_F(Transport, NonJsonBodyCallsFailureThenShowsTheToast)
{
    for (const char* body : {"<html>oops</html>", "", "{\"state\":"}) {
        service().on("get_clients_info", Reply::raw(body));
        clearScreen();
        Outcome o;
        detail(o);
        ASSERT_TRUE(pumpUntil([&] { return toastCount() > 0; })) << body;
        EXPECT_EQ(o.failures, 1) << body;
        EXPECT_EQ(o.successes, 0) << body;
        EXPECT_FALSE(o.error.empty());
        EXPECT_EQ(o.toastsAtFailure, 0u) << "the failure callback runs before the toast";
        EXPECT_EQ(lastToast(), kTransportToast);
    }
}

TEST_F(Transport, IndicatorShownAtOnceAndHiddenAtTheAnswer)
{
    Outcome o;
    detail(o);
    EXPECT_TRUE(indicatorVisible());
    EXPECT_EQ(indicatorText(), "加载中...");
    ASSERT_TRUE(pumpUntil([&] { return o.called(); }));
    EXPECT_FALSE(indicatorVisible());

    Outcome p;
    list(p);
    EXPECT_FALSE(indicatorVisible());
    ASSERT_TRUE(pumpUntil([&] { return p.called(); }));
    EXPECT_FALSE(indicatorVisible());
}

TEST_F(Transport, FirstAnswerHidesTheSharedIndicator)
{
    service().on("get_clients_info", [](const RecordedRequest& r) {
        return r.param("cid") == "slow" ? Reply::ok().held() : Reply::ok();
    });
    Outcome slow, fast;
    detail(slow, "slow");
    detail(fast, "fast");
    ASSERT_TRUE(pumpUntil([&] { return fast.called(); }));
    EXPECT_FALSE(slow.called());
    EXPECT_FALSE(indicatorVisible());
    service().release("get_clients_info");
    ASSERT_TRUE(pumpUntil([&] { return slow.called(); }));
    EXPECT_FALSE(indicatorVisible());
}

TEST_F(Transport, PlainAnswerHidesTheIndicatorOfARunningRequest)
{
    service().on("get_clients_info", Reply::ok().held());
    Outcome slow, plain;
    detail(slow);
    list(plain);
    ASSERT_TRUE(pumpUntil([&] { return plain.called(); }));
    EXPECT_FALSE(slow.called());
    EXPECT_FALSE(indicatorVisible());
    service().release("get_clients_info");
    ASSERT_TRUE(pumpUntil([&] { return slow.called(); }));
}

TEST_F(Transport, HandlerThatThrowsDoesNotTakeTheClientDown)
{
    service().on("get_clients_info", Reply::ok(R"({"cid":9})"));
    bool ran = false;
    SC::getGameDetail("9", [&](const json& a) {
        ran = true;
        (void)a.at("data").at("cid").get<std::string>();  // wrong kind: throws
    });
    ASSERT_TRUE(pumpUntil([&] { return ran; }));
    EXPECT_TRUE(kit::Log::contains("error handling the answer"));
}

// ---- body forms -------------------------------------------------------------

// A value for which the signed and enciphered text contains a "+" (and a
// "=" of padding when the text's length allows one).
template <typename Text>
std::string valueWithPlus(Text textFor, bool withPadding)
{
    for (int i = 0; i < 1000; ++i) {
        std::string v = "v" + std::to_string(i);
        auto cipher = SC::jiami(textFor(v));
        if (cipher && cipher->find("%2B") != std::string::npos &&
            (!withPadding || cipher->find('=') != std::string::npos))
            return v;
    }
    return "";
}

TEST_F(Transport, AsynchronousBodyIsEscapedOnceMore)
{
    const std::string cid = valueWithPlus([](const std::string& v) {
        return SC::paramText("get_clients_info", {{"cid", v}, {"tgid", SC::gettgid()}});
    }, true);
    ASSERT_FALSE(cid.empty());
    const std::string cipher = *SC::jiami(SC::paramText("get_clients_info", {{"cid", cid}, {"tgid", SC::gettgid()}}));

    Outcome o;
    detail(o, cid);
    ASSERT_TRUE(pumpUntil([&] { return o.called(); }));
    auto r = service().lastRequest("get_clients_info");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->form, TestService::BodyForm::Escaped);
    EXPECT_EQ(r->data, cipher);  // "%2B" arrives as "%2B"
    EXPECT_EQ(r->body, "data=" + kit::percentEncode(cipher, "/?"));
    EXPECT_NE(r->body.find("%252B"), std::string::npos);
    EXPECT_NE(r->body.find("%3D"), std::string::npos);
    EXPECT_EQ(r->body.find('+'), std::string::npos);
    EXPECT_EQ(r->contentType.rfind("application/x-www-form-urlencoded", 0), 0u);
    EXPECT_EQ(r->param("cid"), cid);
}

TEST_F(Transport, SynchronousBodyIsTheCipherTextAsItIs)
{
    const std::string token = valueWithPlus([](const std::string& v) {
        return SC::paramText("get_user_info", {{"token", v}, {"username", "138"}, {"tgid", SC::gettgid()}});
    }, false);
    ASSERT_FALSE(token.empty());
    const std::string cipher =
        *SC::jiami(SC::paramText("get_user_info", {{"token", token}, {"username", "138"}, {"tgid", SC::gettgid()}}));

    auto answer = SC::synchronousChangeUserInfo("138", token);
    ASSERT_TRUE(answer);
    auto r = service().lastRequest("get_user_info");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->form, TestService::BodyForm::Plain);
    EXPECT_EQ(r->body, "data=" + cipher);
    EXPECT_EQ(r->data, kit::replaceAll(cipher, "%2B", "+"));  // "%2B" arrives as "+"
    EXPECT_EQ(r->param("token"), token);
}

// ---- synchronous transport --------------------------------------------------

TEST_F(Transport, SynchronousAnswersAreReturnedWhateverTheirStatus)
{
    service().on("get_user_info", Reply::statusCode(500, R"({"state":"fail","msg":"x"})"));
    auto answer = SC::synchronousChangeUserInfo("138", "t");
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["state"], "fail");

    service().on("get_user_info", Reply::raw("<html/>"));
    EXPECT_FALSE(SC::synchronousChangeUserInfo("138", "t"));
    EXPECT_EQ(alertCount(), 0u);
    EXPECT_EQ(toastCount(), 0u);

    EXPECT_EQ(HTTP::httpRequest("data=" + *SC::jiami("api=get_user_info&tgid=1")), "<html/>");
}

TEST_F(Transport, SynchronousNoAnswerHidesIndicatorAndShowsOneAlert)
{
    const FailureCase cases[] = {
        {"dropped connection", Reply::dropped()},
        {"time-out", Reply::ok().held(), 0.25},
    };
    for (const auto& c : cases) {
        HTTP::setTimeout(c.timeout);
        service().on("login_by_auth", c.reply);
        clearScreen();
        ToolClass::showStatus("加载中...");
        ASSERT_TRUE(indicatorVisible());
        EXPECT_FALSE(SC::synchronousLogin("138", "a", "d", "c")) << c.what;
        EXPECT_FALSE(indicatorVisible()) << c.what;
        auto alerts = alertsOnScreen();
        ASSERT_EQ(alerts.size(), 1u) << c.what;
        EXPECT_EQ(alerts[0]->alertTitle(), "获取网络数据失败");
        EXPECT_EQ(alerts[0]->message(), "获取网络数据失败，请检查您的手机的网络。");
        ASSERT_EQ(alerts[0]->actions().size(), 1u);
        EXPECT_EQ(alerts[0]->actions()[0]->title(), "确定");
        EXPECT_EQ(alerts[0]->actions()[0]->style(), kit::AlertAction::Style::Cancel);
        // Its only button just closes it.
        EXPECT_TRUE(alerts[0]->tapAction("确定"));
        EXPECT_EQ(alertCount(), 0u);
        EXPECT_EQ(toastCount(), 0u);
    }
}

TEST_F(Transport, UnreachableServiceGivesNoAnswer)
{
    kit::Settings::set("service_url", "http://127.0.0.1:" + std::to_string(closedPort()) + "/index.php/Vexo");
    EXPECT_FALSE(SC::synchronousLogin("138", "a", "d", "c"));
    EXPECT_EQ(alertCount(), 1u);

    Outcome o;
    detail(o);
    ASSERT_TRUE(pumpUntil([&] { return toastCount() > 0; }));
    EXPECT_FALSE(o.called());
    EXPECT_FALSE(indicatorVisible());
}

TEST_F(Transport, ServiceUrlComesFromTheSettings)
{
    EXPECT_EQ(HTTP::serviceURL(), service().url());
    kit::Settings::reload();
    EXPECT_EQ(kit::URL::parse(HTTP::serviceURL()).path, "/index.php/Vexo");
}

}  // namespace
