// The comparison's table as CSV for a spreadsheet: one line per figure.
#ifndef TAMREL_APP_COMPARE_EXPORT_CSV_H
#define TAMREL_APP_COMPARE_EXPORT_CSV_H

#include "comparison.h"
#include "verdict.h"

#include <string>

// A header line, then one line per figure (section, figure, kernel, old, new, new/old, p, mark
// and each side's coefficient of variation, minimum and maximum), numbers at full precision,
// empty where there is none; a copied run type is one line named "copy".
std::string export_csv(const Comparison& comparison, const Verdict& verdict);

#endif
