// The kernel speed charts: the logarithmic axis and its bars, and what the section holds for
// present, absent and undrawable speeds. The golden HTML files hold the exact markup.
#include "report/chart.h"

#include "report_fixture.h"
#include "test_support.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace tamrel;

using namespace report_fixture;
using test_support::count_of;

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(ChartAxis, DrawableSpeedsArePositiveAndFinite) {
    EXPECT_TRUE(chart_is_drawable(1e-300));
    EXPECT_TRUE(chart_is_drawable(123.0));
    EXPECT_TRUE(chart_is_drawable(std::numeric_limits<double>::max()));
    for (double speed : {0.0, -0.0, -1.0, INF, -INF, NaN}) {
        EXPECT_FALSE(chart_is_drawable(speed)) << speed;
    }
}

TEST(ChartAxis, SpansWholeDecadesAroundTheDrawableSpeeds) {
    const struct {
        std::vector<double> speeds;
        int low;
        int high;
    } cases[] = {
        {{35.8, 2333.0}, 1, 4},
        // A speed on a decade, or just above one, still gets a quarter decade of bar.
        {{100.0, 1000.0}, 1, 3},
        {{100.4, 999.0}, 1, 3},
        {{250.0, 999.0}, 2, 3},
        {{0.017, 0.5}, -3, 0},
        // One speed alone, and speeds of one decade.
        {{5.0}, 0, 1},
        {{10.0}, 0, 1},
        // Undrawable speeds do not stretch the axis.
        {{0.0, -5.0, INF, NaN, 42.0, 420.0}, 1, 3},
        {{}, 0, 1},
        {{0.0, NaN}, 0, 1},
        {{std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max()},
         -324,
         309},
    };
    for (const auto& c : cases) {
        const ChartAxis axis = chart_axis(c.speeds.data(), static_cast<int>(c.speeds.size()));
        SCOPED_TRACE(::testing::PrintToString(c.speeds));
        EXPECT_EQ(axis.low, c.low);
        EXPECT_EQ(axis.high, c.high);
    }
}

TEST(ChartAxis, PositionsGrowWithTheSpeedAndFitTheAxis) {
    const ChartAxis axis = {1, 4};
    EXPECT_DOUBLE_EQ(chart_position(axis, 10.0, 300.0), 0.0);
    EXPECT_DOUBLE_EQ(chart_position(axis, 100.0, 300.0), 100.0);
    EXPECT_DOUBLE_EQ(chart_position(axis, 10000.0, 300.0), 300.0);
    double previous = -1.0;
    for (double speed = 10.5; speed < 10000.0; speed *= 1.37) {
        const double position = chart_position(axis, speed, 300.0);
        EXPECT_GT(position, previous) << speed;
        EXPECT_LE(position, 300.0);
        previous = position;
    }
}

std::string section(const tb_result_t& result) {
    return capture([&result](std::FILE* file) {
        ReportFile out = {file, 0, nullptr, nullptr, -1};
        chart_write_section(&out, 3, result);
    });
}

// The part of the section that draws the chart of one run type.
std::string chart_of(const std::string& page, const char* run_type) {
    const size_t start = page.find(std::string("data-run-type=\"") + run_type + "\"");
    if (start == std::string::npos) {
        return "";
    }
    return page.substr(start, page.find("</svg>", start) - start);
}

TEST(ChartSection, NothingWithoutARun) {
    EXPECT_EQ(section(tb_result_t{}), "");
}

