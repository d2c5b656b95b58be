// The app's own files broken in each way a disk can break them (the user
// defaults, the database, the push service's held messages): the app
// starts, the user signs in and a pushed message is kept in that same run,
// and the broken item is kept aside under a name with the time, said in one
// log line.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "kit/clients/PushClient.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/Settings.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/HttpClient.h"
#include "kit/ui/Application.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Window.h"
#include "service/DBHelper.h"
#include "service/HTTP.h"
#include "service/TempData.h"
#include "shell/AppDelegate.h"
#include "shell/LoginVC.h"
#include "shell/UserHelper.h"
#include "ShellTestsCommon.h"

namespace fs = std::filesystem;

namespace {

// A database as an earlier run left it: a signed-in user who signs in again
// at start-up, and enough messages to fill several pages.
void writeFilledDatabase(const std::string& path)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const char* sql =
        "create table user(username varchar(20) primary key,auth varchar(40),gold varchar(10),"
        "intergral varchar(10),tgid integer,token varchar(50),uid integer,autologin integer);"
        "create table msg(mid integer primary key autoincrement,title varchar(50),content text,"
        "date integer,read integer,isDelete integer,isExtend integer,page_type integer);"
        "insert into user values('13800000009','auth-9','1','2',0,'tok-9',9,1);";
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    for (int i = 0; i < 40; ++i)
        sqlite3_exec(db, "insert into msg(title,content,date,read,isDelete,isExtend,page_type) "
                         "values('t',printf('%.300c','x'),1,0,0,0,0)",
                     nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

struct Broken {
    const char* name;  // the test's name
    const char* item;  // the broken item, inside the home folder
    std::function<void(const std::string& path)> make;
};

void replaceWith(const std::string& path, const std::function<void()>& make)
{
    fs::remove_all(path);
    fs::create_directories(fs::path(path).parent_path());
    make();
}

const Broken kBroken[] = {
    {"DefaultsAreAFolder", "Preferences/defaults.json",
     [](const std::string& p) { replaceWith(p, [&] { fs::create_directories(p + "/inside"); }); }},
    {"DefaultsAreGarbage", "Preferences/defaults.json",
     [](const std::string& p) { replaceWith(p, [&] { std::ofstream(p) << "\x7f" "ELF\x02\x01\x01 not json"; }); }},
    {"DefaultsAreTruncated", "Preferences/defaults.json",
     [](const std::string& p) { replaceWith(p, [&] { std::ofstream(p) << R"({"isFirstOpen": "NO", "clientId": "c)"; }); }},
    {"DefaultsAreUnreadable", "Preferences/defaults.json",
     [](const std::string& p) { replaceWith(p, [&] { fs::create_symlink("defaults.json", p); }); }},
    {"PreferencesAreAFile", "Preferences",
     [](const std::string& p) { replaceWith(p, [&] { std::ofstream(p) << "a file"; }); }},
    {"DatabaseIsAFolder", "Documents/ozq.db",
     [](const std::string& p) { replaceWith(p, [&] { fs::create_directories(p + "/inside"); }); }},
    {"DatabaseIsGarbage", "Documents/ozq.db",
     [](const std::string& p) { replaceWith(p, [&] { std::ofstream(p) << std::string(3000, '\x5a'); }); }},
    {"DatabaseIsTruncated", "Documents/ozq.db",
     [](const std::string& p) {
         replaceWith(p, [&] {
             writeFilledDatabase(p);
             fs::resize_file(p, fs::file_size(p) / 2);
         });
     }},
    {"DatabaseIsUnreadable", "Documents/ozq.db",
     [](const std::string& p) { replaceWith(p, [&] { fs::create_symlink("ozq.db", p); }); }},
    {"DocumentsAreAFile", "Documents",
     [](const std::string& p) { replaceWith(p, [&] { std::ofstream(p) << "a file"; }); }},
    {"HeldMessagesAreTruncated", "Push/held.json",
     [](const std::string& p) { replaceWith(p, [&] { std::ofstream(p) << R"([{"payload":"{\"title\":)"; }); }},
    {"HeldMessagesAreAFolder", "Push/held.json",
     [](const std::string& p) { replaceWith(p, [&] { fs::create_directories(p + "/inside"); }); }},
    {"PushIsAFile", "Push", [](const std::string& p) { replaceWith(p, [&] { std::ofstream(p) << "a file"; }); }},
};

void PrintTo(const Broken& broken, std::ostream* out) { *out << broken.name; }

class BrokenFiles : public shelltests::ServiceScreenTest, public ::testing::WithParamInterface<Broken> {
protected:
    void SetUp() override
    {
        ServiceScreenTest::SetUp();
        kit::Log::setEcho(false);
    }

    // What lies beside `path` under its set-aside name.
    static int keptAside(const std::string& path)
    {
        int n = 0;
        const std::string prefix = fs::path(path).filename().string() + ".broken-";
        for (const auto& e : fs::directory_iterator(fs::path(path).parent_path()))
            n += e.path().filename().string().rfind(prefix, 0) == 0 && e.path().string().find("-journal") == std::string::npos;
        return n;
    }
};

TEST_P(BrokenFiles, TheAppStartsWorksAndKeepsTheBrokenItemAside)
{
    const Broken& broken = GetParam();
    const std::string path = ui.home() + "/" + broken.item;
    broken.make(path);
    kit::Log::clearRecent();

    // A new run: the defaults are read, the push service's held messages
    // too (as the executable does), the application launches.
    kit::UserDefaults::standard().reload();
    kit::PushClient::shared().holdIn(ui.home() + "/Push/held.json");
    auto app = std::make_shared<AppDelegate>();
    kit::Application::shared().setDelegate(app);
    ASSERT_TRUE(kit::Application::shared().launch());
    ASSERT_TRUE(app->window);
    ui.adoptWindow(app->window);
    EXPECT_TRUE(app->window->isVisible());
    EXPECT_FALSE(TempData::getuserdata()) << "nobody to sign in again";

    // The user signs in; the new row is stored.
    service.on("login_by_code", Reply::ok(R"({"username":"13800138000","auth":"a","token":"t","uid":1})"));
    auto screen = app->window->rootViewController();
    while (screen && screen->presentedViewController())
        screen = screen->presentedViewController();
    auto login = UserHelper::presentLogin(screen, {}, {});
    ASSERT_TRUE(login);
    ui.advance(1);
    ui.type(login->accTextField(), "13800138000");
    ui.type(login->codeTextField(), "123456");
    ASSERT_TRUE(ui.tap("登录"));
    ui.pumpUntil([] { return TempData::getuserdata() != nullptr; }, 5, "signed in");
    {
        DBHelper db;
        const auto rows = db.getUser();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].stringForColumn("username"), "13800138000");
    }

    // A pushed message is kept and acknowledged.
    kit::PushClient::shared().deliverPayload(R"({"title":"标题","msg":"内容","add_time":1,"page_type":1})", "t", "m");
    ui.pump();
    {
        DBHelper db;
        EXPECT_EQ(db.getallmsg().size(), 1u);
    }
    EXPECT_EQ(kit::PushClient::shared().feedbacks().size(), 1u);

    // The defaults were written afresh at start-up, readable by the owner only.
    const std::string defaults = kit::Paths::preferences() + "/defaults.json";
    kit::UserDefaults::standard().reload();
    EXPECT_EQ(kit::UserDefaults::standard().stringForKey("isFirstOpen"), "NO");
    struct stat st {};
    ASSERT_EQ(::stat(defaults.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The broken item is kept, once, and said once.
    EXPECT_EQ(keptAside(path), 1);
    int lines = 0;
    for (const std::string& l : kit::Log::recent())
        lines += l.rfind(path + ":", 0) == 0 && l.find("kept as " + path + ".broken-") != std::string::npos;
    EXPECT_EQ(lines, 1) << ::testing::PrintToString(kit::Log::recent());
}

INSTANTIATE_TEST_SUITE_P(Table, BrokenFiles, ::testing::ValuesIn(kBroken),
                         [](const ::testing::TestParamInfo<Broken>& info) { return std::string(info.param.name); });

}  // namespace
