// The JSON record: golden files, every field read back against the records it came from, the
// runs' threads, times and copies from the benchmark record or the settings, texts that are not
// valid UTF-8, and the date.
#include "report/json.h"

#include "brellwin/tamrel_benchmark/record_schema.h"
#include "placement.h"
#include "record.h"
#include "report/tables.h"
#include "report_fixture.h"
#include "sweep_fixture.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace tamrel;

using namespace report_fixture;
using Json = nlohmann::json;
// Keeps the keys in the order they were written.
using OrderedJson = nlohmann::ordered_json;

namespace {

// The record a complete benchmark with these settings makes.
tb_benchmark_record_t planned(const tb_benchmark_settings_t& settings,
                              int manual_build = TB_NON_OPTIMIZED) {
    // The plan gives the run slots only what the settings imply. The builder is also used without
    // golden_machine, for tests that need a record in which the machine is unknown.
    tb_benchmark_record_t record;
    record_of_settings(&record, settings, manual_build);
    return record;
}

// The hand-built edges record's Optimized Quad core slot was filled by no run, and the record
// holds no machine: a record made from the settings alone.
void no_run_filled_optimized_quad_core(tb_benchmark_record_t* record) {
    // The plan would put a copy of Multi core here, since both use four threads. Clearing the
    // slot, with -1 for no copy, makes the JSON write null for its threads, time and origin,
    // although the result still has figures for it.
    record->runs[TB_OPTIMIZED][TB_RUN_QUAD_CORE] = {0, 0, 0.0, -1};
}

// The golden machine's processors: the saved hybrid laptop (tests/data/topology/hybrid.xml)
// with its twelve CPUs usable, each run's threads placed there by the rule. Kept for the rest of
// the test program, as a context keeps the placement record its benchmark record points to.
const tb_placement_record_t* golden_placement(const tb_benchmark_record_t& record) {
    // The vector holds pointers to the records, so growing it moves the pointers but not the
    // records. Addresses handed out by earlier calls therefore stay valid.
    static std::vector<std::unique_ptr<PlacementRecord>> kept;
    auto placement = std::make_unique<PlacementRecord>();
    // This must be an EXPECT: an ASSERT returns without a value, which does not compile in a
    // function that returns a pointer.
    EXPECT_TRUE(
        get_topology_from_xml(TB_TEST_DATA_DIR "/topology/hybrid.xml", &placement->topology));
    placement->mode = TB_PLACEMENT_TOPOLOGY;
    for (int cpu = 0; cpu < 12; ++cpu) {
        // CPUs 0 to 11 match the 12 usable cores that golden_machine notes under affinity.
        placement->usable.push_back(cpu);
    }
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        for (int kind = 0; kind < TB_RUN_TYPE_COUNT; ++kind) {
            const tb_run_record_t& run = record.runs[build][kind];
            // Copied slots get no places of their own. Readers follow copy_of to the run that was
            // really made, as expect_placement does.
            if (run.valid != 0 && run.copy_of < 0) {
                // The thread count comes from the record's slot, so the runs must have their final
                // values before this function is called.
                placement->runs[build][kind] =
                    placement_threads(placement->topology, placement->usable, run.thread_count,
                                      TB_PLACEMENT_TOPOLOGY);
            }
        }
    }
    // The move leaves the local pointer null, so the publish call below has to go through
    // kept.back(). The record itself stays at the same address.
    kept.push_back(std::move(placement));
    return placement_publish(kept.back().get());
}

// The machine, builds, warnings and times a benchmark notes, fixed so that the golden files do
// not depend on the machine that runs the tests. Only the builds the record's runs used were
// verified.
void golden_machine(tb_benchmark_record_t* record) {
    // This flag decides whether the machine, build and warning fields below are written or become
    // null, so it must be set along with them.
    record->machine_known = 1;
    std::snprintf(record->host_name, sizeof record->host_name, "%s", "golden-host");
    std::snprintf(record->kernel_release, sizeof record->kernel_release, "%s", "6.1.0-28-amd64");
    std::snprintf(record->architecture, sizeof record->architecture, "%s", "x86_64");
    // 16 GiB is 17179869184 bytes, which does not fit in 32 bits. The LL suffix makes the whole
    // product 64-bit.
    record->memory_bytes = 16LL * 1024 * 1024 * 1024;
    // Twelve CPUs are usable out of 16 online, limited by affinity. The last zero means no quota,
    // which the JSON shows as null.
    record->cores = {12, TB_CORES_FROM_AFFINITY, 16, 12, 0};
    std::snprintf(record->frequency_governor, sizeof record->frequency_governor, "%s", "schedutil");
    std::snprintf(record->frequency_driver, sizeof record->frequency_driver, "%s", "intel_pstate");
    // The empty target covers a build made for no particular instruction set; text_or_null expects
    // null for it.
    record->builds[TB_NON_OPTIMIZED] = {"", "x86_64", "-O0 -ffp-contract=off"};
    record->builds[TB_OPTIMIZED] = {"x86-64-v3", "x86_64",
                                    "-O3 -ffp-contract=fast -march=x86-64-v3"};
    // The second value needs all its digits to survive, so it also checks that the difference is
    // written at full precision.
    const double differences[TB_OPTIMIZATION_COUNT] = {0.0, 3.4168299021127713e-08};
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        bool used = false;
        // One valid slot is enough to count the build as used. For manual_optimized the
        // Non-Optimized build has none, so it stays unverified and its verification is null in the
        // JSON.
        for (const tb_run_record_t& run : record->runs[build]) {
            used = used || run.valid != 0;
        }
        record->verification[build] = {used ? 1 : 0, used ? differences[build] : 0.0};
    }
    // The count must agree with the texts filled in below, because readers loop up to it.
    record->warnings.count = 1;
    std::snprintf(record->warnings.texts[0], TB_WARNING_TEXT_SIZE, "%s",
                  "the processor frequency governor is 'schedutil', not 'performance': the "
                  "processors change their clock with the load, so the figures may vary from run "
                  "to run");
    std::snprintf(record->start_time, sizeof record->start_time, "%s", "2024-02-03T09:05:07+01:00");
    std::snprintf(record->end_time, sizeof record->end_time, "%s", "2024-02-03T09:09:58+01:00");
    // From 09:05:07 to 09:09:58 is 4 minutes 51 seconds, or 291 seconds. The extra quarter second
    // gives a fraction that a double holds exactly.
    record->wall_time = 291.25;
    // This reads the record's run slots, which the plan has already filled, and stores a pointer
    // to a placement that outlives the record.
    record->placement = golden_placement(*record);
}

