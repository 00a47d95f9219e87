// The HTML report's "Scaling" section of a thread-count sweep: a chart of each build's speed-up
// over one thread against the thread count, with the ideal line, the spread of repetitions and
// marks where the threads begin to share cores or spill onto a slower kind of core, and a table
// of the points. Read from the sweep record and the placement record it is given.
#ifndef TAMREL_LIB_SRC_REPORT_SCALING_H
#define TAMREL_LIB_SRC_REPORT_SCALING_H

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"
#include "report_file.h"

#include <string>
#include <vector>

namespace tamrel {

// One point of a build's line: its threads, score and speed-up, and the speed-ups of the least
// and greatest score of its repetitions (a whisker when they differ).
struct ScalingPoint {
    int threads;
    double score;
    double speed_up;
    double low;
    double high;
    bool whisker;
};

// The build's points, ascending. The speed-up is over the build's one-thread run; a sweep
// without one takes its first count as ideal (speed-up = that count) instead.
std::vector<ScalingPoint> scaling_points(const tb_sweep_record_t& sweep, int build);
// Whether the build's sweep has a one-thread run to measure the speed-ups by.
bool scaling_has_one_thread(const tb_sweep_record_t& sweep, int build);

enum { SCALING_SHARED_CORES = 0, SCALING_SLOWER_KIND = 1 };

// A count where the threads begin to share cores, or begin to run on a kind of core slower than
// the sweep's first run.
struct ScalingMark {
    int threads;
    int what;
};

// The marks, from the placement of the first build that ran, ascending.
std::vector<ScalingMark> scaling_marks(const tb_sweep_record_t& sweep,
                                       const tb_placement_record_t* placement);

// Where a point's threads ran: their cores and, on a machine of several kinds, how many ran on
// each kind, fastest first ("4 cores: 2 on IntelCore, 2 on IntelAtom"); "-" when unknown.
std::string scaling_where(const tb_sweep_point_t& point, const tb_placement_record_t* placement);

// Writes the section at depth tabs; nothing for a record that holds no sweep.
void scaling_write_section(ReportFile* out, int depth, const tb_benchmark_record_t& record);

} // namespace tamrel

#endif
