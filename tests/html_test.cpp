/*
 * Checks the HTML report from single strings up to whole pages. Golden files pin the plain page,
 * direct calls pin the text escaping, and the later tests pass a benchmark record beside the
 * result and look at the sections this adds. ran_with_builds makes the record, a test changes the
 * part it is about, and render_with prints it to a temporary file and reads the page back.
 * Placement tests fill a PlacementRecord first and publish it afterwards, since the report reads
 * the published view. Many expected strings are exact to the tab, so a change of page layout has
 * to be made here too.
 */
#include "report/html.h"

#include "placement.h"
#include "platform/topology.h"
#include "report/topology_section.h"
#include "report_fixture.h"

#include <cstdio>
#include <cstring>
#include <vector>

using namespace tamrel;

using namespace report_fixture;

namespace {

// The parameter brings both the result, built by make(), and the name that selects its golden
// file.
class HtmlGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(HtmlGolden, MatchesGoldenFile) {
    const std::string page = render(tb_result_print_html, GetParam().make(), "golden.html");
    // The case's name is part of the golden file's name, so renaming a case means renaming its
    // file.
    expect_golden(std::string("report_") + GetParam().name + ".html", page);
}

TEST_P(HtmlGolden, UsesLfOnlyAndEndsWithClosingTag) {
    const std::string page = render(tb_result_print_html, GetParam().make(), "line_ends.html");
    EXPECT_EQ(page.find('\r'), std::string::npos);
    // A reverse search from position 0 can match only at the very start, so this is a "starts
    // with" test: the page opens with a line feed and then the html tag.
    EXPECT_EQ(page.rfind("\n<html xmlns=", 0), 0u);
    const std::string end = "\n</html>";
    // The sizes are unsigned: for a page shorter than the ending the subtraction below would wrap
    // round and substr would throw, so the test stops here instead.
    ASSERT_GE(page.size(), end.size());
    EXPECT_EQ(page.substr(page.size() - end.size()), end);
}

INSTANTIATE_TEST_SUITE_P(Records, HtmlGolden, ::testing::ValuesIn(GOLDEN_CASES), golden_case_name);

// Runs the report's own escaper, which writes to a stdio stream, and returns what it wrote as a
// string, so that it can be held against the same table as the public one.
std::string escaped(const char* text) {
    return capture([text](std::FILE* file) { html_write_escaped(file, text); });
}

TEST(HtmlEscaping, ReplacesEveryMarkupCharacter) {
    // The last case shows that text which already looks escaped is escaped again: its ampersand
    // becomes "&amp;" and the rest follows as typed, so the reader sees the five characters that
    // were entered.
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
        // The public escaper, which the compare tool's page uses, is the same one.
        char out[64];
        // Starts at a value that no case expects, so a call that leaves the length alone is
        // noticed, also for the empty text, whose length is 0.
        size_t length = 99;
        EXPECT_EQ(tb_html_escape(c.text, out, sizeof out, &length), TB_STATUS_OK);
        EXPECT_STREQ(out, c.markup) << c.text;
        EXPECT_EQ(length, std::strlen(c.markup)) << c.text;
    }
}

// A buffer too small gets the escaped text cut and ended, and the whole length to make room.
TEST(HtmlEscaping, PublicEscaperCutsToItsBufferAndTellsTheWholeLength) {
    // "a<b" becomes "a&lt;b", 6 characters without the terminating zero. Six bytes hold 5 of them
    // and the zero, so the "b" is dropped; the whole text would need the told length plus one, 7
    // bytes.
    char out[6] = "xxxxx";
    size_t length = 0;
    EXPECT_EQ(tb_html_escape("a<b", out, sizeof out, &length), TB_STATUS_OK);
    EXPECT_EQ(length, 6u);
    EXPECT_STREQ(out, "a&lt;");
    // A null buffer of size 0 is the way to ask for the length alone, and it counts as success.
    EXPECT_EQ(tb_html_escape("a<b", nullptr, 0, &length), TB_STATUS_OK);
    EXPECT_EQ(length, 6u);
}