// One parameter of the JsonRecord tests: a hand-built result together with the settings and build
// from which its matching benchmark record is derived. The tests outside the suite also pick cases
// by index, so the order of JSON_CASES matters to them.
struct JsonCase {
    const char* name;
    // A function rather than a stored result, so that each test builds its own and may change it
    // freely.
    tb_result_t (*make)();
    tb_benchmark_settings_t settings;
    int manual_build;
    // What the benchmark record says otherwise than a complete benchmark with the settings, on
    // the golden machine, would: null for nothing.
    void (*unlike_the_plan)(tb_benchmark_record_t* record);

    // Builds a new record on every call: first the plan, then either the special change or the
    // golden machine, not both. The edges case therefore has no machine, no placement from
    // golden_placement and null in the fields that depend on them.
    tb_benchmark_record_t record() const {
        tb_benchmark_record_t ran = planned(settings, manual_build);
        if (unlike_the_plan != nullptr) {
            unlike_the_plan(&ran);
        } else {
            golden_machine(&ran);
        }
        return ran;
    }
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it,
// failure messages would show the struct as raw bytes.
void PrintTo(const JsonCase& json_case, std::ostream* out) {
    *out << json_case.name;
}

// The settings each hand-built record would have been run with.
const JsonCase JSON_CASES[] = {
    {"full_1", full_1, {TB_MODE_FULL, 1, 0.5}, TB_NON_OPTIMIZED, nullptr},
    {"full_2", full_2, {TB_MODE_FULL, 2, 0.5}, TB_NON_OPTIMIZED, nullptr},
    {"full_6", full_6, {TB_MODE_FULL, 6, 0.5}, TB_NON_OPTIMIZED, nullptr},
    {"workstation_8", workstation_8, {TB_MODE_WORKSTATION, 8, 0.25}, TB_NON_OPTIMIZED, nullptr},
    {"manual_optimized", manual_optimized, {TB_MODE_MANUAL, 3, 0.1}, TB_OPTIMIZED, nullptr},
    {"edges",
     edges,
     {TB_MODE_WORKSTATION, 4, 1.0 / 3.0},
     TB_NON_OPTIMIZED,
     no_run_filled_optimized_quad_core},
};

// GoogleTest uses this as the suffix of the test name, so case names must be unique and made of
// letters, digits and underscores.
std::string json_case_name(const ::testing::TestParamInfo<JsonCase>& info) {
    return info.param.name;
}

// Returns the text the writer makes in memory. A failed write is reported here but does not stop
// the test, so the caller may go on with an incomplete text.
std::string record_text(const tb_result_t& result, const tb_benchmark_record_t& record) {
    std::string text;
    EXPECT_TRUE(json_record_text(result, record, &text));
    return text;
}

// What tb_result_print_json writes for a caller that holds only the settings.
std::string settings_record_text(const tb_result_t& result,
                                 const tb_benchmark_settings_t& settings) {
    // This route goes through a real file because the function under test takes a path. The file
    // is removed once its text has been read.
    const std::string path = temp_path("settings_record.json");
    EXPECT_EQ(tb_result_print_json(result, &settings, path.c_str()), TB_STATUS_OK);
    std::string text = read_file(path);
    std::remove(path.c_str());
    return text;
}

// A number of the record as JSON holds it: the same double, or null for NaN and infinities.
void expect_number(const Json& value, double expected, const std::string& where) {
    // JSON has no notation for NaN or infinity, so the expected value itself decides which form is
    // right.
    if (std::isfinite(expected)) {
        // A whole number must be written with a fraction or exponent, such as 1.0, because the
        // parser would read a plain 1 as an integer and fail this check. On failure the ASSERT
        // leaves only this helper, and the caller goes on with the next field.
        ASSERT_TRUE(value.is_number_float()) << where << ": " << value;
        // Exact: the text must read back as the very same double.
        EXPECT_EQ(value.get<double>(), expected) << where;
    } else {
        EXPECT_TRUE(value.is_null()) << where << ": " << value;
    }
}

// Compares one run object with the result's figures. The kind supplies the expected name, and
// where builds a path such as builds[0].runs[1].score for the failure message.
void expect_run(const Json& run, const tb_run_result_t& expected, int kind,
                const std::string& where) {
    EXPECT_EQ(run.at("name"), TB_RUN_TYPE_NAMES[kind]) << where;
    expect_number(run.at("score"), expected.score, where + ".score");
    expect_number(run.at("mp_ratio"), expected.ratio, where + ".mp_ratio");
    expect_number(run.at("maximum"), expected.maximum, where + ".maximum");
    expect_number(run.at("average"), expected.average, where + ".average");
    expect_number(run.at("geometric"), expected.geometric, where + ".geometric");
    expect_number(run.at("harmonic"), expected.harmonic, where + ".harmonic");
    expect_number(run.at("minimum"), expected.minimum, where + ".minimum");
    const Json& kernels = run.at("kernels");
    // Checked before the loop, since at() throws for an index past the end of the array.
    ASSERT_EQ(kernels.size(), static_cast<size_t>(TB_KERNEL_COUNT)) << where;
    for (int kernel = 0; kernel < TB_KERNEL_COUNT; ++kernel) {
        const Json& entry = kernels.at(static_cast<size_t>(kernel));
        // Kernel numbers in the record count from 1 while the array counts from 0.
        EXPECT_EQ(entry.at("number"), kernel + 1);
        EXPECT_EQ(entry.at("name"), TB_KERNEL_NAMES[kernel]);
        expect_number(entry.at("speed"), expected.kernels[kernel],
                      where + ".kernels[" + std::to_string(kernel) + "]");
    }
}

// A text of the benchmark record as format 2 holds it: the text, or null when empty or unknown.
Json text_or_null(const char* text, bool known) {
    // Both branches are wrapped in Json so that the conditional has a single type. The text is
    // looked at only when the machine is known.
    return known && text[0] != '\0' ? Json(text) : Json(nullptr);
}

// With an unknown machine all these keys are still present but hold null, so the same checks cover
// the golden records and the edges record.
void expect_machine(const Json& system, const tb_benchmark_record_t& ran) {
    const bool known = ran.machine_known != 0;
    EXPECT_EQ(system.at("host_name"), text_or_null(ran.host_name, known));
    EXPECT_EQ(system.at("kernel_release"), text_or_null(ran.kernel_release, known));
    EXPECT_EQ(system.at("architecture"), text_or_null(ran.architecture, known));
    EXPECT_EQ(system.at("memory_bytes"), known ? Json(ran.memory_bytes) : Json(nullptr));
    const Json& cores = system.at("usable_cores");
    // The source constant indexes this table, so its order must follow the constants' values. On
    // the golden machine TB_CORES_FROM_AFFINITY has to land on "affinity".
    const char* const sources[] = {"online", "affinity", "quota"};
    EXPECT_EQ(cores.at("count"), known ? Json(ran.cores.usable) : Json(nullptr));
    EXPECT_EQ(cores.at("source"), known ? Json(sources[ran.cores.source]) : Json(nullptr));
    EXPECT_EQ(cores.at("online"), known ? Json(ran.cores.online) : Json(nullptr));
    EXPECT_EQ(cores.at("affinity"), known ? Json(ran.cores.affinity) : Json(nullptr));
    // No quota is null, like an unknown one.
    EXPECT_TRUE(cores.at("quota").is_null());
    EXPECT_EQ(system.at("frequency_governor"), text_or_null(ran.frequency_governor, known));
    EXPECT_EQ(system.at("frequency_driver"), text_or_null(ran.frequency_driver, known));
    // A known machine without warnings gives an empty list, whereas an unknown machine gives null.
    // The two must stay distinct.
    Json warnings = known ? Json::array() : Json(nullptr);
    // The test for known matters because push_back on a null value turns it into an array, which
    // would spoil the expected null.
    for (int i = 0; known && i < ran.warnings.count; ++i) {
        warnings.push_back(ran.warnings.texts[i]);
    }
    EXPECT_EQ(system.at("warnings"), warnings);
    EXPECT_EQ(system.at("start_time"), text_or_null(ran.start_time, known));
    EXPECT_EQ(system.at("end_time"), text_or_null(ran.end_time, known));
    EXPECT_EQ(system.at("wall_time"), known ? Json(ran.wall_time) : Json(nullptr));
}

// Compares the compile details of one build, whose index selects the same entry in the record's
// builds and verification arrays.
void expect_build(const Json& out, const tb_benchmark_record_t& ran, int build) {
    const bool known = ran.machine_known != 0;
    const tb_build_info_t& info = ran.builds[build];
    EXPECT_EQ(out.at("compile_flags"), text_or_null(info.flags, known));
    EXPECT_EQ(out.at("instruction_set_target"), text_or_null(info.target, known));
    EXPECT_EQ(out.at("architecture"), text_or_null(info.architecture, known));
    const tb_build_verification_t& verification = ran.verification[build];
    // A build that was not verified has null here instead of an object with passed set to false.
    // The early return is needed because at() throws on a null value.
    if (!known || verification.passed == 0) {
        EXPECT_TRUE(out.at("verification").is_null()) << out.at("verification");
        return;
    }
    EXPECT_EQ(out.at("verification").at("passed"), true);
    EXPECT_EQ(out.at("verification").at("largest_relative_difference"),
              verification.largest_relative_difference);
}

// Gives an empty array, not null, for a list without CPUs.
Json cpus_json(const tb_cpu_list_t& list) {
    Json array = Json::array();
    for (int i = 0; i < list.count; ++i) {
        array.push_back(list.cpus[i]);
    }
    return array;
}

// The topology and every present run's places, as the placement record holds them (a copied
// slot shows the places of the run it copies); all null without a placement record.
void expect_placement(const Json& record, const tb_benchmark_record_t& ran) {
    // A null placement pointer is a normal state, as in records made from the settings alone, so
    // it is tested before anything is read through it.
    const tb_placement_record_t* placement = ran.placement;
    const Json& topology = record.at("system").at("topology");
    if (placement == nullptr) {
        EXPECT_TRUE(topology.is_null());
        EXPECT_TRUE(record.at("settings").at("placement").is_null());
    } else {
        EXPECT_EQ(record.at("settings").at("placement"), "topology");
        EXPECT_EQ(topology.at("cores"), placement->cores);
        EXPECT_EQ(topology.at("logical_cpus"), placement->logical_cpus);
        // The sizes must agree before the loop indexes the written list by the record's count.
        ASSERT_EQ(topology.at("core_kinds").size(),
                  static_cast<std::size_t>(placement->core_kind_count));
        for (int kind = 0; kind < placement->core_kind_count; ++kind) {
            EXPECT_EQ(topology.at("core_kinds").at(static_cast<std::size_t>(kind)).at("cpus"),
                      cpus_json(placement->core_kinds[kind].cpus));
        }
    }
    // The JSON leaves out absent run types, so a position in its runs list is not a slot number.
    // The slot is found again from the names of the build and the run.
    for (const Json& build : record.at("builds")) {
        // The 0 or 1 indexes the record's runs and places arrays, which have the Non-Optimized
        // build first.
        const int b = build.at("name") == TB_OPTIMIZATION_NAMES[TB_OPTIMIZED] ? 1 : 0;
        for (const Json& run : build.at("runs")) {
            int kind = 0;
            while (run.at("name") != TB_RUN_TYPE_NAMES[kind]) {
                ++kind;
            }
            const tb_run_record_t& slot = ran.runs[b][kind];
            // A run can be present in the result while its slot was filled by no run. It then has
            // null for its places even if a placement record exists.
            if (placement == nullptr || slot.valid == 0) {
                EXPECT_TRUE(run.at("placement").is_null()) << run.at("name");
                continue;
            }
            // For full_2 the Quad core slot copies Multi core, so its written places are compared
            // with those stored under Multi core.
            const int source = slot.copy_of >= 0 ? slot.copy_of : kind;
            // The count has to come from the same source slot as the places, because
            // golden_placement stores nothing under a copied slot.
            const int count = placement->place_counts[b][source];
            ASSERT_EQ(run.at("placement").size(), static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i) {
                // Places are compared in thread order, so entry i of the JSON must describe thread
                // i of the run.
                const tb_thread_place_t& place = placement->places[b][source][i];
                const Json& written = run.at("placement").at(static_cast<std::size_t>(i));
                EXPECT_EQ(written.at("cpus"), cpus_json(place.cpus));
                EXPECT_EQ(written.at("core_kind"), place.core_kind);
            }
        }
    }
}

// Holds no state of its own; the tests take everything from the parameter.
class JsonRecord : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonRecord, ReadsBackFieldByField) {
    const tb_result_t result = GetParam().make();
    const tb_benchmark_settings_t& settings = GetParam().settings;
    const Json record = Json::parse(record_text(result, GetParam().record()));

