// writers_test.cc - the HTML and JUnit files: every text of the log escaped, nothing loaded, nothing run
#include "results/writers.h"

#include <gtest/gtest.h>

#include <string>

#include "results/markup.h"

namespace {

TEST(MarkupTest, NoTextBecomesMarkup) {
    // Columns: the log's text; what the markup holds.
    const struct {
        std::string text;
        const char *markup;
    } kCases[] = {
        {"plain 7E8 $41", "plain 7E8 $41"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"a & b \"c\" 'd'", "a &amp; b &quot;c&quot; &#39;d&#39;"},
        {"tab\tand\nline", "tab\tand\nline"},
        {"esc \x1b[2J bell \x07", "esc \\x1B[2J bell \\x07"},
        {std::string("nul \0 del \x7f", 11), "nul \\x00 del \\x7F"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},                            // UTF-8 stays
        {"bad \xC3 end", "bad \xEF\xBF\xBD end"},                  // a cut sequence
        {"over \xC0\xBC long", "over \xEF\xBF\xBD\xEF\xBF\xBD long"},  // an overlong '<'
        {"c1 \xC2\x9B", "c1 \xEF\xBF\xBD\xEF\xBF\xBD"},           // a C1 control as UTF-8
    };
    for (const auto &c : kCases) EXPECT_EQ(Markup(c.text), c.markup) << c.text;
}

// A log full of hostile texts: the page has them all as text, loads nothing
// (no URL but the SVG namespace, no src or href) and holds no script.
TEST(HtmlTest, ThePageEscapesEverythingAndRunsNothing) {
    const std::string hostile = "<script>alert(\"x\")</script><img src=x onerror=alert(1)>";
    const std::string log =
        "+000000ms INFORMATION: **** LOG FILENAME <b>.log ****\n"
        "+000000ms INFORMATION: Device = " + hostile + "\n"
        "+000000ms TEST: **** Test 5.1 " + hostile + " ****\n"
        "+000000ms FAILURE: " + hostile + "\n"
        "+000000ms COMMENT: </pre></details><a href=\"http://example.invalid\">x</a>\n"
        "+000000ms RESULTS: **** Test 5.1 FAILED ****\n"
        "\n"
        "+000000ms RESULTS: **** Kavel-3 Static Test FAILED ****\n";
    LogResults r;
    std::string error;
    ASSERT_TRUE(ReadKavelLog(log, &r, &error)) << error;
    for (const std::string &page : {ResultsHtmlText(r), ResultsJunitText(r)}) {
        EXPECT_EQ(page.find("<script"), std::string::npos);
        EXPECT_EQ(page.find("<img"), std::string::npos);
        EXPECT_EQ(page.find("<a "), std::string::npos);
        // src= and href= only inside the escaped text, never in a tag.
        for (const char *attribute : {"src=", "href="})
            for (size_t at = page.find(attribute); at != std::string::npos; at = page.find(attribute, at + 1))
                EXPECT_GT(page.rfind("&lt;", at), page.rfind('<', at)) << attribute;
        EXPECT_EQ(page.find("<b>"), std::string::npos);
        EXPECT_NE(page.find("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;"), std::string::npos);
    }
    const std::string html = ResultsHtmlText(r);
    // No attribute names a URL but the SVG namespace (a URL in the text is
    // text); the policy lets the page load nothing and run no script.
    for (size_t at = html.find("\"http"); at != std::string::npos; at = html.find("\"http", at + 1))
        EXPECT_EQ(html.compare(at, 28, "\"http://www.w3.org/2000/svg\""), 0);
    EXPECT_NE(html.find("content=\"default-src 'none'; style-src 'unsafe-inline'\""), std::string::npos);
    // The verdict first, the failed step open with its lines.
    EXPECT_LT(html.find("id=\"verdict\""), html.find("id=\"steps\""));
    EXPECT_NE(html.find("<details open>"), std::string::npos);
}

}  // namespace
