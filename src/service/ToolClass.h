#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kit/ui/AttributedString.h"
#include "kit/ui/Color.h"
#include "kit/ui/Font.h"
#include "kit/ui/Geometry.h"

namespace kit {
class AlertController;
class ViewController;
}  // namespace kit

// Utilities shared by the screens and the transport. Holds no state of its
// own (apart from the record below) and is never instantiated. Main thread
// only.
class ToolClass {
public:
    // ---- colours ----------------------------------------------------------
    // Colour from hexadecimal text: one leading "#" is dropped, then the text
    // is read as an unsigned hexadecimal number (leading blanks and a "0x"
    // are skipped; reading stops at the first non-hex character). None when
    // no hexadecimal digit starts the text.
    static std::optional<kit::Color> colorWithHexString(const std::string& text);
    // Opaque colour from 0xRRGGBB; bits above the lowest 24 are ignored.
    static kit::Color colorWithHex(std::uint32_t hex);

    // ---- texts --------------------------------------------------------------
    // A phone number with its characters 3 to 6 replaced by "****": the
    // first 3 characters, "****", then the text from character 7 on. A text
    // shorter than 7 characters gives its first (up to) 3 characters and
    // "****" ("12345" -> "123****", "" -> "****").
    static std::string getjiamiphonenum(const std::string& phone);

    // An attributed copy of `text` with the colour (or font) over the
    // `length` characters from `from`; the rest carries no attributes. A
    // range running past the end is cut at the end; a start past the end or
    // below 0 leaves the text without attributes.
    static kit::AttributedString labelColor(const std::string& text, const kit::Color& color,
                                            unsigned length, std::int32_t from);
    static kit::AttributedString labelFont(const std::string& text, const kit::Font& font,
                                           unsigned length, std::int32_t from);

    // The size `text` takes in `font`, at most `width` wide and 1000 high,
    // wrapped by characters, left aligned, with `space` between lines and a
    // kern of 1.5.
    static kit::Size getSpaceLabelHeight(const std::string& text, const kit::Font& font, double width,
                                         double space);

    // ---- toasts, indicator, alerts -----------------------------------------
    // A toast near the bottom of the key window: white bold text on a black
    // rounded box that fades out over 2 s and removes itself. Returns at
    // once; without a key window it is never seen.
    static void showMessage(const std::string& text);
    // The same toast centred vertically on the screen.
    static void showMessage1(const std::string& text);
    // The progress indicator (no mask, the screen stays usable) with a
    // status text, and hiding it.
    static void showStatus(const std::string& status);
    static void statusDismiss();
    // An alert titled "提示" with `message` and one cancel button "确认" that
    // only closes it. Not presented: the caller presents it.
    static std::shared_ptr<kit::AlertController> alert(const std::string& message);
    // Presents, over the key window's top controller, an alert with one
    // button that only closes it.
    static void showAlert(const std::string& title, const std::string& message,
                          const std::string& button);

    // ---- time -----------------------------------------------------------------
    // The current Unix time in whole seconds.
    static std::int32_t getCurrentTime();
    // The date at `seconds` since 1970-01-01 00:00 UTC in the device's time
    // zone, written by a date pattern such as "yyyy-MM-dd HH:mm" or
    // "MM月dd日 HH:mm" (y, M, d, H, h, m, s; text in single quotes and any
    // other character is copied as it is).
    static std::string getDateFromTimestamp(std::int64_t seconds, const std::string& format);

    // ---- controllers ----------------------------------------------------------
    // The controller in front: that of the key window's first subview when
    // the subview is a controller's view, else the window's root; null
    // without a key window.
    static std::shared_ptr<kit::ViewController> getCurrentVC();

    // ---- JSON -----------------------------------------------------------------
    // Pretty-printed JSON text of a dictionary.
    static std::string dictionaryToJson(const nlohmann::json& dict);
    // The value parsed from JSON text, whatever its kind (callers expect an
    // object: check it). None for none and for invalid JSON (then the log
    // line "json解析失败：<error>").
    static std::optional<nlohmann::json> dictionaryWithJsonString(const std::optional<std::string>& text);

    // ---- channel --------------------------------------------------------------
    // The channel id of the request layer: the signed-in user's non-zero
    // tgid, else the packaged channel id, logged as "tgid <id>".
    static std::string gettgid();

    // A record of what was asked to show (toasts, indicator, alerts), kept
    // whether or not a window shows it, for tests and the screen driver.
    struct Shown {
        bool statusVisible = false;
        std::string statusText;
        std::vector<std::string> messages;
        struct Alert {
            std::string title, message, button;
        };
        std::vector<Alert> alerts;
    };
    static const Shown& shown();
    static void resetShown();
};