    // A second call yields an equal record with its own placement, so the comparison rests on the
    // contents and not on shared pointers.
    const tb_benchmark_record_t ran = GetParam().record();
    // Changing the record's layout means changing this number together with the golden files.
    EXPECT_EQ(record.at("format"), 3);
    const Json& system = record.at("system");
    expect_machine(system, ran);
    EXPECT_EQ(system.at("version"), result.system.version);
    // The fixtures' date is day first, so 03/02/2024 has to come out as the third of February. The
    // unchanged text stays under date_text.
    EXPECT_EQ(system.at("date"), "2024-02-03T09:05");
    EXPECT_EQ(system.at("date_text"), result.date);
    EXPECT_EQ(system.at("compiler"), result.system.compiler);
    // The names cross over here: the JSON's logical_cores is the result's core_count, while the
    // system's logical_cores is written as detected_cores.
    EXPECT_EQ(system.at("logical_cores"), result.core_count);
    EXPECT_EQ(system.at("detected_cores"), result.system.logical_cores);
    EXPECT_EQ(system.at("cpu_name"), result.system.cpu_name);
    EXPECT_EQ(system.at("comment"), result.comment);
    const Json& recorded = record.at("settings");
    // The mode indexes the name table directly, which works because the cases use known modes. The
    // unknown mode has a test of its own.
    EXPECT_EQ(recorded.at("mode"), TB_EXECUTION_MODE_NAMES[settings.execution_mode]);
    EXPECT_EQ(recorded.at("threads"), settings.thread_count);
    expect_number(recorded.at("time_per_kernel"), settings.execution_time, "time_per_kernel");
    expect_placement(record, ran);