TEST(HtmlReport, ShowsMarkupInTextFieldsAsTyped) {
    tb_result_t result = full_6();
    std::snprintf(result.comment, sizeof result.comment, "%s", "<script>alert('x')</script>&\"");
    // These fields are plain pointers, unlike the comment's array above, so the text has to
    // outlive the rendering; string literals do.
    result.system.cpu_name = "<b>Fast</b> & \"new\"";
    result.system.compiler = "g++ <12>";
    const std::string page = render(tb_result_print_html, result, "markup.html");
    EXPECT_NE(page.find("<td colspan=\"4\">&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;"
                        "&quot;</td>"),
              std::string::npos);
    EXPECT_NE(page.find("<td colspan=\"4\">&lt;b&gt;Fast&lt;/b&gt; &amp; &quot;new&quot;</td>"),
              std::string::npos);
    EXPECT_NE(page.find("<td colspan=\"4\">g++ &lt;12&gt;</td>"), std::string::npos);
    // The whole page is searched, so a raw copy of the text outside the cells checked above fails
    // too. It also means that the page can have no script element of its own while this test
    // stands.
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("<b>Fast"), std::string::npos);
}

TEST(HtmlReport, UnsetSystemTextsGiveEmptyCells) {
    // Nothing is filled in, so the page has to come out whole from missing texts and zero numbers:
    // an empty cell for the text, 0.000 and N/A in the headings.
    tb_result_t result{};
    const std::string page = render(tb_result_print_html, result, "unset.html");
    EXPECT_NE(page.find("<td>Version</td>\n\t\t\t\t\t\t<td colspan=\"4\"></td>"),
              std::string::npos);
    EXPECT_NE(page.find("<h1 class=\"thin_font\">0.000</h1>"), std::string::npos);
    EXPECT_NE(page.find("<h2 class=\"thin_font\">N/A</h2>"), std::string::npos);
}

// ---- the engine builds after the page's own content ----

// What a Full benchmark on one thread ran (Single core in both builds), with its builds.
tb_benchmark_record_t ran_with_builds() {
    tb_benchmark_record_t record;
    // Zeroing the record leaves each run slot invalid until a test fills it, and each text empty.
    std::memset(&record, 0, sizeof record);
    record.machine_known = 1;
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        // The second value is the number of threads. The last one names the slot a result was
        // copied from, with -1 for a run of its own.
        record.runs[build][TB_RUN_SINGLE_CORE] = {1, 1, 0.5, -1};
        std::snprintf(record.builds[build].architecture, sizeof record.builds[build].architecture,
                      "%s", "x86_64");
    }
    // The target of this build stays empty, which the page shows as "none".
    std::snprintf(record.builds[TB_NON_OPTIMIZED].flags, sizeof record.builds[0].flags, "%s",
                  "-O2 -O0 -ffp-contract=off");
    std::snprintf(record.builds[TB_OPTIMIZED].target, sizeof record.builds[1].target, "%s",
                  "x86-64-v2");
    // The quotes and the "<" are there to show that the flags are escaped in the builds' table as
    // well.
    std::snprintf(record.builds[TB_OPTIMIZED].flags, sizeof record.builds[1].flags, "%s",
                  "-O3 -march=x86-64-v2 --param=\"a<b\"");
    return record;
}

// Prints the result with its record and returns the page, removing the file once it is read. The
// status is checked with EXPECT because ASSERT cannot be used in a function that returns a value.
// What record.placement points to must still be alive during the call.
std::string render_with(const tb_result_t& result, const tb_benchmark_record_t& record) {
    const std::string path = temp_path("builds.html");
    EXPECT_EQ(tb_benchmark_print_html(result, &record, path.c_str()), TB_STATUS_OK);
    std::string content = read_file(path);
    std::remove(path.c_str());
    return content;
}

// The section as the page must hold it for ran_with_builds, byte for byte: one row for each of the
// two builds, the non optimized one first.
const char BUILDS_SECTION[] =
    "\t\t\t<div id=\"engine_builds\" style=\"margin-top: 2.5em;\">\n"
    "\t\t\t\t<h3 class=\"thin_font\">Engine builds</h3>\n"
    "\t\t\t\t<table class=\"grey_border\">\n"
    "\t\t\t\t\t<tbody>\n"
    "\t\t\t\t\t\t<tr>\n"
    "\t\t\t\t\t\t\t<td><b>Build</b></td>\n"
    "\t\t\t\t\t\t\t<td><b>Instruction-set target</b></td>\n"
    "\t\t\t\t\t\t\t<td><b>Architecture</b></td>\n"
    "\t\t\t\t\t\t\t<td><b>Flags</b></td>\n"
    "\t\t\t\t\t\t</tr>\n"
    "\t\t\t\t\t\t<tr>\n"
    "\t\t\t\t\t\t\t<td>Non optimized</td>\n"
    "\t\t\t\t\t\t\t<td>none</td>\n"
    "\t\t\t\t\t\t\t<td>x86_64</td>\n"
    "\t\t\t\t\t\t\t<td>-O2 -O0 -ffp-contract=off</td>\n"
    "\t\t\t\t\t\t</tr>\n"
    "\t\t\t\t\t\t<tr>\n"
    "\t\t\t\t\t\t\t<td>Optimized</td>\n"
    "\t\t\t\t\t\t\t<td>x86-64-v2</td>\n"
    "\t\t\t\t\t\t\t<td>x86_64</td>\n"
    "\t\t\t\t\t\t\t<td>-O3 -march=x86-64-v2 --param=&quot;a&lt;b&quot;</td>\n"
    "\t\t\t\t\t\t</tr>\n"
    "\t\t\t\t\t</tbody>\n"
    "\t\t\t\t</table>\n"
    "\t\t\t</div>\n";

