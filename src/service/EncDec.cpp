#include "service/EncDec.h"

#include <cstring>
#include <vector>

#include <nettle/base64.h>
#include <nettle/cbc.h>
#include <nettle/des.h>
#include <nettle/md5.h>

#include "kit/foundation/Settings.h"
#include "kit/foundation/Text.h"

std::string EncDec::md5(const std::string& text) { return md5(text, std::string()); }

std::string EncDec::md5(const std::string& text, const std::string& suffix)
{
    // The bytes up to the first NUL of text + suffix.
    const std::size_t len = strnlen(text.data(), text.size());
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, len, reinterpret_cast<const uint8_t*>(text.data()));
    if (len == text.size())
        md5_update(&ctx, strnlen(suffix.data(), suffix.size()), reinterpret_cast<const uint8_t*>(suffix.data()));
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&ctx, MD5_DIGEST_SIZE, digest);
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(2 * MD5_DIGEST_SIZE);
    for (uint8_t b : digest) {
        out.push_back(hex[b >> 4]);
        out.push_back(hex[b & 0xf]);
    }
    return out;
}

std::string EncDec::desKey()
{
    return kit::Settings::get("des_key", "Vx7k2Q9m");
}

std::optional<std::string> EncDec::encryptUseDES(const std::string& text)
{
    return encryptUseDES(text, desKey());
}

std::optional<std::string> EncDec::encryptUseDES(const std::string& text, const std::string& key)
{
    uint8_t keyBytes[DES_KEY_SIZE] = {0};
    std::memcpy(keyBytes, key.data(), std::min<std::size_t>(key.size(), DES_KEY_SIZE));

    des_ctx ctx;
    // des_set_key reports weak keys; the key schedule is set up regardless
    // and the service uses the same key, so a weak key is no failure here.
    des_set_key(&ctx, keyBytes);

    // PKCS#7: always 1..8 bytes of padding, each holding the pad length.
    // Enciphered in place.
    const std::size_t padded = (text.size() / DES_BLOCK_SIZE + 1) * DES_BLOCK_SIZE;
    uint8_t small[1024];
    std::vector<uint8_t> large;
    uint8_t* data = small;
    if (padded > sizeof small) {
        large.resize(padded);
        data = large.data();
    }
    std::memcpy(data, text.data(), text.size());
    const uint8_t pad = static_cast<uint8_t>(padded - text.size());
    std::memset(data + text.size(), pad, pad);

    uint8_t iv[DES_BLOCK_SIZE];
    std::memcpy(iv, keyBytes, DES_BLOCK_SIZE);
    cbc_encrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(des_encrypt), DES_BLOCK_SIZE, iv,
                padded, data, data);

    char b64[BASE64_ENCODE_RAW_LENGTH(1024)];
    std::string fallback;
    char* encoded = b64;
    const std::size_t length = BASE64_ENCODE_RAW_LENGTH(padded);
    if (length > sizeof b64) {
        fallback.resize(length);
        encoded = fallback.data();
    }
    base64_encode_raw(encoded, padded, data);
    std::string out;
    out.reserve(length + length / 8);
    const char* at = encoded;
    const char* const end = encoded + length;
    while (const char* plus = static_cast<const char*>(std::memchr(at, '+', static_cast<std::size_t>(end - at)))) {
        out.append(at, plus);
        out += "%2B";
        at = plus + 1;
    }
    out.append(at, end);
    return out;
}