    const Json& builds = record.at("builds");
    // Both builds are listed even when one has no runs, as in manual_optimized, so a build's index
    // is the same in the result and in the JSON.
    ASSERT_EQ(builds.size(), 2u);
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        const tb_optimization_result_t& block = result.optimizations[build];
        const Json& out = builds.at(static_cast<size_t>(build));
        const std::string where = std::string("builds[") + std::to_string(build) + "]";
        EXPECT_EQ(out.at("name"), TB_OPTIMIZATION_NAMES[build]);
        expect_number(out.at("score"), block.score, where + ".score");
        expect_number(out.at("optimized_ratio"), block.ratio, where + ".optimized_ratio");
        expect_build(out, ran, build);
        // Present run types only, in run type order.
        int kinds[TB_RUN_TYPE_COUNT];
        // This fills kinds with the present run types and returns how many there are. For the
        // Non-Optimized block of edges these are Manual, Single core and Workstation, so column 2
        // of the JSON is compared with the Workstation slot.
        const int count = tables_present_runs(block, kinds);
        ASSERT_EQ(out.at("runs").size(), static_cast<size_t>(count)) << where;
        for (int column = 0; column < count; ++column) {
            expect_run(out.at("runs").at(static_cast<size_t>(column)), block.runs[kinds[column]],
                       kinds[column], where + ".runs[" + std::to_string(column) + "]");
        }
    }
}

// Ties the file writer to the in-memory writer, so that what the other tests show about the text
// also holds for the file.
TEST_P(JsonRecord, WritesTheSameTextToItsFile) {
    const tb_result_t result = GetParam().make();
    const tb_benchmark_record_t ran = GetParam().record();
    const std::string path = temp_path("record.json");
    ASSERT_EQ(tb_benchmark_print_json(result, &ran, path.c_str()), TB_STATUS_OK);
    const std::string written = read_file(path);
    // The file is removed before the comparisons, so a mismatch leaves nothing behind.
    std::remove(path.c_str());
    EXPECT_EQ(written, record_text(result, ran));
    // Lines must end in a bare newline, and the text must finish with one, so that files can be
    // compared byte for byte.
    EXPECT_EQ(written.find('\r'), std::string::npos);
    EXPECT_EQ(written.back(), '\n');
}

