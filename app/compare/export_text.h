// The comparison as the plain-text table the program prints by default: a head that names each
// side's records and what was decided and how, the table in fixed columns, and the closing lines.
#ifndef TAMREL_APP_COMPARE_EXPORT_TEXT_H
#define TAMREL_APP_COMPARE_EXPORT_TEXT_H

#include "comparison.h"
#include "verdict.h"

#include <string>

// Every figure gets a line of old, new and new/old in fixed columns, with each side's spread
// where a side has several records and the p-value where the rank test ran; a kernel line ends
// with the kernel's name, so the numbers stay aligned whatever its length.
std::string export_text(const Comparison& comparison, const Verdict& verdict);

#endif