// The page is the report as it is, the builds' section coming after all of it (the charts too).
TEST(HtmlBuilds, SectionFollowsThePageUnchanged) {
    const tb_result_t result = full_1();
    const std::string page = render(tb_result_print_html, result, "plain.html");
    const std::string with_builds = render_with(result, ran_with_builds());
    const std::string end = "\t\t</div>\n\t</body>\n</html>";
    // The next line cuts this ending off the plain page and puts it back after the section, which
    // makes sense only if the page really ends so. The section thus lands inside the page's outer
    // div.
    ASSERT_EQ(page.substr(page.size() - end.size()), end);
    EXPECT_EQ(with_builds, page.substr(0, page.size() - end.size()) + BUILDS_SECTION + end);
}

TEST(HtmlBuilds, OnlyTheBuildsThatRanAndOnlyWithAKnownMachine) {
    const tb_result_t result = manual_optimized();
    tb_benchmark_record_t optimized_only = ran_with_builds();
    // This was the build's one valid run. Its architecture and flags stay filled, so the missing
    // row shows that the runs decide, not the texts.
    optimized_only.runs[TB_NON_OPTIMIZED][TB_RUN_SINGLE_CORE].valid = 0;
    const std::string page = render_with(result, optimized_only);
    EXPECT_EQ(page.find("<td>Non optimized</td>"), std::string::npos);
    EXPECT_NE(page.find("<td>Optimized</td>\n\t\t\t\t\t\t\t<td>x86-64-v2</td>"), std::string::npos);

    const std::string plain = render(tb_result_print_html, result, "plain.html");
    tb_benchmark_record_t unknown = ran_with_builds();
    unknown.machine_known = 0;
    // Without a known machine the page equals the plain one, although valid runs and filled texts
    // are there.
    EXPECT_EQ(render_with(result, unknown), plain);
    tb_benchmark_record_t nothing_ran = ran_with_builds();
    // Here the machine is known but no slot is valid: the section is left out entirely, with no
    // empty table in its place.
    std::memset(nothing_ran.runs, 0, sizeof nothing_ran.runs);
    EXPECT_EQ(render_with(result, nothing_ran), plain);
}

// A caller-filled record whose texts fill their fields without a terminating zero.
TEST(HtmlBuilds, UnterminatedTextsAreReadNoFurtherThanTheirFields) {
    tb_benchmark_record_t record = ran_with_builds();
    // Fills the array to its last byte, so no zero ends the text. The expected cell has exactly as
    // many letters as the field has bytes, and the closing tag right after them shows that reading
    // stopped there. Neither letter needs escaping, which keeps the lengths equal.
    std::memset(record.builds[TB_OPTIMIZED].target, 'v', sizeof record.builds[1].target);
    std::memset(record.builds[TB_OPTIMIZED].flags, 'f', sizeof record.builds[1].flags);
    const std::string page = render_with(full_1(), record);
    EXPECT_NE(page.find("<td>" + std::string(sizeof record.builds[1].target, 'v') + "</td>"),
              std::string::npos);
    EXPECT_NE(page.find("<td>" + std::string(sizeof record.builds[1].flags, 'f') + "</td>"),
              std::string::npos);
}

} // namespace

