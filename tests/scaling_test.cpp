// The HTML report's Scaling section from a small fixed sweep (sweep_fixture.h): the chart's
// points, whiskers and marks, the table's rows, and no section for a record without a sweep.
#include "report/scaling.h"

#include "report_fixture.h"
#include "sweep_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tamrel;
using namespace report_fixture;
using namespace sweep_fixture;

namespace {

// Goes through a real file: the report is printed to a temporary path, read back whole and
// deleted. The status check is an EXPECT because an ASSERT can't be used in a function that
// returns a value, so a failed print is recorded and the test carries on with whatever was read.
std::string page_of(const tb_result_t& result, const tb_benchmark_record_t& record) {
    const std::string path = temp_path("scaling.html");
    EXPECT_EQ(tb_benchmark_print_html(result, &record, path.c_str()), TB_STATUS_OK);
    const std::string page = read_file(path);
    std::remove(path.c_str());
    return page;
}

// Returns the page from the section's opening div to the end of the page, not to the end of the
// section, so tag counts taken on it also cover any markup that follows. An empty string means the
// div is absent.
std::string section_of(const std::string& page) {
    const std::size_t start = page.find("<div id=\"scaling\"");
    return start == std::string::npos ? "" : page.substr(start);
}

TEST(ScalingTest, PointsAreSpeedUpsOverOneThreadWithTheRepetitionsSpread) {
    const auto sweep = hybrid_sweep();
    const std::vector<ScalingPoint> points = scaling_points(*sweep->record.sweep, 0);
    ASSERT_EQ(points.size(), 4U);
    // Each value is the point's median over the one-thread median, for example 330 / 100 = 3.3 at
    // four threads.
    const double expected[] = {1.0, 1.96, 3.3, 6.1};
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].threads, HYBRID_COUNTS[i]);
        EXPECT_DOUBLE_EQ(points[i].speed_up, expected[i]) << i;
        // Only the four-thread point's repetitions spread.
        EXPECT_EQ(points[i].whisker, i == 2) << i;
    }
    // The whisker ends are scaled by the same one-thread median: 300 / 100 and 350 / 100.
    EXPECT_DOUBLE_EQ(points[2].low, 3.0);
    EXPECT_DOUBLE_EQ(points[2].high, 3.5);
    EXPECT_TRUE(scaling_has_one_thread(*sweep->record.sweep, 1));
    EXPECT_DOUBLE_EQ(scaling_points(*sweep->record.sweep, 1)[3].speed_up, 5.5);
}

// A sweep that starts above one thread takes its first count as ideal.
TEST(ScalingTest, WithoutAOneThreadRunTheFirstCountIsIdeal) {
    auto sweep = hybrid_sweep();
    // The edits below go to a copy, which then stands in for the fixture's sweep.
    tb_sweep_record_t shifted = *sweep->record.sweep;
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        // Drops the one-thread point by moving the others down a slot, leaving 2, 4 and 12
        // threads. Going upwards matters, as each slot is read before it is overwritten.
        for (int i = 0; i < 3; ++i) {
            shifted.points[build][i] = shifted.points[build][i + 1];
        }
        // The fourth slot still holds the old twelve-thread point, so the count has to shrink with
        // the shift.
        shifted.point_counts[build] = 3;
    }
    EXPECT_FALSE(scaling_has_one_thread(shifted, 0));
    const std::vector<ScalingPoint> points = scaling_points(shifted, 0);
    ASSERT_EQ(points.size(), 3U);
    // Two threads are taken as a speed-up of 2, and later points scale from there: 2 * 610 / 196
    // is about 6.22 at twelve threads.
    EXPECT_DOUBLE_EQ(points[0].speed_up, 2.0);
    EXPECT_DOUBLE_EQ(points[2].speed_up, 2.0 * 610.0 / 196.0);
}

