// Renders a page in headless Chromium and checks the browser's own view of it: the tables, rows
// and cells, and that markup in the comment arrives as text, not as elements.
#include "report_fixture.h"
#include "run_program.h"
#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace report_fixture;
using test_support::count_of;

namespace {

// Seconds the browser may take before it is killed, so the test can never hang.
constexpr int BROWSER_TIMEOUT_SECONDS = 90;

bool is_executable(const std::string& path) {
    return access(path.c_str(), X_OK) == 0;
}

std::string find_chromium() {
    const char* chosen = std::getenv("TB_CHROMIUM");
    if (chosen != nullptr && is_executable(chosen)) {
        return chosen;
    }
    for (const char* name : {"chromium", "chromium-browser"}) {
        const std::string found = find_on_path(name);
        if (!found.empty()) {
            return found;
        }
    }
    return "";
}

std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text) {
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return result + "'";
}

// The DOM after parsing, as the browser serialises it; empty when the browser failed.
std::string dump_dom(const std::string& chromium, const std::string& page_path) {
    char profile_template[] = "/tmp/tb_chromium_profile_XXXXXX";
    const char* profile = mkdtemp(profile_template);
    if (profile == nullptr) {
        return "";
    }
    std::string command = "timeout -k 5 " + std::to_string(BROWSER_TIMEOUT_SECONDS) + " " +
                          quoted(chromium) +
                          " --headless --disable-gpu --no-first-run"
                          " --disable-background-networking --disable-component-update"
                          " --disable-sync --user-data-dir=" +
                          quoted(profile);
    if (geteuid() == 0) {
        command += " --no-sandbox";
    }
    command += " --dump-dom " + quoted("file://" + page_path) + " 2>/dev/null";
    std::string dom;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            dom.append(buffer, read);
        }
        pclose(pipe);
    }
    std::error_code ignored;
    std::filesystem::remove_all(profile, ignored);
    return dom;
}

struct TableShape {
    size_t rows;
    size_t cells;
};

// Tables of the page are not nested, so each one runs from its start tag to the next end tag.
std::vector<TableShape> table_shapes(const std::string& dom) {
    std::vector<TableShape> shapes;
    for (size_t at = dom.find("<table"); at != std::string::npos; at = dom.find("<table", at)) {
        const size_t end = dom.find("</table>", at);
        const std::string table = dom.substr(at, end - at);
        shapes.push_back({count_of(table, "<tr>") + count_of(table, "<tr "),
                          count_of(table, "<td>") + count_of(table, "<td ")});
        at = end;
    }
    return shapes;
}

TEST(HtmlBrowser, RendersTablesAndShowsMarkupAsText) {
    const std::string chromium = find_chromium();
    if (chromium.empty()) {
        // CI installs Chromium and sets TB_REQUIRE_BROWSER, so the check cannot vanish there.
        const char* required = std::getenv("TB_REQUIRE_BROWSER");
        if (required != nullptr && std::string(required) == "1") {
            FAIL() << "no Chromium found, but TB_REQUIRE_BROWSER=1";
        }
        GTEST_SKIP() << "no Chromium found: set TB_CHROMIUM or put chromium on PATH";
    }
    tb_result_t result = full_6();
    std::snprintf(result.comment, sizeof result.comment, "%s",
                  "<script>document.title='changed'</script><b>x</b>");
    const std::string path = temp_path("browser.html");
    ASSERT_EQ(tb_result_print_html(result, path.c_str()), TB_STATUS_OK);
    const std::string dom = dump_dom(chromium, path);
    std::remove(path.c_str());
    ASSERT_NE(dom.find("</html>"), std::string::npos) << "the browser gave no DOM";

    // System table, two tile tables, then each results table: a spacer row (Non optimized
    // only), the heading, five statistics, the kernel heading and 24 kernels, with two leading
    // cells and one cell for each of the three run types present.
    const size_t results_cells = (1 + 5 + 1 + 24) * (2 + 3);
    const std::vector<TableShape> expected = {
        {6, 12}, {2, 4}, {32, results_cells}, {2, 4}, {31, results_cells}};
    const std::vector<TableShape> shapes = table_shapes(dom);
    ASSERT_EQ(shapes.size(), expected.size());
    for (size_t i = 0; i < shapes.size(); ++i) {
        EXPECT_EQ(shapes[i].rows, expected[i].rows) << "table " << i;
        EXPECT_EQ(shapes[i].cells, expected[i].cells) << "table " << i;
    }

    EXPECT_EQ(dom.find("<script"), std::string::npos) << "the comment became a script";
    EXPECT_EQ(count_of(dom, "<b>"), 2u) << "only the two table headings are bold";
    EXPECT_NE(dom.find("<title>Brellwin Tamrel benchmark results</title>"), std::string::npos);
    EXPECT_NE(dom.find("<td colspan=\"4\">&lt;script&gt;document.title='changed'&lt;/script&gt;"
                       "&lt;b&gt;x&lt;/b&gt;</td>"),
              std::string::npos);
}

} // namespace
