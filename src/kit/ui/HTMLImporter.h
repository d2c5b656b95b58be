#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "kit/ui/AttributedString.h"
#include "kit/ui/Font.h"

namespace kit {

// Turns an HTML document into attributed text, as a text view shows a
// document it was handed: the visible text with its line breaks, bold,
// sizes, colours, underlines and strike-throughs. Parsing is libxml2's HTML
// parser (it recovers from broken markup as browsers do); nothing is
// fetched: no images, style sheets, scripts or frames, and the network is
// off for the parser.
//
// What is read: block elements and <br> break lines, list items get a
// bullet or their number, white space collapses as in a browser (kept in
// <pre>); <b>, <strong>, <h1>..<h6>, <big>, <small>, <u>, <ins>, <s>,
// <strike>, <del>, <a href> (underlined, blue), <font color size> and the
// style properties color, font-weight, font-size (px, pt, em, %) and
// text-decoration. <head>, <script>, <style>, images, media, frames and
// form controls show nothing.
//
// Every character carries a font (the default font's family and the sizes
// above); a colour only where the document gives one, so a text without
// colours takes the colour of the view that shows it.
class HTMLImporter {
public:
    // Documents larger than this are not read (the result is none).
    static constexpr std::size_t kMaxBytes = 256 * 1024;
    // At most this many differently styled stretches; text beyond keeps the
    // style of the last one (the text itself is never dropped).
    static constexpr std::size_t kMaxRuns = 2000;

    // The text of `html` (UTF-8; any <meta> charset is ignored), none when
    // it is empty, too large or cannot be parsed at all.
    static std::optional<AttributedString> attributedString(const std::string& html, const Font& defaultFont);
};

}  // namespace kit