TEST(ChartSection, OneChartPerRunTypePresentInEitherBuild) {
    const std::string page = section(edges());
    EXPECT_EQ(count_of(page, "<svg "), 5u);
    EXPECT_EQ(count_of(page, "</svg>"), 5u);
    // Each build's bars only where that build ran the run type.
    const struct {
        const char* run_type;
        size_t nonoptimized_bars;
        size_t optimized_bars;
        size_t notes;
    } cases[] = {
        {"Manual", 24, 0, 0},
        {"Single core", 24, 0, 0},
        // inf, -inf, NaN, -NaN and -2.5 get no bar; 100.4 does.
        {"Multi core", 0, 19, 5},
        // Every speed is 0.
        {"Quad core", 0, 0, 24},
        {"Workstation", 24, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run_type);
        const std::string chart = chart_of(page, c.run_type);
        ASSERT_FALSE(chart.empty());
        EXPECT_EQ(count_of(chart, "class=\"bar nonoptimized\""), c.nonoptimized_bars);
        EXPECT_EQ(count_of(chart, "class=\"bar optimized\""), c.optimized_bars);
        EXPECT_EQ(count_of(chart, "class=\"no_bar\""), c.notes);
        // The build that did not run this type says so in the legend; no ratio can be shown.
        EXPECT_EQ(count_of(chart, " (not run)</text>"), 1u);
        EXPECT_EQ(count_of(chart, "class=\"ratio\""), 0u);
    }
    const std::string multi = chart_of(page, "Multi core");
    EXPECT_NE(multi.find(">no bar: not a finite number</text>"), std::string::npos);
    EXPECT_NE(multi.find(">no bar: not above 0</text>"), std::string::npos);
    EXPECT_NE(multi.find(">inf</text>"), std::string::npos);
    EXPECT_NE(multi.find(">-2.500</text>"), std::string::npos);
}

TEST(ChartSection, BarsCarryExactSpeedsAndGrowWithThem) {
    const tb_result_t result = full_6();
    const std::string chart = chart_of(section(result), "Quad core");
    struct Bar {
        double speed;
        double width;
    };
    std::vector<Bar> bars;
    for (const std::string& tag : tags_of(chart, "<rect class=\"bar ")) {
        const int build = attribute_of(tag, "class") == "bar optimized" ? 1 : 0;
        const int kernel = std::stoi(attribute_of(tag, "data-kernel"));
        const double speed = std::stod(attribute_of(tag, "data-speed"));
        EXPECT_EQ(speed, result.optimizations[build].runs[TB_RUN_QUAD_CORE].kernels[kernel - 1]);
        bars.push_back({speed, std::stod(attribute_of(tag, "width"))});
    }
    ASSERT_EQ(bars.size(), 48u);
    for (const Bar& a : bars) {
        for (const Bar& b : bars) {
            if (a.speed < b.speed) {
                EXPECT_LE(a.width, b.width) << a.speed << " " << b.speed;
            }
        }
        EXPECT_GT(a.width, 0.0);
    }
}

TEST(ChartSection, RatioOfOptimizedOverNonOptimizedEndsEachKernelRow) {
    tb_result_t result = full_6();
    tb_run_result_t* runs[2] = {&result.optimizations[0].runs[TB_RUN_SINGLE_CORE],
                                &result.optimizations[1].runs[TB_RUN_SINGLE_CORE]};
    runs[0]->kernels[0] = 100.0;
    runs[1]->kernels[0] = 1190.0;
    runs[0]->kernels[1] = 100.0;
    runs[1]->kernels[1] = 95.0;
    runs[0]->kernels[2] = 0.0;
    const std::string chart = chart_of(section(result), "Single core");
    EXPECT_EQ(count_of(chart, "class=\"ratio\""), 24u);
    EXPECT_NE(chart.find("fill=\"#333333\">x11.9</text>"), std::string::npos);
    // The optimised build is slower here: the ratio is red.
    EXPECT_NE(chart.find("fill=\"#c0392b\">x0.95</text>"), std::string::npos);
    // A zero speed gives no ratio.
    const size_t third = chart.find("data-kernel=\"3\">");
    ASSERT_NE(third, std::string::npos);
    EXPECT_NE(chart.find(">-</text>", third), std::string::npos);
}

TEST(ChartSection, IsSelfContainedSvgThatScalesWithThePage) {
    const std::string page = section(workstation_8());
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("href"), std::string::npos);
    EXPECT_EQ(page.find("url("), std::string::npos);
    EXPECT_EQ(count_of(page, "viewBox=\"0 0 800 "), 4u);
    EXPECT_EQ(count_of(page, "width=\"100%\""), 4u);
    // Only plain ASCII: the page declares no character encoding.
    for (char c : page) {
        EXPECT_GE(static_cast<unsigned char>(c), 9u);
        EXPECT_LT(static_cast<unsigned char>(c), 128u);
    }
}

} // namespace
