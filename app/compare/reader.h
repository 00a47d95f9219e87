// A benchmark's JSON record as the compare tool reads it: the figures it compares and the
// settings it names, checked for the shape the library writes.
#ifndef TAMREL_APP_COMPARE_READER_H
#define TAMREL_APP_COMPARE_READER_H

#include "brellwin/tamrel_benchmark/types.h"

#include <string>
#include <vector>

// One run type of one build. A number the record holds as null (it was not finite) reads as NaN;
// an unknown thread count as -1.
// clang-tidy 14 takes the parameter of this record's implicit copy (its arrays of strings) for a
// reserved name.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
struct RecordRun {
    bool present;
    int threads;
    double time_per_kernel;
    double score;
    double mp_ratio;
    // The run type whose figures the benchmark copied into this slot (Quad core on 2 to 4
    // threads, Multi and Quad core on one thread); -1 for a slot a run filled itself.
    int copy_of;
    double kernels[TB_KERNEL_COUNT];
    std::string kernel_names[TB_KERNEL_COUNT];
};

// NOLINTNEXTLINE(bugprone-reserved-identifier): as RecordRun
struct RecordBuild {
    double score;
    double optimized_ratio;
    // Format 2: the compile flags and the instruction-set target; empty when unknown (or, for
    // the target, when the build has none).
    std::string compile_flags;
    std::string target;
    // Indexed by run type, as in the result record.
    RecordRun runs[TB_RUN_TYPE_COUNT];
    // A sweep's runs, one per count, ascending; the first is also runs[TB_RUN_MANUAL]. Empty for
    // any other record.
    std::vector<RecordRun> sweep_runs;
};

// Texts are as the record holds them, except that control characters became blanks, so that
// printing them cannot drive a terminal. An empty text of a fact that the record's format does
// not hold (format 1 names no host) is unknown.
// NOLINTNEXTLINE(bugprone-reserved-identifier): as RecordRun
struct Record {
    int format;
    std::string version;
    std::string date;
    std::string cpu_name;
    std::string comment;
    std::string compiler;
    std::string mode;
    int threads;
    double time_per_kernel;
    // Facts of format 2: empty, or -1 for the processor count, when unknown. The start time is
    // ISO 8601 with its offset ("2026-12-19T01:35:27+00:00").
    std::string start_time;
    std::string host;
    std::string architecture;
    int usable_cores;
    std::string optimized_target;
    std::string optimized_flags;
    // Facts of format 3, empty when unknown: the processor topology in one line ("1 package,
    // 10 cores, 12 logical CPUs"), its kinds of core ("IntelAtom: CPUs 4-11, IntelCore: CPUs
    // 0-3") and the rule the threads were placed by ("topology", "scheduler" or "mask order").
    std::string topology;
    std::string core_kinds;
    std::string placement;
    // The thread counts of a sweep (settings.sweep), ascending; empty for any other record.
    std::vector<int> sweep;
    // Indexed by build: Non optimized, then Optimized.
    RecordBuild builds[TB_OPTIMIZATION_COUNT];
};

// Reads and checks the record in the file at path. False with the reason (a short phrase, such
// as "No such file or directory" or "format version 2 is newer than this program reads (1)")
// when the file cannot be read, is not a regular file, or holds no record of a format this
// program knows.
bool record_read(const char* path, Record* record, std::string* reason);

// What a file that is not a regular one is ("a FIFO", "a device", "a symbolic link"...), from
// its stat mode, for the reason it is refused.
const char* record_file_kind(unsigned mode);

// Blanks for the control characters of a text (C0, DEL and C1 as UTF-8 encodes it).
std::string record_clean_text(const std::string& text);

// The same for a record's text.
bool record_parse(const std::string& text, Record* record, std::string* reason);

#endif
