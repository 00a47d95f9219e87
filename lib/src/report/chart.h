// The kernel speed charts of the HTML report: inline SVG, one chart per run type, with the two
// builds' speeds of every kernel side by side on a logarithmic axis.
#ifndef TAMREL_LIB_SRC_REPORT_CHART_H
#define TAMREL_LIB_SRC_REPORT_CHART_H

#include "brellwin/tamrel_benchmark/types.h"
#include "report_file.h"

namespace tamrel {

// Whether a speed can go on a logarithmic axis: finite and above zero.
bool chart_is_drawable(double speed);

// A logarithmic axis over whole decades, from 10^low to 10^high.
struct ChartAxis {
    int low;
    int high;
};

// The axis for the drawable ones among count speeds. It starts at least a quarter of a decade
// below the smallest speed, so every bar has a visible length; without a drawable speed it spans
// 1 to 10.
ChartAxis chart_axis(const double* speeds, int count);

// Distance of a drawable speed from the start of an axis drawn length units long.
double chart_position(const ChartAxis& axis, double speed, double length);

// Writes the chart section, indented by depth tabs, with a chart for every run type present in
// either build; writes nothing when no run type is present.
void chart_write_section(ReportFile* out, int depth, const tb_result_t& result);

} // namespace tamrel

#endif
