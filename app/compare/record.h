// A benchmark's JSON record as the compare tool reads it: the figures it compares and the
// settings it names, checked for the shape the library writes.
#ifndef TB_COMPARE_RECORD_H
#define TB_COMPARE_RECORD_H

#include "brellwin/tamrel_benchmark/types.h"

#include <string>

// One run type of one build. A number the record holds as null (it was not finite) reads as NaN;
// an unknown thread count as -1.
struct RecordRun {
    bool present;
    int threads;
    double time_per_kernel;
    double score;
    double mp_ratio;
    double kernels[TB_KERNEL_COUNT];
    std::string kernel_names[TB_KERNEL_COUNT];
};

struct RecordBuild {
    double score;
    double optimized_ratio;
    // Indexed by run type, as in the result record.
    RecordRun runs[TB_RUN_TYPE_COUNT];
};

struct Record {
    std::string version;
    std::string date;
    std::string cpu_name;
    std::string comment;
    std::string mode;
    int threads;
    double time_per_kernel;
    // Indexed by build: Non optimized, then Optimized.
    RecordBuild builds[TB_OPTIMIZATION_COUNT];
};

// Reads and checks the record in the file at path. False with the reason (a short phrase, such
// as "No such file or directory" or "format version 2 is newer than this program reads (1)")
// when the file cannot be read or holds no record of a format this program knows.
bool record_read(const char* path, Record* record, std::string* reason);

// The same for a record's text.
bool record_parse(const std::string& text, Record* record, std::string* reason);

#endif