// Whether a value has the type the schema gives its key; null for a number that was not finite
// or a key that may be null.
bool has_schema_type(const OrderedJson& value, const tb_record_key_t& key) {
    // Numbers may be null whatever their nullable mark says, because a NaN or an infinity is
    // written that way. For the other types the schema has to allow it.
    if (value.is_null()) {
        return key.type == TB_VALUE_NUMBER || key.nullable != 0;
    }
    switch (key.type) {
        case TB_VALUE_TEXT:
            return value.is_string();
        case TB_VALUE_NUMBER:
            return value.is_number();
        case TB_VALUE_COUNT:
            // Stricter than the number case: a count written as 12.0 would be parsed as a float
            // and fail here.
            return value.is_number_integer();
        case TB_VALUE_BOOLEAN:
            return value.is_boolean();
        case TB_VALUE_OBJECT:
            return value.is_object();
        case TB_VALUE_LIST:
            return value.is_array();
        // A type added to the schema fails here until it gets a case above.
        default:
            return false;
    }
}

// An object holds the schema's keys of its parent, in the schema's order, each of its type; so
// do the objects inside it and the objects in its lists.
void expect_schema(const OrderedJson& object, int parent, const std::string& where) {
    // A key that applies only to some records (a sweep's) is missing from the others.
    const auto left_out = [&object](const tb_record_key_t& key) {
        // The key is skipped only when the object really lacks it. If it is present, it must still
        // stand in its proper place and have the right type.
        return key.nullable == TB_KEY_WHERE_IT_APPLIES && !object.contains(key.name);
    };
    // The expected names keep the order of TB_RECORD_KEYS, so comparing the two vectors finds
    // missing, extra and misplaced keys at once.
    std::vector<std::string> expected;
    for (const tb_record_key_t& key : TB_RECORD_KEYS) {
        if (key.parent == parent && !left_out(key)) {
            expected.emplace_back(key.name);
        }
    }
    // This needs the ordered JSON type, since the plain one sorts keys by name and would hide the
    // order in which they were written.
    std::vector<std::string> written;
    for (auto entry = object.begin(); entry != object.end(); ++entry) {
        written.push_back(entry.key());
    }
    // Stopping here on a mismatch keeps at() below from throwing for a missing key.
    ASSERT_EQ(written, expected) << where;
    // Runs by index because a key's position in the table is its id, which its children give as
    // their parent. The id is passed down when the check enters a nested object.
    for (int id = 0; id < TB_RECORD_KEY_COUNT; ++id) {
        const tb_record_key_t& key = TB_RECORD_KEYS[id];
        if (key.parent != parent || left_out(key)) {
            continue;
        }
        const OrderedJson& value = object.at(key.name);
        const std::string at = where + "." + key.name;
        EXPECT_TRUE(has_schema_type(value, key)) << at << " is " << value.type_name();
        // A null object is accepted by the type check above and not entered, so an unknown part of
        // the record needs none of its inner keys.
        if (value.is_object()) {
            expect_schema(value, id, at);
        }
        for (size_t index = 0; value.is_array() && index < value.size(); ++index) {
            // Lists of plain values, such as warnings or CPU numbers, have no keys to check and
            // end here.
            if (value[index].is_object()) {
                expect_schema(value[index], id, at + "[" + std::to_string(index) + "]");
            }
        }
    }
}

// TB_KEY_NONE marks the keys of the top level, where the recursion starts. Both ways of making a
// record are checked, since the one from the settings has null in many places and must still have
// every key.
TEST_P(JsonRecord, WritesEveryKeyOfTheSchemaInItsOrderWithItsType) {
    const tb_result_t result = GetParam().make();
    expect_schema(OrderedJson::parse(record_text(result, GetParam().record())), TB_KEY_NONE,
                  "record");
    expect_schema(OrderedJson::parse(settings_record_text(result, GetParam().settings)),
                  TB_KEY_NONE, "record from the settings");
}

// Runs the three parameterized tests for each of the six cases, 18 tests in all, with names such
// as Records/JsonRecord.ReadsBackFieldByField/full_1.
INSTANTIATE_TEST_SUITE_P(Records, JsonRecord, ::testing::ValuesIn(JSON_CASES), json_case_name);

// Golden files of three records: three runs per build, an empty block with a NaN ratio, and
// infinities, NaNs and numbers on the precision limits.
TEST(JsonRecordGolden, MatchesGoldenFiles) {
    for (const JsonCase& json_case : JSON_CASES) {
        const std::string name = json_case.name;
        if (name != "full_6" && name != "manual_optimized" && name != "edges") {
            continue;
        }
        // Adds the case name to failures inside the loop, which would otherwise not tell which
        // golden file differs.
        SCOPED_TRACE(name);
        expect_golden("record_" + name + ".json",
                      record_text(json_case.make(), json_case.record()));
    }
}

// The expected values are Json rather than numbers or strings so that a row can say nullptr for a
// value the record does not know.
struct RunShape {
    const char* name;
    Json threads;
    Json time_per_kernel;
    Json copy_of;
};

// The threads, time and origin the record gives each present run of one build.
void expect_run_shapes(const Json& build, std::initializer_list<RunShape> shapes) {
    // The sizes must match first, as the loop walks the written runs in step with the expected
    // rows.
    ASSERT_EQ(build.at("runs").size(), shapes.size());
    size_t column = 0;
    for (const RunShape& shape : shapes) {
        const Json& run = build.at("runs").at(column++);
        SCOPED_TRACE(shape.name);
        EXPECT_EQ(run.at("name"), shape.name);
        EXPECT_EQ(run.at("threads"), shape.threads);
        EXPECT_EQ(run.at("time_per_kernel"), shape.time_per_kernel);
        EXPECT_EQ(run.at("copy_of"), shape.copy_of);
    }
}