// The Processor topology section after the builds' section: the saved hybrid laptop
// (tests/data/topology/hybrid.xml), its Single core run on the fast cores' CPUs and a Multi core
// run of four threads, two on the fast cores and two on slow ones. A copied slot ran nothing of
// its own and gets no row.
TEST(HtmlTopology, SectionNamesTheMachineAndWhereEachRunsThreadsRan) {
    PlacementRecord placement;
    // Everything below is worked out from this topology, so a file that cannot be read ends the
    // test.
    ASSERT_TRUE(
        get_topology_from_xml(TB_TEST_DATA_DIR "/topology/hybrid.xml", &placement.topology));
    placement.mode = TB_PLACEMENT_TOPOLOGY;
    // The 12 logical processors of the machine are all usable, so nothing but the topology shapes
    // the placement.
    for (int cpu = 0; cpu < 12; ++cpu) {
        placement.usable.push_back(cpu);
    }
    tb_benchmark_record_t record = ran_with_builds();
    record.runs[TB_NON_OPTIMIZED][TB_RUN_MULTI_CORE] = {1, 4, 0.5, -1};
    // Copied from the Multi core slot, so it is valid and yet must not show up as a third row.
    record.runs[TB_NON_OPTIMIZED][TB_RUN_QUAD_CORE] = {1, 4, 0.5, TB_RUN_MULTI_CORE};
    record.runs[TB_OPTIMIZED][TB_RUN_SINGLE_CORE].valid = 0;
    // One thread may use any CPU of the fast kind, here 0-3, and is not tied to a single core.
    placement.runs[TB_NON_OPTIMIZED][TB_RUN_SINGLE_CORE] =
        placement_threads(placement.topology, placement.usable, 1, TB_PLACEMENT_TOPOLOGY);
    // Four threads get a core each: the two fast cores have CPUs 0, 1 and 2, 3, and when these are
    // taken threads 3 and 4 go to the slow cores with CPUs 4 and 5.
    placement.runs[TB_NON_OPTIMIZED][TB_RUN_MULTI_CORE] =
        placement_threads(placement.topology, placement.usable, 4, TB_PLACEMENT_TOPOLOGY);
    // Published last, when topology, usable CPUs and threads are in place. The record holds just a
    // pointer to the view.
    record.placement = placement_publish(&placement);
    const std::string page = render_with(full_1(), record);
    const std::string section =
        "\t\t\t<div id=\"processor_topology\" style=\"margin-top: 2.5em;\">\n"
        "\t\t\t\t<h3 class=\"thin_font\">Processor topology</h3>\n"
        "\t\t\t\t<p>1 package, 10 cores of 2 kinds, 12 logical processors, L3 12 MB</p>\n"
        "\t\t\t\t<p>Threads placed by the topology: distinct cores first, the fastest kind "
        "first.</p>\n"
        "\t\t\t\t<table class=\"grey_border\">\n"
        "\t\t\t\t\t<tbody>\n"
        "\t\t\t\t\t\t<tr>\n"
        "\t\t\t\t\t\t\t<td><b>Run</b></td>\n"
        "\t\t\t\t\t\t\t<td><b>Build</b></td>\n"
        "\t\t\t\t\t\t\t<td><b>Threads</b></td>\n"
        "\t\t\t\t\t\t\t<td><b>Where they ran</b></td>\n"
        "\t\t\t\t\t\t</tr>\n"
        "\t\t\t\t\t\t<tr>\n"
        "\t\t\t\t\t\t\t<td>Single core</td>\n"
        "\t\t\t\t\t\t\t<td>Non optimized</td>\n"
        "\t\t\t\t\t\t\t<td>1</td>\n"
        "\t\t\t\t\t\t\t<td>1: CPUs 0-3 (IntelCore)</td>\n"
        "\t\t\t\t\t\t</tr>\n"
        "\t\t\t\t\t\t<tr>\n"
        "\t\t\t\t\t\t\t<td>Multi core</td>\n"
        "\t\t\t\t\t\t\t<td>Non optimized</td>\n"
        "\t\t\t\t\t\t\t<td>4</td>\n"
        "\t\t\t\t\t\t\t<td>1: CPUs 0, 1 (IntelCore); 2: CPUs 2, 3 (IntelCore); 3: CPU 4 "
        "(IntelAtom); 4: CPU 5 (IntelAtom)</td>\n"
        "\t\t\t\t\t\t</tr>\n"
        "\t\t\t\t\t</tbody>\n"
        "\t\t\t\t</table>\n"
        "\t\t\t</div>\n";
    const std::string end = "\t\t</div>\n\t</body>\n</html>";
    ASSERT_GE(page.size(), section.size() + end.size());
    // Compared from the end of the page, which also proves that this section is the last one.
    EXPECT_EQ(page.substr(page.size() - section.size() - end.size()), section + end);
}

