#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace kit {

// The app's log. Every line is made UTF-8 (validUtf8) and passed through
// maskSecrets() first, so request texts, dumped answers and addresses from
// other apps can be logged as they are. A line goes
// to an in-memory tail that tests can inspect, to the log file once one is
// set (the app's is <home>/Logs/vexo.log), and to stderr when echo is on.
// Lines may come from any thread.
class Log {
public:
    static void line(const std::string& text);
    // A line for the person running the app (a share sent, another app
    // opened): on stderr unless told lines are silenced, and in the log
    // like any line.
    static void tell(const std::string& text);
    // Which lines show on stderr: every line (`lines`), and the told ones
    // (`told`). Both on unless VEXO_QUIET is set; the app shows the told
    // ones, and every line only with --verbose.
    static void setEcho(bool lines, bool told);
    static void setEcho(bool on) { setEcho(on, on); }

    // Writes the log to `path` from now on: the lines logged so far first,
    // then each line as it comes. The file is readable by its owner only.
    // When it would grow past `maxBytes`, it becomes "<path>.1" (replacing
    // the one before) and a new file starts, both in the folder that was
    // opened with the file, whatever its path leads to by then; when the
    // rename fails, the file starts over. Something that is not a file at
    // `path` or at "<path>.1" is set aside. An empty path stops writing to
    // a file. Returns whether the file is open.
    static bool toFile(const std::string& path, std::size_t maxBytes = kDefaultFileBytes);
    static std::string filePath();

    static std::vector<std::string> recent();
    static void clearRecent();
    static bool contains(const std::string& needle);

    static constexpr std::size_t kDefaultFileBytes = 1u << 20;
};

// Replaces the values of secret keys with "***", in one pass, in every
// shape a log line can carry them:
//   - "k=v" pairs (request texts, URLs): auth=***&token=***; an unquoted
//     value runs to the next "&", a double quote, a backslash or the line's
//     end (a blank does not end it: password=a b hides "a b"); a key at a
//     line's end has its value on the next line (token=\n***);
//   - quoted values, after any separator: sign="***", sign=\"***\" (inside
//     a dumped JSON text, or one dumped twice: \\\"), sign='***'; the value
//     runs to its closing quote, escaped quotes inside it included;
//   - percent-encoded pairs, once or more (return addresses inside a URL):
//     sign%3D***%26, sign%253D***%2526 ("%3d" too); the value runs to the
//     next terminator, raw or encoded no deeper;
//   - members, quoted with " or ' at any depth of dumping ("token":"***",
//     \"token\":\"***\", {'token': '***'}), blanks and line breaks around
//     the colon, or with a bare key (token: ***); a number or true/false
//     becomes "***", an object or array {***} or [***]; null stays. After
//     a bare key that is also a word (session, token, code, ...), words of
//     a sentence stay: "refresh the session: the service did not answer";
//   - the companion payment app's address: VUZERAZ://info=***;
//   - the word after "Bearer": Bearer ***; a web token (JWT) anywhere.
// An unquoted value that runs over blanks ends before another secret key
// with its separator, whose value is masked on its own (token: a token:"b"
// gives token: *** token:"***"); a colon may be percent-encoded like "=".
// Secret keys, in any spelling (accessToken, access_token, access-token,
// X-Access-Token): auth, token, access/refresh/auth/id tokens, jwt, sign,
// secret, client and app secrets, api key, private key, session, cookie,
// authorization, pass, passwd, pin, SMS and verify codes, captcha, payment
// strings (orderstr, order_str, pay_str, wx_url), any key holding "pwd" or
// "password" (case ignored); a header's key whose last part is one
// (Set-Cookie); code (an SMS code) unless its value is a bare number after a
// colon, a status like {"code":200}; in the pair form also data, the
// enciphered request text. Numbers that say who someone is: mainland mobile
// numbers show as 138****8000 (86138****8000 after the country's code,
// 139 **** 5678 and 139-****-5678 as people group them); a payment card's
// number (13 to 19 digits beginning as the networks' numbers do, with a
// valid check digit; also in groups, its separators kept) and a resident's
// id (its birth date and check character, X too) show their last four
// (***************0123, **** **** **** 1111). Other numbers stay whole:
// order numbers, timestamps, amounts, ids of games, statuses, and the digits
// after a decimal point. Masking a masked text changes nothing.
std::string maskSecrets(const std::string& text);

}  // namespace kit
