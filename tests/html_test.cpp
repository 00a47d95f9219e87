#include "report/html.h"

#include "report_fixture.h"

#include <cstdio>

using namespace report_fixture;

namespace {

class HtmlGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(HtmlGolden, MatchesGoldenFile) {
    const std::string page = render(tb_result_print_html, GetParam().make(), "golden.html");
    expect_golden(std::string("report_") + GetParam().name + ".html", page);
}

TEST_P(HtmlGolden, UsesLfOnlyAndEndsWithClosingTag) {
    const std::string page = render(tb_result_print_html, GetParam().make(), "line_ends.html");
    EXPECT_EQ(page.find('\r'), std::string::npos);
    EXPECT_EQ(page.rfind("\n<html xmlns=", 0), 0u);
    const std::string end = "\n</html>";
    ASSERT_GE(page.size(), end.size());
    EXPECT_EQ(page.substr(page.size() - end.size()), end);
}

INSTANTIATE_TEST_SUITE_P(Records, HtmlGolden, ::testing::ValuesIn(GOLDEN_CASES), golden_case_name);

std::string escaped(const char* text) {
    return capture([text](std::FILE* file) { html_write_escaped(file, text); });
}

TEST(HtmlEscaping, ReplacesEveryMarkupCharacter) {
    const struct {
        const char* text;
        const char* markup;
    } cases[] = {
        {"", ""},
        {"plain text 1.5", "plain text 1.5"},
        {"a & b", "a &amp; b"},
        {"<b>x</b>", "&lt;b&gt;x&lt;/b&gt;"},
        {"\"quoted\" 'single'", "&quot;quoted&quot; &#39;single&#39;"},
        {"&amp;", "&amp;amp;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escaped(c.text), c.markup) << c.text;
    }
}

TEST(HtmlReport, ShowsMarkupInTextFieldsAsTyped) {
    tb_result_t result = full_6();
    std::snprintf(result.comment, sizeof result.comment, "%s", "<script>alert('x')</script>&\"");
    result.system.cpu_name = "<b>Fast</b> & \"new\"";
    result.system.compiler = "g++ <12>";
    const std::string page = render(tb_result_print_html, result, "markup.html");
    EXPECT_NE(page.find("<td colspan=\"4\">&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;"
                        "&quot;</td>"),
              std::string::npos);
    EXPECT_NE(page.find("<td colspan=\"4\">&lt;b&gt;Fast&lt;/b&gt; &amp; &quot;new&quot;</td>"),
              std::string::npos);
    EXPECT_NE(page.find("<td colspan=\"4\">g++ &lt;12&gt;</td>"), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("<b>Fast"), std::string::npos);
}

TEST(HtmlReport, UnsetSystemTextsGiveEmptyCells) {
    tb_result_t result{};
    const std::string page = render(tb_result_print_html, result, "unset.html");
    EXPECT_NE(page.find("<td>Version</td>\n\t\t\t\t\t\t<td colspan=\"4\"></td>"),
              std::string::npos);
    EXPECT_NE(page.find("<h1 class=\"thin_font\">0.000</h1>"), std::string::npos);
    EXPECT_NE(page.find("<h2 class=\"thin_font\">N/A</h2>"), std::string::npos);
}

} // namespace
