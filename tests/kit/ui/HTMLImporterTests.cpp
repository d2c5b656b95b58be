// HTML documents as attributed text: the visible text with its breaks, the
// styles that matter, nothing fetched, broken and hostile markup survived.
#include <gtest/gtest.h>

#include <string>

#include "kit/ui/HTMLImporter.h"

using kit::AttributedString;
using kit::Color;
using kit::Font;
using kit::HTMLImporter;

namespace {

const Font kBase = Font::system(16);

std::string textOf(const std::string& html)
{
    auto text = HTMLImporter::attributedString(html, kBase);
    return text ? text->text() : "<none>";
}

// The resolved run that covers the first occurrence of `needle`.
AttributedString::Run runAt(const AttributedString& text, const std::string& needle)
{
    const auto at = text.find(needle);
    EXPECT_TRUE(at) << needle;
    for (const auto& run : text.runs(kit::TextStyle{}))
        if (at && *at >= run.charStart && *at < run.charEnd)
            return run;
    return {};
}

}  // namespace

TEST(HTMLImporter, TextLinesAndListsAsABrowserLaysThemOut)
{
    const struct {
        const char* html;
        const char* text;
    } cases[] = {
        {"<p>Hello   <b>big</b>\n world</p>", "Hello big world"},
        {"<p>one</p><p>two</p>", "one\n\ntwo"},
        {"<div>a</div><div>b</div>text", "a\nb\ntext"},
        {"line<br>next<br><br>after", "line\nnext\n\nafter"},
        {"<ul><li>甲</li><li>乙</li></ul><ol start=\"3\"><li>x</li><li>y</li></ol>", "• 甲\n• 乙\n\n3. x\n4. y"},
        {"<ul><li>out<ul><li>in</li></ul></li></ul>", "• out\n  • in"},
        {"<pre>  kept\n    as is</pre>", "  kept\n    as is"},
        {"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>", "a b\nc"},
        {"&lt;b&gt; &amp; &#x4e2d;&#25991; 1&nbsp;2", "<b> & 中文 1\u00a02"},
        {"<h1>Title</h1>body", "Title\n\nbody"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textOf(c.html), c.text) << c.html;
}

TEST(HTMLImporter, WhatIsNotShownStaysOut)
{
    // Nothing of these shows, and nothing is fetched (the parser's network
    // is off, images and frames are never loaded).
    EXPECT_EQ(textOf("<html><head><title>T</title><style>p{color:red}</style>"
                     "<script>alert(1)</script><link rel=stylesheet href=\"http://127.0.0.1:1/x.css\"></head>"
                     "<body>visible<img src=\"http://127.0.0.1:1/a.png\" alt=\"alt\">"
                     "<iframe src=\"http://127.0.0.1:1/\">frame</iframe><span style=\"display:none\">hidden</span>"
                     "<!-- comment --></body></html>"),
              "visible");
    EXPECT_EQ(textOf("<!DOCTYPE html SYSTEM \"http://127.0.0.1:1/x.dtd\"><p>doc</p>"), "doc");
}

TEST(HTMLImporter, StylesBecomeAttributes)
{
    auto text = HTMLImporter::attributedString(
        "<p>plain <b>bold</b> <font color=\"#ff5151\">red</font> <span style=\"color: rgb(0, 0, 255); "
        "font-size: 24px; font-weight: 700\">blue</span> <u>under</u> <del>gone</del> <a href=\"x\">link</a> "
        "<font size=\"1\">tiny</font></p><h2>head</h2>",
        kBase);
    ASSERT_TRUE(text);
    const auto plain = runAt(*text, "plain");
    EXPECT_EQ(plain.font, kBase);
    EXPECT_EQ(plain.color, Color::black()) << "no colour of its own: the style's";
    EXPECT_TRUE(runAt(*text, "bold").font.isBold);
    EXPECT_EQ(runAt(*text, "red").color, Color::fromHex(0xff5151));
    const auto blue = runAt(*text, "blue");
    EXPECT_EQ(blue.color, Color::fromHex(0x0000ff));
    EXPECT_EQ(blue.font, Font::bold(24));
    EXPECT_TRUE(runAt(*text, "under").underline);
    EXPECT_TRUE(runAt(*text, "gone").strikethrough);
    EXPECT_TRUE(runAt(*text, "link").underline);
    EXPECT_EQ(runAt(*text, "link").color, Color::systemBlue());
    EXPECT_EQ(runAt(*text, "tiny").font.size, 10);
    EXPECT_EQ(runAt(*text, "head").font, Font::bold(24));
}

TEST(HTMLImporter, BrokenAndHostileMarkupGivesAClearOutcome)
{
    // Unclosed and misnested tags are recovered as a browser would.
    EXPECT_EQ(textOf("<p>unclosed <b>bold <i>both</b> after"), "unclosed bold both after");
    // A charset in the document does not change how the text is read.
    EXPECT_EQ(textOf("<meta charset=\"gbk\"><p>中文</p>"), "中文");
    // Nothing to read, or too much.
    EXPECT_EQ(textOf(""), "<none>");
    EXPECT_EQ(textOf(std::string(HTMLImporter::kMaxBytes + 1, 'a')), "<none>");
    EXPECT_EQ(textOf(std::string(HTMLImporter::kMaxBytes, 'a')), std::string(HTMLImporter::kMaxBytes, 'a'));
    // Bytes that are no text at all do not stop it.
    const std::string junk("\x00\xff\xfe<\x80\x81>\x01<p>", 10);
    EXPECT_NO_THROW(textOf(junk));

    // Nesting: a hundred levels are read; as deep as the size cap allows,
    // the parser stops at its depth limit and what lies deeper is left out,
    // quickly and without running out of stack.
    auto nested = [](std::size_t levels) {
        std::string html = "top ";
        for (std::size_t i = 0; i < levels; ++i)
            html += "<span>";
        return html + "x";
    };
    EXPECT_EQ(textOf(nested(100)), "top x");
    EXPECT_EQ(textOf(nested((HTMLImporter::kMaxBytes - 10) / 6)), "top");

    // Many differently styled stretches are capped; the text stays whole.
    std::string many;
    for (int i = 0; i < 5000; ++i)
        many += i % 2 ? "<b>b</b>" : "<u>u</u>";
    auto text = HTMLImporter::attributedString(many, kBase);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->length(), 5000u);
    EXPECT_LE(text->spans().size(), HTMLImporter::kMaxRuns);
}