// What hwloc gives is shown as the record holds it, cleaned: a kind's name with a terminal's
// control sequence and a mark that reorders text, a cache larger than a JSON number holds
// exactly (of unknown size). A hand-made record with null lists beside their counts is written
// without them, never read through.
TEST(HtmlTopology, NamesAreCleanSizesTruthfulAndNullListsSkipped) {
    PlacementRecord placement;
    placement.topology.known = true;
    placement.topology.packages = 1;
    placement.topology.cores = 2;
    placement.topology.logical_cpus = 2;
    // The size, 2 to the power of 60, lies above 2 to the power of 53, up to which a double holds
    // each whole number exactly. The view gives it as -1 and the summary as "unknown size".
    placement.topology.caches = {{3, "unified", 1ULL << 60U, 2, 1}};
    // The escape byte and the three-byte reordering mark each become one space. The "[2J" that
    // followed the escape byte is harmless text without it and stays.
    placement.topology.kinds = {{{0}, 0, "Little\x1B[2J"}, {{1}, 1, "Big\xE2\x80\xAE"}};
    placement.topology.kinds_ranked = true;
    placement.topology.core_list = {{{0}, 0}, {{1}, 1}};
    placement.mode = TB_PLACEMENT_TOPOLOGY;
    placement.usable = {0, 1};
    placement.runs[TB_NON_OPTIMIZED][TB_RUN_MULTI_CORE] =
        placement_threads(placement.topology, placement.usable, 2, TB_PLACEMENT_TOPOLOGY);
    const tb_placement_record_t* view = placement_publish(&placement);
    EXPECT_EQ(view->caches[0].size_bytes, -1);
    EXPECT_EQ(topology_section_summary(*view),
              "1 package, 2 cores of 2 kinds, 2 logical processors, L3 of unknown size");
    // Thread 1 runs on CPU 1, of the kind Big, although CPU 0 and Little come first in the lists.
    EXPECT_EQ(topology_section_places(*view, view->places[TB_NON_OPTIMIZED][TB_RUN_MULTI_CORE], 2),
              "1: CPU 1 (Big ); 2: CPU 0 (Little [2J)");

    // The copy keeps the counts while its pointers are set to null, and the view itself stays
    // whole for the check further down.
    tb_placement_record_t hand_made = *view;
    hand_made.caches = nullptr;
    hand_made.core_kinds = nullptr;
    hand_made.places[TB_NON_OPTIMIZED][TB_RUN_MULTI_CORE] = nullptr;
    // The L3 part goes with the list of caches, but "2 kinds" stays, as it needs only the count.
    EXPECT_EQ(topology_section_summary(hand_made),
              "1 package, 2 cores of 2 kinds, 2 logical processors");
    EXPECT_EQ(topology_section_places(hand_made, nullptr, 2), "unknown");
    // Three CPUs are counted but not listed: the thread keeps its entry and just its CPUs are
    // unknown, whereas a missing list of places makes the whole text "unknown".
    const tb_thread_place_t no_cpus = {{nullptr, 3}, 0};
    EXPECT_EQ(topology_section_places(*view, &no_cpus, 1), "1: CPUs unknown");
    tb_benchmark_record_t record = ran_with_builds();
    record.runs[TB_NON_OPTIMIZED][TB_RUN_MULTI_CORE] = {1, 2, 0.5, -1};
    record.placement = &hand_made;
    EXPECT_NE(render_with(full_1(), record).find("<td>unknown</td>"), std::string::npos);
}

TEST(HtmlTopology, CpuListsReadAsRangesAndTheMachineAsOneLine) {
    const std::vector<int> cpus = {0, 1, 2, 3, 8, 10, 11};
    // The four neighbours 0 to 3 are joined into a range, while the pair 10, 11 is written out.
    EXPECT_EQ(topology_section_cpu_ranges({cpus.data(), 7}), "0-3, 8, 10, 11");
    EXPECT_EQ(topology_section_cpu_ranges({nullptr, 0}), "");
    PlacementRecord placement;
    ASSERT_TRUE(
        get_topology_from_xml(TB_TEST_DATA_DIR "/topology/two_sockets.xml", &placement.topology));
    placement.mode = TB_PLACEMENT_SCHEDULER;
    placement.usable = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // The scheduler's placement leaves each of the three threads all 12 usable CPUs, so their
    // entries are equal and can be told as one.
    placement.runs[TB_NON_OPTIMIZED][TB_RUN_MANUAL] =
        placement_threads(placement.topology, placement.usable, 3, TB_PLACEMENT_SCHEDULER);
    const tb_placement_record_t* view = placement_publish(&placement);
    // Two equal L3 caches are written as a count times a size, and the kinds of cores go
    // unmentioned here.
    EXPECT_EQ(topology_section_summary(*view),
              "2 packages, 6 cores, 12 logical processors, 2 NUMA nodes, L3 2 x 16 MB");
    // All threads alike (the scheduler's placement) in one entry.
    EXPECT_EQ(topology_section_places(*view, view->places[TB_NON_OPTIMIZED][TB_RUN_MANUAL], 3),
              "all 3 threads: CPUs 0-11");
}