// The planned records have no machine, so this also shows that threads, times and origins do not
// depend on one being known.
TEST(JsonRecordRuns, ThreadsTimesAndCopiesComeFromTheBenchmarkRecord) {
    // One thread: the Multi and Quad core slots repeat the Single core run.
    Json record = Json::parse(record_text(full_1(), planned({TB_MODE_FULL, 1, 0.5})));
    // The name in copy_of is that of the run actually made, and null means that the slot has a run
    // of its own.
    expect_run_shapes(record.at("builds").at(1), {{"Single core", 1, 0.5, nullptr},
                                                  {"Multi core", 1, 0.5, "Single core"},
                                                  {"Quad core", 1, 0.5, "Single core"}});
    // Two threads: the Quad core slot repeats the two-thread Multi core run.
    record = Json::parse(record_text(full_2(), planned({TB_MODE_FULL, 2, 0.5})));
    expect_run_shapes(record.at("builds").at(0), {{"Single core", 1, 0.5, nullptr},
                                                  {"Multi core", 2, 0.5, nullptr},
                                                  {"Quad core", 2, 0.5, "Multi core"}});
    // With six threads the Multi core run differs from the four-thread Quad core run, so nothing
    // is copied.
    record = Json::parse(record_text(full_6(), planned({TB_MODE_FULL, 6, 0.5})));
    expect_run_shapes(record.at("builds").at(0), {{"Single core", 1, 0.5, nullptr},
                                                  {"Multi core", 6, 0.5, nullptr},
                                                  {"Quad core", 4, 0.5, nullptr}});
    // Workstation runs take eight times the time per kernel.
    record = Json::parse(record_text(workstation_8(), planned({TB_MODE_WORKSTATION, 8, 0.25})));
    // Only the Workstation slot has the longer time, 8 times 0.25 or 2.0 seconds; the other runs
    // of the same benchmark keep 0.25.
    expect_run_shapes(record.at("builds").at(1), {{"Single core", 1, 0.25, nullptr},
                                                  {"Multi core", 8, 0.25, nullptr},
                                                  {"Quad core", 4, 0.25, nullptr},
                                                  {"Workstation", 8, 2.0, nullptr}});
    record = Json::parse(
        record_text(manual_optimized(), planned({TB_MODE_MANUAL, 3, 0.1}, TB_OPTIMIZED)));
    // A manual benchmark runs in one build, chosen by the second argument of planned. The other
    // build's list stays empty.
    EXPECT_EQ(record.at("settings").at("mode"), "Manual");
    EXPECT_TRUE(record.at("builds").at(0).at("runs").empty());
    expect_run_shapes(record.at("builds").at(1), {{"Manual", 3, 0.1, nullptr}});
}

TEST(JsonRecordRuns, SlotsThatNoRunFilledHaveNoThreadsOrTime) {
    // Manual in a Workstation plan, and a Quad core slot that the record says no run filled.
    const Json record = Json::parse(record_text(edges(), JSON_CASES[5].record()));
    // The exact comparison with 8.0 / 3.0 holds because multiplying a double by 8 changes only its
    // exponent, so eight times 1.0 / 3.0 is the same double.
    expect_run_shapes(record.at("builds").at(0), {{"Manual", nullptr, nullptr, nullptr},
                                                  {"Single core", 1, 1.0 / 3.0, nullptr},
                                                  {"Workstation", 4, 8.0 / 3.0, nullptr}});
    // The figures of this Quad core slot are present in the result, so the run is listed, but
    // nothing is claimed about where they came from.
    expect_run_shapes(record.at("builds").at(1), {{"Multi core", 4, 1.0 / 3.0, nullptr},
                                                  {"Quad core", nullptr, nullptr, nullptr}});
}

TEST(JsonRecordRuns, FromTheSettingsAloneEachSlotHoldsWhatACompleteBenchmarkPutsThere) {
    for (const JsonCase& json_case : JSON_CASES) {
        SCOPED_TRACE(json_case.name);
        // The edges record departs from the plan on purpose, so its text would differ from the one
        // made from the settings.
        if (json_case.unlike_the_plan != nullptr) {
            continue;
        }
        const tb_result_t result = json_case.make();
        // The expected record is the bare plan without the golden machine, because a caller
        // holding only the settings knows no machine. The whole texts are compared.
        EXPECT_EQ(settings_record_text(result, json_case.settings),
                  record_text(result, planned(json_case.settings, json_case.manual_build)));
    }
    // The edges record's Optimized Quad core slot is then the scoring's copy of Multi core.
    const Json record = Json::parse(settings_record_text(edges(), {TB_MODE_WORKSTATION, 4, 0.5}));
    // Multi core has four threads here, as many as Quad core uses, so the plan makes the second a
    // copy of the first.
    expect_run_shapes(record.at("builds").at(1),
                      {{"Multi core", 4, 0.5, nullptr}, {"Quad core", 4, 0.5, "Multi core"}});
}

TEST(JsonRecordRuns, AnUnknownModeIsRecordedAndPlannedAsFull) {
    // The 7 is not one of the known modes, so it must not be used to index the mode names.
    const Json record = Json::parse(settings_record_text(full_2(), {7, 2, 0.5}));
    EXPECT_EQ(record.at("settings").at("mode"), "Full");
    // Entry 1 is Multi core, whose two threads come from the settings as they would in a Full
    // benchmark.
    EXPECT_EQ(record.at("builds").at(0).at("runs").at(1).at("threads"), 2);
}

