// Renders a page in headless Chromium and checks the browser's own view of it: the tables, rows
// and cells, that markup in the comment arrives as text, not as elements, and the kernel speed
// charts with their bars. Leaves a screenshot of the charts in the build folder.
#include "report_fixture.h"
#include "run_program.h"
#include "test_support.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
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

// Runs the browser headless with a profile of its own and the given arguments; returns what it
// printed on standard output, empty when it failed.
std::string run_chromium(const std::string& chromium, const std::string& arguments) {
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
    command += " " + arguments + " 2>/dev/null";
    std::string output;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            output.append(buffer, read);
        }
        pclose(pipe);
    }
    std::error_code ignored;
    std::filesystem::remove_all(profile, ignored);
    return output;
}

// The DOM after parsing, as the browser serialises it; empty when the browser failed.
std::string dump_dom(const std::string& chromium, const std::string& page_path) {
    return run_chromium(chromium, "--dump-dom " + quoted("file://" + page_path));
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

class HtmlBrowser : public ::testing::Test {
  protected:
    void SetUp() override {
        chromium = find_chromium();
        if (chromium.empty()) {
            // CI installs Chromium and sets TB_REQUIRE_BROWSER, so the check cannot vanish there.
            const char* required = std::getenv("TB_REQUIRE_BROWSER");
            if (required != nullptr && std::string(required) == "1") {
                FAIL() << "no Chromium found, but TB_REQUIRE_BROWSER=1";
            }
            GTEST_SKIP() << "no Chromium found: set TB_CHROMIUM or put chromium on PATH";
        }
    }

    std::string chromium;
};

TEST_F(HtmlBrowser, RendersTablesAndShowsMarkupAsText) {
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

struct DomBar {
    int build;
    int kernel;
    double speed;
    double width;
};

// The bars of each chart, by run type name, as the browser parsed them.
std::map<std::string, std::vector<DomBar>> chart_bars(const std::string& dom) {
    std::map<std::string, std::vector<DomBar>> charts;
    for (size_t start = dom.find("<svg "); start != std::string::npos;
         start = dom.find("<svg ", start + 1)) {
        const std::string body = dom.substr(start, dom.find("</svg>", start) - start);
        const std::string svg = body.substr(0, body.find('>') + 1);
        if (attribute_of(svg, "class") != "kernel_chart") {
            continue;
        }
        std::vector<DomBar>& bars = charts[attribute_of(svg, "data-run-type")];
        for (const std::string& tag : tags_of(body, "<rect class=\"bar ")) {
            bars.push_back({attribute_of(tag, "class") == "bar optimized" ? 1 : 0,
                            std::stoi(attribute_of(tag, "data-kernel")),
                            std::stod(attribute_of(tag, "data-speed")),
                            std::stod(attribute_of(tag, "width"))});
        }
    }
    return charts;
}

// A Full benchmark on six threads in which the optimiser does not help one kernel, and two
// speeds cannot go on a logarithmic axis.
tb_result_t chart_record() {
    tb_result_t result = full_6();
    tb_run_result_t& optimized = result.optimizations[TB_OPTIMIZED].runs[TB_RUN_SINGLE_CORE];
    tb_run_result_t& base = result.optimizations[TB_NON_OPTIMIZED].runs[TB_RUN_SINGLE_CORE];
    optimized.kernels[1] = base.kernels[1] * 0.95;
    optimized.kernels[23] = 0.0;
    base.kernels[12] = std::numeric_limits<double>::quiet_NaN();
    return result;
}

TEST_F(HtmlBrowser, ChartsShowABarPerKernelAndBuildGrowingWithTheSpeed) {
    const tb_result_t result = chart_record();
    const std::string path = temp_path("chart.html");
    ASSERT_EQ(tb_result_print_html(result, path.c_str()), TB_STATUS_OK);
    const std::string dom = dump_dom(chromium, path);
    ASSERT_NE(dom.find("</html>"), std::string::npos) << "the browser gave no DOM";

    // The charts follow the last table, inside the page's container.
    const size_t charts_start = dom.find("<div id=\"kernel_charts\"");
    ASSERT_NE(charts_start, std::string::npos);
    EXPECT_GT(charts_start, dom.rfind("</table>"));
    EXPECT_LT(dom.find("</svg>"), dom.rfind("</div>"));

    const std::map<std::string, std::vector<DomBar>> charts = chart_bars(dom);
    ASSERT_EQ(charts.size(), 3u);
    for (const char* run_type : {"Single core", "Multi core", "Quad core"}) {
        SCOPED_TRACE(run_type);
        ASSERT_EQ(charts.count(run_type), 1u);
        const std::vector<DomBar>& bars = charts.at(run_type);
        int kind = TB_RUN_SINGLE_CORE;
        while (std::string(TB_RUN_TYPE_NAMES[kind]) != run_type) {
            ++kind;
        }
        // One bar per kernel and build, except the NaN and the zero of the Single core run.
        const size_t undrawable = kind == TB_RUN_SINGLE_CORE ? 2u : 0u;
        EXPECT_EQ(bars.size(), 2u * TB_KERNEL_COUNT - undrawable);
        bool seen[2][TB_KERNEL_COUNT + 1] = {};
        for (const DomBar& bar : bars) {
            EXPECT_FALSE(seen[bar.build][bar.kernel]) << "kernel " << bar.kernel;
            seen[bar.build][bar.kernel] = true;
            EXPECT_EQ(bar.speed,
                      result.optimizations[bar.build].runs[kind].kernels[bar.kernel - 1]);
            EXPECT_GT(bar.width, 0.0);
            for (const DomBar& other : bars) {
                if (bar.speed < other.speed) {
                    EXPECT_LE(bar.width, other.width) << bar.speed << " and " << other.speed;
                }
            }
        }
    }
    const std::string single = dom.substr(dom.find("data-run-type=\"Single core\""));
    EXPECT_NE(single.find(">no bar: not a finite number</text>"), std::string::npos);
    EXPECT_NE(single.find(">no bar: not above 0</text>"), std::string::npos);
    EXPECT_NE(single.find(">x0.95</text>"), std::string::npos);
    std::remove(path.c_str());
}

// The page opened at its charts, in a frame, because a screenshot shows only the top of a page.
TEST_F(HtmlBrowser, ScreenshotOfTheChartsIsLeftInTheBuildFolder) {
    const std::string page = temp_path("screenshot.html");
    const std::string frame = temp_path("screenshot_frame.html");
    ASSERT_EQ(tb_result_print_html(chart_record(), page.c_str()), TB_STATUS_OK);
    write_file(frame, "<html><body style=\"margin: 0\"><iframe src=\"file://" + page +
                          "#kernel_charts\" style=\"border: 0; width: 100%; height: 100vh\">"
                          "</iframe></body></html>");
    std::remove(TB_CHART_SCREENSHOT);
    run_chromium(chromium, "--hide-scrollbars --window-size=900,1500 --screenshot=" +
                               quoted(TB_CHART_SCREENSHOT) + " " + quoted("file://" + frame));
    std::remove(page.c_str());
    std::remove(frame.c_str());
    const std::string png = read_file(TB_CHART_SCREENSHOT);
    ASSERT_GT(png.size(), 10000u) << "no screenshot at " << TB_CHART_SCREENSHOT;
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
}

// The fleet page of tamrel_compare: a table row per record and a bar per record, longer for a
// higher score, the outlier's bar in its own class and colour. Leaves a screenshot too.
TEST_F(HtmlBrowser, FleetPageShowsARankedBarPerRecordAndTheOutlierInRed) {
    const std::vector<std::string> names = {"quiet_a1", "quiet_b4", "quiet_a3", "quiet_a4",
                                            "quiet_b1", "quiet_a5", "busy_3",   "quiet_b3"};
    run_options_t options;
    options.prepare = [&names](const std::string& directory) {
        for (const std::string& name : names) {
            write_file(directory + "/" + name + ".json",
                       read_file(std::string(TB_TEST_DATA_DIR) + "/measured/" + name + ".json"));
        }
    };
    const std::string page = temp_path("fleet.html");
    std::vector<std::string> arguments = {"--fleet", "--html", page};
    for (const std::string& name : names) {
        arguments.push_back(name + ".json");
    }
    const program_run_t run = run_program(TB_COMPARE_PATH, arguments, 60.0, options);
    ASSERT_EQ(run.exit_status, 3) << run.err;
    const std::string dom = dump_dom(chromium, page);
    ASSERT_NE(dom.find("</html>"), std::string::npos) << "the browser gave no DOM";

    const std::vector<TableShape> shapes = table_shapes(dom);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].rows, 1u + names.size());
    EXPECT_EQ(shapes[0].cells, 15u * names.size());
    EXPECT_EQ(count_of(dom, "<tr class=\"outlier\">"), 1u);

    const size_t svg = dom.find("<svg class=\"fleet_chart\"");
    ASSERT_NE(svg, std::string::npos);
    const std::vector<std::string> bars =
        tags_of(dom.substr(svg, dom.find("</svg>", svg) - svg), "<rect class=\"bar");
    ASSERT_EQ(bars.size(), names.size());
    double last_score = std::numeric_limits<double>::infinity();
    double last_width = std::numeric_limits<double>::infinity();
    for (size_t rank = 0; rank < bars.size(); ++rank) {
        const double score = std::stod(attribute_of(bars[rank], "data-score"));
        const double width = std::stod(attribute_of(bars[rank], "width"));
        EXPECT_EQ(attribute_of(bars[rank], "data-rank"), std::to_string(rank + 1));
        EXPECT_LE(score, last_score);
        EXPECT_LE(width, last_width);
        EXPECT_GT(width, 0.0);
        const bool outlier = attribute_of(bars[rank], "class") == "bar outlier";
        EXPECT_EQ(outlier, rank + 1 == bars.size()) << "only the slowest, busy_3, is an outlier";
        EXPECT_EQ(attribute_of(bars[rank], "fill"), outlier ? "#c0392b" : "#1e90ff");
        last_score = score;
        last_width = width;
    }
    std::remove(TB_FLEET_SCREENSHOT);
    run_chromium(chromium, "--hide-scrollbars --window-size=1000,800 --screenshot=" +
                               quoted(TB_FLEET_SCREENSHOT) + " " + quoted("file://" + page));
    std::remove(page.c_str());
    EXPECT_EQ(read_file(TB_FLEET_SCREENSHOT).substr(0, 8), "\x89PNG\r\n\x1a\n");
}

} // namespace
