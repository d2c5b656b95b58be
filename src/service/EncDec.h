#pragma once
#include <optional>
#include <string>

// Digest and cipher of the request protection.
class EncDec {
public:
    // 32 upper-case hexadecimal digits of the MD5 of the text's bytes (up to
    // the first NUL byte).
    static std::string md5(const std::string& text);
    // md5(text + suffix), without making that text.
    static std::string md5(const std::string& text, const std::string& suffix);

    // DES-CBC with the key as initialisation vector, PKCS#7 padding, Base64
    // (RFC 4648, "=" padding, no line breaks), then every "+" written as
    // "%2B". The key is the setting "des_key". A text of any length is
    // enciphered; the result is optional so that callers keep a road for a
    // missing cipher text.
    static std::optional<std::string> encryptUseDES(const std::string& text);
    // The same with an explicit key (cut or zero-filled to 8 bytes).
    static std::optional<std::string> encryptUseDES(const std::string& text, const std::string& key);

    // The setting "des_key" (default "Vx7k2Q9m").
    static std::string desKey();
};