// Four threads are the first to reach the slow cores (two fast cores), twelve the first to share
// cores (ten cores); where each point's threads ran, by cores and kinds.
TEST(ScalingTest, MarksAndPlacesComeFromThePlacement) {
    const auto sweep = hybrid_sweep();
    const tb_sweep_record_t& record = *sweep->record.sweep;
    const std::vector<ScalingMark> marks = scaling_marks(record, sweep->record.placement);
    ASSERT_EQ(marks.size(), 2U);
    EXPECT_EQ(marks[0].threads, 4);
    EXPECT_EQ(marks[0].what, SCALING_SLOWER_KIND);
    EXPECT_EQ(marks[1].threads, 12);
    EXPECT_EQ(marks[1].what, SCALING_SHARED_CORES);
    // The thread counts per kind add up to the point's threads, not its cores: 4 + 8 = 12 threads
    // on 10 cores, hence "shared".
    const char* const where[] = {"1 core: 1 on IntelCore", "2 cores: 2 on IntelCore",
                                 "4 cores: 2 on IntelCore, 2 on IntelAtom",
                                 "10 cores (shared): 4 on IntelCore, 8 on IntelAtom"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(scaling_where(record.points[0][i], sweep->record.placement), where[i]) << i;
    }
    // Without a placement the kinds can't be named, but the core count and the sharing still come
    // from the point itself, and one mark is left.
    EXPECT_EQ(scaling_where(record.points[0][3], nullptr), "10 cores (shared)");
    EXPECT_TRUE(scaling_marks(record, nullptr).size() == 1U);
}

TEST(ScalingTest, SectionDrawsBothBuildsTheIdealLineWhiskersMarksAndATable) {
    const auto sweep = hybrid_sweep();
    const std::string section = section_of(page_of(sweep->result, sweep->record));
    ASSERT_FALSE(section.empty());
    EXPECT_NE(section.find("<h3 class=\"thin_font\">Scaling</h3>"), std::string::npos);
    EXPECT_EQ(tags_of(section, "<svg class=\"scaling_chart\"").size(), 1U);
    EXPECT_EQ(tags_of(section, "<line class=\"ideal\"").size(), 1U);
    EXPECT_EQ(tags_of(section, "<polyline class=\"speed_up nonoptimized\"").size(), 1U);
    EXPECT_EQ(tags_of(section, "<polyline class=\"speed_up optimized\"").size(), 1U);
    const std::vector<std::string> points =
        tags_of(section, "<circle class=\"point nonoptimized\"");
    // An ASSERT, since the lines below index up to the fourth point.
    ASSERT_EQ(points.size(), 4U);
    EXPECT_EQ(attribute_of(points[3], "data-threads"), "12");
    EXPECT_EQ(attribute_of(points[3], "data-speed-up"), "6.100");
    // A whisker is its stem and two caps.
    EXPECT_EQ(tags_of(section, "<line class=\"whisker nonoptimized\"").size(), 3U);
    EXPECT_EQ(tags_of(section, "<line class=\"whisker optimized\"").size(), 0U);
    const std::vector<std::string> slower = tags_of(section, "<line class=\"mark slower_kind\"");
    ASSERT_EQ(slower.size(), 1U);
    EXPECT_EQ(attribute_of(slower[0], "data-threads"), "4");
    EXPECT_EQ(tags_of(section, "<line class=\"mark shared_cores\"").size(), 1U);
    // The one-thread point, of speed-up 1, lies on the ideal line.
    const std::vector<std::string> ideal = tags_of(section, "<line class=\"ideal\"");
    ASSERT_EQ(ideal.size(), 1U);
    const auto at = [&ideal](const char* name) { return std::stod(attribute_of(ideal[0], name)); };
    const double x = std::stod(attribute_of(points[0], "cx"));
    // How far along the ideal line the point's x lies, from 0 to 1. The line's y at that fraction
    // must match the point's own y, which holds whichever way the axis runs.
    const double along = (x - at("x1")) / (at("x2") - at("x1"));
    EXPECT_NEAR(std::stod(attribute_of(points[0], "cy")), at("y1") + along * (at("y2") - at("y1")),
                0.1);
    // Header row, then four rows per build.
    EXPECT_EQ(tags_of(section, "<tr>").size(), 9U);
    EXPECT_NE(section.find("<td>330 (300 to 350)</td>"), std::string::npos);
    EXPECT_NE(section.find("<td>x6.10</td>"), std::string::npos);
    // Efficiency is speed-up over threads: 6.1 / 12 is 0.508, shown as 51 %.
    EXPECT_NE(section.find("<td>51 %</td>"), std::string::npos);
    EXPECT_NE(section.find("Medians of 3 repetitions"), std::string::npos);
}

TEST(ScalingTest, ARecordWithoutASweepHasNoSection) {
    auto sweep = hybrid_sweep();
    sweep->record.sweep = nullptr;
    // The print must still succeed, as page_of checks its status, so a missing sweep drops the
    // section without failing the report.
    EXPECT_TRUE(section_of(page_of(sweep->result, sweep->record)).empty());
}

} // namespace
