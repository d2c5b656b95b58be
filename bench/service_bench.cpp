// Cost of the request protection and of storing the signed-in user.
#include <filesystem>

#include <benchmark/benchmark.h>

#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/Settings.h"
#include "service/DBHelper.h"
#include "service/ServerController.h"

namespace {

// A payment order as the order sheet sends it: build the parameter text,
// sign it and encipher it.
void BM_BuildSignEncipher(benchmark::State& state)
{
    const std::string tgid = ServerController::gettgid();
    for (auto _ : state) {
        auto text = ServerController::paramText(
            "pay_order", {{"username", "13800138000"}, {"token", "3f2a9c0e5b7d4a1f8e6c2b9d0a7f5e3c"},
                          {"cid", "105"}, {"plat_username", "玩家 one&two"}, {"paytype", "2"},
                          {"amount", "95.5"}, {"tgid", tgid}});
        auto cipher = ServerController::jiami(text);
        benchmark::DoNotOptimize(cipher);
    }
}
BENCHMARK(BM_BuildSignEncipher);

// A 2000-character search word: the cost grows with the text.
void BM_SignEncipherLongText(benchmark::State& state)
{
    const std::string text = ServerController::paramText("gamelist", {{"word", std::string(2000, 'w')}});
    for (auto _ : state)
        benchmark::DoNotOptimize(ServerController::jiami(text));
}
BENCHMARK(BM_SignEncipherLongText);

struct TempHome {
    TempHome() : path(kit::Paths::makeTempHome("vexo-bench")) { DBHelper().inittables(); }
    ~TempHome()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

UserModel sampleUser()
{
    UserModel u;
    u.username = "13800138000";
    u.auth = "a1b2c3d4e5f6a7b8c9d0e1f2a3b4c5d6e7f8a9b0";
    u.token = "3f2a9c0e5b7d4a1f8e6c2b9d0a7f5e3c";
    u.gold = "12.5";
    u.intergral = "300";
    u.tgid = 0;
    u.uid = 4711;
    u.autologin = 1;
    return u;
}

// The refresh after a request: open, rewrite the stored row, close.
void BM_UserUpsertSameNumber(benchmark::State& state)
{
    TempHome home;
    UserModel u = sampleUser();
    for (auto _ : state) {
        DBHelper db;
        benchmark::DoNotOptimize(db.changeUserInfo("13800138000", u));
        db.close();
    }
}
BENCHMARK(BM_UserUpsertSameNumber);

// A sign-in under another number: delete and insert in one transaction.
void BM_UserUpsertOtherNumber(benchmark::State& state)
{
    TempHome home;
    UserModel u = sampleUser();
    const std::string numbers[] = {"13800138000", "13900139000"};
    std::size_t i = 0;
    for (auto _ : state) {
        DBHelper db;
        benchmark::DoNotOptimize(db.loginWithUsername(numbers[i++ % 2], u));
        db.close();
    }
}
BENCHMARK(BM_UserUpsertOtherNumber);

}  // namespace
