// The HTML report's "Processor topology" section: the machine's processors in one line, then
// where each run's threads ran, from the benchmark record's placement record.
#ifndef TAMREL_LIB_SRC_REPORT_TOPOLOGY_SECTION_H
#define TAMREL_LIB_SRC_REPORT_TOPOLOGY_SECTION_H

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"
#include "report_file.h"

#include <string>

namespace tamrel {

// The machine in one line: "1 package, 12 cores of 2 kinds, 16 logical processors, L3 18 MB".
std::string topology_section_summary(const tb_placement_record_t& placement);
// Logical CPUs as ranges: "0-3, 8, 10-11".
std::string topology_section_cpu_ranges(const tb_cpu_list_t& list);
// Where a run's threads ran: each thread's CPUs ("1: CPU 0; 2: CPUs 2-3"), with the kind of core
// after them on a machine of several kinds; a run whose threads all had the same CPUs in one
// entry ("all 4 threads: CPUs 0-14").
std::string topology_section_places(const tb_placement_record_t& placement,
                                    const tb_thread_place_t* places, int count);

// Writes the section, indented by depth tabs; nothing for a record without a placement record or
// without a run.
void topology_section_write(ReportFile* out, int depth, const tb_benchmark_record_t& record);

} // namespace tamrel

#endif