TEST(JsonRecordTexts, InvalidUtf8IsReplacedAndTheRecordStaysReadable) {
    // The fixture returns its result by value, so the changes below stay within this test.
    tb_result_t result = full_6();
    // A lone continuation byte, a cut-off sequence and an overlong encoding.
    std::snprintf(result.comment, sizeof result.comment, "%s",
                  "bad \x80 cut \xE2\x82 over \xC0\xAF");
    // Neither byte can occur in valid UTF-8, so each becomes a replacement character of its own,
    // two in all.
    result.system.cpu_name = "CPU \xFF\xFE";
    const std::string path = temp_path("invalid_utf8.json");
    // Entry 2 is full_6, whose settings match the result used here.
    ASSERT_EQ(tb_result_print_json(result, &JSON_CASES[2].settings, path.c_str()), TB_STATUS_OK);
    const std::string text = read_file(path);
    std::remove(path.c_str());
    const Json record = Json::parse(text);
    // The UTF-8 encoding of U+FFFD, the standard replacement character.
    const std::string replacement = "\xEF\xBF\xBD";
    const std::string comment = record.at("system").at("comment");
    // Searching backwards from position 0 tests for a prefix. The check ends after the second
    // replacement, so it does not fix how many characters stand for the overlong sequence.
    EXPECT_EQ(comment.rfind("bad " + replacement + " cut " + replacement, 0), 0u) << comment;
    // This is a fair test for the stray byte because the replacement's own three bytes do not
    // include 0x80.
    EXPECT_EQ(comment.find('\x80'), std::string::npos);
    EXPECT_EQ(record.at("system").at("cpu_name"), "CPU " + replacement + replacement);
}

