// Cost of the request protection and of storing the signed-in user. Each
// request is timed as the service layer makes it (the channel id looked up
// as every request does, the parameter text built, signed and enciphered)
// beside its floor: the same text, salt and key through nettle directly,
// with no allocation it can avoid. The ratios print at the end.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <nettle/base64.h>
#include <nettle/cbc.h>
#include <nettle/des.h>
#include <nettle/md5.h>

#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/Settings.h"
#include "service/DBHelper.h"
#include "service/ServerController.h"
#include "support/Baselines.h"

namespace {

// A payment order as the order sheet sends it.
const ServerController::Pairs kOrder = {{"username", "13800138000"},
                                        {"token", "3f2a9c0e5b7d4a1f8e6c2b9d0a7f5e3c"},
                                        {"cid", "105"},
                                        {"plat_username", "玩家 one&two"},
                                        {"paytype", "2"},
                                        {"amount", "95.5"}};

// The service layer's road: channel id, parameter text, signature, cipher.
std::optional<std::string> protect(const std::string& api, ServerController::Pairs pairs) {
    pairs.emplace_back("tgid", ServerController::gettgid());
    return ServerController::jiami(ServerController::paramText(api, pairs));
}

// The floor: a program that knows its keys come in order writes the text
// straight into one buffer, then signs and enciphers it with nettle into
// buffers it keeps.
struct RawRequest {
    std::string salt = kit::Settings::get("sign_salt", "s4Lt8Pq2");
    std::string key = kit::Settings::get("des_key", "Vx7k2Q9m");
    std::string text, plain;
    std::vector<uint8_t> padded, cipher;
    std::string base64, out;

    static void encode(std::string& to, const std::string& value) {
        static const char* hex = "0123456789ABCDEF";
        for (unsigned char c : value) {
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                c == '_' || c == '~') {
                to += static_cast<char>(c);
            } else {
                to += '%';
                to += hex[c >> 4];
                to += hex[c & 15];
            }
        }
    }

    // `sorted`: the pairs in ascending key order, api among them.
    const std::string& make(const std::vector<std::pair<const char*, std::string>>& sorted) {
        text.clear();
        for (const auto& [k, v] : sorted) {
            if (!text.empty()) text += '&';
            text += k;
            text += '=';
            encode(text, v);
        }
        return sign();
    }

    const std::string& sign() {
        md5_ctx md5;
        md5_init(&md5);
        md5_update(&md5, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
        md5_update(&md5, salt.size(), reinterpret_cast<const uint8_t*>(salt.data()));
        uint8_t digest[MD5_DIGEST_SIZE];
        md5_digest(&md5, MD5_DIGEST_SIZE, digest);
        static const char* hex = "0123456789ABCDEF";
        plain = text;
        plain += "&sign=";
        for (uint8_t b : digest) {
            plain += hex[b >> 4];
            plain += hex[b & 15];
        }
        const std::size_t size = (plain.size() / DES_BLOCK_SIZE + 1) * DES_BLOCK_SIZE;
        padded.assign(plain.begin(), plain.end());
        padded.resize(size, static_cast<uint8_t>(size - plain.size()));
        cipher.resize(size);
        des_ctx des;
        uint8_t keyBytes[DES_KEY_SIZE] = {0};
        std::copy_n(key.data(), std::min<std::size_t>(key.size(), DES_KEY_SIZE), keyBytes);
        des_set_key(&des, keyBytes);
        uint8_t iv[DES_BLOCK_SIZE];
        std::copy_n(keyBytes, DES_BLOCK_SIZE, iv);
        cbc_encrypt(&des, reinterpret_cast<nettle_cipher_func*>(des_encrypt), DES_BLOCK_SIZE, iv, size, cipher.data(),
                    padded.data());
        base64.resize(BASE64_ENCODE_RAW_LENGTH(size));
        base64_encode_raw(base64.data(), size, cipher.data());
        out.clear();
        for (char c : base64) {
            if (c == '+') out += "%2B";
            else out += c;
        }
        return out;
    }
};

void BM_Request(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(protect("pay_order", kOrder));
}
BENCHMARK(BM_Request);

void BM_RequestRawNettle(benchmark::State& state) {
    RawRequest raw;
    const std::string tgid = ServerController::gettgid();
    const std::vector<std::pair<const char*, std::string>> sorted = {
        {"amount", "95.5"}, {"api", "pay_order"}, {"cid", "105"}, {"paytype", "2"}, {"plat_username", "玩家 one&two"},
        {"tgid", tgid}, {"token", "3f2a9c0e5b7d4a1f8e6c2b9d0a7f5e3c"}, {"username", "13800138000"}};
    if (raw.make(sorted) != protect("pay_order", kOrder)) {
        state.SkipWithError("the raw request differs from the service layer's");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(raw.make(sorted));
}
BENCHMARK(BM_RequestRawNettle);

// Parts of a request, to see where its time goes beside the floor's.
void BM_RequestPart_ChannelId(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ServerController::gettgid());
}
BENCHMARK(BM_RequestPart_ChannelId);

void BM_RequestPart_ParamText(benchmark::State& state) {
    ServerController::Pairs pairs = kOrder;
    pairs.emplace_back("tgid", ServerController::gettgid());
    for (auto _ : state) benchmark::DoNotOptimize(ServerController::paramText("pay_order", pairs));
}
BENCHMARK(BM_RequestPart_ParamText);

void BM_RequestPart_SignEncipher(benchmark::State& state) {
    ServerController::Pairs pairs = kOrder;
    pairs.emplace_back("tgid", ServerController::gettgid());
    const std::string text = ServerController::paramText("pay_order", pairs);
    for (auto _ : state) benchmark::DoNotOptimize(ServerController::jiami(text));
}
BENCHMARK(BM_RequestPart_SignEncipher);

// A 2000-character search word: the cost grows with the text.
void BM_SignEncipherLongText(benchmark::State& state)
{
    const std::string text = ServerController::paramText("gamelist", {{"word", std::string(2000, 'w')}});
    for (auto _ : state)
        benchmark::DoNotOptimize(ServerController::jiami(text));
}
BENCHMARK(BM_SignEncipherLongText);

void BM_SignEncipherLongTextRawNettle(benchmark::State& state) {
    RawRequest raw;
    raw.text = ServerController::paramText("gamelist", {{"word", std::string(2000, 'w')}});
    if (raw.sign() != ServerController::jiami(raw.text)) {
        state.SkipWithError("the raw cipher differs from the service layer's");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(raw.sign());
}
BENCHMARK(BM_SignEncipherLongTextRawNettle);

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

int main(int argc, char** argv) {
    return bench::runWithBaselines(argc, argv, {{"BM_Request", "BM_RequestRawNettle"},
                                                {"BM_SignEncipherLongText", "BM_SignEncipherLongTextRawNettle"}});
}