TEST(JsonRecordTexts, MarkupQuotesAndControlCharactersAreEscaped) {
    tb_result_t result = full_6();
    std::snprintf(result.comment, sizeof result.comment, "%s", "\"quoted\" \\ <b>\t\n\x01");
    const std::string text = record_text(result, JSON_CASES[2].record());
    EXPECT_NE(text.find(R"("comment": "\"quoted\" \\ <b>\t\n\u0001")"), std::string::npos);
    // Reading the text back must give the original comment, so the escaping loses nothing.
    EXPECT_EQ(Json::parse(text).at("system").at("comment"), result.comment);
}

TEST(JsonRecordTexts, AFullCommentFieldWithoutItsEndIsCutAtTheField) {
    tb_result_t result = full_6();
    // Every byte is filled, including the last, so no terminating zero is left and the writer must
    // stop at the size of the field.
    std::memset(result.comment, 'c', sizeof result.comment);
    const Json record = Json::parse(record_text(result, JSON_CASES[2].record()));
    // The expected string is built from a count, not from the field, which has no end to stop at.
    EXPECT_EQ(record.at("system").at("comment"), std::string(sizeof result.comment, 'c'));
}

TEST(JsonRecordTexts, UnsetTextsAreEmpty) {
    // The braces zero the whole result, leaving its texts unset and its date empty.
    const tb_result_t result{};
    const Json record = Json::parse(record_text(result, planned({TB_MODE_FULL, 1, 0.5})));
    EXPECT_EQ(record.at("system").at("version"), "");
    EXPECT_EQ(record.at("system").at("compiler"), "");
    EXPECT_EQ(record.at("system").at("cpu_name"), "");
    // An empty date cannot be converted and becomes null, while date_text keeps the empty text as
    // it is.
    EXPECT_TRUE(record.at("system").at("date").is_null());
    EXPECT_EQ(record.at("system").at("date_text"), "");
}

TEST(JsonRecordDate, BenchmarkDateBecomesIso8601) {
    // The first three rows are valid: 09:05 03/02/2024 turns into year, month, day, then the time.
    // The remaining rows each break one rule, such as two-digit fields, a four-digit year, the
    // separators or the ranges, and must give an empty text.
    const struct {
        const char* date;
        const char* iso;
    } cases[] = {
        {"09:05 03/02/2024", "2024-02-03T09:05"},
        {"00:00 01/01/1970", "1970-01-01T00:00"},
        {"23:59 31/12/9999", "9999-12-31T23:59"},
        {"", ""},
        {"9:05 03/02/2024", ""},
        {"09:05 03/02/24", ""},
        {"09:05 03/02/20245", ""},
        {"09-05 03/02/2024", ""},
        {"24:00 03/02/2024", ""},
        {"09:60 03/02/2024", ""},
        {"09:05 00/02/2024", ""},
        {"09:05 32/02/2024", ""},
        {"09:05 03/13/2024", ""},
        {"09:05 03/00/2024", ""},
        {"0a:05 03/02/2024", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json_iso_date(c.date), c.iso) << c.date;
    }
    // A null date is treated like an unreadable one.
    EXPECT_EQ(json_iso_date(nullptr), "");
}

TEST(JsonRecordNumbers, KeepFullPrecisionAndWriteNonFiniteAsNull) {
    tb_result_t result = full_6();
    // Build 0 and the Single core slot correspond to builds[0].runs[0] in the JSON, because full_6
    // has no Manual run before it. The later checks rely on this.
    double* kernels = result.optimizations[0].runs[TB_RUN_SINGLE_CORE].kernels;
    kernels[0] = 0.1;
    kernels[1] = 1.0 / 3.0;
    // The smallest and largest positive doubles test both ends of the range. The smallest is about
    // 4.94e-324, but 5e-324 is enough to read it back.
    kernels[2] = std::numeric_limits<double>::denorm_min();
    kernels[3] = std::numeric_limits<double>::max();
    kernels[4] = std::numeric_limits<double>::infinity();
    // The minus sign matters because C formatting may print such a value as -nan, which must not
    // reach the text either.
    kernels[5] = -std::numeric_limits<double>::quiet_NaN();
    const std::string text = record_text(result, JSON_CASES[2].record());
    // Shortest texts that read back exactly.
    EXPECT_NE(text.find("\"speed\": 0.1\n"), std::string::npos);
    // The newline in the pattern ends the number, so a text with further digits would not match.
    // It also relies on speed being the last key of its object.
    EXPECT_NE(text.find("\"speed\": 0.3333333333333333\n"), std::string::npos);
    EXPECT_NE(text.find("\"speed\": 5e-324\n"), std::string::npos);
    EXPECT_NE(text.find("\"speed\": 1.7976931348623157e+308\n"), std::string::npos);
    const Json record = Json::parse(text);
    const Json& written = record.at("builds").at(0).at("runs").at(0).at("kernels");
    EXPECT_TRUE(written.at(4).at("speed").is_null());
    EXPECT_TRUE(written.at(5).at("speed").is_null());
    // The search covers the whole record, so the fixture and golden machine texts must not contain
    // "nan" or "inf" even within other words.
    EXPECT_EQ(text.find("nan"), std::string::npos);
    EXPECT_EQ(text.find("inf"), std::string::npos);
}

// A cache size the record cannot hold exactly is null; a hand-made placement record with null
// lists beside their counts is written without them, never read through.
TEST(JsonRecordTopology, UnknownSizesAreNullAndNullListsAreSkipped) {
    const tb_result_t result = full_6();
    tb_benchmark_record_t record = JSON_CASES[2].record();
    // The next line dereferences the placement, so a missing one has to end the test here.
    ASSERT_NE(record.placement, nullptr);
    // A shallow copy: its lists still point at the original's data until they are replaced, and
    // the published record stays unchanged.
    tb_placement_record_t hand_made = *record.placement;
    // The null type is expected as an empty text and the size of -1 as null.
    const tb_cache_record_t caches[] = {{3, nullptr, -1, 2, 1}};
    // The CPU list claims four entries but has no array, and must come out as an empty list.
    const tb_core_kind_record_t kinds[] = {{{nullptr, 4}, 0, nullptr}};
    hand_made.caches = caches;
    hand_made.cache_count = 1;
    hand_made.core_kinds = kinds;
    hand_made.core_kind_count = 1;
    // Only the pointers are cleared and the place counts keep their values, so the writer has to
    // test the pointer as well as the count.
    for (auto& build : hand_made.places) {
        for (const tb_thread_place_t*& places : build) {
            places = nullptr;
        }
    }
    // The record now points to a local variable, which is fine because both last until the end of
    // the test.
    record.placement = &hand_made;
    const Json written = Json::parse(record_text(result, record));
    const Json& topology = written.at("system").at("topology");
    EXPECT_TRUE(topology.at("caches").at(0).at("size_bytes").is_null());
    EXPECT_EQ(topology.at("caches").at(0).at("type"), "");
    EXPECT_EQ(topology.at("core_kinds").at(0).at("cpus"), Json::array());
    EXPECT_TRUE(written.at("builds").at(0).at("runs").at(0).at("placement").is_null());
    // The counts stay at 1 while the lists go null. The record sees the change because it points
    // to this same object.
    hand_made.caches = nullptr;
    hand_made.core_kinds = nullptr;
    const Json without = Json::parse(record_text(result, record)).at("system").at("topology");
    EXPECT_EQ(without.at("caches"), Json::array());
    EXPECT_EQ(without.at("core_kinds"), Json::array());
}

// A sweep's record: its counts in settings.sweep, and one Manual run per count in each build, in
// ascending order, each with its threads, time, figures and one place per thread.
TEST(JsonRecordSweep, ListsOneRunPerCountWithItsPlacement) {
    // The fixture pairs a result with its benchmark record, and the two must be written together.
    const auto sweep = sweep_fixture::hybrid_sweep();
    const std::string text = record_text(sweep->result, sweep->record);
    // The schema check accepts the sweep key here in its proper place, while records without a
    // sweep may leave it out.
    expect_schema(OrderedJson::parse(text), TB_KEY_NONE, "sweep record");
    const Json record = Json::parse(text);
    EXPECT_EQ(record.at("settings").at("sweep"), Json::parse("[1, 2, 4, 12]"));
    // For a sweep the single threads setting is the largest count, 12.
    EXPECT_EQ(record.at("settings").at("threads"), 12);
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        const Json& runs = record.at("builds").at(static_cast<std::size_t>(build)).at("runs");
        // Checked before the loop, whose index also selects from the fixture's tables of counts
        // and scores.
        ASSERT_EQ(runs.size(), 4U);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const int threads = sweep_fixture::HYBRID_COUNTS[i];
            // All runs of a sweep share this name, so a reader has to tell them apart by their
            // threads.
            EXPECT_EQ(runs[i].at("name"), "Manual");
            EXPECT_EQ(runs[i].at("threads"), threads);
            EXPECT_EQ(runs[i].at("time_per_kernel"), 0.25);
            EXPECT_EQ(runs[i].at("score"), sweep_fixture::HYBRID_SCORES[build][i]);
            // The list has one entry per thread even where the threads share a core.
            EXPECT_EQ(runs[i].at("placement").size(), static_cast<std::size_t>(threads));
        }
        // Two threads, one on each fast core.
        EXPECT_EQ(
            runs[1].at("placement"),
            Json::parse(R"([{"cpus": [0, 1], "core_kind": 1}, {"cpus": [2, 3], "core_kind": 1}])"));
    }
    // Any other record lacks the key.
    EXPECT_FALSE(Json::parse(record_text(full_6(), JSON_CASES[2].record()))
                     .at("settings")
                     .contains("sweep"));
}

// Without settings there is no plan to build a record from, so the call must report a null pointer
// through its status.
TEST(JsonRecordFile, NullSettingsAreRefused) {
    EXPECT_EQ(tb_result_print_json(full_6(), nullptr, "unused.json"), TB_STATUS_NULL_POINTER);
}

} // namespace
